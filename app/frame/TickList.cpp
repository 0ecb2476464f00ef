/*
 * Builds the shared parts of the tick-list dialogs: a toolbar whose buttons are pictures of their
 * text, and the grid below it. LayOutTickListDialog creates both, places them in a sizer and
 * connects the three tick commands to ChangeTicks. The delete command gets a button but no handler
 * here, since what deleting means depends on the dialog.
 */
#include "app/frame/TickList.h"

#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "platform/DialogPlacement.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/dialog.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <cstring>
#include <memory>

namespace frame {

namespace {

constexpr int kFaceWidth = 60;
constexpr int kFaceHeight = 17;

wxBitmapBundle ButtonFace(const wxString& text)
{
    wxImage image(kFaceWidth, kFaceHeight);
    image.InitAlpha();
    // Clears the alpha channel so that only the drawn text is visible and the toolbar shows
    // through the rest.
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(kFaceWidth) * kFaceHeight);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (gc) {
            gc->SetFont(*wxNORMAL_FONT, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            double width = 0;
            double height = 0;
            gc->GetTextExtent(text, &width, &height);
            // Centres the text on the face: a text 24 wide starts at (60 - 24) / 2 = 18. A text
            // wider than 60 gets a negative start and is cut at both sides.
            gc->DrawText(text, (kFaceWidth - width) / 2, (kFaceHeight - height) / 2);
        }
    }  // the context writes into the image when it goes
    return wxBitmapBundle::FromBitmap(wxBitmap(image));
}

}  // namespace

CXPToolBar* CreateTextToolBar(wxWindow* parent, int id,
                              std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* bar = new CXPToolBar(parent, id, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
    bar->SetToolBitmapSize(wxSize(kFaceWidth, kFaceHeight));
    bar->SetMargins(2, 3, 2, 2);  // left, right, top, bottom
    // The text is already in the picture, so the tool's label stays empty and the text is given
    // again as the tooltip.
    for (const auto& [command, text] : buttons)
        bar->AddTool(command, wxString(), ButtonFace(platform::ToWx(text)), platform::ToWx(text));
    bar->SetFlatDropDownStyle();
    // Needed after the tools are added: it computes the bar's size, which the dialog layout reads
    // to place the grid.
    bar->Realize();
    return bar;
}

void ChangeTicks(CVuRaVO& grid, long column, TickChange change)
{
    for (long row = 1; row < grid.RowGetCount(); ++row) {
        // Invert reads each row's own state, so ticks 1, 0, 1 become 0, 1, 0; the other two
        // changes ignore it.
        const int ticked = change == TickChange::TickAll  ? 1
                           : change == TickChange::ClearAll ? 0
                                                            : (grid.CellGetChecked(row, column) ? 0 : 1);
        grid.CellSetChecked(row, column, ticked);
    }
    grid.GridRefresh();
}

CXPToolBar* LayOutTickListDialog(wxDialog& dialog, int toolbarId, CVuRaVO& grid, int gridId, long tickColumn,
                                 const wxSize& client)
{
    CXPToolBar* toolBar = CreateTextToolBar(
        &dialog, toolbarId, {{kTickAll, "全选"}, {kTickInvert, "反选"}, {kTickClear, "取消"}, {kTickDelete, "删除"}});
    // The grid starts just under the toolbar; from the first layout on, the sizer sets the
    // position and size of both.
    grid.Create(wxRect(wxPoint(0, toolBar->GetSize().y), client), &dialog, gridId);
    platform::SetUpVuRaVO(grid);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolBar, 0, wxEXPAND);
    if (wxGrid* window = grid.GetWindow())
        sizer->Add(window, 1, wxEXPAND);
    dialog.SetSizer(sizer);
    dialog.SetClientSize(client);
    platform::CentreOnOwner(dialog);

    // The handlers hold the grid by reference, so it must live as long as the dialog can still
    // receive tool events. The command's change is copied into each handler because the loop
    // variable is gone by then.
    for (const auto& [id, change] : {std::pair{kTickAll, TickChange::TickAll}, std::pair{kTickInvert, TickChange::Invert},
                                     std::pair{kTickClear, TickChange::ClearAll}})
        dialog.Bind(wxEVT_TOOL, [&grid, tickColumn, change = change](wxCommandEvent&) {
            ChangeTicks(grid, tickColumn, change);
        }, id);
    return toolBar;
}

}  // namespace frame
