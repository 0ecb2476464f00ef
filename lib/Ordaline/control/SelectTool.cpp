// Mode 0, selecting measurement elements: a click picks the nearest one, a
// drag selects by box (BoxSelectTool), a double click opens the attributes,
// Ctrl+double click selects the element's row.
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PasteTools.h"
#include "Ordaline/control/SelectionTools.h"

#include <cstdint>
#include <mutex>

namespace ordaline {

namespace {

// After a selection in mode 0 a single line shows its length and a single
// riser its height in the toolbar; with 数据同步 a single element's wire
// count becomes the one the wiring offers.
void ReportSingleElementSelection(COrdaline& ctl)
{
    if (ctl.SelectionCount() != 1)
        return;
    CCeliangLine* e = ctl.FirstSelected();
    const ordaline::SyncSettings sync = ctl.SyncSettingsNow();
    if (sync.iSelectXian == 1)
        ctl.ChooseLineCount(e->iLineCount);
    if (e->iFlag == element_kind::kLine || e->iFlag == element_kind::kArc || e->iFlag == element_kind::kTray)
        ctl.Send(500, reinterpret_cast<std::intptr_t>(e));
    else if ((e->iFlag == element_kind::kRiser || e->iFlag == element_kind::kTrayRiser) &&
             sync.iSelectLiguan == 1)
        ctl.Send(503, reinterpret_cast<std::intptr_t>(e));
}

CCeliangLine* SelectableElementAt(COrdaline& ctl, const ToolPoint& p)
{
    return PickElement(ctl.Elements(), p.world, ctl.Aperture(),
                       [&ctl](const CCeliangLine& e) { return ctl.AcceptsElement(e); });
}

}  // namespace

void SelectTool::OnClick(COrdaline& ctl, const ToolPoint& p)
{
    const auto lock = ctl.LockData();
    CCeliangLine* hit = SelectableElementAt(ctl, p);
    if (!hit) {
        // A click on empty space drops the selection (Ctrl keeps it).
        if (p.ctrl || ctl.m_listSelected.empty())
            return;
        ctl.SelectElements({}, COrdaline::SelectHow::Replace);
        ctl.Send(111);
        ctl.Send(318);
        return;
    }
    COrdaline::SelectHow how = COrdaline::SelectHow::Replace;
    if (p.ctrl)
        how = COrdaline::SelectHow::Toggle;
    else if (ctl.iSelect == 1)
        how = COrdaline::SelectHow::Add;
    const bool changed = ctl.SelectElements({hit}, how);
    ctl.Send(1, reinterpret_cast<std::intptr_t>(hit));
    ctl.Send(150);
    if (changed)
        ctl.Send(318);
    ReportSingleElementSelection(ctl);
}

void SelectTool::AfterBox(COrdaline& ctl, const std::vector<CCeliangLine*>&, bool changed)
{
    ctl.Send(150);
    if (changed)
        ctl.Send(318);
    ReportSingleElementSelection(ctl);
}

void SelectTool::OnLeftDouble(COrdaline& ctl, const ToolPoint& p)
{
    m_bPressed = false;
    m_box.active = false;
    CCeliangLine* hit = nullptr;
    {
        const auto lock = ctl.LockData();
        hit = SelectableElementAt(ctl, p);
    }
    if (!hit)
        return;
    if (p.ctrl && hit->iRowNum != -1) {
        // Ctrl+double click on an added element selects the whole row:
        // the view appends the row's other elements and the element itself.
        ctl.Send(526, reinterpret_cast<std::intptr_t>(hit));
        ctl.Send(150);
        ctl.Send(318);
        return;
    }
    ctl.Send(149);
}

void SelectTool::OnRightDown(COrdaline& ctl, const ToolPoint& p)
{
    if (m_bPressed)
        return;
    ShowContextMenu(ctl, p);
}

}  // namespace ordaline
