// Copy and paste from the control's keys, the element paste placement and
// the control's context menu.
#include "Ordaline/CadEntities.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PasteTools.h"

#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

namespace ordaline {

// ---- the element paste placement -------------------------------------------------

void ElementPasteTool::Activate(COrdaline& ctl)
{
    // Blocks the mode commands and the guarded tools while the copy is placed.
    ctl.m_iPasteState = 1;
}

// Stores the click twice before anything is sent: as a drawing position in m_fPickX/Y and as a
// window position in m_fPointerX/Y. Both must be in place when 302 goes out, because that event
// carries no point of its own.
void ElementPasteTool::OnLeftDown(COrdaline& ctl, const ToolPoint& p)
{
    ctl.m_fPickX = static_cast<float>(p.world.x);
    ctl.m_fPickY = static_cast<float>(p.world.y);
    ctl.m_fPointerX = static_cast<float>(p.sx);
    // The height is counted from the bottom edge here: in a view 600 high, a click at sy 150 is
    // stored as 450.
    ctl.m_fPointerY = static_cast<float>(ctl.m_view.m_iHeight - p.sy);
    // The placement ends before the view pastes: the pasted elements it
    // selects stay selected. This tool is retired from here on.
    ctl.EndOperation();
    ctl.Send(302);
}

// Ends the placement without sending 302, so nothing is pasted.
void ElementPasteTool::OnRightDown(COrdaline& ctl, const ToolPoint&)
{
    ctl.EndOperation();
}

void ElementPasteTool::Cancel(COrdaline& ctl)
{
    // While this is 1, CopyPasteKey swallows its keys and ContextMenuEntries returns nothing; 0
    // opens both again.
    ctl.m_iPasteState = 0;
    ctl.Refresh(false);
}

// ---- keys -------------------------------------------------------------------------

namespace {

// The order matters: 303 lets the view report whether it holds a copy, and the count is read after
// that.
bool PasteOffered(COrdaline& ctl)
{
    ctl.Send(303);
    return ctl.ElementsCopied() != 0;
}

bool HasPickedText(COrdaline& ctl)
{
    const std::vector<CAD_META*> picked = ctl.PickedEntities();
    return std::any_of(picked.begin(), picked.end(),
                       [](const CAD_META* m) { return m && m->iKind == CAD_KIND_TEXT; });
}

// The braces fill ContextMenuEntry by position, so the values must follow its member order: group,
// text, code, strText, pEntity.
ContextMenuEntry MenuEntry(const char* text, int code, const char* group = "", std::string picked = {},
                                CAD_META* entity = nullptr)
{
    return {wxString::FromUTF8(group), wxString::FromUTF8(text), code, std::move(picked), entity};
}

}  // namespace

// True means the key is used up, even when there was nothing to copy or paste; false leaves it to
// other handlers.
bool CopyPasteKey(COrdaline& ctl, int keyCode, bool ctrl, bool shift, bool alt)
{
    if (!ctrl || alt)
        return false;
    const bool copy = keyCode == 'C' || keyCode == 'c';
    const bool paste = keyCode == 'V' || keyCode == 'v';
    if (!copy && !paste)
        return false;
    if (ctl.PasteState() == 1)
        return true;   // a paste is being placed
    // Shift makes no difference in this mode. A copy without picks sends nothing but still counts
    // as handled.
    if (ctl.MouseMode() == 8) {
        if (copy && ctl.HasPicks())
            ctl.Send(322);
        else if (paste)
            ctl.Send(323);
        return true;
    }
    if (copy) {
        // Without selected elements the view copies the picked texts as a table.
        if (ctl.HasSelection() || HasPickedText(ctl))
            ctl.Send(301);
        return true;
    }
    if (!PasteOffered(ctl))
        return true;
    if (shift) {
        // Into the rows the elements came from, at the pointer.
        const CadPoint pointer = ctl.PointerNow();
        const ordaline::ViewTransform& view = ctl.Transform();
        // The pointer's y is turned over before the conversion: with a height of 600, 450 becomes
        // 150. The point has to be set before 320 is sent.
        ctl.SetPickedPoint(view.ScreenToWorld(pointer.x, view.m_iHeight - pointer.y));
        ctl.Send(320);
        return true;
    }
    // Nothing is pasted yet; the tool's left click sends 302.
    ctl.BeginOperation(kOpPastePlacement, std::make_unique<ElementPasteTool>());
    return true;
}

// ---- the context menu ----------------------------------------------------------

std::vector<ContextMenuEntry> ContextMenuEntries(COrdaline& ctl, const ToolPoint& at)
{
    std::vector<ContextMenuEntry> entries;
    if (ctl.OperationRunning() || ctl.PasteState() == 1)
        return entries;
    const auto lock = ctl.LockData();
    if (ctl.MouseMode() == 0) {
        // The same filter and aperture as a click in SelectTool, so the menu refers to the element
        // a click there would pick.
        const CCeliangLine* hit = PickElement(ctl.Elements(), at.world, ctl.Aperture(),
                                              [&ctl](const CCeliangLine& e) { return ctl.AcceptsElement(e); });
        // An unselected element, or one without a row (-1), gets none of these three entries;
        // those below don't depend on the hit.
        if (hit && hit->m_bSelected && hit->iRowNum != -1) {
            entries.push_back(MenuEntry("提取到数据添加页", 160));
            entries.push_back(MenuEntry("选中同组图元", 165));
            entries.push_back(MenuEntry("拆分工程量", 600));
        }
        if (PasteOffered(ctl))
            entries.push_back(MenuEntry("粘贴", 302));
        // Under review deleted data is only marked: it can come back.
        if (const Project* project = ctl.CurrentProject(); project && project->iShenji == 1)
            entries.push_back(MenuEntry("恢复删除", 653));
        return entries;
    }
    if (ctl.MouseMode() != 8)
        return entries;
    DissectCadFile* d = ctl.Dissect();
    // Without a drawing there is no hit, and the layers entry alone remains.
    CAD_META* hit = d ? PickEntity(*d, ctl.BaseIndex(), at.world, ctl.Aperture()) : nullptr;
    if (hit && hit->pEntity && hit->pEntity->m_bPicked) {
        if (hit->iKind == CAD_KIND_TEXT) {
            // Copied into each entry, so the entries don't depend on the entity's own string.
            const std::string text = static_cast<const CAD_TEXT&>(*hit->pEntity).strText;
            entries.push_back(MenuEntry("项目名称", 175, "设为", text));
            entries.push_back(MenuEntry("项目位置", 176, "设为", text));
            entries.push_back(MenuEntry("房号", 177, "设为", text));
            entries.push_back(MenuEntry("系统", 178, "设为", text));
            entries.push_back(MenuEntry("支路", 179, "设为", text));
            entries.push_back(MenuEntry("描述", 180, "设为", text));
            entries.push_back(MenuEntry("选中文字生成数据行", 650));
        } else if (hit->iKind == CAD_KIND_LINE || hit->iKind == CAD_KIND_LWPOLYLINE) {
            entries.push_back(MenuEntry("设为主管", 192, "", {}, hit));
            entries.push_back(MenuEntry("取消主管", 193, "", {}, hit));
            entries.push_back(MenuEntry("设为支管", 194, "", {}, hit));
            entries.push_back(MenuEntry("取消支管", 195, "", {}, hit));
        }
    }
    // Added whatever was hit, so in this mode the list returned from here is never empty.
    entries.push_back(MenuEntry("图层管理", 652));
    return entries;
}

// The code decides what travels with the event: 175 to 180 the text, 192 to 195 the entity, others
// 0.
void RunContextMenuEntry(COrdaline& ctl, const ContextMenuEntry& entry)
{
    if (entry.code == 302)   // the copy is placed first; the click sends 302
        ctl.BeginOperation(kOpPastePlacement, std::make_unique<ElementPasteTool>());
    else if (entry.code >= 175 && entry.code <= 180)
        ctl.Send(entry.code, reinterpret_cast<std::intptr_t>(entry.strText.c_str()));
    else if (entry.code >= 192 && entry.code <= 195)
        ctl.Send(entry.code, reinterpret_cast<std::intptr_t>(entry.pEntity));
    else
        ctl.Send(entry.code, 0);
}

void ShowContextMenu(COrdaline& ctl, const ToolPoint& at)
{
    const std::vector<ContextMenuEntry> entries = ContextMenuEntries(ctl, at);
    if (entries.empty())
        return;
    wxMenu menu;
    wxMenu* group = nullptr;
    wxString groupName;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Ids are the index plus one: the sixth entry, index 5, gets id 6 and is found again as
        // entries[5].
        const int id = static_cast<int>(i) + 1;
        if (entries[i].group.empty()) {
            menu.Append(id, entries[i].text);
            continue;
        }
        // Neighbouring entries with the same group name share one submenu; a different name starts
        // another, so a group's entries should stay together.
        if (!group || groupName != entries[i].group) {
            group = new wxMenu;
            groupName = entries[i].group;
            // The menu owns the submenu from here on and deletes it with itself.
            menu.AppendSubMenu(group, groupName);
        }
        group->Append(id, entries[i].text);
    }
    // Waits until the user chooses or dismisses the menu. A dismissal returns wxID_NONE, which is
    // negative and fails the range test below.
    const int chosen = ctl.GetPopupMenuSelectionFromUser(menu, wxPoint(static_cast<int>(at.sx), static_cast<int>(at.sy)));
    if (chosen >= 1 && chosen <= static_cast<int>(entries.size()))
        RunContextMenuEntry(ctl, entries[static_cast<std::size_t>(chosen) - 1]);
}

}  // namespace ordaline
