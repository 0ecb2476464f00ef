// Loading an opened project's calculation rows into memory, with the
// automatic backup of its database that every load writes.
//
// The project tree loads a project on its first click through
// LoadProjectRows (app/project/LoadRows.h: progress dialog and messages);
// the worker part here, LoadProjectRowsThread, runs without windows and is
// what tests and benchmarks call.
#pragma once

#include "project/ProjectFolders.h"  // BackupFileName, the backup files

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class JinduState;
class Project;

// Writes a checked copy of the project's open database, with the drawing
// files it names (WriteBackupCopy, project/ProjectFolders.h), into the
// project folder under BackupFileName(local), or with " (2)", " (3)", ...
// before ".bf" when that name is taken (a backup is never overwritten); the
// database stays open and in use. Returns the backup's path. Throws
// (platform::DbError, std::filesystem::filesystem_error, ProjectNotOpenError)
// when the copy cannot be written or fails its check; then no new file is
// left.
std::filesystem::path WriteProjectBackup(Project& project, const std::tm& local);

// What a load did.
struct ProjectLoadReport {
    int rows = 0;                    // main rows now in the row table
    std::filesystem::path backup;    // the backup written; empty when none
    std::string backupError;         // why no backup was written after rows were read
    int prunedBackups = 0;           // old backups deleted
    double readSeconds = 0;          // counters and rows
    double backupSeconds = 0;        // copy, check, putting in place and pruning;
                                     // the copy runs while the rows are read
};

// The local time to name a backup by; tests fix it.
using LocalTimeSource = std::function<std::tm()>;

// The worker: brings the rows of an open project whose row table is empty
// into memory and backs the database up. In order:
// - raises the project's row-id counter (iRowCount, memory and database) to
//   the highest id of Row and RowChild, and each drawing's element counter
//   (iCLJNum, memory and database) above its highest element number, in one
//   transaction; the counters are read first, and when one has to be stored
//   the whole database file is checked before (ordaline::CheckProjectDatabase):
//   a damaged file throws ProjectDatabaseError before anything is written;
// - reads every Row record in iShunxu order with its related rows and linked
//   element numbers, in a fixed number of queries; progress total = rows + 1,
//   the position follows the rows read and reaches the total at the end;
// - meanwhile, on a thread and read-only connection of its own, copies the
//   database with SQLite's online backup and checks the copy (as
//   WriteBackupDatabase does). The copy holds the file's own pages, so its
//   check stands for the check of the whole file; where no checked copy was
//   made, the file itself is checked. A damaged file throws
//   ProjectDatabaseError and leaves the row table empty and no copy behind;
// - removes the drawing files a killed add, split or replace left
//   (TidyDrawingFiles); once rows were read, gathers the drawing files the
//   copy names, puts it in place as BackupFileName(now()) (see
//   WriteProjectBackup) and prunes old backups to backupLimitText
//   (PruneBackupFiles). A failed backup is reported in the result and leaves
//   no file; the rows read stay loaded. No backup is kept when no rows were
//   read.
// Throws when the counters or rows cannot be read (the row table is left
// empty) or when the row table is not empty to begin with.
ProjectLoadReport LoadProjectRowsThread(Project& project, JinduState& progress, std::string_view backupLimitText,
                                        const LocalTimeSource& now = {});
