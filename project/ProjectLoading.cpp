#include "project/ProjectLoading.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/FailureText.h"
#include "platform/JinduState.h"
#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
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
// next value, which must not collide with an id already stored. They are
// read first and stored only when one is too low, and then only onto a file
// the whole of which was checked first; returns whether it was.
bool RepairCounters(ManageFile& store, platform::Database& db, Project& project)
{
    TableClass& table = *project.pTable;
    const int stored = store.Access_ReadRowCount(db);
    // Related rows take their ids from the same counter, so their highest id
    // counts too.
    const int highest = std::max(store.Access_ReadMaxRowId(db), store.Access_ReadMaxChildRowId(db));

    std::map<std::string, int> storedElementCounters;
    for (const auto& drawing : store.Access_ReadDraws(db))
        storedElementCounters.emplace(drawing->strName, drawing->iCLJNum);

    struct ElementCounter {
        Drawing* drawing;
        int counter;
        bool raised;
    };
    std::vector<ElementCounter> elementCounters;
    bool writes = highest > stored;
    for (const auto& drawing : project.listDrawing) {
        const auto it = storedElementCounters.find(drawing->strName);
        if (it == storedElementCounters.end())
            continue;
        // The next element takes the counter, and element numbers start at
        // 1: a drawing without elements (-1 from the store) needs at least 1.
        const int needed = std::max(store.Access_ReadMaxCLNum(db, drawing->strName) + 1, 1);
        const bool raised = it->second < needed;
        elementCounters.push_back({drawing.get(), raised ? needed : it->second, raised});
        writes = writes || raised;
    }
    if (writes) {
        ordaline::CheckProjectDatabase(db);
        platform::Transaction tx(db);
        if (highest > stored)
            store.Access_UpdataProjieRowCount(db, highest);
        for (const ElementCounter& c : elementCounters)
            if (c.raised)
                store.Access_UpdataCLCount(db, c.drawing->strName, c.counter);
        tx.Commit();
    }
    // Memory follows only once the database has taken the values.
    for (const ElementCounter& c : elementCounters)
        c.drawing->iCLJNum = std::max(c.drawing->iCLJNum, c.counter);
    table.iRowCount = std::max({table.iRowCount, stored, highest});
    return writes;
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
    ManageFile store;
    const fs::path folder = Utf8Path(project.strFolder);
    const fs::path target = platform::PathInside(folder, BackupFileName(now ? now() : LocalNow()));
    const fs::path part = PartFile(target);
    const fs::path databaseFile = db.Path();

    // The project tree opens a project with the light check only; the whole
    // file is checked in the load, before anything is written to it and
    // before the load succeeds. Reading it twice would double the load: the
    // backup's copy holds the very pages of the file, so the copy's own check
    // (quick_check) speaks for the file too, and the file is checked on its
    // own only where no checked copy was made.
    bool checked = false;
    bool copyChecked = false;
    std::future<void> copying;
    bool launched = false;
    auto backupStart = std::chrono::steady_clock::now();
    // Once rows may have been read, a failure leaves the row table empty and
    // no copy behind; a damaged file is reported as such, whatever failed on it.
    const auto fail = [&](bool damageFirst) {
        table.listRow.clear();
        if (copying.valid()) {
            try {
                copying.get();
            } catch (...) {
                // The load's own failure is the one to report.
            }
        }
        if (launched)
            DiscardBackupCopy(part);
        if (damageFirst && !checked)
            ordaline::CheckProjectDatabase(db);
    };

    int total = 1;
    try {
        total = store.Access_CountRows(db) + 1;
        progress.SetTotal(total);
        progress.Pos().store(0);
        checked = RepairCounters(store, db, project);

        // The copy is made while the rows are read, from a read-only
        // connection of its own (both only read the file now that the
        // counters are stored); it is put in place only once the rows have
        // been read.
        if (total > 1) {
            try {
                copying = std::async(std::launch::async, [databaseFile, part, &copyChecked] {
                    platform::Database source = platform::Database::Open(databaseFile, platform::OpenMode::ReadOnly);
                    try {
                        WriteBackupDatabase(source, part);
                    } catch (...) {
                        // Without a checked copy the file is checked here,
                        // so that a damaged file fails the load rather than
                        // only its backup.
                        ordaline::CheckProjectDatabase(source);
                        copyChecked = true;
                        throw;
                    }
                    copyChecked = true;
                });
                launched = true;
                backupStart = std::chrono::steady_clock::now();
            } catch (const std::system_error& e) {
                // No thread to spare: the rows are still read, without a backup.
                report.backupError = platform::FailureText(e);
            }
        }
        store.Access_ReadRows(db, table, [&progress, total](int done) {
            progress.Pos().store(std::min(done, total - 1));
        });
    } catch (const platform::DbError&) {
        fail(true);
        throw;
    } catch (...) {
        fail(false);
        throw;
    }
    report.rows = static_cast<int>(table.listRow.size());
    report.readSeconds = SecondsSince(readStart);

    bool copied = false;
    try {
        if (copying.valid()) {
            try {
                copying.get();
                copied = true;
            } catch (const ordaline::ProjectDatabaseError&) {
                throw;
            } catch (const std::exception& e) {
                report.backupError = platform::FailureText(e);
            }
        }
        checked = checked || copyChecked;
        if (!checked)
            ordaline::CheckProjectDatabase(db);
        checked = true;
        // Files a killed add, split or replace left beside the drawings go
        // before the backup gathers the drawing files.
        TidyDrawingFiles(folder, store.Access_ReadDraws(db));
    } catch (...) {
        fail(false);
        throw;
    }

    if (copied) {
        try {
            if (table.listRow.empty())
                DiscardBackupCopy(part);
            else {
                AddBackupDrawings(folder, part);
                report.backup = PutBackupInPlace(part, target);
                report.prunedBackups = PruneBackupFiles(folder, backupLimitText, report.backup);
            }
        } catch (const std::exception& e) {
            DiscardBackupCopy(part);
            report.backupError = platform::FailureText(e);
        }
    }
    if (launched)
        report.backupSeconds = SecondsSince(backupStart);
    progress.Pos().store(progress.Max().load());
    return report;
}
