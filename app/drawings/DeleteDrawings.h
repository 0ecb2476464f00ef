// The project tree's "删除" on a drawing node (command 544): after a question
// the drawing moves into the recycle bin with everything that belongs to it
// (see RecycleBin.h) under the progress dialog, and leaves its project, its
// tree node and the windows that showed it.
//
//   RegisterDrawingBinCommands();   // once at start-up, before the manager window opens
//
// registers 544 "删除", 540 "粘贴", 542 (the value lists of a copied project)
// and the manager toolbar's 32855 "回收站" with CManageTreeWnd::SetCommandHandler.
#pragma once

#include <filesystem>
#include <string>

class CManageTreeWnd;
class JinduState;
namespace platform {
class Database;
}
class Drawing;
class Project;

// Registers the handlers of 540, 542, 544 and 32855.
void RegisterDrawingBinCommands();

// Closes the drawing windows of the drawing and the table windows of its
// project (their rows of the drawing are about to be freed), each as the
// user closing it would. False when one of them stayed open.
bool CloseDrawingWindows(Drawing& drawing);

// Command 544 on the pane's current drawing.
void OnDeleteDrawing(CManageTreeWnd& pane);

// The work of 544 under the progress dialog: the project's drawing `name`
// into the bin (records in binDb, files in binFolder). Touches no window.
void DeleteDrawingThread(JinduState& progress, Project& project, const std::string& name,
                         platform::Database& binDb, const std::filesystem::path& binFolder);

// Takes a drawing that left its project's database out of memory: its rows
// from the row table, its tree node, the copy slots and the pane's current
// node, and finally the project's list (which frees it); the pane's
// information rows then show its current node as it now is.
void ForgetDeletedDrawing(CManageTreeWnd* pane, Project& project, Drawing& drawing);
