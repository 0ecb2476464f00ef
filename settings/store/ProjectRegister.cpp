#include "settings/store/ProjectRegister.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/FolderLock.h"
#include "platform/KillPoint.h"
#include "platform/ProgramFolder.h"
#include "platform/RunningProcess.h"
#include "project/ProjectNameFile.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

struct MuluRow {
    std::string strFlag;
    std::string strName;
    std::string strPath;
};

struct MemberRow {
    std::string strName;
    std::string strPath;
};

std::vector<MuluRow> ReadMulu(platform::Database& db)
{
    std::vector<MuluRow> rows;
    auto query = db.Prepare("SELECT strFlag, strName, strPath FROM Set_Mulu ORDER BY rowid");
    while (query.Step())
        rows.push_back({query.GetText("strFlag"), query.GetText("strName"), RegisterPath(query.GetText("strPath"))});
    return rows;
}

std::vector<MemberRow> ReadMembers(platform::Database& db)
{
    std::vector<MemberRow> rows;
    auto query = db.Prepare("SELECT strName, strPath FROM Set_Mulu_Gongcheng ORDER BY rowid");
    while (query.Step())
        rows.push_back({query.GetText("strName"), RegisterPath(query.GetText("strPath"))});
    return rows;
}

bool IsRootProjectFlag(const std::string& flag)
{
    return flag == "0";
}

}  // namespace

std::string RegisterPath(const std::string& folder)
{
    return platform::PlainFolder(std::filesystem::path(folder)).string();
}

void NormalizeProjectRegister(platform::Database& db)
{
    struct Change {
        bool root = false;
        std::int64_t rowid = 0;
        std::string path;
    };
    std::vector<Change> changes;
    for (const bool root : {true, false}) {
        auto query = db.Prepare(root ? "SELECT rowid, strPath FROM Set_Mulu WHERE strFlag = '0'"
                                     : "SELECT rowid, strPath FROM Set_Mulu_Gongcheng");
        while (query.Step()) {
            const std::string stored = query.GetText(1);
            if (std::string plain = RegisterPath(stored); plain != stored)
                changes.push_back({root, query.GetInt64(0), std::move(plain)});
        }
    }
    if (changes.empty())
        return;
    platform::Transaction tx(db);
    auto root = db.Prepare("UPDATE Set_Mulu SET strPath = ? WHERE rowid = ?");
    auto member = db.Prepare("UPDATE Set_Mulu_Gongcheng SET strPath = ? WHERE rowid = ?");
    for (const Change& change : changes)
        (change.root ? root : member).BindAll(change.path, change.rowid).Run();
    tx.Commit();
}

std::vector<RegisterEntry> ReadProjectRegister(platform::Database& db)
{
    // One pass over each table: the tree of a large register is read at
    // every start, and a query per directory would cost more than the rows.
    std::map<std::string, std::vector<std::string>> members;
    for (MemberRow& row : ReadMembers(db))
        members[row.strName].push_back(std::move(row.strPath));

    std::vector<RegisterEntry> entries;
    for (MuluRow& row : ReadMulu(db)) {
        RegisterEntry entry;
        entry.bDirectory = !IsRootProjectFlag(row.strFlag);
        entry.strName = std::move(row.strName);
        if (entry.bDirectory) {
            if (const auto found = members.find(entry.strName); found != members.end())
                entry.listMembers = found->second;
        } else {
            entry.strPath = std::move(row.strPath);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool RegisterNameTaken(platform::Database& db, const std::string& name)
{
    auto query = db.Prepare("SELECT strFlag FROM Set_Mulu WHERE strName=?");
    query.BindAll(name);
    return query.Step();
}

bool RenameRegisterDirectory(platform::Database& db, const std::string& oldName, const std::string& newName)
{
    platform::Transaction tx(db);
    if (RegisterNameTaken(db, newName))
        return false;
    db.Prepare("UPDATE Set_Mulu SET strName=? WHERE strName=?").BindAll(newName, oldName).Run();
    db.Prepare("UPDATE Set_Mulu_Gongcheng SET strName=? WHERE strName=?").BindAll(newName, oldName).Run();
    tx.Commit();
    return true;
}

void MoveRegisterProjectPath(platform::Database& db, const std::string& oldPath, const std::string& newPath)
{
    platform::Transaction tx(db);
    const std::string from = RegisterPath(oldPath);
    const std::string to = RegisterPath(newPath);
    db.Prepare("UPDATE Set_Mulu SET strPath=? WHERE strPath=?").BindAll(to, from).Run();
    db.Prepare("UPDATE Set_Mulu_Gongcheng SET strPath=? WHERE strPath=?").BindAll(to, from).Run();
    tx.Commit();
}

void AddRegisterRootProject(platform::Database& db, const std::string& path)
{
    db.Prepare("INSERT INTO Set_Mulu (strFlag, strPath) VALUES ('0', ?)").BindAll(RegisterPath(path)).Run();
}

void AddRegisterDirectoryProject(platform::Database& db, const std::string& directory, const std::string& path)
{
    db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)")
        .BindAll(directory, RegisterPath(path))
        .Run();
}

bool AddRegisterDirectory(platform::Database& db, const std::string& name)
{
    platform::Transaction tx(db);
    if (RegisterNameTaken(db, name))
        return false;
    db.Prepare("INSERT INTO Set_Mulu (strFlag, strName) VALUES ('1', ?)").BindAll(name).Run();
    tx.Commit();
    return true;
}

std::string AddRegisterNewDirectory(platform::Database& db, const std::string& stem)
{
    platform::Transaction tx(db);
    std::string name;
    for (int n = 1;; ++n) {
        name = stem + std::to_string(n);
        if (!RegisterNameTaken(db, name))
            break;
    }
    db.Prepare("INSERT INTO Set_Mulu (strFlag, strName) VALUES ('1', ?)").BindAll(name).Run();
    tx.Commit();
    return name;
}

void RemoveRegisterDirectory(platform::Database& db, const std::string& name)
{
    platform::Transaction tx(db);
    // Only the directory's own row: a project row under the root keeps its place
    // whatever name it carries.
    db.Prepare("DELETE FROM Set_Mulu WHERE strName=? AND strFlag<>'0'").BindAll(name).Run();
    db.Prepare("DELETE FROM Set_Mulu_Gongcheng WHERE strName=?").BindAll(name).Run();
    tx.Commit();
}

void RewriteProjectRegister(platform::Database& db, const std::vector<RegisterEntry>& layout)
{
    platform::Transaction tx(db);
    const std::vector<MuluRow> oldMulu = ReadMulu(db);
    const std::vector<MemberRow> oldMembers = ReadMembers(db);

    std::set<std::string> placedPaths;
    std::set<std::string> placedDirectories;
    for (const RegisterEntry& entry : layout) {
        if (entry.bDirectory) {
            placedDirectories.insert(entry.strName);
            for (const std::string& path : entry.listMembers)
                placedPaths.insert(RegisterPath(path));
        } else {
            placedPaths.insert(RegisterPath(entry.strPath));
        }
    }
    // A root row's own name is not shown anywhere, but it is the row's data.
    std::map<std::string, std::string> rootNames;
    for (const MuluRow& row : oldMulu)
        if (IsRootProjectFlag(row.strFlag))
            rootNames.emplace(row.strPath, row.strName);

    db.Execute("DELETE FROM Set_Mulu");
    db.Execute("DELETE FROM Set_Mulu_Gongcheng");
    auto insertMulu = db.Prepare("INSERT INTO Set_Mulu (strFlag, strName, strPath) VALUES (?, ?, ?)");
    auto insertMember = db.Prepare("INSERT INTO Set_Mulu_Gongcheng (strName, strPath) VALUES (?, ?)");
    for (const RegisterEntry& entry : layout) {
        if (entry.bDirectory) {
            insertMulu.BindAll("1", entry.strName, "").Run();
            for (const std::string& path : entry.listMembers)
                insertMember.BindAll(entry.strName, RegisterPath(path)).Run();
        } else {
            std::string name = entry.strName;
            const auto found = rootNames.find(RegisterPath(entry.strPath));
            if (name.empty() && found != rootNames.end())
                name = found->second;
            insertMulu.BindAll("0", name, RegisterPath(entry.strPath)).Run();
        }
    }
    for (const MuluRow& row : oldMulu) {
        const bool kept = IsRootProjectFlag(row.strFlag) ? placedPaths.count(row.strPath) == 0
                                                         : placedDirectories.count(row.strName) == 0;
        if (kept)
            insertMulu.BindAll(row.strFlag, row.strName, row.strPath).Run();
    }
    for (const MemberRow& row : oldMembers)
        if (placedPaths.count(row.strPath) == 0)
            insertMember.BindAll(row.strName, row.strPath).Run();
    tx.Commit();
}

namespace {

namespace fs = std::filesystem;

// The note of a folder move under way, beside the register's file.
fs::path MoveNoteOf(const platform::Database& db)
{
    fs::path note = db.Path();
    note += ".move";
    return note;
}

// What a note names: the registered path, the old and the new folder and,
// for a rename or a type change, the project's name and type before and
// after (empty for a move of the folder alone); and the program that wrote
// it, whose change is under way as long as it runs.
struct MoveNote {
    std::string registeredPath;
    fs::path oldFolder, newFolder;
    std::string oldName, oldType, newName, newType;
    platform::ProcessMark writer = platform::ProcessMark::Current();
};

std::string NoteText(const MoveNote& note)
{
    std::string text;
    for (const std::string& part : {note.registeredPath, note.oldFolder.string(), note.newFolder.string(), note.oldName,
                                    note.oldType, note.newName, note.newType, std::to_string(note.writer.pid),
                                    std::to_string(note.writer.started)}) {
        if (!text.empty())
            text += '\0';
        text += part;
    }
    return text;
}

// Null for a text that is no note; earlier versions wrote the first three
// or seven parts only, and no writer (taken for one that has ended).
std::optional<MoveNote> ParseNote(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 3 && parts.size() != 7 && parts.size() != 9)
        return std::nullopt;
    parts.resize(9);
    const auto number = [](const std::string& part) {
        unsigned long long value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        return value;
    };
    return MoveNote{parts[0], fs::path(parts[1]), fs::path(parts[2]), parts[3], parts[4], parts[5], parts[6],
                    platform::ProcessMark{static_cast<long>(number(parts[7])), number(parts[8])}};
}

// Whether the note's change is still under way in another running program.
bool WriterRuns(const MoveNote& note)
{
    return note.writer.pid != platform::ProcessMark::Current().pid && platform::ProcessRunning(note.writer);
}

// The note of another running program's change stands where a new one
// would go: the change asked for now waits for it, and that note stays.
class ChangeUnderWayElsewhere : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finishes what a note of an earlier run left, then notes the new change.
void WriteMoveNote(platform::Database& db, const MoveNote& note)
{
    FinishProjectFolderMove(db);
    if (platform::PathExists(MoveNoteOf(db)))
        if (const std::optional<MoveNote> other = ParseNote(platform::ReadWholeFile(MoveNoteOf(db)));
            other && WriterRuns(*other))
            throw ChangeUnderWayElsewhere("另一个正在运行的程序正在移动工程文件夹“" + platform::PathUtf8(other->oldFolder) +
                                           "”，请等它完成后再试。");
    platform::WriteFileAtomically(MoveNoteOf(db), NoteText(note));
    platform::KillPoint("project.move.noted");
}

// The note goes when the change ends, whichever way it ended.
class NoteRemover {
public:
    explicit NoteRemover(fs::path note) : m_note(std::move(note)) {}
    ~NoteRemover()
    {
        if (!m_note.empty())
            platform::RemoveQuietly(m_note);
    }
    NoteRemover(const NoteRemover&) = delete;
    NoteRemover& operator=(const NoteRemover&) = delete;

private:
    fs::path m_note;
};

// Moves the folder inside the register's transaction, under a note already
// written (see MoveRegisteredProjectFolder for the steps).
bool MoveFolderUnderNote(platform::Database& db, const std::string& registeredPath, const fs::path& oldFolder,
                         const fs::path& newFolder)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(newFolder, ec)))
        return false;
    try {
        platform::Transaction tx(db);
        MoveRegisterProjectPath(db, registeredPath, newFolder.string());
        fs::rename(oldFolder, newFolder);
        platform::KillPoint("project.move.renamed");
        try {
            tx.Commit();
        } catch (...) {
            fs::rename(newFolder, oldFolder, ec);
            throw;
        }
        platform::KillPoint("project.move.committed");
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// What a rename or a type change was, for the message at the next start.
std::string ChangeText(const MoveNote& note)
{
    if (note.oldName != note.newName)
        return "工程“" + note.oldName + "”改名为“" + note.newName + "”";
    return "工程“" + note.oldName + "”的工程类型由“" + note.oldType + "”改为“" + note.newType + "”";
}

}  // namespace

// The folder is renamed inside the register's transaction, and a kill
// between the rename and the commit would leave the register naming a
// folder that is gone: the project would vanish from the tree. So the steps
// are:
//   1. a note names the registered path, the old and the new folder;
//   2. the register rows change (not committed yet), the folder is renamed;
//   3. the register commits;
//   4. the note goes.
// At the next start FinishProjectFolderMove reads a note left behind: when
// the new folder is there and the old one is not, the register follows the
// folder; otherwise the folder stayed and the register, not committed,
// still names it.
bool MoveRegisteredProjectFolder(platform::Database& db, const std::string& registeredPath,
                                 const fs::path& oldFolder, const fs::path& newFolder)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(newFolder, ec)))
        return false;
    try {
        WriteMoveNote(db, {registeredPath, oldFolder, newFolder, {}, {}, {}, {}});
    } catch (const ChangeUnderWayElsewhere&) {
        return false;
    } catch (const std::exception&) {
        platform::RemoveQuietly(MoveNoteOf(db));
        return false;
    }
    const NoteRemover remover(MoveNoteOf(db));
    return MoveFolderUnderNote(db, registeredPath, oldFolder, newFolder);
}

// The stored name and type live in the project database and in the name
// file, and the folder's name follows them; a kill between these writes
// would leave a project whose tree label, name file and folder disagree.
// So the steps are:
//   1. a note names the folders and the name and type before and after;
//   2. the project record changes (not committed yet), the name file is
//      replaced, the record commits;
//   3. the folder moves with its register rows (MoveRegisteredProjectFolder's
//      steps 2 and 3);
//   4. the note goes.
// At the next start FinishProjectFolderMove finishes the change where the
// folder moved and undoes it where the folder stayed, so the record and the
// name file name what the folder and the register say.
bool ChangeRegisteredProject(platform::Database* settingsDb, Project& project, const std::string& name,
                             const std::string& type, const fs::path& newFolder, bool folderMayMove,
                             const std::function<void(bool open)>& connections)
{
    const fs::path oldFolder = platform::PlainFolder(platform::Utf8Path(project.strFolder));
    ProjectNameFileBytes(name, type);  // refuses a name the file cannot hold before anything changes
    fs::path note;
    if (settingsDb) {
        WriteMoveNote(*settingsDb, {project.strFolder, oldFolder, newFolder, project.strName, project.strProjectType,
                                    name, type});
        note = MoveNoteOf(*settingsDb);
    }
    const NoteRemover remover(note);

    ManageFile store(platform::ProgramFolder().string());
    bool nameFileWritten = false;
    try {
        platform::Database& db = project.Db();
        platform::Transaction tx(db);
        store.Access_SetNameAndType(db, name, type);
        WriteProjectNameFile(oldFolder, name, type);
        nameFileWritten = true;
        platform::KillPoint("project.change.named");
        tx.Commit();
    } catch (...) {
        if (nameFileWritten) {
            try {
                WriteProjectNameFile(oldFolder, project.strName, project.strProjectType);
            } catch (const std::exception&) {
                // The record keeps the old name and type, which is what the tree shows.
            }
        }
        throw;
    }
    platform::KillPoint("project.change.stored");
    project.strName = name;
    project.strProjectType = type;
    if (newFolder == oldFolder)
        return true;
    if (!settingsDb || !folderMayMove)
        return false;

    // The folder stays ours from the close to the open again: another program
    // must not open it in between, nor find it half moved. The lock file
    // moves with the folder and is taken over by the open at its new place.
    const std::shared_ptr<platform::FolderLock> held = project.lock;
    if (connections)
        connections(false);
    store.Access_Close(project);
    const bool moved = MoveFolderUnderNote(*settingsDb, project.strFolder, oldFolder, newFolder);
    if (moved)
        project.strFolder = newFolder.string();
    try {
        store.Access_Open(project);
    } catch (const std::exception&) {
        // The next click on the project opens it again and says why it cannot.
        store.Access_Close(project);
    }
    if (connections)
        connections(true);
    return moved;
}

std::string FinishProjectFolderMove(platform::Database& db)
{
    const fs::path notePath = MoveNoteOf(db);
    if (!platform::PathExists(notePath))
        return {};
    std::string text;
    try {
        text = platform::ReadWholeFile(notePath);
    } catch (const std::exception&) {
        return {};  // unreadable: the register is read as it is
    }
    const std::optional<MoveNote> note = ParseNote(text);
    if (!note) {
        platform::RemoveQuietly(notePath);
        return {};
    }
    // A second program starting while the first moves a folder: the move is
    // the first's, half done only for now.
    if (WriterRuns(*note))
        return {};
    std::error_code ec;
    const bool moved = fs::exists(note->newFolder, ec) && !fs::exists(note->oldFolder, ec);
    if (moved)
        MoveRegisterProjectPath(db, note->registeredPath, note->newFolder.string());

    std::string message;
    if (!note->newName.empty()) {
        // The project record and the name file follow the folder.
        const fs::path& folder = moved ? note->newFolder : note->oldFolder;
        const std::string& name = moved ? note->newName : note->oldName;
        const std::string& type = moved ? note->newType : note->oldType;
        const std::string where = "\n工程文件夹：" + platform::PathUtf8(folder);
        if (fs::is_directory(folder, ec)) {
            try {
                const auto lock = ordaline::LockProjectFolder(folder);
                platform::Database project =
                    ordaline::OpenProjectDatabase(folder / ordaline::kProjectDatabaseName, ordaline::ProjectCheck::Light);
                ManageFile().Access_SetNameAndType(project, name, type);
                WriteProjectNameFile(folder, name, type);
            } catch (const std::exception& e) {
                // The note stays: the next start tries again.
                return "上次运行中" + ChangeText(*note) + "时被中断，现在无法完成或撤销这次修改：\n" +
                       platform::FailureText(e) + where;
            }
            message = "上次运行中" + ChangeText(*note) + "时被中断，" +
                      (moved ? std::string("程序已完成这次修改。") : std::string("程序已撤销这次修改，工程保持原来的名称和类型。")) +
                      where;
        }
    }
    platform::RemoveQuietly(notePath);
    return message;
}
