// The file-system work behind the project folder dialogs: making a new
// project folder, finding project folders under a folder, listing, writing
// and restoring the backups of a project database, and taking a project
// folder out of the register. No windows here: the dialogs call these and
// show what they throw.
#pragma once

#include "platform/Sqlite.h"

#include <ctime>
#include <filesystem>
#include <set>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Files of a new project folder besides the project database.
inline constexpr std::string_view kNotebookFileName = "记事本.ini";
inline constexpr std::string_view kSummaryFileName = "汇总.hz";
inline constexpr std::string_view kDesktopIniName = "desktop.ini";
inline constexpr std::string_view kFolderIconName = "10.ico";
// Their templates in the program folder.
inline constexpr std::string_view kDesktopIniTemplateName = "desktop1.ini";

// A folder whose path holds this is the reconciliation's work folder, never
// a project of its own.
inline constexpr std::string_view kReconcileFolderMark = "工程Veltrano对量";

// How deep below the chosen folder the search for project folders goes.
inline constexpr int kMaxProjectScanDepth = 8;

// A failure with a message for the user.
class Drawing;

class ProjectFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The new project's folder exists already.
class ProjectFolderExistsError : public ProjectFolderError {
public:
    using ProjectFolderError::ProjectFolderError;
};

// Makes parent / NewProjectFolderName(type, name) ("【装修】" + name for a
// decoration project; one level: parent must exist) holding
// the project database made from the seed of the program folder, an empty
// "记事本.ini", and "汇总.hz", "desktop.ini", "10.ico" copied from the program
// folder's "汇总.hz", "desktop1.ini", "10.ico" (made empty, or with the
// folder-icon text for "desktop.ini", when the program folder lacks one).
// The name must have passed FolderNameRefusal. Returns the folder. Throws
// ProjectFolderExistsError when the folder exists and ProjectFolderError for
// any other failure; a failed call leaves no folder behind.
std::filesystem::path MakeNewProjectFolder(const std::filesystem::path& parent, std::string_view name,
                                           std::string_view type);

// The project folders (holding "装修工程.vt") at or below start, breadth
// first, the sub-folders of each folder in name order. Symbolic links are
// never followed, folders more than maxDepth levels below start are not
// searched, unreadable folders are passed over, and folders whose path holds
// "工程Veltrano对量" are searched but not listed. `visiting`, when given, is
// called with each folder before it is searched.
std::vector<std::filesystem::path> FindProjectFolders(
    const std::filesystem::path& start, int maxDepth = kMaxProjectScanDepth,
    const std::function<void(const std::filesystem::path&)>& visiting = {});

// The backup files of a project folder: regular files directly in it whose
// name ends in ".bf", in name order, a name PutBackupInPlace numbered after
// the one it was taken for and those numbered before it.
std::vector<std::string> ListBackupFiles(const std::filesystem::path& projectFolder);

// "备份YYYY-MM-DD HH：MM：SS.bf" (full-width colons; the year as it comes,
// the other parts with two digits) for a local time: the name of every
// backup of a project database.
std::string BackupFileName(const std::tm& when);

// A backup is its database copy "<name>.bf" and, beside it, the folder
// "<name>.bf.图纸" holding the drawing files (entity file "YZN<n>" and its
// picture "YZN<n>.jpg") that the copy's Drawing records name, as they were
// when the backup was made. Drawing files are only ever replaced by a rename,
// never written in place, so the folder holds hard links where the file
// system allows them and copies elsewhere.
inline constexpr std::string_view kBackupDrawingsSuffix = ".图纸";
std::filesystem::path BackupDrawingsFolder(const std::filesystem::path& backup);

// Writes a checked copy of the open database `db` of the project folder to
// `part` (which should not be a backup name yet) and gathers the drawing
// files the copy names into BackupDrawingsFolder(part); a drawing file that
// is missing from the project folder is passed over. Throws
// (platform::DbError, std::filesystem::filesystem_error) and then leaves
// neither behind.
void WriteBackupCopy(platform::Database& db, const std::filesystem::path& projectFolder,
                     const std::filesystem::path& part);

// WriteBackupCopy in its two steps, for a caller that copies the database on
// a thread of its own and gathers the drawing files only once they are
// tidied. WriteBackupDatabase writes the checked copy of `db` to `part`;
// AddBackupDrawings then gathers the drawing files that copy names. Each
// throws as WriteBackupCopy does and then leaves neither behind.
void WriteBackupDatabase(platform::Database& db, const std::filesystem::path& part);
void AddBackupDrawings(const std::filesystem::path& projectFolder, const std::filesystem::path& part);

// Puts a copy made by WriteBackupCopy in place under `target`, or with
// " (2)", " (3)", ... before ".bf" when that name (or its drawings folder)
// is taken: a backup is never overwritten. Returns the backup's path.
// Throws std::filesystem::filesystem_error, leaving neither part behind.
std::filesystem::path PutBackupInPlace(const std::filesystem::path& part, const std::filesystem::path& target);

// Removes a copy of WriteBackupCopy that is not going to be used.
void DiscardBackupCopy(const std::filesystem::path& part) noexcept;

// Deletes the backup `name` (a plain name of the project folder) with its
// drawings folder. Returns false (ec set) when the backup file stays.
bool RemoveBackup(const std::filesystem::path& projectFolder, std::string_view name, std::error_code& ec);

// Writes a backup of the project database of the folder (which may be open
// elsewhere: it is read through a read-only connection of its own) with its
// drawing files, named for the local time now. Returns the backup's name.
// Throws ProjectFolderError.
std::string WriteDatabaseBackup(const std::filesystem::path& projectFolder);

// A restore prepared while the project is still open: the backup's database
// in a scratch file beside the project database, and each drawing file it
// brings back, staged beside the file it will replace.
struct BackupRestore {
    std::filesystem::path database;
    struct File {
        std::filesystem::path staged;  // empty: the target goes (a picture the backup lacks)
        std::filesystem::path target;
    };
    std::vector<File> files;
};

// The first half of restoring a backup, done while the project is still
// open: copies the backup's database (a plain name in the project folder) to
// a scratch file and checks that it is a project database this program can
// open; stages every drawing file its Drawing records name from the backup's
// drawings folder. A drawing file that the backup does not carry is taken as
// the project folder holds it now. Throws ordaline::ProjectDatabaseError for
// a damaged, foreign or newer backup and ProjectFolderError when it cannot
// be read or copied, or when drawing files it names are neither in the
// backup nor in the project folder (the message names them); nothing is left
// behind then.
BackupRestore PrepareBackupRestore(const std::filesystem::path& projectFolder, std::string_view backupName);

// The second half, with the project database closed: writes a backup of the
// current state (WriteDatabaseBackup), then puts the staged drawing files and
// the database in their places: all or nothing, even when the program is
// killed meanwhile (the next start finishes it: FinishBackupRestore). Returns the name of the backup of the
// current state, from which the restore can be undone. Throws
// ProjectFolderError; the project folder is then as it was and the staged
// files removed.
std::string CommitBackupRestore(const std::filesystem::path& projectFolder, const BackupRestore& restore);

// Finishes at start what a killed restore or backup of the project folder
// left: a restore whose database had not taken its place is undone (the
// drawing files it had placed are put back), and the scratch files go
// (staged ".restore" copies, unfinished ".bf.part" backups).
void FinishBackupRestore(const std::filesystem::path& projectFolder) noexcept;

// The note a replace leaves beside the entity file "YZN<n>" while it puts
// its new files in place ("YZN<n>.replace"): the extents the drawing's
// record gets with them. Whether the record has them tells, after a kill,
// whether the replace was stored.
std::filesystem::path DrawingReplaceNotePath(const std::filesystem::path& entityFile);
std::string DrawingReplaceNote(const Drawing& record);

// Removes the drawing files of the project folder that no drawing owns, as
// a run killed while adding, splitting or replacing a drawing leaves them:
// entity files "YZN<n>" and picture copies "YZN<n>.jpg" that no record in
// `records` names, the ".new" files of a replace, its note and scratch
// files of those names. A replace's ".old" files go when its record was
// stored with the new extents its note names, and are put back otherwise;
// without a note, an ".old" file is put back only when its target is
// missing. Only top-level files of exactly these names are touched:
// backups, the recycle bin (in the program folder) and everything else
// stay. Returns how many files went or were put back; a file that cannot be
// removed stays for the next time.
int TidyDrawingFiles(const std::filesystem::path& projectFolder,
                     const std::vector<std::unique_ptr<Drawing>>& records) noexcept;

// Removes the staged files of PrepareBackupRestore that are not going to be used.
void DiscardBackupRestore(const BackupRestore& restore) noexcept;

// Deletes the oldest backups of folder (regular files whose name ends in
// ".bf", oldest first by name without regard to case (a name numbered
// " (n)" after the one it was taken for), each with its drawing
// files) while there are at least as many as the limit, so that the new
// backup makes the limit: call it just before writing one, or just after with
// the new backup as `keep`, which is never deleted nor counted.
// backupLimitText is the setting's text: "不限", or a text whose leading
// number is not positive, means no limit. A file that cannot be deleted is
// passed over; nothing is reported. Returns the number deleted.
int PruneBackupFiles(const std::filesystem::path& folder, std::string_view backupLimitText,
                     const std::filesystem::path& keep = {});

// Takes a project folder out of the register (its rows in Set_Mulu and
// Set_Mulu_Gongcheng), in one transaction. Throws platform::DbError.
void RemoveRegisterProject(platform::Database& db, const std::string& folder);
