// The project tree's commands that bring drawing files into a project:
// "添加图纸" (536, several files through CDialogAddDraw; also the manager
// frame's toolbar command 32870), "添加布局图纸" (554, one DXF or DWG file read
// as layouts) and "替换图纸" (549, a new file for an existing drawing).
//
//   RegisterDrawingAddCommands();   // once at start-up, before the manager window opens
//
// Each command picks its files on the user-interface thread and runs its
// worker under the progress dialog. A worker reads each file into a
// CCadManage, writes the drawing's entity file "YZN<n>" (and the picture
// copy "YZN<n>.jpg" of a JPG or BMP file) and stores the Drawing record with
// the project's drawing-file counter in one transaction. A file is added
// whole or not at all: when a step fails, what was written for it is
// removed and its row rolled back. The first file that fails ends the
// batch; the files before it stay added. Back on the user-interface thread
// the added drawings join the project and the tree, and one message names
// the file that failed (with the reason) and the files not added after it.
//
// Replacing first closes the drawing's windows; the new entity file and
// picture are written beside the old ones and put in their place together
// with the updated record, so a failure leaves the drawing as it was. The
// drawing keeps its name, file name, scales, rows and measurement elements.
#pragma once

#include "app/drawings/DialogAddDraw.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CManageTreeWnd;
class Drawing;
class JinduState;
class Project;
class wxWindow;

// Registers the handlers of 536, 554 and 549 with the project tree pane,
// and ReimportDrawing with the drawing control.
void RegisterDrawingAddCommands();

// The command handlers (user-interface thread; the pane's current node).
void OnAddDrawing(CManageTreeWnd& pane);
void OnAddLayoutDrawing(CManageTreeWnd& pane);
void OnReplaceDrawing(CManageTreeWnd& pane);

// Whether the project lists a drawing of exactly this name.
bool ProjectHasDrawing(const Project& project, const std::string& name);

// Whether a file's extension makes it a picture (JPG, JPEG or BMP in any
// case). A picture's copy goes beside the entity file; so does that of any
// file the reader takes as a picture by its contents.
bool IsPictureFile(const std::filesystem::path& file);

// Closes every drawing window showing the drawing, as the user closing it
// would. When one still holds a measurement not added to the project, the
// user is asked first. Returns false (the rest left open) when the user
// says no or a window stays open.
bool CloseWindowsShowingDrawing(const Drawing& drawing, wxWindow* parent);

// ---- adding ------------------------------------------------------------------

struct AddDrawingsJob {
    Project* pProject = nullptr;   // open; read, not changed, by the worker
    std::string strAppFolder;      // the program folder, for the drawing readers
    std::vector<DrawingFile> files;  // added in this order; names unique and new to the project
    int bSkipHatch = 1;
    int iLayout = 0;               // 1: read the files' layouts
};

// A file that was not added, and why (UTF-8).
struct DrawingFailure {
    DrawingFile file;
    std::string strReason;
    bool bUnreadable = false;      // the reader refused the file (else: writing or storing failed)
};

struct AddDrawingsResult {
    // Drawings stored (entity file, picture, record, counter), in the order
    // added, each holding its manager; not yet in the project's list.
    std::vector<std::unique_ptr<Drawing>> added;
    // The project's drawing-file counter as stored.
    int iFileCount = 0;
    // The files refused, each with its reason, in the order tried; the
    // files after a refused one are still tried.
    std::vector<DrawingFailure> failed;
};

// The worker of 536: adds job.files one by one, reporting through progress;
// a file that cannot be added is left out and the others go on. Never throws; what happened is in result (which is filled as it goes).
void AddDrawingThread(JinduState& progress, const AddDrawingsJob& job, AddDrawingsResult& result);
// The worker of 554: the first file of the job, read with the layout flag
// and with hatches.
void AddLayoutDrawingThread(JinduState& progress, const AddDrawingsJob& job, AddDrawingsResult& result);

// On the user-interface thread after an adding worker: the added drawings
// join the project's list and get their nodes under the project's node, the
// counter is taken over, and one message tells what was not added.
void FinishAddDrawings(CManageTreeWnd& pane, Project& project, AddDrawingsResult& result);

// ---- replacing ---------------------------------------------------------------

struct ReplaceDrawingJob {
    Project* pProject = nullptr;   // open; the drawing's project
    const Drawing* pDrawing = nullptr;  // read, not changed, by the worker
    std::filesystem::path path;    // the new file
    std::string strAppFolder;
};

struct ReplaceDrawingResult {
    bool bReplaced = false;
    bool bUnreadable = false;
    std::string strReason;          // when not replaced
    // When replaced: the record as stored (extents and text height from the
    // new file, everything else as the drawing had it).
    double dbMaxX = 0, dbMaxY = 0, dbMinX = 0, dbMinY = 0, dbDimTextHeight = 0;
    // Entities the reader left out of the new file (beyond any real drawing).
    int iFarEntitiesDropped = 0;
    // Header settings of the new file ignored for a value that is no number.
    std::vector<std::string> listBadSettings;
};

// Offered by the drawing control when the drawing's entity file is damaged:
// the user picks the drawing file and it is read into the entity file as
// 549 reads a new file (name, scales, rows and elements kept). True when
// the drawing was read again; false when the user cancelled or reading
// failed (after its message).
bool ReimportDrawing(wxWindow* parent, Drawing& drawing);

// The worker of 549. Never throws.
void ReplaceDrawingThread(JinduState& progress, const ReplaceDrawingJob& job, ReplaceDrawingResult& result);
