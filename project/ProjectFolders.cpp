#include "project/ProjectFolders.h"

#include "project/RecycleBin.h"
#include "project/ProjectNames.h"
#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/KillPoint.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What makes a folder show its own icon in the Windows file browser; kept so
// that a project folder copied to such a machine looks as it always did.
constexpr std::string_view kDefaultDesktopIni = "[.ShellClassInfo]\r\nIconResource=10.ico,0\r\n";

constexpr std::string_view kRestoreScratchSuffix = ".restore";
// The note of a restore under way, beside the project database.
constexpr std::string_view kRestoreNoteSuffix = ".restoring";

void WriteWholeFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw ProjectFolderError("无法写入文件：" + file.string());
}

// Copies a template of the program folder into the project folder, or writes
// `fallback` when the program folder has no such template.
void CopyTemplate(std::string_view templateName, const fs::path& target, std::string_view fallback)
{
    const fs::path source = platform::ProgramPath(templateName);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        WriteWholeFile(target, fallback);
        return;
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw ProjectFolderError("无法复制文件：" + source.string() + "\n" + ec.message());
}

// Removes the folder made by this call unless told it is finished.
class FolderGuard {
public:
    explicit FolderGuard(fs::path folder) : m_folder(std::move(folder)) {}
    ~FolderGuard()
    {
        if (!m_kept) {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    void Keep() { m_kept = true; }

private:
    fs::path m_folder;
    bool m_kept = false;
};

bool HoldsProjectDatabase(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_regular_file(folder / fs::path(ordaline::kProjectDatabaseName), ec);
}

bool IsReconcileFolder(const fs::path& folder)
{
    return folder.native().find(kReconcileFolderMark) != std::string::npos;
}

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

fs::path MakeNewProjectFolder(const fs::path& parent, std::string_view name, std::string_view type)
{
    std::error_code ec;
    if (parent.empty() || !fs::is_directory(parent, ec))
        throw ProjectFolderError("工程路径不存在：" + parent.string());
    const fs::path folder = platform::PathInside(parent, NewProjectFolderName(type, name));
    const auto existsMessage = "创建目录不成功！\n请查看目录是否重名";
    if (fs::exists(fs::symlink_status(folder, ec)))
        throw ProjectFolderExistsError(existsMessage);
    if (!fs::create_directory(folder, ec)) {
        if (ec == std::errc::file_exists || !ec)
            throw ProjectFolderExistsError(existsMessage);
        throw ProjectFolderError("创建目录不成功！\n" + folder.string() + "\n" + ec.message());
    }
    FolderGuard guard(folder);

    ManageFile store(platform::ProgramFolder().string());
    Project project;
    project.strFolder = folder.string();
    try {
        store.Access_Create(project);
    } catch (const std::exception& e) {
        throw ProjectFolderError(std::string("创建工程数据库失败：") + platform::FailureText(e));
    }
    store.Access_Close(project);

    WriteWholeFile(folder / fs::path(kNotebookFileName), {});
    CopyTemplate(kSummaryFileName, folder / fs::path(kSummaryFileName), {});
    CopyTemplate(kDesktopIniTemplateName, folder / fs::path(kDesktopIniName), kDefaultDesktopIni);
    CopyTemplate(kFolderIconName, folder / fs::path(kFolderIconName), {});
    guard.Keep();
    return folder;
}

std::vector<fs::path> FindProjectFolders(const fs::path& start, int maxDepth,
                                         const std::function<void(const fs::path&)>& visiting)
{
    std::vector<fs::path> found;
    std::error_code ec;
    if (!fs::is_directory(start, ec))
        return found;
    if (HoldsProjectDatabase(start) && !IsReconcileFolder(start))
        found.push_back(start);

    std::deque<std::pair<fs::path, int>> queue{{start, 0}};
    while (!queue.empty()) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        if (depth >= maxDepth)
            continue;
        if (visiting)
            visiting(folder);
        std::vector<fs::path> subFolders;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec)
            continue;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            // A link could lead back up the tree or anywhere else on the disk.
            const fs::file_status status = it->symlink_status(ec);
            if (ec || !fs::is_directory(status))
                continue;
            subFolders.push_back(it->path());
        }
        std::sort(subFolders.begin(), subFolders.end());
        for (fs::path& sub : subFolders) {
            if (HoldsProjectDatabase(sub) && !IsReconcileFolder(sub))
                found.push_back(sub);
            queue.emplace_back(std::move(sub), depth + 1);
        }
    }
    return found;
}

namespace {

// A backup's name without ".bf" and what PutBackupInPlace added to it: the
// stem without " (n)" and n, or the whole stem and 1.
struct BackupNameParts {
    std::string_view stem;
    int number = 1;
};

BackupNameParts SplitBackupName(std::string_view name)
{
    BackupNameParts parts{name, 1};
    if (name.ends_with(".bf"))
        parts.stem = name.substr(0, name.size() - 3);
    // " (n)" with n from 2: what PutBackupInPlace adds to a name taken.
    const std::string_view stem = parts.stem;
    if (!stem.ends_with(')'))
        return parts;
    const std::size_t open = stem.rfind(" (");
    if (open == std::string_view::npos)
        return parts;
    const std::string_view digits = stem.substr(open + 2, stem.size() - open - 3);
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '0' || number < 2)
        return parts;
    return {stem.substr(0, open), number};
}

}  // namespace

std::vector<std::string> ListBackupFiles(const fs::path& projectFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(projectFolder, ec);
    if (ec)
        return names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(status))
            continue;
        std::string name = it->path().filename().string();
        if (name.size() >= 4 && name.ends_with(".bf"))
            names.push_back(std::move(name));
    }
    // Backups of one second in the order they were made: " (2)" after the
    // plain name, " (10)" after " (9)".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const BackupNameParts x = SplitBackupName(a), y = SplitBackupName(b);
        return x.stem != y.stem ? x.stem < y.stem : x.number != y.number ? x.number < y.number : a < b;
    });
    return names;
}

std::string BackupFileName(const std::tm& when)
{
    return "备份" + std::to_string(when.tm_year + 1900) + "-" + TwoDigits(when.tm_mon + 1) + "-" +
           TwoDigits(when.tm_mday) + " " + TwoDigits(when.tm_hour) + "：" + TwoDigits(when.tm_min) + "：" +
           TwoDigits(when.tm_sec) + ".bf";
}

namespace {

fs::path U8Path(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string NameText(const fs::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

fs::path WithSuffix(fs::path path, std::string_view suffix)
{
    path += U8Path(suffix);
    return path;
}


bool IsRealFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool IsRealFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// Drawing file names come from a database: only a plain name of the project
// folder is taken, never one that leads elsewhere.
bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// A drawing's entity file and its picture.
std::vector<std::string> FilesOfDrawing(const std::string& entityFile)
{
    return {entityFile, NameText(drawingbin::PictureOf(U8Path(entityFile)))};
}

struct NamedFile {
    std::string drawing;
    std::string file;
};

// The entity file names the Drawing records of a database give.
std::vector<NamedFile> DrawingFilesNamedIn(platform::Database& db)
{
    std::vector<NamedFile> files;
    for (const auto& drawing : ManageFile().Access_ReadDraws(db))
        if (!drawing->strFileName.empty())
            files.push_back({drawing->strName, drawing->strFileName});
    return files;
}

// A hard link where the file system allows one, a copy otherwise.
void LinkOrCopy(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to);
}

// Gathers the drawing files that the database copy `part` names into its
// drawings folder.
void GatherBackupDrawings(const fs::path& projectFolder, const fs::path& part, const std::vector<NamedFile>& named)
{
    const fs::path drawings = BackupDrawingsFolder(part);
    std::error_code ec;
    fs::remove_all(drawings, ec);  // a scratch name: only an interrupted attempt leaves it
    fs::create_directory(drawings);
    for (const NamedFile& drawing : named) {
        if (!IsPlainFileName(drawing.file))
            continue;
        for (const std::string& name : FilesOfDrawing(drawing.file)) {
            const fs::path source = projectFolder / U8Path(name);
            if (IsRealFile(source) && !platform::PathExists(drawings / U8Path(name)))
                LinkOrCopy(source, drawings / U8Path(name));
        }
    }
}

}  // namespace

fs::path BackupDrawingsFolder(const fs::path& backup)
{
    return WithSuffix(backup, kBackupDrawingsSuffix);
}

void WriteBackupDatabase(platform::Database& db, const fs::path& part)
{
    DiscardBackupCopy(part);
    try {
        ManageFile().Access_Backup(db, part);
    } catch (...) {
        DiscardBackupCopy(part);
        throw;
    }
}

void AddBackupDrawings(const fs::path& projectFolder, const fs::path& part)
{
    try {
        std::vector<NamedFile> named;
        {
            platform::Database copy = platform::Database::Open(part, platform::OpenMode::ReadOnly);
            named = DrawingFilesNamedIn(copy);
        }
        GatherBackupDrawings(projectFolder, part, named);
    } catch (...) {
        DiscardBackupCopy(part);
        throw;
    }
}

void WriteBackupCopy(platform::Database& db, const fs::path& projectFolder, const fs::path& part)
{
    WriteBackupDatabase(db, part);
    AddBackupDrawings(projectFolder, part);
}

fs::path PutBackupInPlace(const fs::path& part, const fs::path& target)
{
    const std::string base = NameText(target);
    const std::string stem = base.ends_with(".bf") ? base.substr(0, base.size() - 3) : base;
    const fs::path partDrawings = BackupDrawingsFolder(part);
    const bool withDrawings = IsRealFolder(partDrawings);
    std::error_code ec;
    const auto nameOf = [&](int n) {
        return target.parent_path() / U8Path(n == 1 ? base : stem + " (" + std::to_string(n) + ").bf");
    };
    // An earlier backup of the same second may hold another state of the
    // database, so none is overwritten; a dangling link holds a name too.
    const std::optional<int> number = platform::FirstFreeNumber(
        1,
        [&](int n) {
            const fs::path name = nameOf(n);
            return platform::PathExists(name) || platform::PathExists(BackupDrawingsFolder(name));
        },
        1000);
    if (number) {
        const fs::path name = nameOf(*number);
        if (withDrawings)
            fs::rename(partDrawings, BackupDrawingsFolder(name), ec);
        if (!ec) {
            fs::rename(part, name, ec);
            if (!ec)
                return name;
            std::error_code back;
            if (withDrawings)
                fs::rename(BackupDrawingsFolder(name), partDrawings, back);
        }
    }
    DiscardBackupCopy(part);
    throw fs::filesystem_error("备份文件无法保存", part, target,
                               ec ? ec : std::make_error_code(std::errc::file_exists));
}

void DiscardBackupCopy(const fs::path& part) noexcept
{
    std::error_code ignored;
    fs::remove(part, ignored);
    fs::remove_all(BackupDrawingsFolder(part), ignored);
}

bool RemoveBackup(const fs::path& projectFolder, std::string_view name, std::error_code& ec)
{
    ec.clear();
    fs::path file;
    try {
        file = platform::PathInside(projectFolder, name);
    } catch (const std::invalid_argument&) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    fs::remove(file, ec);
    if (ec)
        return false;
    // Links never lead the removal out of the folder: remove_all does not
    // follow them.
    std::error_code ignored;
    fs::remove_all(BackupDrawingsFolder(file), ignored);
    return true;
}

std::string WriteDatabaseBackup(const fs::path& projectFolder)
{
    const fs::path database = projectFolder / U8Path(ordaline::kProjectDatabaseName);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const fs::path target = projectFolder / U8Path(BackupFileName(local));
    const fs::path part = WithSuffix(target, ".part");
    try {
        DiscardBackupCopy(part);
        // A byte copy: a database that no longer passes its checks is worth
        // keeping before it is replaced, all the more.
        fs::copy_file(database, part);
        std::vector<NamedFile> named;
        try {
            platform::Database copy = platform::Database::Open(part, platform::OpenMode::ReadOnly);
            named = DrawingFilesNamedIn(copy);
        } catch (const std::exception&) {
            // Its drawings cannot be told: the backup holds the database alone.
        }
        GatherBackupDrawings(projectFolder, part, named);
        platform::KillPoint("backup.part-written");
        return NameText(PutBackupInPlace(part, target));
    } catch (const std::exception& e) {
        DiscardBackupCopy(part);
        throw ProjectFolderError("工程数据库备份失败：" + database.string() + "\n" + platform::FailureText(e));
    }
}

BackupRestore PrepareBackupRestore(const fs::path& projectFolder, std::string_view backupName)
{
    const fs::path backup = platform::PathInside(projectFolder, backupName);
    if (backup.parent_path() != projectFolder || !IsRealFile(backup))
        throw ProjectFolderError("备份文件不存在：" + std::string(backupName));
    BackupRestore restore;
    restore.database = WithSuffix(projectFolder / U8Path(ordaline::kProjectDatabaseName), kRestoreScratchSuffix);
    try {
        std::error_code ec;
        fs::copy_file(backup, restore.database, fs::copy_options::overwrite_existing, ec);
        if (ec)
            throw ProjectFolderError("无法读取备份文件：" + backup.string() + "\n" + ec.message());
        ordaline::ReadProjectDatabaseVersion(restore.database);
        std::vector<NamedFile> named;
        {
            platform::Database copy = ordaline::OpenProjectDatabase(restore.database);
            named = DrawingFilesNamedIn(copy);
        }

        const fs::path carried = BackupDrawingsFolder(backup);
        std::string missing;
        std::set<std::string> staged;
        for (const NamedFile& drawing : named) {
            if (!IsPlainFileName(drawing.file)) {
                missing += drawing.file + "（图纸“" + drawing.drawing + "”，文件名无效）\n";
                continue;
            }
            const std::vector<std::string> names = FilesOfDrawing(drawing.file);
            for (const std::string& name : names) {
                const fs::path from = carried / U8Path(name);
                if (!IsRealFile(from) || !staged.insert(name).second)
                    continue;
                const fs::path target = projectFolder / U8Path(name);
                const fs::path scratch = WithSuffix(target, kRestoreScratchSuffix);
                fs::remove(scratch, ec);
                restore.files.push_back({scratch, target});
                LinkOrCopy(from, scratch);
            }
            const bool carriesEntity = IsRealFile(carried / U8Path(names.front()));
            // A picture the drawing got after the backup does not belong
            // beside the backup's entity file: it goes (kept in the undo
            // backup).
            const fs::path picture = projectFolder / U8Path(names.back());
            if (carriesEntity && !IsRealFile(carried / U8Path(names.back())) && IsRealFile(picture) &&
                staged.insert(names.back()).second)
                restore.files.push_back({fs::path(), picture});
            // Without the backup's own entity file the project's present
            // one serves; with neither, the drawing would open empty.
            if (!carriesEntity && !IsRealFile(projectFolder / U8Path(names.front())))
                missing += drawing.file + "（图纸“" + drawing.drawing + "”）\n";
        }
        if (!missing.empty())
            throw ProjectFolderError("此备份缺少以下图纸文件：\n" + missing);
    } catch (...) {
        DiscardBackupRestore(restore);
        throw;
    }
    return restore;
}

namespace {

// Puts back the files of a restore from the undo backup's drawings folder:
// a file kept there returns, any other target goes (the backup brought it).
void PutBackKeptFiles(const fs::path& undo, const std::vector<fs::path>& targets)
{
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        const fs::path& target = *it;
        const fs::path kept = undo / target.filename();
        std::error_code ec;
        if (IsRealFile(kept)) {
            if (fs::equivalent(kept, target, ec))
                continue;
            const fs::path back = WithSuffix(target, ".undo");
            fs::remove(back, ec);
            try {
                LinkOrCopy(kept, back);
                fs::rename(back, target);
            } catch (const std::exception&) {
                fs::remove(back, ec);
            }
        } else {
            fs::remove(target, ec);
        }
    }
}

// Moves a staged file onto its target. rename() of two links to one file
// does nothing at all, and the staged link would stay behind.
void PlaceStaged(const fs::path& staged, const fs::path& target)
{
    std::error_code ec;
    if (fs::equivalent(staged, target, ec))
        fs::remove(staged);
    else
        fs::rename(staged, target);
}

}  // namespace

// A restore replaces several files, and a kill must not leave the backup's
// drawing files beside the present database (or the reverse). The steps:
//   1. the present state becomes a backup of its own (the undo backup), and
//      every file about to be replaced is kept in its drawings folder;
//   2. a note beside the database names the undo backup and the files;
//   3. the staged drawing files take their places;
//   4. the staged database takes its place: one rename, the point after
//      which the restore counts as done;
//   5. the note goes.
// FinishBackupRestore, at the next start, reads a note left behind: with the
// staged database still there (before step 4) the files are put back from
// the undo backup; without it the restore is complete. Either way the
// scratch files go.
std::string CommitBackupRestore(const fs::path& projectFolder, const BackupRestore& restore)
{
    std::string backupName;
    try {
        backupName = WriteDatabaseBackup(projectFolder);
    } catch (...) {
        DiscardBackupRestore(restore);
        throw;
    }
    platform::KillPoint("restore.undo-written");
    // Every drawing file about to be replaced is kept in that backup, even
    // one its database does not name, so the restore can be undone and put
    // back here when it fails half-way.
    const fs::path undo = BackupDrawingsFolder(projectFolder / U8Path(backupName));
    const fs::path database = projectFolder / U8Path(ordaline::kProjectDatabaseName);
    const fs::path note = WithSuffix(database, kRestoreNoteSuffix);
    std::vector<fs::path> placed;
    try {
        if (!restore.files.empty())
            fs::create_directories(undo);
        std::string noteText = backupName;
        for (const BackupRestore::File& file : restore.files) {
            const fs::path kept = undo / file.target.filename();
            if (IsRealFile(file.target) && !platform::PathExists(kept))
                LinkOrCopy(file.target, kept);
            noteText += '\0';
            noteText += NameText(file.target);
        }
        platform::WriteFileAtomically(note, noteText);
        platform::KillPoint("restore.noted");
        for (const BackupRestore::File& file : restore.files) {
            placed.push_back(file.target);
            if (file.staged.empty())
                fs::remove(file.target);
            else
                PlaceStaged(file.staged, file.target);
            platform::KillPoint("restore.placed-file");
        }
        platform::KillPoint("restore.files-placed");
        // A journal left by a crash belongs to the old file; SQLite would
        // play it into the restored one. The old file is safe in the backup
        // just written.
        std::error_code ec;
        fs::remove(WithSuffix(database, "-journal"), ec);
        fs::rename(restore.database, database);
        platform::KillPoint("restore.database-placed");
    } catch (const std::exception& e) {
        PutBackKeptFiles(undo, placed);
        DiscardBackupRestore(restore);
        std::error_code ec;
        fs::remove(note, ec);
        throw ProjectFolderError("恢复备份失败：" + database.string() + "\n" + platform::FailureText(e));
    }
    std::error_code ec;
    fs::remove(note, ec);
    return backupName;
}

void FinishBackupRestore(const fs::path& projectFolder) noexcept
{
    std::error_code ec;
    if (!fs::is_directory(projectFolder, ec))
        return;
    const fs::path database = projectFolder / U8Path(ordaline::kProjectDatabaseName);
    const fs::path scratch = WithSuffix(database, kRestoreScratchSuffix);
    const fs::path note = WithSuffix(database, kRestoreNoteSuffix);
    try {
        if (IsRealFile(note)) {
            if (IsRealFile(scratch)) {
                // Killed before the database took its place: the present
                // state stays whole.
                std::vector<std::string> parts(1);
                for (char c : platform::ReadWholeFile(note)) {
                    if (c == '\0')
                        parts.emplace_back();
                    else
                        parts.back() += c;
                }
                const fs::path undo = BackupDrawingsFolder(platform::PathInside(projectFolder, parts.front()));
                std::vector<fs::path> targets;
                for (size_t i = 1; i < parts.size(); ++i)
                    targets.push_back(platform::PathInside(projectFolder, parts[i]));
                PutBackKeptFiles(undo, targets);
            }
            fs::remove(note, ec);
        }
    } catch (const std::exception&) {
        return;  // the note stays for the next start; so do the scratch files it needs
    }
    // Scratch files of a killed restore or backup: staged copies and
    // unfinished backups, which no list shows.
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = NameText(it->path());
        if (name.ends_with(kRestoreScratchSuffix) || name.ends_with(".bf.part"))
            leftovers.push_back(it->path());
    }
    for (const fs::path& leftover : leftovers) {
        if (NameText(leftover).ends_with(".bf.part"))
            DiscardBackupCopy(leftover);
        else if (!fs::is_directory(fs::symlink_status(leftover, ec)))
            fs::remove(leftover, ec);
    }
}

void DiscardBackupRestore(const BackupRestore& restore) noexcept
{
    std::error_code ignored;
    fs::remove(restore.database, ignored);
    for (const BackupRestore::File& file : restore.files)
        if (!file.staged.empty())
            fs::remove(file.staged, ignored);
}

void RemoveRegisterProject(platform::Database& db, const std::string& folder)
{
    platform::Transaction tx(db);
    db.Prepare("DELETE FROM Set_Mulu WHERE strPath = ?").BindAll(folder).Run();
    db.Prepare("DELETE FROM Set_Mulu_Gongcheng WHERE strPath = ?").BindAll(folder).Run();
    tx.Commit();
}

int PruneBackupFiles(const fs::path& folder, std::string_view backupLimitText, const fs::path& keep)
{
    if (backupLimitText == "不限")
        return 0;
    const int limit = ColumnIntegerValue(backupLimitText);
    if (limit <= 0)
        return 0;

    // The new backup counts against the limit whether it is in place already
    // (keep) or about to be written.
    const fs::path keptName = keep.filename();
    std::vector<wxString> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Only real files: a folder or a link that happens to end in ".bf"
        // is not a backup.
        std::error_code statEc;
        if (!fs::is_regular_file(it->symlink_status(statEc)) || statEc)
            continue;
        const fs::path name = it->path().filename();
        const wxString text = platform::PathToWx(name);
        if (text.length() >= 4 && text.EndsWith(".bf") && (keptName.empty() || name != keptName))
            names.push_back(text);
    }
    // Oldest first: backups of one second in the order they were made.
    std::stable_sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) {
        const std::string aText = platform::ToUtf8(a), bText = platform::ToUtf8(b);
        const BackupNameParts x = SplitBackupName(aText), y = SplitBackupName(bText);
        const int stems = platform::ToWx(std::string(x.stem)).CmpNoCase(platform::ToWx(std::string(y.stem)));
        return stems != 0 ? stems < 0 : x.number != y.number ? x.number < y.number : a.CmpNoCase(b) < 0;
    });

    int deleted = 0;
    for (std::size_t first = 0; names.size() - first >= static_cast<std::size_t>(limit); ++first) {
        std::error_code removeEc;
        if (RemoveBackup(folder, platform::ToUtf8(names[first]), removeEc))
            ++deleted;
    }
    return deleted;
}

namespace {

// "YZN<n>" and what may follow it: ".jpg", then ".new" or ".old", then a
// scratch suffix ".tmp<pid>-<n>"; or the replace note "YZN<n>.replace".
// Null for any other name.
struct DrawingFileName {
    std::string entity;  // "YZN<n>"
    bool picture = false;
    std::string_view replace;  // "", ".new" or ".old"
    bool note = false;
    bool scratch = false;
};

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

constexpr std::string_view kReplaceNote = ".replace";

std::optional<DrawingFileName> ParseDrawingFileName(std::string_view name)
{
    if (!name.starts_with("YZN"))
        return std::nullopt;
    const size_t end = name.find_first_not_of("0123456789", 3);
    DrawingFileName parsed;
    parsed.entity = std::string(name.substr(0, end));
    if (parsed.entity.size() == 3)
        return std::nullopt;
    std::string_view rest = end == std::string_view::npos ? std::string_view() : name.substr(end);
    if (rest.starts_with(kReplaceNote)) {
        parsed.note = true;
        rest.remove_prefix(kReplaceNote.size());
    } else {
        if (rest.starts_with(".jpg")) {
            parsed.picture = true;
            rest.remove_prefix(4);
        }
        for (const std::string_view suffix : {std::string_view(".new"), std::string_view(".old")})
            if (rest.starts_with(suffix)) {
                parsed.replace = suffix;
                rest.remove_prefix(suffix.size());
            }
    }
    if (rest.starts_with(".tmp")) {
        const std::string_view tail = rest.substr(4);
        const size_t dash = tail.find('-');
        if (dash == std::string_view::npos || !AllDigits(tail.substr(0, dash)) || !AllDigits(tail.substr(dash + 1)))
            return std::nullopt;
        parsed.scratch = true;
        rest = {};
    }
    if (!rest.empty())
        return std::nullopt;
    return parsed;
}

std::array<double, 5> RecordExtents(const Drawing& record)
{
    return {record.dbMaxX, record.dbMaxY, record.dbMinX, record.dbMinY, record.dbDimTextHeight};
}

// Whether a replace of `record` whose note is `note` was stored: the record
// has the extents the note names. Null when the note cannot be read.
std::optional<bool> ReplaceStored(const fs::path& note, const Drawing& record)
{
    std::string text;
    try {
        text = platform::ReadWholeFile(note);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::array<double, 5> noted{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (double& value : noted) {
        while (at < end && *at == ' ')
            ++at;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc())
            return std::nullopt;
        at = next;
    }
    return noted == RecordExtents(record);
}

}  // namespace

fs::path DrawingReplaceNotePath(const fs::path& entityFile)
{
    fs::path note = entityFile;
    note += std::string(kReplaceNote);
    return note;
}

std::string DrawingReplaceNote(const Drawing& record)
{
    std::string text;
    for (const double value : RecordExtents(record)) {
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (!text.empty())
            text += ' ';
        text.append(buffer, error == std::errc() ? end : buffer);
    }
    return text;
}

int TidyDrawingFiles(const fs::path& projectFolder, const std::vector<std::unique_ptr<Drawing>>& records) noexcept
{
    std::map<std::string, const Drawing*> owned;
    for (const auto& record : records)
        if (record && !record->strFileName.empty())
            owned.emplace(record->strFileName, record.get());
    int tidied = 0;
    std::error_code ec;
    std::vector<std::pair<fs::path, DrawingFileName>> found;
    for (fs::directory_iterator it(projectFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        if (auto parsed = ParseDrawingFileName(platform::PathUtf8(it->path().filename())))
            found.emplace_back(it->path(), std::move(*parsed));
    }
    // Whether each noted replace was stored, read before any note goes.
    std::map<std::string, std::optional<bool>> stored;
    for (const auto& [path, name] : found)
        if (name.note && !name.scratch)
            if (const auto record = owned.find(name.entity); record != owned.end())
                stored[name.entity] = ReplaceStored(path, *record->second);
    for (const auto& [path, name] : found) {
        const auto record = owned.find(name.entity);
        const bool isOwned = record != owned.end();
        if (!name.scratch && !name.note && name.replace.empty() && isOwned)
            continue;
        if (!name.scratch && name.replace == ".old" && isOwned) {
            fs::path target = path;
            target.replace_extension();
            const auto noted = stored.find(name.entity);
            // Without a note (or one that cannot be read) only a missing
            // target tells: the replace had not put its file in place.
            const bool putBack = noted != stored.end() && noted->second ? !*noted->second
                                                                        : !platform::PathExists(target);
            if (putBack) {
                std::error_code renameEc;
                fs::rename(path, target, renameEc);
                tidied += renameEc ? 0 : 1;
                continue;
            }
        }
        std::error_code removeEc;
        tidied += fs::remove(path, removeEc) ? 1 : 0;
    }
    return tidied;
}
