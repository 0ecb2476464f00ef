// The project tree's commands 535-572 on projects, directories, the project
// register, the program's item template and a project's norm library. They
// act on the tree pane's current-node state (m_pCurProject, m_hCurItem,
// m_pCurTable, m_pCurDrawing), set by the click or right-click before.
//
//   RegisterProjectCommands();   // once at start-up, before the manager window opens
//
// registers a handler per command with CManageTreeWnd::SetCommandHandler.
// The drawing commands (536, 540, 542, 544, 549, 554) are not carried out
// here: without a handler the context menu shows them disabled.
//
// A project whose records are about to be freed (removed from the register,
// unloaded by switching review mode off or by restoring a backup) first has
// its drawing and table windows closed, each as the user closing it would;
// when one of them stays open the command changes nothing more.
#pragma once

#include "ui/FileChoosers.h"  // the commands' file choosers

#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <string>

class CManageTreeWnd;
class Project;
class RowData;
class wxWindow;

// Below this many rows (main and related) a recalculation runs without the
// progress dialog: it is over in a blink.
inline constexpr int kRecalcRowsWithoutProgress = 2000;

// Registers every command of the range that is carried out here.
void RegisterProjectCommands();

// Closes every drawing and table window of the project; each may ask its
// questions and refuse. Returns false when a window stayed open (the windows
// closed before it stay closed).
bool CloseWindowsOfProject(Project& project);

// Takes the project out of every place outside the register that points at
// it besides the tree (the drawing windows' lists of registered projects),
// before it is freed.
void ForgetProjectInWindows(const Project& project);

// Every open drawing window of the project shows these rows (changed in
// another window) with their texts as they are now in its data table; rows
// a window does not list are passed over.
void ShowRowsInDrawingWindows(const Project& project, const std::vector<RowData*>& rows);

// The handlers RegisterProjectCommands registers, each acting on the pane's
// current-node state.
namespace projectcmd {

void OnAddProject(CManageTreeWnd& pane);         // 535 "添加工程"
void OnNewDirectory(CManageTreeWnd& pane);       // 538 "添加目录"
void CopyDrawing(CManageTreeWnd& pane);          // 539 "复制": the copy slot of a drawing
void CopyProject(CManageTreeWnd& pane);          // 541: the copy slot of a project
void OnRemoveProject(CManageTreeWnd& pane);      // 543 "移除工程": a project or a directory
void ImportItemTemplate(CManageTreeWnd& pane);   // 545 "导入模板文件"
void ExportItemTemplate(CManageTreeWnd& pane);   // 546 "导出模板文件"
void RecalcRows(CManageTreeWnd& pane);           // 547
void RecalcRowsAlt(CManageTreeWnd& pane);        // 548
void OnCopyNormLibrary(CManageTreeWnd& pane);    // 550: a norm library as the project's "安装定额.bj"
void OpenProjectFolder(CManageTreeWnd& pane);    // 551 "打开工程文件夹所在位置"
void OnBackupManager(CManageTreeWnd& pane);      // 552 "工程备份数据管理"
void SwitchStraightDistance(CManageTreeWnd& pane);  // 555: straight-distance flag, then 555's recalculation
// 556-559: the project's type (the folder and the node follow with its tag).
void SetProjectType(CManageTreeWnd& pane, const std::string& type);
void OnBatchRemoveProjects(CManageTreeWnd& pane);  // 560 "批量移除工程"
void SwitchReview(CManageTreeWnd& pane);         // 561
void OnSaveProjectAs(CManageTreeWnd& pane);      // 562 "工程另存为"
void ProjectDocuments(CManageTreeWnd& pane);     // 563 "本工程资料"
void SetReviewPassword(CManageTreeWnd& pane);    // 564
void OnNewProject(CManageTreeWnd& pane);         // 572 "新建工程"

}  // namespace projectcmd
