/*
 * Positions top-level windows and sets how they close. Both placing functions pick an area, the
 * owner's or the canvas's rectangle or else the display's client area, and clamp the window's
 * position to the display. Escape calls Close, which HideOnClose, where bound, turns into hiding.
 */
#include "platform/DialogPlacement.h"

#include <wx/display.h>
#include <wx/grid.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>

namespace platform {

wxWindow* OwnerOf(wxWindow* window)
{
    return window ? wxGetTopLevelParent(window) : nullptr;
}

void CentreOnOwner(wxTopLevelWindow& dialog)
{
    wxWindow* owner = OwnerOf(dialog.GetParent());
    if (owner == &dialog)
        owner = nullptr;
    const wxRect display = wxDisplay(owner ? owner : &dialog).GetClientArea();
    wxRect area = owner && owner->IsShown() ? owner->GetScreenRect() : display;
    // An owner moved off every screen would take the dialog with it.
    if (!area.Intersects(display))
        area = display;
    wxRect rect = dialog.GetRect().CentreIn(area);
    // The caption stays on the display, so the dialog can always be moved.
    rect.x = std::max(display.x, std::min(rect.x, display.GetRight() + 1 - rect.width));
    // The outer max wins when the dialog is taller than the display: for a display 0 to 1079 and
    // height 1200, min gives at most -120, max gives 0.
    rect.y = std::max(display.y, std::min(rect.y, display.GetBottom() + 1 - rect.height));
    dialog.Move(rect.GetPosition());
}

void PlaceOverCanvasCorner(wxTopLevelWindow& window, const wxWindow& canvas)
{
    const wxRect display = wxDisplay(&canvas).GetClientArea();
    wxRect area = canvas.IsShownOnScreen() ? canvas.GetScreenRect().Intersect(display) : display;
    if (area.IsEmpty())
        area = display;
    const wxRect rect = window.GetRect();
    const int margin = 8;
    // GetRight is the last pixel inside, hence the + 1: right edge 899 and width 200 give x = 692.
    int x = area.GetRight() + 1 - margin - rect.width;
    int y = area.y + margin;
    x = std::max(std::max(area.x, display.x), std::min(x, display.GetRight() + 1 - rect.width));
    y = std::max(area.y, std::min(y, display.GetBottom() + 1 - rect.height));
    window.Move(x, y);
}

void HideOnClose(wxTopLevelWindow& window)
{
    window.Bind(wxEVT_CLOSE_WINDOW, [&window](wxCloseEvent& event) {
        // A close that cannot be vetoed is passed on, so the default handling still destroys the
        // window.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        event.Veto();
        window.Hide();
    });
}

void CloseOnEscape(wxTopLevelWindow& window)
{
    window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE) {
            event.Skip();
            return;
        }
        // While a grid cell or tree label is being edited, Escape is left to that editor and the
        // window stays open.
        for (wxWindow* w = wxWindow::FindFocus(); w && w != &window; w = w->GetParent()) {
            auto* grid = dynamic_cast<wxGrid*>(w);
            auto* tree = dynamic_cast<wxTreeCtrl*>(w);
            if ((grid && grid->IsCellEditControlShown()) || (tree && tree->GetEditControl())) {
                event.Skip();
                return;
            }
        }
        window.Close();
    });
}

}  // namespace platform
