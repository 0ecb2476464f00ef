/*
 * Forwards each request to a routine held in one shared set of slots, so callers need no knowledge
 * of the windows that answer. Requests made before registration fall through to a null frame,
 * false or no action.
 */
#include "ui/WindowSlots.h"

#include <utility>

namespace openers {

namespace {

WindowSlots& Slots()
{
    // Built on first use, so it exists whichever caller comes first.
    static WindowSlots slots;
    return slots;
}

}  // namespace

void Register(WindowSlots slots)
{
    // The whole set is exchanged, not merged: a slot left empty in the new set loses its earlier
    // routine.
    Slots() = std::move(slots);
}

wxMDIChildFrame* OpenTable(TableClass* table, const std::string& kind)
{
    return Slots().openTable ? Slots().openTable(table, kind) : nullptr;
}

wxMDIChildFrame* OpenDrawing(Drawing* drawing)
{
    return Slots().openDrawing ? Slots().openDrawing(drawing) : nullptr;
}

void RetitleDrawing(const Drawing& drawing)
{
    if (Slots().retitleDrawing)
        Slots().retitleDrawing(drawing);
}

void FillHeightCombo(Project& project)
{
    if (Slots().fillHeightCombo)
        Slots().fillHeightCombo(project);
}

void SyncDrawingNodes(Project& project)
{
    if (Slots().syncDrawingNodes)
        Slots().syncDrawingNodes(project);
}

void ForgetDrawing(Project& project, Drawing& drawing)
{
    if (Slots().forgetDrawing)
        Slots().forgetDrawing(project, drawing);
}

bool ConfirmReviewPassword(wxWindow* parent, Project& project)
{
    // An empty slot answers false, so the caller sees a refusal.
    return Slots().confirmReviewPassword && Slots().confirmReviewPassword(parent, project);
}

void ShowRowsInDrawings(const Project& project, const std::vector<RowData*>& rows)
{
    if (Slots().showRowsInDrawings)
        Slots().showRowsInDrawings(project, rows);
}

void ShowRowCounts(const Project& project)
{
    if (Slots().showRowCounts)
        Slots().showRowCounts(project);
}

}  // namespace openers
