#include "app/frame/TickList.h"

#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"

#include <wx/graphics.h>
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
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(kFaceWidth) * kFaceHeight);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (gc) {
            gc->SetFont(*wxNORMAL_FONT, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            double width = 0;
            double height = 0;
            gc->GetTextExtent(text, &width, &height);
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
    for (const auto& [command, text] : buttons)
        bar->AddTool(command, wxString(), ButtonFace(platform::ToWx(text)), platform::ToWx(text));
    bar->SetFlatDropDownStyle();
    bar->Realize();
    return bar;
}

void ChangeTicks(CVuRaVO& grid, long column, TickChange change)
{
    for (long row = 1; row < grid.RowGetCount(); ++row) {
        const int ticked = change == TickChange::TickAll  ? 1
                           : change == TickChange::ClearAll ? 0
                                                            : (grid.CellGetChecked(row, column) ? 0 : 1);
        grid.CellSetChecked(row, column, ticked);
    }
    grid.GridRefresh();
}

}  // namespace frame
