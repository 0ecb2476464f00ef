// Moving a drawing with everything that belongs to it (its entity file and
// picture, its Drawing record, measurement elements with their outlines and
// pipe marks, rows and related rows) between a project and the recycle bin,
// and copying it into another project. No window code: the operations run
// on a worker under the progress dialog or on the user-interface thread, and
// the caller puts their results into the records and the tree afterwards.
//
// The bin is the recycle-bin project's database ("垃圾筒.vt") and the folder
// "垃圾筒" of the program folder. A bin entry is a Drawing record whose name
// says where it came from (project name ＠ project type ＠ drawing name);
// a second entry from the same place gets a number in the type part
// (名＠类型＃2＠图), so nothing in the bin is ever overwritten. The entry's
// files lie in the bin folder under the entry's file name (its strFileName),
// a name made from the entry name that never leaves the folder.
//
// Every operation keeps the rule: copy the files, commit the records in one
// transaction, then remove the source. A move between the bin and a project
// commits the copy and the removal of the records in one transaction across
// both database files (the other one attached), so that even a kill leaves
// the drawing in exactly one place; at worst a copied file or a source file
// stays behind, which no record names. A failure on the way leaves the
// source as it was and removes what was copied.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Drawing;
class JinduState;
class Project;
class RowData;

namespace platform {
class Database;
}

namespace drawingbin {

// The separator of the parts of a bin entry name: the full-width "＠".
inline constexpr const char* kBinSeparator = "＠";
// What marks the number of a repeated entry: the full-width "＃".
inline constexpr const char* kBinNumberMark = "＃";

// project ＠ type ＠ drawing.
std::string BinBaseName(const std::string& project, const std::string& type, const std::string& drawing);

// A copy of a row by the copy rules: every member but the id and order (0,
// set by the caller), the drawing name (drawName), the link to a main row,
// the text tied to the very row (strYuliu3) and the review state, change
// flags, pre-review formula and multiple, mark flag, date and colour, which
// keep the values of a new row. Related rows are copied along (their use
// text is the main row's), ids 0 as well. The element numbers are copied.
std::unique_ptr<RowData> CopyRowByRules(const RowData& source, const std::string& drawName);

// The entity file and picture of a drawing in a folder (the picture is the
// file name followed by ".jpg").
std::filesystem::path PictureOf(const std::filesystem::path& entityFile);

// Deletes drawing `drawingName` of project `project` (open) into the bin:
// the bin gets the complete copy under a new entry name, then the drawing's
// records leave the project's database and its files leave the project
// folder. Returns the entry name. Throws (std::runtime_error-derived) when
// something fails: the project is then unchanged and the bin holds no
// trace of the attempt. The caller updates the records in memory.
std::string DeleteIntoBin(Project& project, const std::string& drawingName, platform::Database& binDb,
                          const std::filesystem::path& binFolder, JinduState* progress = nullptr);

// The entries of the bin in the order they were put there.
std::vector<std::string> ListBinEntries(platform::Database& binDb);

// Where a bin entry came from: the first registered project (of `projects`)
// whose name and type the entry begins with (the longest such match), and
// the drawing's name. Null project when none matches.
struct BinOrigin {
    Project* project = nullptr;
    std::string drawingName;
};
BinOrigin FindBinOrigin(const std::string& entry, const std::vector<std::unique_ptr<Project>>& projects);

// What a copy into a project produced: the new drawing (not yet in the
// project's list), the copied main rows with their related rows (for the
// project's row table in memory) and the project's new counters.
struct CopiedDrawing {
    std::unique_ptr<Drawing> drawing;
    std::vector<std::unique_ptr<RowData>> rows;
    int iFileCount = 0;
    int iRowCount = 0;
};

// Restores a bin entry into `target` (open) under the drawing name asked for
// (" 新" appended while the project has that name): new file name, new row
// ids, order numbers after the project's highest, element numbers kept. The
// entry then leaves the bin. Throws when the entry is missing, when the
// project already holds that very drawing (same name, entity file and
// picture, and rows of the same ids: a restored backup brought it back), or
// when the copy fails;
// nothing is changed then.
CopiedDrawing RestoreFromBin(platform::Database& binDb, const std::filesystem::path& binFolder,
                             const std::string& entry, Project& target, const std::string& drawingName,
                             JinduState* progress = nullptr);

// Copies drawing `source` of project `from` (both open) into project `target`
// (open) under a free name ("新 " put in front while the target has it).
// Throws when the copy fails; nothing is changed in the target then.
CopiedDrawing CopyDrawingToProject(Project& from, const Drawing& source, Project& target);

// Removes a bin entry for good: its records, its entity file and picture.
void PurgeBinEntry(platform::Database& binDb, const std::filesystem::path& binFolder, const std::string& entry);

// Puts a copy's results into the target project in memory: the drawing at
// the end of its list, the counters, and the rows at the end of the row
// table when that table is loaded (an empty table is read from the database
// when next used). Returns the drawing.
Drawing& AdoptCopiedDrawing(Project& target, CopiedDrawing& copied);

}  // namespace drawingbin
