#include "settings/store/ProjectRegister.h"

#include "platform/AtomicFile.h"
#include "platform/KillPoint.h"
#include "platform/ProgramFolder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>
#include <set>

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

// The note of a folder move under way, beside the register's file.
std::filesystem::path MoveNoteOf(const platform::Database& db)
{
    std::filesystem::path note = db.Path();
    note += ".move";
    return note;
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
                                 const std::filesystem::path& oldFolder, const std::filesystem::path& newFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(newFolder, ec)))
        return false;
    const fs::path note = MoveNoteOf(db);
    try {
        // A note of an earlier run is finished before it is replaced.
        FinishProjectFolderMove(db);
        std::string text = registeredPath;
        text += '\0';
        text += oldFolder.string();
        text += '\0';
        text += newFolder.string();
        platform::WriteFileAtomically(note, text);
        platform::KillPoint("project.move.noted");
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
        fs::remove(note, ec);
        return false;
    }
    fs::remove(note, ec);
    return true;
}

void FinishProjectFolderMove(platform::Database& db)
{
    namespace fs = std::filesystem;
    const fs::path note = MoveNoteOf(db);
    if (!platform::PathExists(note))
        return;
    std::string text;
    try {
        text = platform::ReadWholeFile(note);
    } catch (const std::exception&) {
        return;  // unreadable: the register is read as it is
    }
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::error_code ec;
    if (parts.size() == 3) {
        const fs::path oldFolder(parts[1]), newFolder(parts[2]);
        if (fs::exists(newFolder, ec) && !fs::exists(oldFolder, ec))
            MoveRegisterProjectPath(db, parts[0], newFolder.string());
    }
    fs::remove(note, ec);
}
