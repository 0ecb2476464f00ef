// The project commands that copy files: the item template in and out, a
// project's norm library, a copy of a project folder, and showing the folder
// that holds a project.
#include "app/project/ProjectCommands.h"

#include "app/VeltranoApp.h"
#include "ui/DialogJindu.h"
#include "ui/FileChoosers.h"
#include "app/manager/ManageTreeWnd.h"
#include "project/ProjectNames.h"
#include "libraries/records/ItemTemplates.h"
#include "libraries/records/TemplateFile.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/DatabaseFile.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"
#include "settings/store/ProgramState.h"

#include <wx/utils.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using platform::ShowFailure;
using platform::ShowRefusal;

using platform::PlainFolder;

// A name for a scratch file beside `target` that nothing else uses.
fs::path ScratchBeside(const fs::path& target)
{
    // The process id keeps two running programs apart, and the counter keeps calls within one
    // apart; it is atomic so that calls from several threads get different numbers. For "/p/x.mb"
    // in process 4711 the first name tried is "/p/.x.mb.tmp-4711-1".
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    for (;;) {
        const fs::path scratch =
            target.parent_path() / fs::path("." + target.filename().string() + ".tmp-" + std::to_string(getpid()) +
                                            "-" + std::to_string(++counter));
        // symlink_status looks at the name itself, so a link whose target is gone still counts as
        // taken.
        if (!fs::exists(fs::symlink_status(scratch, ec)))
            return scratch;
    }
}

// Owns the path of a scratch file and removes the file when it goes out of scope, also while an
// exception unwinds, unless Keep was called. It cannot be copied, as two owners would both remove
// the same path.
class ScratchFile {
public:
    explicit ScratchFile(fs::path path) : m_path(std::move(path)) {}
    ~ScratchFile()
    {
        if (!m_kept) {
            // The error_code form reports a failed removal without throwing, which a destructor
            // must not do during unwinding.
            std::error_code ignored;
            fs::remove(m_path, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const fs::path& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    fs::path m_path;
    bool m_kept = false;
};

// Files of a project folder that belong to its open database (the lock says
// who has this folder open, never who has a copy open).
bool IsDatabaseFile(const fs::path& name)
{
    // Expects a bare file name. The journal, wal and shm names are the side files SQLite keeps
    // beside a database; beside a fresh backup they would describe a different state of it.
    const std::string database(ordaline::kProjectDatabaseName);
    const std::string text = name.string();
    return text == database || text == database + "-journal" || text == database + "-wal" ||
           text == database + "-shm" || text == ordaline::kProjectLockName;
}

// Copies the project into `target`: every file directly in its folder, the
// database as a consistent copy of the open connection (the project stays
// open, and windows on it keep working), the other files each replacing
// its namesake whole.
void CopyProjectFiles(Project& project, const fs::path& target)
{
    const fs::path folder = PlainFolder(fs::path(project.strFolder));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // is_regular_file follows links, so the separate is_symlink test is what leaves links out.
        // Subfolders are passed over too.
        if (!entry.is_regular_file() || entry.is_symlink() || IsDatabaseFile(entry.path().filename()))
            continue;
        platform::ReplaceFileChecked(entry.path(), target / entry.path().filename());
    }
    const fs::path database = target / fs::path(ordaline::kProjectDatabaseName);
    // The backup goes to a scratch name and is renamed when complete. If either step throws, the
    // scratch file is removed and a database already in the target stays as it was. Lying in the
    // same folder, the scratch file can replace the old one by a rename in one step.
    ScratchFile scratch(ScratchBeside(database));
    ManageFile().Access_Backup(project.Db(), scratch.Path());
    fs::rename(scratch.Path(), database);
    scratch.Keep();
}

}  // namespace

namespace projectcmd {

void ImportItemTemplate(CManageTreeWnd& pane)
{
    const fs::path chosen = ChooseFileToOpen(&pane, "选择要导入的模板文件", platform::ToWx("模板文件 (*.mb)|*.mb"));
    if (chosen.empty())
        return;
    // The template in use is replaced only by a copy that was read back
    // whole: a damaged or half-copied file never takes its place. The
    // message names the chosen file, never that copy.
    try {
        if (!ReplaceFileUnderJindu(&pane, "正在检查模板文件", chosen, platform::ProgramPath(kItemTemplateFileName),
                                   [](const fs::path& copy, JinduState&) { CheckItemTemplateFile(copy); }))
            return;
    } catch (const TemplateFileError& e) {
        // Reached when the check rejects the chosen file. Handlers are tried in order, so this one
        // has to stand before the general one.
        ShowRefusal(&pane, platform::ToWx("所选文件不是完整的模板文件，模板没有改变：") + platform::PathToWx(chosen), e);
        return;
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("模板文件导入失败，模板没有改变：") + platform::PathToWx(chosen), e);
        return;
    }
    // Reached only after the file was exchanged: a refusal, a failure and a false result all
    // return above.
    Program().ItemTemplates().Replaced();
    platform::Inform(platform::ToWx("模板文件导入完毕"), &pane);
}

void ExportItemTemplate(CManageTreeWnd& pane)
{
    const fs::path source = platform::ProgramPath(kItemTemplateFileName);
    std::error_code ec;
    // Checked before the file dialog, so that nobody picks a name for nothing. The error_code form
    // turns an unreadable path into false instead of an exception.
    if (!fs::is_regular_file(source, ec)) {
        platform::Inform(platform::ToWx("模板文件不存在！"), &pane);
        return;
    }
    const fs::path chosen =
        ChooseFileToSave(&pane, "导出模板文件", platform::ToWx("模板"), platform::ToWx("模板文件 (*.mb)|*.mb"), ".mb");
    if (chosen.empty())
        return;
    try {
        platform::ReplaceFileChecked(source, chosen);
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("模板文件导出失败："), e);
        return;
    }
    InformExportedTo(&pane, chosen);
}

void OnCopyNormLibrary(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    if (!project)
        return;
    const fs::path chosen = ChooseFileToOpen(&pane, "选择定额库文件", platform::ToWx("定额库文件 (*.de35)|*.de35"));
    if (chosen.empty())
        return;
    try {
        if (!ReplaceFileUnderJindu(&pane, "正在检查定额库文件", chosen,
                                   PlainFolder(fs::path(project->strFolder)) / fs::path(kProjectNormLibraryName),
                                   [](const fs::path& copy, JinduState&) { CheckNormLibraryFile(copy); }))
            return;
    } catch (const TemplateFileError& e) {
        ShowRefusal(&pane, platform::ToWx("所选文件不是完整的定额库文件，没有复制：") + platform::PathToWx(chosen), e);
        return;
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("定额库文件复制失败：") + platform::PathToWx(chosen), e);
        return;
    }
    platform::Inform(platform::ToWx("定额库已导入工程：") + platform::ToWx(project->strName), &pane);
}

void OpenProjectFolder(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    if (!project)
        return;
    // parent_path of "/a/p1/" is "/a/p1", the project's own folder, so a trailing slash has to go
    // first; "/a/p1" then gives "/a".
    const fs::path folder = PlainFolder(fs::path(project->strFolder)).parent_path();
    if (std::error_code ec; !fs::is_directory(folder, ec)) {
        platform::Inform(platform::ToWx("工程文件夹所在位置不存在：") + platform::PathToWx(folder), &pane);
        return;
    }
    if (!ShowFolder(folder))
        platform::Inform(platform::ToWx("无法打开工程文件夹所在位置：") + platform::PathToWx(folder), &pane);
}

void OnSaveProjectAs(CManageTreeWnd& pane)
{
    Project* project = pane.m_pCurProject;
    // The project has to be open because CopyProjectFiles copies its database through the
    // project's own connection.
    if (!project || !pane.EnsureProjectOpen(*project))
        return;
    const std::string tag = ProjectTypeTag(project->strProjectType);
    if (const std::string refusal = FolderNameRefusal(project->strName, tag); !refusal.empty()) {
        platform::Inform(platform::ToWx("工程名称不能用作文件夹名称，无法另存：\n") + platform::ToWx(refusal), &pane);
        return;
    }
    const fs::path chosen = ChooseFolderToOpen(&pane, "选择工程另存到的文件夹");
    if (chosen.empty())
        return;
    std::error_code ec;
    if (!chosen.is_absolute() || !fs::is_directory(chosen, ec)) {
        platform::Inform(platform::ToWx("所选文件夹不存在！"), &pane);
        return;
    }
    // A project "P1" with the tag "T" saved to "/b" goes to "/b/P1T". FolderNameRefusal was given
    // the same name and tag before the folder was asked for.
    const fs::path target = platform::PathInside(PlainFolder(chosen), project->strName + tag);
    const fs::path folder = PlainFolder(fs::path(project->strFolder));
    // equivalent compares the folders on disk, so the project's own folder reached through a link
    // is caught as well. For a target that does not exist yet it gives false, and the command goes
    // on.
    if (wxGetApp().IsRegisteredFolder(target) || fs::equivalent(target, folder, ec)) {
        platform::Inform(platform::ToWx("另存路径存在相同名称的工程，并且在软件中打开了，不允许保存到此路径！"), &pane);
        return;
    }
    try {
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (!platform::AskYesNo(platform::ToWx("存在相同名称的文件夹，是否要继续？"), &pane))
                return;
            // symlink_status does not follow a link, so a link to a folder is refused here too,
            // and the throw goes to the handler below. In an existing folder, files without a
            // namesake in the project stay.
            if (!fs::is_directory(fs::symlink_status(target)))
                throw std::runtime_error("“" + target.string() + "”不是文件夹。");
        } else {
            fs::create_directory(target);
        }
        CopyProjectFiles(*project, target);
    } catch (const std::exception& e) {
        ShowFailure(&pane, platform::ToWx("工程另存失败："), e);
        return;
    }
    platform::Inform(platform::ToWx("工程已另存到：") + platform::PathToWx(target), &pane);
}

}  // namespace projectcmd
