// The control's events that reach the data panes: the formula texts' font
// (111), the attribute box's place (166) and a picked drawing text put into
// one property of the data-add page (175 to 180).
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"

#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

CPropertiesWnd* PanesAddPage(CVeltranoView& view)
{
    CChildFrame* frame = view.GetChildFrame();
    return frame ? frame->m_wndAddPage : nullptr;
}

// The page's property that a picked text goes into, by event code.
wxPGProperty* PanesPropertyOf(CPropertiesWnd& page, int code)
{
    switch (code) {
    case 175: return page.m_propName;
    case 176: return page.m_propLocation;
    case 177: return page.m_propRoom;
    case 178: return page.m_propSystem;
    case 179: return page.m_propBranch;
    case 180: return page.m_propUse;
    default: return nullptr;
    }
}

}  // namespace

void CVeltranoView::RefreshAddPageFormula()
{
    CChildFrame* frame = GetChildFrame();
    if (!frame || !frame->m_wndAddPage || (m_wndCad && m_wndCad->FireWiringOpen() == 1))
        return;
    CPropertiesWnd& page = *frame->m_wndAddPage;
    wxTextCtrl& edit = *page.FormulaText();
    edit.ChangeValue(platform::ToWx(page.RebuildPageFormula()));
    ResetFormulaFont(edit);
    edit.ShowPosition(edit.GetLastPosition());
}

void RegisterPaneEvents(DrawingEventTable& table)
{
    // The control changed the current measurement itself: the page's
    // formula follows.
    table.Add(603, [](CVeltranoView& view, std::intptr_t) { view.RefreshAddPageFormula(); });
    table.Add(111, [](CVeltranoView& view, std::intptr_t) {
        CChildFrame* frame = view.GetChildFrame();
        if (!frame)
            return;
        if (frame->m_wndJisuanshi)
            ResetFormulaFont(*frame->m_wndJisuanshi->FormulaText());
        if (frame->m_wndAddPage)
            ResetFormulaFont(*frame->m_wndAddPage->FormulaText());
    });
    table.Add(166, [](CVeltranoView& view, std::intptr_t) {
        CPropertiesWnd* page = PanesAddPage(view);
        if (!page || !view.m_wndCad)
            return;
        const wxRect bar = page->ToolBar()->GetScreenRect();
        view.m_wndCad->MoveShuxingWeizhi(bar.GetLeft(), bar.GetTop() - 20);
    });
    for (int code = 175; code <= 180; ++code)
        table.Add(code, [code](CVeltranoView& view, std::intptr_t lParam) {
            const auto* text = reinterpret_cast<const char*>(lParam);
            CPropertiesWnd* page = PanesAddPage(view);
            if (!page || !text)
                return;
            // Bytes that are no text leave the property as it was.
            const wxString value = platform::ToWx(text);
            if (value.empty() && *text != '\0')
                return;
            page->SetPropertyText(PanesPropertyOf(*page, code), value);
        });
}
