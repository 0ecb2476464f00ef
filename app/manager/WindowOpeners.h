// The three routines that open the main frame's child windows: the project
// manager (template "Manage"), a quantity table window ("Huizong") and a
// drawing window ("Veltrano"). Each first looks for a window that shows the
// same thing and brings it forward; otherwise it creates a document of the
// template, gives it its records and sets the new window up. All of them run
// on the user-interface thread and report nothing: a missing template or a
// document that cannot be created ends the request quietly.
//
//   OpenManagerWindow(wxGetApp().GetMainFrame());        // start-up
//   OpenTableWindow(mainFrame, project.pTable.get(), "工程量汇总表");
//   OpenDrawingWindow(mainFrame, &drawing, tree);
#pragma once


#include <string>

class CChildFrame;
class CMainFrame;
class CXTreeCtrl;
class Drawing;
class Project;
class TableClass;
class wxDocTemplate;
class wxMDIChildFrame;
class wxWindow;

// The update marker an update leaves in the program folder: a start that
// finds it removes it and closes the program again after a few seconds.
inline constexpr const char* kUpdateMarkerFile = "shengji.ini";

// Opens or brings forward the project manager window; returns its frame
// (null when it could not be created).
wxMDIChildFrame* OpenManagerWindow(CMainFrame* mainFrame);

// Opens the table window of a project's row table, named by tableName (one
// of the four table kinds, UTF-8). Each kind has its own window: an open
// window of the same row table and kind is brought forward (for
// "工程量汇总表" with a refresh on its activation). Returns the frame
// shown or reused, or null.
wxMDIChildFrame* OpenTableWindow(CMainFrame* mainFrame, TableClass* table, const std::string& tableName);

// Refills the main toolbar's height box (32951) with the project's risers
// in record order, its text left empty.
void FillHeightCombo(CMainFrame& mainFrame, Project& project);

// Opens or brings forward the drawing window of a drawing, whose project
// must be open. Returns its frame, or null.
wxMDIChildFrame* OpenDrawingWindow(CMainFrame* mainFrame, Drawing* drawing, CXTreeCtrl* tree);

// What an opened drawing needs from the user before it is measured, said
// once its window shows: a drawing whose layers are all off in the file is
// asked about, and on Yes 显示所有底图图元 runs in its window; a picture
// without its scale reminds the user to set 比例 first.
void AdviseOnOpenedDrawing(CChildFrame& frame);

// Closes `window` (by a close request, as the user would) five seconds from
// now, unless it is gone by then.
void CloseWindowThread5s(wxWindow* window);

// The template whose document name is docName ("Manage", "Huizong",
// "Veltrano"), or null.
wxDocTemplate* FindDocTemplate(const char* docName);

// Whether a table or drawing window of the project is open.
bool ProjectHasOpenWindows(const Project& project);

// Gives the drawing windows of a renamed drawing its new name as title.
void RetitleDrawingWindows(const Drawing& drawing);

// Titles the drawing and table windows of a project by their names and the
// project's ("工程量汇总表 - 项目A"), followed by "（审核状态）" while the
// project is in review; after a rename or a switch of review mode.
void RetitleProjectWindows(const Project& project);
// The project's open table windows after it entered review: each shows the
// review's columns and figures at once (CTableFrame::ShowReviewStarted).
void ShowReviewInProjectTables(const Project& project);
