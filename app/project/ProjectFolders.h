// The file-system work behind the project folder dialogs: making a new
// project folder, finding project folders under a folder, listing, writing
// and restoring the backups of a project database, and taking a project
// folder out of the register. No windows here: the dialogs call these and
// show what they throw.
#pragma once

#include "platform/Sqlite.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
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
class ProjectFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The new project's folder exists already.
class ProjectFolderExistsError : public ProjectFolderError {
public:
    using ProjectFolderError::ProjectFolderError;
};

// Makes parent / ("【装修】" + name) (one level: parent must exist) holding
// the project database made from the seed of the program folder, an empty
// "记事本.ini", and "汇总.hz", "desktop.ini", "10.ico" copied from the program
// folder's "汇总.hz", "desktop1.ini", "10.ico" (made empty, or with the
// folder-icon text for "desktop.ini", when the program folder lacks one).
// The name must have passed FolderNameRefusal. Returns the folder. Throws
// ProjectFolderExistsError when the folder exists and ProjectFolderError for
// any other failure; a failed call leaves no folder behind.
std::filesystem::path MakeNewProjectFolder(const std::filesystem::path& parent, std::string_view name);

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
// name ends in ".bf", in name order.
std::vector<std::string> ListBackupFiles(const std::filesystem::path& projectFolder);

// "备份YYYY-MM-DD HH：MM：SS.bf" (full-width colons; the year as it comes,
// the other parts with two digits) for a local time: the name of every
// backup of a project database.
std::string BackupFileName(const std::tm& when);

// Copies the closed project database of the folder into a new backup named
// for the local time now; when that name is taken (two backups in one
// second) " (2)", " (3)", ... goes before ".bf", so no backup is ever
// overwritten. Returns the backup's name. Throws ProjectFolderError.
std::string WriteDatabaseBackup(const std::filesystem::path& projectFolder);

// The first half of restoring a backup, done while the project is still
// open: copies the backup file (a plain name in the project folder) to a
// scratch file beside the project database and checks that the copy is a
// project database this program can open. Returns the scratch file. Throws
// ordaline::ProjectDatabaseError for a damaged, foreign or newer backup and
// ProjectFolderError when it cannot be read or copied; nothing is left
// behind then.
std::filesystem::path PrepareBackupRestore(const std::filesystem::path& projectFolder, std::string_view backupName);

// The second half, with the project database closed: writes a backup of the
// current database (WriteDatabaseBackup), then puts the scratch file in its
// place in one rename. Returns the name of the backup of the current
// database, from which the restore can be undone. Throws ProjectFolderError;
// the database is then unchanged and the scratch file removed.
std::string CommitBackupRestore(const std::filesystem::path& projectFolder, const std::filesystem::path& scratch);

// Removes a scratch file of PrepareBackupRestore that is not going to be used.
void DiscardBackupRestore(const std::filesystem::path& scratch) noexcept;

// Takes a project folder out of the register (its rows in Set_Mulu and
// Set_Mulu_Gongcheng), in one transaction. Throws platform::DbError.
void RemoveRegisterProject(platform::Database& db, const std::string& folder);
