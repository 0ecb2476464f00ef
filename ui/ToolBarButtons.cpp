/*
 * Draws a red toolbar tile, runs a combo box whose entries carry a number, and paints a toolbar
 * tool in a chosen colour. The colour button owns no window: it keeps a pointer to a toolbar and
 * swaps the bitmap of the tool with its id. Setting a colour and showing it are separate steps, so
 * SetColor is followed by Redraw.
 */
#include "ui/ToolBarButtons.h"

#include "ui/Icons.h"
#include "platform/WxText.h"

#include <wx/aui/auibar.h>
#include <wx/dc.h>
#include <wx/settings.h>

#include <cstdint>

void CMFCToolBarButtonColor::OnDraw(wxDC& dc, const wxRect& rect, bool highlighted, bool pressed,
                                    bool customizing) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(rect);

    // A rect of 24 by 22 leaves a tile of 17 by 14; one 7 wide or less leaves none.
    const wxRect tile(rect.x + 3, rect.y + 4, rect.width - 3 - 4, rect.height - 4 - 4);
    if (tile.width > 0 && tile.height > 0) {
        dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
        dc.DrawRectangle(tile);
    }

    if (customizing || !(highlighted || pressed))
        return;
    // The empty brush keeps the border from painting over the tile.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(pressed ? wxSYS_COLOUR_3DDKSHADOW
                                                        : wxSYS_COLOUR_HIGHLIGHT)));
    dc.DrawRectangle(rect);
}

CMFCToolBarLiguan::CMFCToolBarLiguan(wxWindow* parent, int windowId, int width)
    : wxComboBox(parent, windowId, wxString(), wxDefaultPosition, wxSize(width, -1), 0, nullptr,
                 wxCB_DROPDOWN)
{
}

int CMFCToolBarLiguan::AddItem(const wxString& text, long data)
{
    if (GetValue().empty())
        SetValue(text);

    // The search is case-sensitive, so texts differing only in case become separate entries.
    int index = FindString(text, true);
    if (index == wxNOT_FOUND)
        index = Insert(text, 0);
    SetSelection(index);
    // The number itself is stored in the pointer, which must never be dereferenced or freed.
    SetClientData(index, reinterpret_cast<void*>(static_cast<std::intptr_t>(data)));
    SelectNone();
    return static_cast<int>(GetCount()) - 1;
}

// An index out of range, wxNOT_FOUND included, gives 0, the same as a stored 0.
long CMFCToolBarLiguan::GetItemData(int index) const
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return 0;
    return static_cast<long>(reinterpret_cast<std::intptr_t>(GetClientData(index)));
}

CMFCToolBarMenuColorButton::CMFCToolBarMenuColorButton(int commandId, int menuId, int image)
    : m_nID(commandId), m_iMenu(menuId), m_iImage(image)
{
}

// The bar isn't owned and must outlive its use here.
void CMFCToolBarMenuColorButton::Attach(wxAuiToolBar* bar)
{
    m_pToolBar = bar;
    Redraw();
}

void CMFCToolBarMenuColorButton::SetColor(int r, int g, int b)
{
    red = r;
    green = g;
    blue = b;
}

wxBitmapBundle CMFCToolBarMenuColorButton::MakeImage() const
{
    // The colour covers the button from a little below its top to a little
    // above its bottom, so the button reads as the colour itself.
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<rect x="1.5" y="3.5" width="21" height="17" fill=")" +
        platform::ToUtf8(GetColor().GetAsString(wxC2S_HTML_SYNTAX)) +
        R"(" stroke="#404040" stroke-width="1"/></svg>)";
    // The outline's half-unit coordinates put the edges of its one-unit stroke on whole units.
    return wxBitmapBundle::FromSVG(svg.data(), frame::kIconSize);
}

void CMFCToolBarMenuColorButton::Redraw()
{
    // Before Attach, or while the bar lacks the tool, this does nothing.
    if (!m_pToolBar || !m_pToolBar->FindTool(m_nID))
        return;
    m_pToolBar->SetToolBitmap(m_nID, MakeImage());
    m_pToolBar->Refresh(false);
}
