#include "project/ProjectLoading.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/JinduState.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::Utf8Path;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Counters first: a row or element added after the load takes the counter's
// next value, which must not collide with an id already stored.
void RepairCounters(ManageFile& store, platform::Database& db, Project& project)
{
    TableClass& table = *project.pTable;
    const int stored = store.Access_ReadRowCount(db);
    // Related rows take their ids from the same counter, so their highest id
    // counts too.
    const int highest = std::max(store.Access_ReadMaxRowId(db), store.Access_ReadMaxChildRowId(db));

    std::map<std::string, int> storedElementCounters;
    for (const auto& drawing : store.Access_ReadDraws(db))
        storedElementCounters.emplace(drawing->strName, drawing->iCLJNum);

    platform::Transaction tx(db);
    if (highest > stored)
        store.Access_UpdataProjieRowCount(db, highest);
    for (const auto& drawing : project.listDrawing) {
        const auto it = storedElementCounters.find(drawing->strName);
        if (it == storedElementCounters.end())
            continue;
        int counter = it->second;
        // The next element takes the counter, and element numbers start at
        // 1: a drawing without elements (-1 from the store) needs at least 1.
        const int needed = std::max(store.Access_ReadMaxCLNum(db, drawing->strName) + 1, 1);
        if (counter < needed) {
            counter = needed;
            store.Access_UpdataCLCount(db, drawing->strName, counter);
        }
        drawing->iCLJNum = std::max(drawing->iCLJNum, counter);
    }
    tx.Commit();
    // Memory follows only once the database has taken the values.
    table.iRowCount = std::max({table.iRowCount, stored, highest});
}

}  // namespace

namespace {

// Where a backup is written before it is known to be good: beside the
// target, under a name the backup list does not show.
fs::path PartFile(const fs::path& target)
{
    fs::path part = target;
    part += ".part";
    return part;
}

}  // namespace

fs::path WriteProjectBackup(Project& project, const std::tm& local)
{
    const fs::path folder = Utf8Path(project.strFolder);
    const fs::path target = platform::PathInside(folder, BackupFileName(local));
    const fs::path part = PartFile(target);
    WriteBackupCopy(project.Db(), folder, part);
    return PutBackupInPlace(part, target);
}

ProjectLoadReport LoadProjectRowsThread(Project& project, JinduState& progress, std::string_view backupLimitText,
                                        const LocalTimeSource& now)
{
    ProjectLoadReport report;
    TableClass& table = *project.pTable;
    if (!table.listRow.empty())
        throw std::logic_error("LoadProjectRowsThread: the row table is already loaded");

    const auto readStart = std::chrono::steady_clock::now();
    platform::Database& db = project.Db();
    // The project tree opens a project with the light check only; the whole
    // file is read here, before anything is written to it.
    ordaline::CheckProjectDatabase(db);
    ManageFile store;
    const int total = store.Access_CountRows(db) + 1;
    progress.SetTotal(total);
    progress.Pos().store(0);
    RepairCounters(store, db, project);
    // Files a killed add, split or replace left beside the drawings go
    // before the backup gathers the drawing files.
    TidyDrawingFiles(Utf8Path(project.strFolder), store.Access_ReadDraws(db));

    // The copy is made while the rows are read, from a read-only connection
    // of its own (both only read the file now that the counters are stored);
    // it is put in place only once the rows have been read.
    const fs::path folder = Utf8Path(project.strFolder);
    const fs::path target = platform::PathInside(folder, BackupFileName(now ? now() : LocalNow()));
    const fs::path part = PartFile(target);
    const fs::path databaseFile = db.Path();
    std::future<void> copying;
    if (total > 1) {
        try {
            copying = std::async(std::launch::async, [databaseFile, folder, part] {
                platform::Database source = platform::Database::Open(databaseFile, platform::OpenMode::ReadOnly);
                WriteBackupCopy(source, folder, part);
            });
        } catch (const std::system_error& e) {
            // No thread to spare: the rows are still read, without a backup.
            report.backupError = platform::FailureText(e);
        }
    }
    const auto backupStart = std::chrono::steady_clock::now();

    try {
        store.Access_ReadRows(db, table, [&progress, total](int done) {
            progress.Pos().store(std::min(done, total - 1));
        });
    } catch (...) {
        if (copying.valid()) {
            try {
                copying.get();
            } catch (...) {
                // The load's own failure is the one to report.
            }
            DiscardBackupCopy(part);
        }
        throw;
    }
    report.rows = static_cast<int>(table.listRow.size());
    report.readSeconds = SecondsSince(readStart);

    if (copying.valid()) {
        try {
            copying.get();
            if (table.listRow.empty())
                DiscardBackupCopy(part);
            else {
                report.backup = PutBackupInPlace(part, target);
                report.prunedBackups = PruneBackupFiles(folder, backupLimitText, report.backup);
            }
        } catch (const std::exception& e) {
            DiscardBackupCopy(part);
            report.backupError = platform::FailureText(e);
        }
        report.backupSeconds = SecondsSince(backupStart);
    }
    progress.Pos().store(progress.Max().load());
    return report;
}
