// The new-project, add-project and default-folder dialogs, driven in their
// modal loops.
#include "app/project/DialogsTestUtil.h"

#include "app/VeltranoApp.h"
#include "project/DefaultProjectFolder.h"
#include "app/project/DialogAddProject.h"
#include "app/project/DialogNewProject.h"
#include "app/project/DialogSetting.h"
#include "project/ProjectFolders.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/BinaryText.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>  // before the generic box, which derives from its base
#include <wx/generic/msgdlgg.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <chrono>
#include <sstream>

using namespace dialogstest;

namespace {

// Checks how projects are created, found on disk and given a default parent folder, by driving
// three dialogs and then reading the folders, files and settings they leave. The fixture puts the
// program folder, the documents folder and a work folder in temporary places and collects messages
// instead of showing them. The default folder links the tests: it is kept in "Setting.ini", falls
// back to the documents folder, and changes when a project is made elsewhere. The last test checks
// where dialogs appear on the screen.
class ProjectDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Constructing a dialog can already create the default folder, so the override must be in
        // place first; otherwise the folder would appear among the user's own documents.
        SetDocumentsFolderOverride(m_documents.Path());
        // The project list belongs to the application and outlives a test. Entries left in it
        // would count as registered and be missing from a later search.
        wxGetApp().m_listProject.clear();
    }
    void TearDown() override
    {
        SetDocumentsFolderOverride(std::nullopt);
        wxGetApp().m_listProject.clear();
    }

    const fs::path& ProgramFolder() const { return m_program.Path(); }
    fs::path SettingFile() const { return ProgramFolder() / "Setting.ini"; }

    // "Setting.ini" holding `folder`.
    void WriteSetting(const fs::path& folder) { WriteDefaultProjectFolder(folder.string()); }

    // A project folder with a project database.
    static void MakeProject(const fs::path& folder)
    {
        // Creates the database through the program's own store, so that a search finds a real
        // project. It is closed again at once; only the files on disk are needed.
        fs::create_directories(folder);
        Project project;
        project.strFolder = folder.string();
        ManageFile store;
        store.Access_Create(project);
        store.Access_Close(project);
    }

    testsupport::TempProgramFolder m_program;
    testsupport::TempFolder m_documents;
    testsupport::TempFolder m_work;
    platform::MessageRecorder m_messages;
};

// ---- the new-project dialog ----------------------------------------------------

TEST_F(ProjectDialogsTest, NewProjectMakesTheFolderWithEveryFileInTheDefaultFolder)
{
    // The expected default folder: a fixed name below the overridden documents folder. The
    // dialog's constructor alone creates and stores it, before anything is shown.
    const fs::path parent = m_documents.Path() / "Veltrano装修工程目录";
    CDialogNewProject dialog(nullptr);
    // Without "Setting.ini" the default folder is made in the documents
    // folder and stored.
    EXPECT_EQ(TextOf(dialog, CDialogNewProject::IDC_FOLDER), platform::PathToWx(parent));
    EXPECT_TRUE(fs::is_directory(parent));
    EXPECT_EQ(ReadDefaultProjectFolderFile(), parent.string());

    const int result = RunModal(dialog, [&] {
        Type(dialog, CDialogNewProject::IDC_NAME, U("一号楼"));
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(m_messages.Texts().empty());
    // The folder's name is the typed name with "【装修】" in front, while m_strProjectName keeps the
    // name as typed.
    const fs::path folder = parent / "【装修】一号楼";
    EXPECT_EQ(dialog.m_strProjectName, U("一号楼"));
    EXPECT_EQ(dialog.m_strParentFolder, platform::PathToWx(parent));
    EXPECT_EQ(dialog.m_strProjectFolder, platform::PathToWx(folder));
    // The program folder was given no templates here, yet all five files must be there. Comparing
    // the whole set also rules out any extra file.
    EXPECT_EQ(Names(folder), (std::set<std::string>{"装修工程.vt", "汇总.hz", "记事本.ini", "desktop.ini", "10.ico"}));
    EXPECT_EQ(ordaline::ReadProjectDatabaseVersion(folder / "装修工程.vt"), ordaline::ProjectSchemaVersion());
    EXPECT_EQ(ReadBytes(folder / "记事本.ini"), "");
}

TEST_F(ProjectDialogsTest, NewProjectTakesTheParentTypedOrChosenAndCopiesTheTemplates)
{
    // Templates lie in the program folder. Two keep their names in the project, but "desktop1.ini"
    // becomes "desktop.ini".
    WriteBytes(ProgramFolder() / "汇总.hz", "summary template");
    WriteBytes(ProgramFolder() / "desktop1.ini", "[.ShellClassInfo]\r\n");
    WriteBytes(ProgramFolder() / "10.ico", "icon");
    WriteSetting(m_work.Path() / "unused");

    struct PickingDialog : CDialogNewProject {
        using CDialogNewProject::CDialogNewProject;
        // Takes the place of the folder chooser: it notes where the dialog wanted to start and
        // returns `picked`, where an empty text stands for cancelling.
        wxString PickFolder(const wxString& start) override
        {
            starts.push_back(start);
            return picked;
        }
        wxString picked;
        // The first start is expected to be empty even though the field already shows the folder
        // from the setting; only a folder picked earlier is passed on.
        std::vector<wxString> starts;
    } dialog(nullptr);
    EXPECT_EQ(TextOf(dialog, CDialogNewProject::IDC_FOLDER), platform::PathToWx(m_work.Path() / "unused"));

    const fs::path chosen = m_work.Path() / "chosen";
    fs::create_directories(chosen);
    const int result = RunModal(dialog, [&] {
        dialog.picked = platform::PathToWx(chosen);
        Click(dialog, CDialogNewProject::IDC_BROWSE);
        dialog.picked.clear();  // cancelled: the folder stays
        Click(dialog, CDialogNewProject::IDC_BROWSE);
        Type(dialog, CDialogNewProject::IDC_NAME, U("B"));
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // The second browse starts where the first ended.
    EXPECT_EQ(dialog.starts, (std::vector<wxString>{wxString(), platform::PathToWx(chosen)}));
    // The project lands in `chosen`, which also shows that the cancelled second browse did not
    // clear the field.
    const fs::path folder = chosen / "【装修】B";
    EXPECT_EQ(ReadBytes(folder / "汇总.hz"), "summary template");
    EXPECT_EQ(ReadBytes(folder / "desktop.ini"), "[.ShellClassInfo]\r\n");
    EXPECT_EQ(ReadBytes(folder / "10.ico"), "icon");
}

TEST_F(ProjectDialogsTest, NewProjectRefusesNamesAndFoldersAndLeavesNothingBehind)
{
    const fs::path parent = m_work.Path() / "parent";
    // Occupies the folder name that "已有" would lead to. The file inside shows later that the
    // refused attempt left the existing folder alone.
    fs::create_directories(parent / "【装修】已有");
    WriteBytes(parent / "【装修】已有" / "keep.txt", "kept");
    WriteSetting(parent);
    const std::string forbidden = "名称中不能包含以下字符\\/'\":*?<>|【】()";
    const std::string unsavable = "名称中有无法保存的字符，或者名称太长！";
    struct Case {
        std::string name;
        std::string folder;  // empty: the default folder
        std::string message;
    };
    // Every case must be refused with exactly one message. The name is at fault in all but the
    // last three, which are a folder that is already taken, a relative parent and a parent that
    // does not exist.
    const std::vector<Case> cases = {
        {"", "", "工程名称不能为空！"},
        {"a/b", "", forbidden},
        {"a\\b", "", forbidden},
        {"..", "", "名称不能是“.”或“..”！"},
        {".", "", "名称不能是“.”或“..”！"},
        {"a:b", "", forbidden},
        {"(1)", "", forbidden},
        {"a【b", "", forbidden},
        {"a\tb", "", "名称中不能包含控制字符！"},
        {"a\nb", "", "名称中不能包含控制字符！"},
        {"\xF0\x9F\x98\x80", "", unsavable},
        {std::string(300, 'x'), "", unsavable},
        {"已有", "", "创建目录不成功！\n请查看目录是否重名"},
        {"新", "relative/path", "工程路径必须是完整的路径（以“/”开头）！"},
        {"新", (m_work.Path() / "missing").string(), "工程路径不存在：" + (m_work.Path() / "missing").string()},
    };
    CDialogNewProject dialog(nullptr);
    RunModal(dialog, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            m_messages.Clear();
            Type(dialog, CDialogNewProject::IDC_NAME, platform::ToWx(c.name));
            // Both fields are typed anew for each case, so a bad folder from one case cannot cause
            // the message of the next.
            Type(dialog, CDialogNewProject::IDC_FOLDER, platform::ToWx(c.folder.empty() ? parent.string() : c.folder));
            Click(dialog, wxID_OK);
            EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{platform::ToWx(c.message)});
            // A refusal leaves the dialog open for correction, which is also why one modal run can
            // go through all the cases.
            EXPECT_TRUE(dialog.IsModal());
        }
    });
    // Nothing half made may remain after the refusals: no new project folder in the parent,
    // nothing added to the existing one, and the missing parent not created.
    EXPECT_EQ(Names(parent), std::set<std::string>{"【装修】已有"});
    EXPECT_EQ(Names(parent / "【装修】已有"), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(Names(m_work.Path()), std::set<std::string>{"parent"});
    EXPECT_TRUE(dialog.m_strProjectFolder.empty());
}

// Each field as large as its texts need, none over another: the type
// choice shows its types, not the top half of them.
TEST_F(ProjectDialogsTest, NewProjectShowsEveryFieldWhole)
{
    CDialogNewProject dialog(nullptr);
    RunModal(dialog, [&] {
        // Children's positions are relative to the client area, so the area is taken from (0, 0)
        // to be comparable with their rectangles.
        const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
        std::vector<const wxWindow*> fields;
        for (const wxWindow* child : dialog.GetChildren())
            if (child->IsShown())
                fields.push_back(child);
        // Guards the loops below, which would pass without checking anything if few or no fields
        // were found.
        ASSERT_GE(fields.size(), 9u);
        for (const wxWindow* field : fields) {
            SCOPED_TRACE(platform::ToUtf8(field->GetLabel()) + " #" + std::to_string(field->GetId()));
            // The best size is what the control needs for its content; a lower height would cut
            // the text off.
            EXPECT_GE(field->GetSize().y, field->GetBestSize().y);
            EXPECT_TRUE(client.Contains(field->GetRect()));
            for (const wxWindow* other : fields)
                if (other != field) {
                    EXPECT_FALSE(field->GetRect().Intersects(other->GetRect())) << "over #" << other->GetId();
                }
        }
        const wxWindow* types = dialog.FindWindow(CDialogNewProject::IDC_TYPE);
        ASSERT_NE(types, nullptr);
        // Only the type choice has its width checked as well, so that its texts are not cut at the
        // side.
        EXPECT_GE(types->GetSize().x, types->GetBestSize().x);
    });
}

// ---- the add-project dialog ------------------------------------------------------

class PickingAddProject : public CDialogAddProject {
public:
    using CDialogAddProject::CDialogAddProject;
    // Records each starting folder and answers with `picked`, so searches run without a folder
    // chooser on the screen.
    wxString PickFolder(const wxString& start) override
    {
        starts.push_back(start);
        return picked;
    }
    wxString picked;
    std::vector<wxString> starts;
};

TEST_F(ProjectDialogsTest, AddProjectListsUnregisteredProjectsOnceWithoutFollowingLinksOrGoingTooDeep)
{
    const fs::path root = m_work.Path() / "tree";
    const fs::path outside = m_work.Path() / "outside";
    MakeProject(root / "一" / "P1");
    MakeProject(root / "一" / "P1" / "inner");  // project folders are searched too
    MakeProject(root / "二" / "三" / "P2");
    MakeProject(root / "registered");
    // "P3" is not among the expected results: a search does not go into a folder with this
    // parent's name.
    MakeProject(root / "x" / "工程Veltrano对量" / "P3");
    MakeProject(outside / "P4");
    fs::create_directories(root / "empty");
    // Following this link would list "P4", which lies outside the chosen tree.
    fs::create_directory_symlink(outside, root / "link");
    // This link leads back to the root, so a search that followed it would meet the same folders
    // again and again.
    fs::create_directory_symlink(root, root / "一" / "loop");
    // A chain of folders below "deep": depth counts from the chosen folder.
    fs::path level = root / "deep";
    // "deep" itself is depth 1. Projects are made only in the last two folders, one at the limit
    // and one below it. If the limit were 4, the chain would be d2 to d5 with projects in d4 and
    // d5, and only d4 would be listed.
    for (int depth = 2; depth <= kMaxProjectScanDepth + 1; ++depth) {
        level /= "d" + std::to_string(depth);
        if (depth >= kMaxProjectScanDepth)
            MakeProject(level);
    }
    const fs::path deepest = level;
    const fs::path deepestListed = level.parent_path();

    auto registered = std::make_unique<Project>();
    registered->strFolder = (root / "registered").string() + "/";  // the same folder, written differently
    // The list takes ownership of the project; TearDown clears it again.
    wxGetApp().m_listProject.push_back(std::move(registered));

    WriteSetting(m_work.Path());
    PickingAddProject dialog(nullptr);
    EXPECT_EQ(dialog.m_strCurFolder, platform::PathToWx(m_work.Path()));
    const int result = RunModal(dialog, [&] {
        dialog.picked = platform::PathToWx(root);
        Click(dialog, CDialogAddProject::IDC_CHOOSE_FOLDER);
        Click(dialog, CDialogAddProject::IDC_CHOOSE_FOLDER);  // the same tree again adds nothing
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    // One message for two searches: the first found new projects and said nothing.
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("所选文件夹中找到的工程都已添加到工程管理器或列表中。")});
    const std::vector<std::string> expected = {
        (root / "一" / "P1").string(), (root / "一" / "P1" / "inner").string(),
        (root / "二" / "三" / "P2").string(), deepestListed.string()};
    std::vector<std::string> got = dialog.GetProjectFolders();
    // Both lists are sorted before comparing, so this check does not depend on the order in which
    // the search met the folders.
    std::sort(got.begin(), got.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(got, sortedExpected);
    EXPECT_EQ(std::count(got.begin(), got.end(), deepest.string()), 0);
    // Rows are numbered and ticked off; the next search starts at the parent
    // of the last folder listed.
    for (int row = 1; row < dialog.m_list.GetRowCount(); ++row) {
        EXPECT_EQ(dialog.m_list.GetItemText(row, 1), wxString::Format("%d", row));
        // Row 0 holds the headings, so projects start at row 1, with the tick in column 0, the
        // number in column 1 and the path in column 2.
        auto* tick = dynamic_cast<CGridCellCheck*>(dialog.m_list.GetCell(row, 0));
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->GetCheck(), 0);
    }
    EXPECT_EQ(dialog.starts, (std::vector<wxString>{platform::PathToWx(m_work.Path()),
                                                    platform::PathToWx(deepestListed.parent_path())}));
    EXPECT_EQ(dialog.m_list.GetItemText(0, 2), U("工程路径"));
}

TEST_F(ProjectDialogsTest, AddProjectSaysWhenASearchListsNothing)
{
    const fs::path plain = m_work.Path() / "plain";
    fs::create_directories(plain / "sub");
    const fs::path one = m_work.Path() / "one";
    MakeProject(one / "P");
    PickingAddProject dialog(nullptr);
    RunModal(dialog, [&] {
        // Three searches give two messages: "plain" holds no project and is named in the text, the
        // first "one" lists its project silently, and the second finds only what is already
        // listed.
        for (const fs::path& folder : {plain, one, one}) {
            dialog.picked = platform::PathToWx(folder);
            Click(dialog, CDialogAddProject::IDC_CHOOSE_FOLDER);
        }
    });
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("所选文件夹及其下级文件夹中没有工程：") + platform::PathToWx(plain),
                                                         U("所选文件夹中找到的工程都已添加到工程管理器或列表中。")}));
    EXPECT_EQ(dialog.GetProjectFolders(), std::vector<std::string>{(one / "P").string()});
}

TEST_F(ProjectDialogsTest, AddProjectDeleteSelectedRemovesTickedRowsAndRenumbers)
{
    const fs::path root = m_work.Path() / "five";
    for (int n = 1; n <= 5; ++n)
        MakeProject(root / ("P" + std::to_string(n)));
    PickingAddProject dialog(nullptr);
    RunModal(dialog, [&] {
        dialog.picked = platform::PathToWx(root);
        Click(dialog, CDialogAddProject::IDC_CHOOSE_FOLDER);
        // Five projects and the heading row. If this fails, only the steps are left, and RunModal
        // still closes the dialog.
        ASSERT_EQ(dialog.m_list.GetRowCount(), 6);
        // Rows that are not neighbours, so removing the first one moves the second. Deleting by
        // outdated row numbers would take "P5" instead of "P4".
        for (int row : {2, 4})
            dynamic_cast<CGridCellCheck*>(dialog.m_list.GetCell(row, 0))->SetCheck(1);
        Click(dialog, CDialogAddProject::IDC_DELETE_SELECTED);
    });
    // Not sorted first, unlike in the search test: the remaining rows must keep their order. They
    // are then numbered 1 to 3 without gaps.
    EXPECT_EQ(dialog.GetProjectFolders(),
              (std::vector<std::string>{(root / "P1").string(), (root / "P3").string(), (root / "P5").string()}));
    for (int row = 1; row < dialog.m_list.GetRowCount(); ++row)
        EXPECT_EQ(dialog.m_list.GetItemText(row, 1), wxString::Format("%d", row));
}

// ---- the default project folder --------------------------------------------------

TEST_F(ProjectDialogsTest, SettingDialogStoresTheWholeFolderAndAShorterOneLeavesNothingOfTheLonger)
{
    // Without "Setting.ini" it shows the folder in the user's documents.
    CDialogSetting first(nullptr);
    EXPECT_EQ(TextOf(first, CDialogSetting::IDC_FOLDER), platform::PathToWx(m_documents.Path() / "Veltrano装修工程目录"));
    EXPECT_TRUE(fs::is_directory(m_documents.Path() / "Veltrano装修工程目录"));
    // The fallback must not leave a project folder in the program folder.
    EXPECT_FALSE(fs::exists(ProgramFolder() / "工程目录"));

    // The long path is stored first, so a file that was overwritten without being shortened would
    // still end in bytes of it.
    const fs::path longer = m_work.Path() / "一个很长很长的工程保存目录名称";
    const fs::path shorter = m_work.Path() / "短";
    for (const fs::path& folder : {longer, shorter}) {
        CDialogSetting dialog(nullptr);
        const int result = RunModal(dialog, [&] {
            Type(dialog, CDialogSetting::IDC_FOLDER, platform::PathToWx(folder));
            Click(dialog, wxID_OK);
        });
        EXPECT_EQ(result, wxID_OK);
        // Neither folder existed before; accepting the dialog creates it below the existing work
        // folder.
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(ReadDefaultProjectFolderFile(), shorter.string());
    std::ostringstream expected(std::ios::binary);
    platform::WriteBinaryText(expected, shorter.string());
    // Compares the whole file with one freshly written text. Reading the path back would not show
    // leftover bytes after it.
    EXPECT_EQ(ReadBytes(SettingFile()), expected.str());
    EXPECT_EQ(ReadDefaultProjectFolder(), shorter);

    CDialogSetting reopened(nullptr);
    EXPECT_EQ(TextOf(reopened, CDialogSetting::IDC_FOLDER), platform::PathToWx(shorter));
}

TEST_F(ProjectDialogsTest, SettingDialogRefusesFoldersItCannotUseAndKeepsTheOldSetting)
{
    WriteSetting(m_work.Path());
    // The raw bytes are kept, so the final comparison notices any rewriting of the file and not
    // just a different path.
    const std::string before = ReadBytes(SettingFile());
    const struct {
        wxString typed;
        std::string message;
    } cases[] = {
        {wxString(), "工程保存目录不能为空！"},
        {U("relative"), "工程保存目录必须是完整的路径（以“/”开头）！"},
        {platform::PathToWx(m_work.Path() / "no" / "parent"),
         "无法创建工程保存目录（它的上一级文件夹必须存在）：\n" + (m_work.Path() / "no" / "parent").string()},
        {platform::PathToWx(m_work.Path() / "\xF0\x9F\x98\x80"), "工程保存目录中有无法保存的字符，或者路径太长！"},
    };
    CDialogSetting dialog(nullptr);
    RunModal(dialog, [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            m_messages.Clear();
            Type(dialog, CDialogSetting::IDC_FOLDER, c.typed);
            Click(dialog, wxID_OK);
            EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{platform::ToWx(c.message)});
            EXPECT_TRUE(dialog.IsModal());
        }
    });
    EXPECT_EQ(ReadBytes(SettingFile()), before);
}

// The default parent folder of new projects is one the user can write:
// never the program folder (whether the setting is missing, damaged, empty
// or names the program folder), and the last parent folder used once a
// project was made there.
TEST_F(ProjectDialogsTest, TheDefaultProjectFolderIsTheUsersAndNeverTheProgramFolder)
{
    const fs::path documentsDefault = m_documents.Path() / "Veltrano装修工程目录";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"damaged", std::string("\xFF\xFF\xFF\x7F", 4)},
        {"empty", std::string("\x00\x00\x00\x00", 4)},
        {"cut short", std::string("\x05\x00", 2)},
        {"the program folder", [&] {
             std::ostringstream bytes(std::ios::binary);
             platform::WriteBinaryText(bytes, ProgramFolder().string());
             return std::move(bytes).str();
         }()},
        {"inside the program folder", [&] {
             std::ostringstream bytes(std::ios::binary);
             platform::WriteBinaryText(bytes, (ProgramFolder() / "工程目录").string());
             return std::move(bytes).str();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(SettingFile(), c.bytes);
        EXPECT_EQ(ReadDefaultProjectFolder(), documentsDefault);
        // The file held the case's bytes just before, so finding the default folder here shows
        // that the unusable setting was replaced and not just ignored.
        EXPECT_EQ(ReadDefaultProjectFolderFile(), documentsDefault.string());
        CDialogNewProject dialog(nullptr);
        EXPECT_EQ(TextOf(dialog, CDialogNewProject::IDC_FOLDER), platform::PathToWx(documentsDefault));
    }

    // Without a documents folder that can be used: the home folder.
    WriteBytes(SettingFile(), std::string("\x00\x00\x00\x00", 4));
    WriteBytes(m_work.Path() / "a file", "x");
    // The path leads through a regular file, so no folder can be created there and the documents
    // folder drops out as a choice.
    SetDocumentsFolderOverride(m_work.Path() / "a file" / "documents");
    EXPECT_EQ(ReadDefaultProjectFolder(), platform::WxToPath(wxGetHomeDir()));
    // Back to the usable documents folder, so that the rest of the test does not run on the home
    // folder.
    SetDocumentsFolderOverride(m_documents.Path());

    // A project made in another folder makes that folder the next default.
    const fs::path chosen = m_work.Path() / "工程";
    fs::create_directories(chosen);
    {
        // The block ends this dialog's life before the next one is constructed, which then has
        // only the stored setting to go by.
        CDialogNewProject dialog(nullptr);
        EXPECT_EQ(RunModal(dialog, [&] {
                      Type(dialog, CDialogNewProject::IDC_NAME, U("一号楼"));
                      Type(dialog, CDialogNewProject::IDC_FOLDER, platform::PathToWx(chosen));
                      Click(dialog, wxID_OK);
                  }),
                  wxID_OK);
    }
    EXPECT_EQ(ReadDefaultProjectFolderFile(), chosen.string());
    CDialogNewProject next(nullptr);
    EXPECT_EQ(TextOf(next, CDialogNewProject::IDC_FOLDER), platform::PathToWx(chosen));
    EXPECT_FALSE(fs::exists(ProgramFolder() / "工程目录"));
}


// ---- where dialogs open -------------------------------------------------------

TEST_F(ProjectDialogsTest, DialogsOpenedFromAPaneCentreOnItsWindowNotOnThePane)
{
    // A window away from the screen's corner with a pane along its left edge,
    // as the project tree lies in the main window.
    wxFrame frame(nullptr, wxID_ANY, "owner", wxPoint(700, 300), wxSize(700, 500));
    // The frame owns the pane and deletes it, so it is created with new and never deleted here.
    auto* pane = new wxPanel(&frame, wxID_ANY, wxPoint(0, 0), wxSize(150, 500));
    frame.Show();
    // Gives the window system time to place and size the frame; its rectangle is measured only
    // after that.
    testsupport::RunEventLoopFor(std::chrono::milliseconds(200));
    // Taken from the frame's actual rectangle, because the window system need not follow the
    // requested position and size exactly.
    const wxPoint centre = frame.GetScreenRect().GetPosition() + frame.GetScreenRect().GetSize() / 2;
    auto expectCentred = [&](wxTopLevelWindow& dialog, const char* what) {
        const wxRect rect = dialog.GetScreenRect();
        const wxPoint at = rect.GetPosition() + rect.GetSize() / 2;
        // Two pixels of tolerance, since halving an odd width or height rounds.
        EXPECT_NEAR(at.x, centre.x, 2) << what;
        EXPECT_NEAR(at.y, centre.y, 2) << what;
    };
    {
        // The dialog is measured without being shown, so its constructor must already have put it
        // in place.
        CDialogAddProject dialog(pane);
        expectCentred(dialog, "add project");
    }
    {
        CDialogNewProject dialog(pane);
        expectCentred(dialog, "new project");
    }
    {
        CDialogSetting dialog(pane);
        expectCentred(dialog, "default folder");
    }
    // A real message box asked from the pane.
    const platform::MessageHandler recorder = platform::SetMessageHandler({});
    // Queued beforehand because Inform does not return until its box is closed; the call then runs
    // inside the box's own modal loop.
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(w); box && box->IsModal()) {
                expectCentred(*box, "message box");
                box->EndModal(wxID_OK);
            }
    });
    platform::Inform(U("已完成"), pane);
    // The recorder becomes the handler again before the fixture is torn down.
    platform::SetMessageHandler(recorder);
}

}  // namespace
