// What windows below the application ask of the windows the application
// owns: opening a table or drawing window, and keeping the project tree and
// the other drawing windows in step. The application registers the real
// routines at start (app/manager/WindowOpeners.h and the tree's); a slot
// that is not registered does nothing (and opens nothing, confirms nothing).
//
//     openers::OpenTable(project.pTable.get(), kSummaryTable);
//     openers::SyncDrawingNodes(project);   // a drawing was added
//     openers::ShowRowCounts(project);      // rows were added or removed
#pragma once

#include <functional>
#include <string>
#include <vector>

class Drawing;
class Project;
class RowData;
class TableClass;
class wxMDIChildFrame;
class wxWindow;

namespace openers {

struct WindowSlots {
    // Opens or brings forward the table window of a row table, of one of
    // the four table kinds (UTF-8); returns its frame, or null.
    std::function<wxMDIChildFrame*(TableClass* table, const std::string& kind)> openTable;
    // Opens or brings forward the drawing window of a drawing of an open
    // project; returns its frame, or null.
    std::function<wxMDIChildFrame*(Drawing* drawing)> openDrawing;
    // Gives the drawing windows of a renamed drawing its new name as title.
    std::function<void(const Drawing& drawing)> retitleDrawing;
    // Refills the main toolbar's height box with the project's risers.
    std::function<void(Project& project)> fillHeightCombo;
    // The project tree shows the project's drawings as its list now holds them.
    std::function<void(Project& project)> syncDrawingNodes;
    // Takes a drawing that left its project's database out of memory: rows,
    // tree node, copy slots, and the project's list (which frees it).
    std::function<void(Project& project, Drawing& drawing)> forgetDrawing;
    // Asks for the project's review password when one is set; whether the
    // user may go on.
    std::function<bool(wxWindow* parent, Project& project)> confirmReviewPassword;
    // Every open drawing window of the project shows these rows as they are now.
    std::function<void(const Project& project, const std::vector<RowData*>& rows)> showRowsInDrawings;
    // The project's rows changed: a window that shows how many rows the
    // project or one of its drawings holds counts them again.
    std::function<void(const Project& project)> showRowCounts;
};

// Replaces the registered slots.
void Register(WindowSlots slots);

wxMDIChildFrame* OpenTable(TableClass* table, const std::string& kind);
wxMDIChildFrame* OpenDrawing(Drawing* drawing);
void RetitleDrawing(const Drawing& drawing);
void FillHeightCombo(Project& project);
void SyncDrawingNodes(Project& project);
void ForgetDrawing(Project& project, Drawing& drawing);
bool ConfirmReviewPassword(wxWindow* parent, Project& project);
void ShowRowsInDrawings(const Project& project, const std::vector<RowData*>& rows);
void ShowRowCounts(const Project& project);

}  // namespace openers
