// Copy and paste of measurement elements and base entities from the
// control's keys, the element paste placement, and the control's context
// menu (PasteOperations.cpp).
#pragma once

#include "Ordaline/control/BasePasteTool.h"

#include <wx/string.h>

#include <string>
#include <vector>

struct CAD_META;

namespace ordaline {

// The element paste placement (operation kOpPastePlacement, entered with
// Ctrl+V): the copied elements' frame follows the pointer as in mode 50. A
// click stores the point (m_fPickX/Y, the pointer) and sends 302; Esc, a
// right click, a mode or drawing switch drop it. m_iPasteState is 1 while
// it runs.
class ElementPasteTool : public BasePasteTool {
public:
    void Activate(COrdaline&) override;
    void OnLeftDown(COrdaline&, const ToolPoint&) override;
    void OnRightDown(COrdaline&, const ToolPoint&) override;
    bool OnKey(COrdaline&, int, bool, bool, bool) override { return false; }
    void Cancel(COrdaline&) override;
    std::string Prompt() const override { return "粘贴：请单击放置复制的测量图元；右键取消"; }
};

// Ctrl+C, Ctrl+V and Ctrl+Shift+V on the drawing (in mode 8 the base
// entities' copy and paste); true when the key was one of them.
bool CopyPasteKey(COrdaline& ctl, int keyCode, bool ctrl, bool shift, bool alt);

// One entry of the control's context menu: its text (under the submenu
// `group` when not empty) and the event it sends.
struct ContextMenuEntry {
    wxString group, text;
    int code = 0;
    std::string strText;          // the picked text (175 … 180)
    CAD_META* pEntity = nullptr;  // the picked line or polyline (192 … 195)
};

// What the context menu offers at a right click: in mode 0 on a selected
// added element, and "粘贴" when the view says a copy is there (303); in
// mode 8 on a picked text or line, and the layers.
std::vector<ContextMenuEntry> ContextMenuEntries(COrdaline& ctl, const ToolPoint& at);
void RunContextMenuEntry(COrdaline& ctl, const ContextMenuEntry& entry);
// Pops the menu up at the point and runs the entry the user chose.
void ShowContextMenu(COrdaline& ctl, const ToolPoint& at);

}  // namespace ordaline
