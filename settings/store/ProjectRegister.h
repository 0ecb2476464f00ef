// The project register of the settings database: Set_Mulu holds the root of
// the project tree in order (a project placed directly under the root,
// strFlag "0" with its folder in strPath, or a directory, any other flag with
// its name in strName), Set_Mulu_Gongcheng the projects of each directory
// (strName the directory, strPath the project folder), in row order.
//
//   auto layout = ReadProjectRegister(db);          // what the tree shows
//   if (!RenameRegisterDirectory(db, "旧", "新")) { /* the name is taken */ }
//   RewriteProjectRegister(db, newLayout);           // after a drag in the tree
//
// Every write is one transaction with bound values; failures throw
// platform::DbError and leave the register as it was. Folders are stored and
// read in one spelling (RegisterPath), so that a folder is found under the
// text it is registered by whatever way it was chosen.
#pragma once

#include "platform/Sqlite.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Project;

// One entry of the tree's first level.
struct RegisterEntry {
    bool bDirectory = false;
    std::string strName;                   // a directory's name; a root project row's strName as stored
    std::string strPath;                   // a root project's folder
    std::vector<std::string> listMembers;  // a directory's project folders, in order
};

// A folder as the register holds it: platform::PlainFolder of the UTF-8 text.
std::string RegisterPath(const std::string& folder);

// Rewrites the register's project folders that are not in RegisterPath's
// spelling (written by an earlier version); start-up runs it before reading.
void NormalizeProjectRegister(platform::Database& db);

// The register in the order the tree shows it.
std::vector<RegisterEntry> ReadProjectRegister(platform::Database& db);

// Whether a Set_Mulu row carries that name (directory names are unique).
bool RegisterNameTaken(platform::Database& db, const std::string& name);

// Renames a directory together with its projects' rows. Returns false, having
// changed nothing, when the new name is taken already.
bool RenameRegisterDirectory(platform::Database& db, const std::string& oldName, const std::string& newName);

// Gives every register row of a project folder the folder's new path.
void MoveRegisterProjectPath(platform::Database& db, const std::string& oldPath, const std::string& newPath);

// Moves a registered project's folder and its register rows (registered
// under `registeredPath`) together, so both have the new path or both keep
// the old one, even when the program is killed meanwhile (the next start
// finishes it: FinishProjectFolderMove). False, with nothing changed, when anything is at the new path
// or a step fails.
bool MoveRegisteredProjectFolder(platform::Database& db, const std::string& registeredPath,
                                 const std::filesystem::path& oldFolder, const std::filesystem::path& newFolder);

// Gives a registered project, open (project.Db()), a new name and type and
// moves its folder to `newFolder` to match, so that the stored name and type
// (project record and "工程 名称.ini"), the folder and its register rows
// agree even when the program is killed meanwhile (the next start finishes
// or undoes the change: FinishProjectFolderMove). The name and type are
// stored first; the folder then moves when `folderMayMove` and the settings
// database is there, with the project's connection closed meanwhile
// (`connections(false)` before, `connections(true)` after it is opened
// again on the folder it ends in). Throws, having changed nothing, when the
// name and type cannot be stored or another running program is in the
// middle of such a change. Returns whether the folder is at
// `newFolder`; when it could not move, the new name and type stay stored in
// the old folder.
bool ChangeRegisteredProject(platform::Database* settingsDb, Project& project, const std::string& name,
                             const std::string& type, const std::filesystem::path& newFolder, bool folderMayMove,
                             const std::function<void(bool open)>& connections = {});

// Finishes a folder move, rename or type change that a killed run left
// halfway (its note is beside the register's file): where the folder moved,
// the register follows it and the project takes the new name and type;
// where it stayed, the project keeps the old ones. A note whose writer (the
// process it names, by number and start time) still runs is left alone: its
// change is under way. Start-up runs it before reading the register. Returns the message for the user, empty when there
// was nothing to say; a project that could not be written keeps the note
// for the next start. Throws platform::DbError when the register cannot be
// written (the note stays).
std::string FinishProjectFolderMove(platform::Database& db);

// Registers a project under the root, a project in a directory, a new
// directory (false when the name is taken).
void AddRegisterRootProject(platform::Database& db, const std::string& path);
void AddRegisterDirectoryProject(platform::Database& db, const std::string& directory, const std::string& path);
bool AddRegisterDirectory(platform::Database& db, const std::string& name);

// Registers a new directory under the first name "<stem>N" (N = 1, 2, ...)
// that no Set_Mulu row carries; returns that name.
std::string AddRegisterNewDirectory(platform::Database& db, const std::string& stem);

// Takes a directory out of the register together with the rows of its
// projects, in one transaction.
void RemoveRegisterDirectory(platform::Database& db, const std::string& name);

// Replaces the register by `layout` (the tree's new order). Rows that the
// layout does not place are kept rather than lost: a project row whose folder
// the layout does not hold stays where it was (after the entries of its
// level), and so does a directory row whose name the layout lacks, so that a
// folder the tree could not show is still registered afterwards.
void RewriteProjectRegister(platform::Database& db, const std::vector<RegisterEntry>& layout);
