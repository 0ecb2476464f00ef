// The project tree's commands in the running program: each is chosen from
// the context menu of a node (or sent to the pane, for a command the node's
// menu does not offer) and its dialogs are driven inside their modal loops.
#include "support/OnModalDialog.h"
#include "support/BinaryBytes.h"
#include "drawing/DrawingWindowFixture.h"
#include "app/manager/ManagerFixture.h"
#include "ui/VeltranoDoc.h"
#include "app/drawings/AddDrawings.h"
#include "app/drawings/DialogAddDraw.h"
#include "ui/CommandIds.h"
#include "ui/FileDialogs.h"
#include "ui/MainToolBar.h"
#include "project/ProjectNameFile.h"
#include "app/project/DialogAddProject.h"
#include "app/project/DialogBeifen.h"
#include "app/project/DialogGongju.h"
#include "app/project/DialogMima.h"
#include "app/project/DialogNewProject.h"
#include "app/project/DialogsTestUtil.h"
#include "app/project/ProjectCommands.h"
#include "project/ProjectFolders.h"
#include "drawing/VeltranoView.h"
#include "tables/TableView.h"
#include "libraries/records/TemplateFile.h"
#include "platform/BinaryText.h"
#include "platform/ProgramFolder.h"

#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <tuple>
#include <type_traits>

using namespace managertest;
using dialogstest::ReadBytes;
using dialogstest::Type;
using dialogstest::WriteBytes;

namespace {

// An instance has to be constructed before the command that opens the dialog is sent, because that
// command does not return until the modal dialog closes. The handler runs inside that time, and
// Ran() tells afterwards whether the dialog came up at all, so a command that silently opened
// nothing does not pass.
template <class T>
using OnDialog = testsupport::OnModalDialog<T>;

std::string Text(const std::string& utf8)
{
    return testsupport::BinaryTextBytes(utf8);
}

std::string Count(std::int32_t value)
{
    return testsupport::BinaryCountBytes(value);
}

// One type with one category, one item and one size (规格); the item
// carries `itemTexts` texts.
std::string Library(const std::string& head, int itemTexts, const std::string& name)
{
    // Every list is its count followed by its entries: one type, one category in it, one item in
    // that, then the item's texts. The counts are fixed at 1, so a test that needs another count
    // or a broken length writes the bytes itself with Count.
    std::string bytes = head + Count(1) + Text("装修") + Count(1) + Text("墙面") + Count(1);
    // The third text carries `name`, the others are fillers. With 3 texts and the name 定额 the item
    // reads m0, m1, 定额; with 10 it goes on with m3 to m9. The filler m1 is relied on by the
    // checksum test, which looks for it and changes its letter.
    for (int n = 0; n < itemTexts; ++n)
        bytes += Text(n == 2 ? name : "m" + std::to_string(n));
    bytes += Count(1) + Text("规格") + Text("增量") + Text("");
    return bytes;
}

std::string Template(const std::string& name)
{
    // A template differs from a norm library in two ways here: it starts with a head of ten
    // characters, and its item has 10 texts where the norm library's has 3. The tests cut the head
    // off with substr(10).
    return Library("2019-88-01", 10, name);
}

// Fixture for the commands. It replaces the file and folder choosers with ones that answer from
// its own fields and record what they were asked, so a test sets m_openFile, m_saveFile or
// m_folder first, sends the command, and then looks at m_filters, m_shownFolders and the messages.
class CommandsTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterProjectCommands();
        // The four choosers are given by position: open a file, save a file, pick a folder, show a
        // folder. Each captures this, so they must not outlive the test object; the previous set
        // is kept for TearDown to put back.
        m_previousChoosers = SetProjectCommandChoosers({
            [this](wxWindow*, const wxString& filter) {
                m_filters.push_back(filter);
                return m_openFile;
            },
            [this](wxWindow*, const wxString& name, const wxString& filter) {
                // An entry for a save dialog is the proposed name and the filter joined with a
                // bar, for example "模板|模板文件 (*.mb)|*.mb", while an open dialog adds its filter
                // alone and a folder dialog its title. All three kinds go into one list in the
                // order asked.
                m_filters.push_back(name + "|" + filter);
                return m_saveFile;
            },
            [this](wxWindow*, const wxString& title) {
                m_filters.push_back(title);
                return m_folder;
            },
            [this](const fs::path& folder) { m_shownFolders.push_back(folder); },
        });
    }
    void TearDown() override
    {
        // The program is taken down while the fixture's choosers are still in place, and only then
        // are the old ones restored. Without the restore the next user of the commands would call
        // lambdas whose this is gone.
        ManagerTest::TearDown();
        SetProjectCommandChoosers(std::move(m_previousChoosers));
    }

    // The false asks for the direct way to the pane, past the node's menu. The assertion sits in a
    // void helper, so a failure leaves Send but not the test that called it.
    void Send(const wxTreeItemId& item, int id) { ASSERT_TRUE(ChooseTreeCommand(item, id, false)); }

    // A click on the node that may open the project under the progress
    // dialog; returns when the click has been handled.
    void Open(const wxTreeItemId& item)
    {
        // The point is worked out before the click is queued. The click itself runs from CallAfter
        // inside the event loop, and since the lambda holds `done` by reference, this function has
        // to stay until it has been set.
        const wxPoint point = IconPoint(item);
        bool done = false;
        Pane()->CallAfter([this, point, &done] {
            Pane()->OnProjectTreeClick(point);
            done = true;
        });
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return done; }, 30s));
    }

    // The documents of drawing or table windows.
    int Windows(const char* docName)
    {
        // Documents are counted, not views, and the template's document name decides the kind:
        // kVeltranoDocName for drawings and kHuizongDocName for tables. The comparison is by
        // content, as wxString compares with a C string.
        int count = 0;
        for (wxDocument* document : App().GetDocManager()->GetDocumentsVector())
            if (document->GetDocumentTemplate()->GetDocumentName() == docName)
                ++count;
        return count;
    }

    std::string StoredFormula(Project& project, int id)
    {
        // Reads the project's database, not the rows in memory, so it shows what a command really
        // stored. "(none)" stands for a row that does not exist, which keeps that case apart from
        // a row with an empty formula.
        auto query = project.Db().Prepare("SELECT strGong FROM Row WHERE iCount=?");
        query.BindAll(id);
        return query.Step() ? query.GetText("strGong") : "(none)";
    }

    // Writes the row straight into the database with `id` as both its number and its place in the
    // order. Rows already loaded in the project's table are not touched, so a test adds rows
    // before it opens the project if it wants to see them there.
    static void AddRow(Project& project, int id, const std::string& drawing, const std::string& rule)
    {
        RowData row;
        row.iCount = id;
        row.iShunxu = id;
        row.strMingcheng = "墙面" + std::to_string(id);
        row.strDrawName = drawing;
        row.strXGongshi = rule;
        row.strDian = "2";
        ManageFile().Access_AddRow(project.Db(), row);
    }

    // The answers of the three choosers. A path that a test leaves unset is returned empty. The
    // values stay from one command to the next until the test changes them.
    fs::path m_openFile;
    fs::path m_saveFile;
    fs::path m_folder;
    std::vector<wxString> m_filters;
    std::vector<fs::path> m_shownFolders;
    ProjectCommandChoosers m_previousChoosers;
};

// A first start: 新建工程 is in the 文件 menu and on the main toolbar; the
// project gets the type chosen in its dialog, and its node's label keeps the
// type's tag when the program starts again and reads the register.
TEST_F(CommandsTest, TheFileMenuMakesAProjectOfTheChosenTypeWhoseLabelSurvivesARestart)
{
    Start();
    // In the 文件 menu of the main window and of the project manager.
    for (wxMenuBar* menus : {m_mainFrame->GetMenuBar(), m_manager->GetMenuBar()}) {
        // A menu id goes through cmd::MenuId, while the toolbar below uses the plain command id.
        // Looking for the plain id in the menu, or sending the mapped one from the toolbar, would
        // be testing a different route.
        ASSERT_NE(menus, nullptr);
        ASSERT_EQ(platform::ToUtf8(menus->GetMenuLabel(0)), "文件(&F)");
        wxMenuItem* item = menus->GetMenu(0)->FindItem(cmd::MenuId(cmd::ID_NEW_PROJECT));
        ASSERT_NE(item, nullptr) << "文件 > 新建工程";
        EXPECT_EQ(platform::ToUtf8(item->GetItemLabel()), "新建工程(&N)...");
        // Enabled as the frame decides when the menu opens.
        menus->GetMenu(0)->UpdateUI(m_mainFrame);
        EXPECT_TRUE(item->IsEnabled()) << "文件 > 新建工程 is greyed";
    }
    auto& bar = m_mainFrame->GetMainToolBar();
    const int button = bar.CommandToIndex(cmd::ID_NEW_PROJECT);
    ASSERT_GE(button, 0);
    EXPECT_TRUE(bar.IsButtonVisible(button)) << "shown while the project manager is the window";
    testsupport::RunEventLoopFor(100ms);   // the bar's buttons follow the frame on idle
    EXPECT_TRUE(bar.GetBar()->GetToolEnabled(cmd::ID_NEW_PROJECT)) << "the 新建工程 button is greyed";

    const fs::path work = Folder() / "work";
    fs::create_directories(work);
    // Name, the type's place in the list, the type, the folder made.
    const std::tuple<const char*, int, const char*, const char*> cases[] = {
        {"住宅", 0, "装修", "【装修】住宅"},
        {"泵房", 2, "给排水、采暖、燃气工程", "泵房【水】"},
        {"车库", 4, "通风空调工程", "车库【风】"},
    };
    for (const auto& [name, typeIndex, typeName, folder] : cases) {
        SCOPED_TRACE(name);
        // A structured binding cannot be captured by a lambda before C++20, so `name` and
        // `typeIndex` are copied in by init-captures.
        OnDialog<CDialogNewProject> create([&, name = name, typeIndex = typeIndex](CDialogNewProject& dialog) {
            Type(dialog, CDialogNewProject::IDC_NAME, U(name));
            Type(dialog, CDialogNewProject::IDC_FOLDER, platform::PathToWx(work));
            auto* type = testsupport::FindControl<wxChoice>(&dialog, CDialogNewProject::IDC_TYPE);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(platform::ToUtf8(type->GetStringSelection()), "装修");
            type->SetSelection(typeIndex);
            // SetSelection does not send an event in wxWidgets, so the choice event a user's click
            // would cause is made by hand. Without it the dialog's handler for a changed type
            // would not be reached.
            wxCommandEvent chosen(wxEVT_CHOICE, CDialogNewProject::IDC_TYPE);
            chosen.SetEventObject(type);
            chosen.SetInt(typeIndex);
            type->GetEventHandler()->ProcessEvent(chosen);
            dialogstest::Click(dialog, wxID_OK);
        });
        // Chosen as the user does, from the menu bar of the main window.
        wxCommandEvent command(wxEVT_MENU, cmd::MenuId(cmd::ID_NEW_PROJECT));
        command.SetEventObject(m_mainFrame);
        m_mainFrame->GetEventHandler()->ProcessEvent(command);
        EXPECT_TRUE(create.Ran());
        Project* project = FindProject(name);
        ASSERT_NE(project, nullptr);
        // The type is kept in three places that must agree: the project in memory, its database
        // and the name file in its folder. The next restart relies on what was written, so all of
        // them are checked here.
        EXPECT_EQ(project->strProjectType, typeName);
        EXPECT_EQ(project->strFolder, (work / fs::path(folder)).string());
        EXPECT_EQ(ManageFile().ReadProjectFromFile(project->strFolder)->strProjectType, typeName);
        EXPECT_EQ(ReadProjectNameFile(work / fs::path(folder)).strProjectType, typeName);
    }
    // The tag stands at different ends: the folder is 泵房【水】 but the label is 【水】泵房. Decoration is
    // the exception, with the tag in front in the folder name, 【装修】住宅, and none in the label.
    const std::vector<std::string> labels{"住宅", "【水】泵房", "【风】车库"};
    EXPECT_EQ(Labels(Tree()->GetRootItem()), labels);

    // The toolbar's button reaches the same command.
    bool asked = false;
    OnDialog<CDialogNewProject> cancel([&](CDialogNewProject&) { asked = true; });
    wxCommandEvent pressed(wxEVT_MENU, cmd::ID_NEW_PROJECT);
    pressed.SetEventObject(bar.GetBar());
    m_mainFrame->GetEventHandler()->ProcessEvent(pressed);
    EXPECT_TRUE(asked);

    // A restart reads the register and the project databases again.
    Stop();
    // Stop ends the running program, so nothing taken from the first run, such as `bar` or a
    // project pointer, is used below this point. Nodes and projects are looked up anew.
    Start();
    EXPECT_EQ(Labels(Tree()->GetRootItem()), labels);
    EXPECT_EQ(Labels(Find({"【风】车库"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表"}));

    // Renaming in the label keeps the tag on it.
    const wxTreeItemId pump = Find({"【水】泵房"});
    // The editor holds the whole label with its tag, and the new text is typed with the tag as
    // well. The project's name must come out without it: 【水】水泵房 gives a project named 水泵房. The
    // false given to EndEditLabel means that the change is kept, not discarded.
    wxTextCtrl* editor = Tree()->EditLabel(pump);
    ASSERT_NE(editor, nullptr);
    editor->SetValue(U("【水】水泵房"));
    Tree()->EndEditLabel(pump, false);
    testsupport::RunEventLoopFor(30ms);
    EXPECT_EQ(FindProject("水泵房") != nullptr, true);
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"住宅", "【水】水泵房", "【风】车库"}));
}

// Every file dialog of the tree's commands names what it picks, in Chinese,
// and starts in a folder of the user's: the last one used, else home, never
// the program folder.
TEST_F(CommandsTest, FileDialogsHaveChineseTitlesAndStartInTheUsersFolder)
{
    RegisterDrawingAddCommands();
    // The fixture's own choosers would answer before a file dialog is asked for. Empty ones let
    // the commands reach frame's file dialogs, whose answer is replaced below. TearDown still
    // restores the set saved in SetUp.
    SetProjectCommandChoosers({});
    std::vector<std::string> titles;
    std::vector<fs::path> answers;
    // The folder remembered from an earlier dialog has to go, otherwise the check that the first
    // dialog starts in the home folder would depend on what ran before.
    wxConfigBase::Get()->DeleteEntry("FileDialogs/LastFolder");
    // Puts the earlier answer function back on every way out of the test, including a failed
    // ASSERT. It is declared after `titles` and `answers`, so it is destroyed first and the lambda
    // that refers to them is gone before they are.
    struct Answering {
        frame::FileDialogAnswer previous;
        ~Answering() { frame::SetFileDialogAnswer(std::move(previous)); }
    } answering{frame::SetFileDialogAnswer([&](const frame::FileRequest& request) {
        titles.push_back(request.title);
        return answers;
    })};
    const std::string projectFolder = MakeProject("甲");
    WriteRegister([&](platform::Database& db) { AddRoot(db, projectFolder); });
    WriteBytes(Folder() / "模板.de35", Template("项目"));
    Start();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Find({"甲"}).IsOk(); }, 5s));

    EXPECT_EQ(frame::FileDialogStartFolder(), platform::WxToPath(wxGetHomeDir()));
    // `answers` is still empty, so every one of these dialogs ends as if nothing was picked and
    // the commands have nothing to write. Only the titles are of interest, and their order in the
    // expected list is the order of the ids here, with the drawing dialog last.
    for (int id : {CManageTreeWnd::ID_IMPORT_TEMPLATE, CManageTreeWnd::ID_EXPORT_TEMPLATE,
                   CManageTreeWnd::ID_COPY_NORM_LIBRARY, CManageTreeWnd::ID_SAVE_PROJECT_AS})
        ChooseTreeCommand(Find({"甲"}), id, false);
    OnDialog<CDialogAddDraw> add(
        [&](CDialogAddDraw& dialog) { dialogstest::Click(dialog, CDialogAddDraw::IDC_CHOOSE_DRAWINGS); });
    ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_ADD_DRAWING, false);
    EXPECT_TRUE(add.Ran());

    EXPECT_EQ(titles, (std::vector<std::string>{"选择要导入的模板文件", "导出模板文件", "选择定额库文件",
                                                "选择工程另存到的文件夹", "选择要添加的图纸"}));
    // The titles are UTF-8, and the parameter is unsigned char because isalpha is undefined for
    // negative values, which the bytes of Chinese text would be where char is signed.
    for (const std::string& title : titles)
        EXPECT_TRUE(std::none_of(title.begin(), title.end(), [](unsigned char c) { return std::isalpha(c); }))
            << title;

    // The folder of a file picked is where the next dialog starts, and stays
    // so after a restart; the program folder is never remembered.
    testsupport::TempFolder users;
    // The user's folder is a separate temporary one, so it cannot be mistaken for the program's
    // own folder, whose files must not change where a dialog starts.
    const fs::path mine = users.Path() / "资料";
    fs::create_directories(mine);
    WriteBytes(mine / "定额.de35", "x");
    frame::FileRequest request;
    request.title = "选择定额库文件";
    request.filter = U("*.de35");
    answers = {mine / "定额.de35"};
    EXPECT_EQ(frame::AskForFiles(nullptr, request), answers);
    EXPECT_EQ(frame::FileDialogStartFolder(), mine);
    // A file in the program folder is handed back like any other pick, but must not replace the
    // remembered folder. The check comes after a restart, so it covers both the stored value and
    // the refusal to overwrite it.
    answers = {platform::ProgramFolder() / "模板.de35"};
    frame::AskForFiles(nullptr, request);
    Stop();
    Start();
    EXPECT_EQ(frame::FileDialogStartFolder(), mine);
}

// One project is taken through its whole life: created, retyped, backed up and restored, put under
// review and removed. Each section starts from the state the one before it left, and `project`
// stays the same object up to the removal, so sections cannot be reordered or run alone.
TEST_F(CommandsTest, ANewUserCarriesAProjectFromCreationToRemoval)
{
    Start();
    const wxTreeItemId root = Tree()->GetRootItem();
    const fs::path work = Folder() / "work";
    fs::create_directories(work);

    // A new project under the root.
    OnDialog<CDialogNewProject> create([&](CDialogNewProject& dialog) {
        Type(dialog, CDialogNewProject::IDC_NAME, U("住宅"));
        Type(dialog, CDialogNewProject::IDC_FOLDER, platform::PathToWx(work));
        dialogstest::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(ChooseTreeCommand(root, CManageTreeWnd::ID_NEW_PROJECT));
    EXPECT_TRUE(create.Ran());
    const fs::path created = work / "【装修】住宅";
    for (const char* file : {"装修工程.vt", "记事本.ini", "汇总.hz", "desktop.ini", "10.ico", "工程 名称.ini"})
        EXPECT_TRUE(fs::exists(created / fs::path(file))) << file;
    Project* project = FindProject("住宅");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->strFolder, created.string());
    EXPECT_EQ(project->strProjectType, "装修");
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"住宅"}));
    EXPECT_EQ(Labels(Find({"住宅"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表"}));
    // In Set_Mulu a row with strFlag '0' is a project and its strPath the project's folder; '1'
    // marks a directory, as the directory test shows. The path must follow each time the folder is
    // renamed.
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"), (std::vector<std::string>{created.string()}));

    // Electrical: the folder takes the type's tag, the register follows.
    ASSERT_TRUE(ChooseTreeCommand(Find({"住宅"}), CManageTreeWnd::ID_TYPE_ELECTRIC));
    const fs::path electrical = work / "住宅【电】";
    // The folder is renamed, not copied: the old one must be gone and the database present under
    // the new name. The expected paths in memory and in the register are both the new one.
    EXPECT_FALSE(fs::exists(created));
    EXPECT_TRUE(fs::exists(electrical / "装修工程.vt"));
    EXPECT_EQ(project->strFolder, electrical.string());
    EXPECT_EQ(project->strProjectType, "电气设备安装工程");
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"【电】住宅"}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"),
              (std::vector<std::string>{electrical.string()}));
    const ProjectNameFileContent nameFile = ReadProjectNameFile(electrical);
    EXPECT_EQ(nameFile.strName, "住宅");
    EXPECT_EQ(nameFile.strProjectType, "电气设备安装工程");
    EXPECT_EQ(ManageFile().ReadProjectFromFile(electrical.string())->strProjectType, "电气设备安装工程");

    // Back to decoration from the same sub-menu: the folder is named as a new
    // decoration project's, the label loses the tag; then electrical again.
    ASSERT_TRUE(ChooseTreeCommand(Find({"【电】住宅"}), CManageTreeWnd::ID_TYPE_DECORATION));
    EXPECT_EQ(project->strProjectType, "装修");
    EXPECT_EQ(project->strFolder, created.string());
    EXPECT_TRUE(fs::exists(created / "装修工程.vt"));
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"住宅"}));
    EXPECT_EQ(ReadProjectNameFile(created).strProjectType, "装修");
    ASSERT_TRUE(ChooseTreeCommand(Find({"住宅"}), CManageTreeWnd::ID_TYPE_ELECTRIC));
    EXPECT_EQ(project->strFolder, electrical.string());

    // An existing project folder found by the add-project dialog.
    const std::string office = MakeProject("办公楼");
    // The scan covers only "projects", where MakeProject put 办公楼. The first project lies under
    // "work", so it is not found again and the root gains exactly one node.
    OnDialog<CDialogAddProject> add([&](CDialogAddProject& dialog) {
        dialog.ScanForProjectFolders(platform::PathToWx(Folder() / "projects"));
        dialog.ListFoundFolders();
        dialogstest::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(ChooseTreeCommand(root, CManageTreeWnd::ID_ADD_PROJECT));
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"【电】住宅", "办公楼"}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0' ORDER BY rowid"),
              (std::vector<std::string>{electrical.string(), office}));

    // Opening the project with a row writes a backup; restoring it from the
    // backup manager brings back the database of that moment.
    const auto item = [&] { return Find({"【电】住宅"}); };
    // The row is written before the project is opened, so opening it loads one row and the backup
    // made at that moment holds one row too. The row added after it exists only in the live
    // database, which is what lets the restore be seen.
    AddRow(*project, 1, "", "X");
    Open(item());
    ASSERT_EQ(project->pTable->listRow.size(), 1u);
    ASSERT_EQ(ListBackupFiles(electrical).size(), 1u);
    AddRow(*project, 2, "", "X");
    long listed = 0;
    m_messages.Answer(platform::MessageAnswer::Yes);
    OnDialog<CDialogBeifen> restore([&](CDialogBeifen& dialog) {
        // Row 0 of the grid is its header, hence the minus one, and the single backup is row 1.
        // The Yes prepared above answers the question asked before the restore.
        listed = dialog.m_grid.RowGetCount() - 1;
        dialog.RestoreBackup(1);
    });
    ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_BACKUP_MANAGER));
    EXPECT_EQ(listed, 1);
    ASSERT_TRUE(project->database.has_value());
    // Two rows were in the database and the backup had one, so a count of 1 proves that the
    // backup's content is back. The database must also be open again, since Db() is used right
    // away.
    EXPECT_EQ(ManageFile().Access_CountRows(project->Db()), 1);
    EXPECT_EQ(ListBackupFiles(electrical).size(), 2u);  // the database as it was before the restore

    // Review mode with a password.
    auto password = [](const char* text) {
        // Makes a dialog handler for a given password. The inner lambda copies the pointer, which
        // is enough because only string literals are passed in.
        return [text](CDialogMima& dialog) {
            Type(dialog, CDialogMima::IDC_EDIT_MIMA, U(text));
            dialogstest::Click(dialog, CDialogMima::IDC_OK);
        };
    };
    {
        OnDialog<CDialogMima> set(password("口令"));
        ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_SET_REVIEW_PASSWORD));
        EXPECT_TRUE(set.Ran());
    }
    // What is stored must not be empty and must not contain the password as typed.
    const std::string stored = ManageFile().Access_ReadSHMima(project->Db());
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("口令"), std::string::npos);
    // Going into review asks for no password, so no dialog handler is set up here. Leaving it
    // does: the wrong password keeps iShenji at 1, the right one sets it back to 0.
    ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_SWITCH_REVIEW));
    EXPECT_EQ(project->iShenji, 1);
    EXPECT_EQ(ManageFile().ReadProjectFromFile(electrical.string())->iShenji, 1);
    {
        OnDialog<CDialogMima> wrong(password("错"));
        ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_SWITCH_REVIEW));
        EXPECT_TRUE(wrong.Ran());
        EXPECT_EQ(project->iShenji, 1);
    }
    {
        OnDialog<CDialogMima> right(password("口令"));
        ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_SWITCH_REVIEW));
        EXPECT_TRUE(right.Ran());
    }
    EXPECT_EQ(project->iShenji, 0);
    // Unloaded to drop what the review deleted, and read again at once.
    ASSERT_TRUE(project->database.has_value());
    EXPECT_EQ(ManageFile().ReadProjectFromFile(electrical.string())->iShenji, 0);

    // Removing it unregisters it and keeps its folder.
    ASSERT_TRUE(ChooseTreeCommand(item(), CManageTreeWnd::ID_REMOVE_PROJECT));
    // The Project object is gone from the list after this command, so `project` is not used from
    // here on. The folder and its database stay on disk.
    EXPECT_EQ(FindProject("住宅"), nullptr);
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"办公楼"}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu"), (std::vector<std::string>{office}));
    EXPECT_TRUE(fs::exists(electrical / "装修工程.vt"));

    // The messages are never cleared in this test, so this list is the whole conversation: the
    // restore question and the wrong password. An extra message from any other step would fail
    // here.
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("是否恢复此备份工程？"), U("密码错误，请输入正确密码")}));
}

// Four folders with differently broken databases and one good one are offered in a single dialog.
// Each bad one must give its own message, in the order offered, and must not keep the good one,
// which comes last, from being added.
TEST_F(CommandsTest, AddingProjectsSaysWhyAFolderCannotBeAddedAndAddsTheRest)
{
    Start();
    const wxTreeItemId root = Tree()->GetRootItem();
    const auto database = [](const std::string& folder) { return fs::path(folder) / fs::path(u8"装修工程.vt"); };
    struct Case {
        std::string folder;
        const char* reason;
    };
    const Case cases[] = {
        {MakeProject("损坏"), "工程数据库已损坏："},
        {MakeProject("外来"), "文件不是有效的工程数据库："},
        {MakeProject("新版"), "无法打开高版本生成的工程："},
        {MakeProject("丢失"), "工程数据库不存在："},
    };
    {
        std::string bytes = ReadBytes(database(cases[0].folder));
        // The first 100 bytes are the SQLite file header and are left alone, so the file still
        // looks like a database. The 3996 bytes after it, up to 4096, are overwritten in place and
        // the file keeps its length, which makes it a damaged database and not a foreign or cut
        // one.
        bytes.replace(100, 4096 - 100, 4096 - 100, '\xA5');  // the table list
        WriteBytes(database(cases[0].folder), bytes);
        // The second database is replaced by a new one that SQLite opens without trouble but that
        // has only an unrelated set of columns in its single table, so it must be refused for its
        // content.
        fs::remove(database(cases[1].folder));
        platform::Database::Open(database(cases[1].folder), platform::OpenMode::ReadWriteCreate)
            .Execute("CREATE TABLE Fenbu(strFenbu TEXT)");
        // One more than the schema version of the running program is the smallest version that
        // counts as newer.
        platform::Database::Open(database(cases[2].folder), platform::OpenMode::ReadWrite)
            .Execute("PRAGMA user_version = " + std::to_string(ordaline::ProjectSchemaVersion() + 1));
        fs::remove(database(cases[3].folder));
    }
    const std::string good = MakeProject("办公楼");
    OnDialog<CDialogAddProject> add([&](CDialogAddProject& dialog) {
        // The found list is filled directly, without a scan, so that all five folders are offered
        // whatever the scan would think of them, including the one that has no database.
        for (const Case& c : cases)
            dialog.m_listFound.push_back(platform::ToWx(c.folder));
        dialog.m_listFound.push_back(platform::ToWx(good));
        dialog.ListFoundFolders();
        dialogstest::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(ChooseTreeCommand(root, CManageTreeWnd::ID_ADD_PROJECT));
    EXPECT_TRUE(add.Ran());
    std::vector<wxString> expected;
    for (const Case& c : cases)
        expected.push_back(platform::ToWx(c.reason + database(c.folder).string()));
    EXPECT_EQ(m_messages.Texts(), expected);
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"办公楼"}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu WHERE strFlag='0'"), (std::vector<std::string>{good}));
}

// A drawing and a table window of 甲 and a drawing window of 乙 are open, giving two drawing
// documents and one table document. The type change must move the first two to the new folder, and
// the removal must close them while the third stays.
TEST_F(CommandsTest, OpenWindowsFollowATypeChangeAndAreClosedBeforeTheirProjectIsRemoved)
{
    const std::string a = MakeProject("甲", {"一层"});
    const std::string b = MakeProject("乙", {"一层"});
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddRoot(db, b);
    });
    Start();
    DoubleClick(Find({"甲", "一层"}));
    DoubleClick(Find({"甲", kSummaryTable}));
    DoubleClick(Find({"乙", "一层"}));
    ASSERT_EQ(Windows(kVeltranoDocName), 2);
    ASSERT_EQ(Windows(kHuizongDocName), 1);
    Project* removed = FindProject("甲");
    Project* kept = FindProject("乙");
    // Finds the first document whose table belongs to the project and whose first view is of the
    // wanted kind. The `kind` argument is only a null pointer that carries the type, as a lambda
    // of this form takes no explicit template argument easily. Both returns have to be of type
    // View*, hence the cast of nullptr.
    auto view = [&](const Project* project, auto* kind) {
        using View = std::remove_pointer_t<decltype(kind)>;
        for (wxDocument* document : App().GetDocManager()->GetDocumentsVector()) {
            auto* doc = dynamic_cast<CVeltranoDoc*>(document);
            if (doc && doc->m_pTable && doc->m_pTable->pProject == project)
                if (auto* found = dynamic_cast<View*>(doc->GetFirstView()))
                    return found;
        }
        return static_cast<View*>(nullptr);
    };
    CVeltranoView* keptView = view(kept, static_cast<CVeltranoView*>(nullptr));
    ASSERT_NE(keptView, nullptr);
    // The view of 乙 keeps pointers to both projects, not only its own. That is why the removal of
    // 甲 has to take the pointer out of this list, which is checked further down.
    ASSERT_EQ(keptView->m_listProject.size(), 2u);

    // Water supply: the windows of the project are given the moved folder.
    Send(Find({"甲"}), 557);
    const fs::path moved = fs::path(a).parent_path() / "甲【水】";
    ASSERT_EQ(removed->strFolder, moved.string());
    EXPECT_EQ(view(removed, static_cast<CVeltranoView*>(nullptr))->m_strProjectFolder, moved.string());
    CTableView* table = view(removed, static_cast<CTableView*>(nullptr));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->m_Database.has_value());
    // The table view has its own database handle, separate from the project's. After the rename it
    // must be open on the file in the new folder.
    EXPECT_EQ(table->m_Database->Path(), moved / "装修工程.vt");
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"【水】甲", "乙"}));

    ASSERT_TRUE(ChooseTreeCommand(Find({"【水】甲"}), CManageTreeWnd::ID_REMOVE_PROJECT));
    // From two drawing documents and one table document, the drawing of 乙 alone is left. `removed`
    // is not touched any more; only the surviving view and the register are examined.
    EXPECT_EQ(Windows(kVeltranoDocName), 1);
    EXPECT_EQ(Windows(kHuizongDocName), 0);
    EXPECT_EQ(FindProject("甲"), nullptr);
    EXPECT_EQ(keptView->m_listProject, (std::vector<Project*>{kept}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu"), (std::vector<std::string>{b}));
    EXPECT_TRUE(fs::exists(moved / "装修工程.vt"));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// Two ways of freeing a project's drawings while windows show them: leaving review, which reloads
// the project, and batch removal, which drops it for good. In both the windows have to be closed
// first, because their views refer to what is freed.
TEST_F(CommandsTest, ReviewOffAndBatchRemovalCloseTheProjectsWindowsBeforeFreeingIt)
{
    const std::string a = MakeProject("甲", {"一层"});
    const std::string b = MakeProject("乙", {"一层"});
    WriteRegister([&](platform::Database& db) {
        AddRoot(db, a);
        AddRoot(db, b);
    });
    Start();
    Project* project = FindProject("甲");
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_SWITCH_REVIEW));
    ASSERT_EQ(project->iShenji, 1);
    DoubleClick(Find({"甲", "一层"}));
    DoubleClick(Find({"甲", kDetailTable}));
    ASSERT_EQ(Windows(kVeltranoDocName) + Windows(kHuizongDocName), 2);

    // No password set: switched off at once, its windows closed with a
    // word why, its drawings freed and read again: the tree and the
    // information rows show the project as it is, without a click.
    Send(Find({"甲", "一层"}), 561);
    EXPECT_EQ(project->iShenji, 0);
    EXPECT_EQ(Windows(kVeltranoDocName) + Windows(kHuizongDocName), 0);
    // Exactly one message, which both says that review has ended and explains why the windows
    // vanished. In the test of a project's whole life no window was open when review ended, and
    // there no message appeared.
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].Contains(U("图纸窗口和工程量表窗口已关闭"))) << m_messages.Texts()[0];
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("已退出审核状态"))) << m_messages.Texts()[0];
    m_messages.Clear();
    ASSERT_TRUE(project->database.has_value());
    ASSERT_EQ(project->listDrawing.size(), 1u);
    EXPECT_EQ(Labels(Find({"甲"})), (std::vector<std::string>{kSummaryTable, kBillSummaryTable, kStatisticsTable, kDetailTable, "一层"}));
    // The node sent the command from was a drawing, and that drawing has been freed. The pane must
    // not keep a pointer to it: the current drawing is null, the current node becomes the project,
    // and the rows show the project's folder and one drawing.
    EXPECT_EQ(Pane()->m_pCurDrawing, nullptr);
    EXPECT_EQ(Pane()->m_hCurItem, Find({"甲"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|1"}));

    // The batch removal dialog takes the ticked project out, closing its window first.
    DoubleClick(Find({"甲", "一层"}));
    DoubleClick(Find({"乙", "一层"}));
    ASSERT_EQ(Windows(kVeltranoDocName), 2);
    OnDialog<CDialogBeifen> batch([&](CDialogBeifen& dialog) {
        // Starts at 1 to pass over the header row. The project is recognised by the pointer kept
        // in the number cell, so the order of the rows does not matter.
        for (long row = 1; row < dialog.m_grid.RowGetCount(); ++row)
            if (dialog.m_grid.CellGetItemPtr<Project>(row, CDialogBeifen::COL_NUMBER) == project)
                dialog.m_grid.CellSetChecked(row, CDialogBeifen::COL_TICK, 1);
        dialog.OnDeleteTicked();
    });
    // The command is chosen on 乙 but the ticks decide what goes: 甲 is removed and 乙 stays, along
    // with its window.
    ASSERT_TRUE(ChooseTreeCommand(Find({"乙"}), CManageTreeWnd::ID_BATCH_REMOVE));
    EXPECT_TRUE(batch.Ran());
    EXPECT_EQ(FindProject("甲"), nullptr);
    EXPECT_EQ(Windows(kVeltranoDocName), 1);
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"乙"}));
    EXPECT_EQ(Column("SELECT strPath FROM Set_Mulu"), (std::vector<std::string>{b}));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(CommandsTest, DirectoriesTakeTheFirstFreeNumberAndGoWithTheirProjects)
{
    const std::string a = MakeProject("甲");
    const std::string b = MakeProject("乙");
    WriteRegister([&](platform::Database& db) {
        // Numbers 1 and 3 are taken, so the first free one is 2. The new directory gets that
        // number but is placed last, both in the tree and in the register, since order follows the
        // time of adding and not the name.
        AddDirectory(db, "新目录1", {a});
        AddDirectory(db, "新目录3", {});
        AddRoot(db, b);
    });
    Start();
    const wxTreeItemId root = Tree()->GetRootItem();

    ASSERT_TRUE(ChooseTreeCommand(root, CManageTreeWnd::ID_ADD_DIRECTORY));
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"新目录1", "新目录3", "乙", "新目录2"}));
    EXPECT_EQ(Column("SELECT strName FROM Set_Mulu WHERE strFlag='1' ORDER BY rowid"),
              (std::vector<std::string>{"新目录1", "新目录3", "新目录2"}));
    EXPECT_NE(Tree()->GetEditControl(), nullptr);  // the new name is being edited
    // The edit is discarded with true, so the directory keeps the name it was given. The editor
    // has to be closed before the next commands change the tree.
    Tree()->EndEditLabel(Find({"新目录2"}), true);
    testsupport::RunEventLoopFor(50ms);

    // A directory is not offered where only the root may hold one.
    EXPECT_FALSE(ChooseTreeCommand(Find({"新目录3"}), CManageTreeWnd::ID_ADD_DIRECTORY));

    ASSERT_TRUE(ChooseTreeCommand(Find({"新目录1"}), CManageTreeWnd::ID_REMOVE_PROJECT));
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"新目录3", "乙", "新目录2"}));
    EXPECT_EQ(FindProject("甲"), nullptr);
    EXPECT_NE(FindProject("乙"), nullptr);
    // Projects inside a directory are registered in Set_Mulu_Gongcheng, not in Set_Mulu. Removing
    // 新目录1 must clear its entries there as well as its own row, while the project's files stay on
    // disk.
    EXPECT_TRUE(Column("SELECT strPath FROM Set_Mulu_Gongcheng").empty());
    EXPECT_EQ(Column("SELECT strName FROM Set_Mulu WHERE strFlag='1' ORDER BY rowid"),
              (std::vector<std::string>{"新目录3", "新目录2"}));
    EXPECT_TRUE(fs::exists(fs::path(a) / "装修工程.vt"));
    EXPECT_TRUE(m_messages.Shown().empty());
}

// The installed template must end up either byte for byte the chosen file or byte for byte what it
// was before. Each case starts by putting the old template back, so no result leaks into the next
// one.
TEST_F(CommandsTest, ATemplateIsImportedOnlyWhenTheWholeFileReadsBack)
{
    Start();
    const fs::path templ = Folder() / "模板.de35";
    const std::string old = Template("旧项目");
    const std::string valid = Template("新项目");
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Every bad case differs from a good file in one respect. The text that is not in the code
    // page, for instance, has the right length 2 and is followed by a proper count of 0, so only
    // its characters can be the reason for refusing it.
    const Case cases[] = {
        {"whole", valid, true},
        {"empty library", "2019-88-01" + Count(0), true},
        {"cut short", valid.substr(0, valid.size() - 1), false},
        {"another magic", "2019-88-02" + valid.substr(10), false},
        {"bytes after the end", valid + "x", false},
        {"negative count", "2019-88-01" + Count(-1), false},
        {"not the system code page", "2019-88-01" + Count(1) + Count(2) + "\xff\xff" + Count(0), false},
        {"text too long", "2019-88-01" + Count(1) + Count(2000) + std::string(2000, 'a') + Count(0), false},
        {"empty file", "", false},
    };
    m_openFile = Folder() / "in.mb";
    for (const Case& c : cases) {
        WriteBytes(templ, old);
        WriteBytes(m_openFile, c.bytes);
        m_messages.Clear();
        ASSERT_TRUE(ChooseTreeCommand(Tree()->GetRootItem(), CManageTreeWnd::ID_IMPORT_TEMPLATE)) << c.what;
        EXPECT_EQ(ReadBytes(templ), c.accepted ? c.bytes : old) << c.what;
        ASSERT_EQ(m_messages.Shown().size(), 1u) << c.what;
        // Both sides are bools: the success message must appear when the case is accepted and must
        // be a different one when it is not.
        EXPECT_EQ(m_messages.Texts().front() == U("模板文件导入完毕"), c.accepted) << c.what;
        // Neither a success nor a refusal may leave a temporary file beside the template.
        for (const std::string& name : dialogstest::Names(Folder()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.what << ": " << name;
    }
    EXPECT_EQ(m_filters.front(), U("模板文件 (*.mb)|*.mb"));
}

// A refused template or norm library: the message names the file the user
// chose (never the copy the check read) and says what is wrong in Chinese.
// A template the program wrote ends in a checksum, which a changed letter of
// a text, still a readable text, does not pass.
TEST_F(CommandsTest, ARefusedLibraryFileIsNamedWithWhatIsWrongWithIt)
{
    const std::string projectFolder = MakeProject("甲");
    WriteRegister([&](platform::Database& db) { AddRoot(db, projectFolder); });
    Start();
    const fs::path templ = Folder() / "模板.de35";
    const fs::path norm = fs::path(projectFolder) / "安装定额.bj";
    WriteBytes(templ, Template("旧项目"));
    WriteBytes(norm, Library("", 3, "旧定额"));
    const std::string templateBefore = ReadBytes(templ);
    const std::string normBefore = ReadBytes(norm);

    const fs::path out = Folder() / "选来的";
    fs::create_directories(out);
    WriteBytes(out / "读.mb", Template("新项目"));
    // The template is read and written again by the program's own functions, which adds the
    // checksum. Then one letter turns m1 into n1: the length and the structure stay right, so
    // nothing but the checksum can give the change away.
    std::string written = ItemTemplateBytes(LoadItemTemplateLibrary(out / "读.mb"));
    const size_t letter = written.find("m1");
    ASSERT_NE(letter, std::string::npos);
    written[letter] = 'n';
    const std::string valid = Template("新项目");
    const std::string library = Library("", 3, "定额");
    struct Case {
        const char* file;
        // Chooses the command, the node it is sent from, and the headline: true is a norm library
        // copied into the project, false is a template imported from the root.
        bool norm;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"改过.mb", false, written, "文件的校验和不符：内容在写入之后被改动过，或已损坏。"},
        {"短.mb", false, valid.substr(0, valid.size() - 1), "规格不完整：文件在一段文字中间结束。"},
        {"长.mb", false, "2019-88-01" + Count(1) + Count(2000) + std::string(2000, 'a') + Count(0),
         "类型名称的文字长度无效（应在0到1023字节之间）。"},
        {"编码.mb", false, "2019-88-01" + Count(1) + Count(2) + "\xff\xff" + Count(0), "类型名称的文字含有无法识别的字符。"},
        {"短.de35", true, library.substr(0, library.size() - 2), "规格不完整：文件在一段文字中间结束。"},
        {"模板.de35", true, valid, "类型名称的文字长度无效（应在0到1023字节之间）。"},
    };
    // The last case offers a template as a norm library. A norm library has no head, so the
    // template's head characters are read where a count and a text length belong, and the message
    // is about the length of the type's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_openFile = out / fs::path(c.file);
        WriteBytes(m_openFile, c.bytes);
        m_messages.Clear();
        ASSERT_TRUE(ChooseTreeCommand(c.norm ? Find({"甲"}) : Tree()->GetRootItem(),
                                      c.norm ? CManageTreeWnd::ID_COPY_NORM_LIBRARY : CManageTreeWnd::ID_IMPORT_TEMPLATE));
        const wxString headline = c.norm ? U("所选文件不是完整的定额库文件，没有复制：") : U("所选文件不是完整的模板文件，模板没有改变：");
        // The whole text is compared, not just its beginning: headline, the path of the chosen
        // file, a line break and the reason. A path to any temporary copy would make it differ.
        EXPECT_EQ(m_messages.Texts(),
                  std::vector<wxString>{headline + platform::PathToWx(m_openFile) + "\n" + U(c.reason)});
        EXPECT_EQ(ReadBytes(templ), templateBefore);
        EXPECT_EQ(ReadBytes(norm), normBefore);
    }
}

// Without a template the command must stop before asking where to save, which the empty m_filters
// proves. With one, the exported file must equal it exactly, even when a file of that name was
// there already.
TEST_F(CommandsTest, TheTemplateIsExportedWholeOverAnExistingCopy)
{
    const std::string projectFolder = MakeProject("甲");
    WriteRegister([&](platform::Database& db) { AddRoot(db, projectFolder); });
    Start();
    const fs::path templ = Folder() / "模板.de35";
    fs::remove(templ);
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_EXPORT_TEMPLATE));
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("模板文件不存在！")}));
    EXPECT_TRUE(m_filters.empty());

    const std::string bytes = Template("项目");
    WriteBytes(templ, bytes);
    struct Case {
        const char* chosen;
        const char* written;
    };
    // A chosen name without an extension gets .mb added, so 无扩展名 is written as 无扩展名.mb; a name
    // that has the extension is taken as it is.
    for (const Case& c : {Case{"out.mb", "out.mb"}, Case{"无扩展名", "无扩展名.mb"}}) {
        WriteBytes(Folder() / c.written, "older and longer than the template, by far, to be sure");
        m_saveFile = Folder() / c.chosen;
        m_messages.Clear();
        m_messages.Answer(platform::MessageAnswer::Yes);
        ASSERT_TRUE(ChooseTreeCommand(Tree()->GetRootItem(), CManageTreeWnd::ID_EXPORT_TEMPLATE));
        EXPECT_EQ(ReadBytes(Folder() / c.written), bytes) << c.chosen;
    }
    EXPECT_EQ(m_filters.front(), U("模板|模板文件 (*.mb)|*.mb"));

    // A project's norm library: a whole file is copied in, a damaged one is not.
    const fs::path norm = fs::path(projectFolder) / "安装定额.bj";
    const std::string library = Library("", 3, "定额");
    m_openFile = Folder() / "定额.de35";
    // The whole library has to come first. The cut one, two bytes shorter, must then be refused
    // and leave the copy from the first round in place, so the same content is expected both
    // times.
    for (const std::string& chosen : {library, library.substr(0, library.size() - 2)}) {
        WriteBytes(m_openFile, chosen);
        ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_COPY_NORM_LIBRARY));
        EXPECT_EQ(ReadBytes(norm), library);
    }
    EXPECT_EQ(m_filters.back(), U("定额库文件 (*.de35)|*.de35"));
}

// Each command that writes a file says so once the file is whole; one that
// cannot write into its folder says why and nothing of the sort.
TEST_F(CommandsTest, FileCommandsSayWhatTheyWroteAndAFailedOneDoesNot)
{
    const std::string projectFolder = MakeProject("甲");
    WriteRegister([&](platform::Database& db) { AddRoot(db, projectFolder); });
    Start();
    // Open before any folder turns read-only.
    Open(Find({"甲"}));
    WriteBytes(Folder() / "模板.de35", Template("项目"));
    const fs::path out = Folder() / "out";
    fs::create_directories(out);
    const fs::path inTemplate = out / "in.mb";
    WriteBytes(inTemplate, Template("新项目"));
    const fs::path inLibrary = out / "定额.de35";
    WriteBytes(inLibrary, Library("", 3, "定额"));
    // One command with everything needed to run it twice: first with its target folder read-only,
    // then with the folder writable.
    struct Case {
        const char* what;
        int command;
        bool onProject;
        std::function<void()> choose;  // what the user picks in the command's dialog
        fs::path folder;               // where the command writes
        fs::path written;
        wxString done;
        const char* failed;  // how its failure begins
    };
    const Case cases[] = {
        {"导入模板", CManageTreeWnd::ID_IMPORT_TEMPLATE, false, [&] { m_openFile = inTemplate; }, Folder(),
         Folder() / "模板.de35", U("模板文件导入完毕"), "模板文件导入失败"},
        {"导出模板", CManageTreeWnd::ID_EXPORT_TEMPLATE, false, [&] { m_saveFile = out / "导出.mb"; }, out,
         out / "导出.mb", U("已导出到：") + platform::PathToWx(out / "导出.mb"), "模板文件导出失败"},
        {"导入定额库", CManageTreeWnd::ID_COPY_NORM_LIBRARY, true, [&] { m_openFile = inLibrary; }, projectFolder,
         fs::path(projectFolder) / "安装定额.bj", U("定额库已导入工程：甲"), "定额库文件复制失败"},
        {"工程另存为", CManageTreeWnd::ID_SAVE_PROJECT_AS, true, [&] { m_folder = out; }, out,
         out / "甲" / "装修工程.vt", U("工程已另存到：") + platform::PathToWx(out / "甲"), "工程另存失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Where a folder turns read-only for the superuser, another user
        // writes: the files around it must be that user's to read.
        fs::permissions(Folder(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec, fs::perm_options::add);
        c.choose();
        m_messages.Clear();
        // The state of the target before the attempt, with "(none)" for no file. This lets one
        // comparison cover both a command that would replace a file and one that would create it.
        const std::string before = fs::exists(c.written) ? ReadBytes(c.written) : std::string("(none)");
        WithReadOnlyFolder(c.folder, [&] {
            ASSERT_TRUE(ChooseTreeCommand(c.onProject ? Find({"甲"}) : Tree()->GetRootItem(), c.command));
        }, ReadOnlyTo::AlsoThisThread);
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_TRUE(m_messages.Texts().front().StartsWith(U(c.failed))) << m_messages.Texts().front();
        EXPECT_EQ(fs::exists(c.written) ? ReadBytes(c.written) : std::string("(none)"), before);

        m_messages.Clear();
        // The same command again, now able to write, must give exactly its one success message.
        // For saving the project elsewhere this also shows that the failed attempt left no folder
        // 甲 behind, since an existing folder would bring up a question first.
        ASSERT_TRUE(ChooseTreeCommand(c.onProject ? Find({"甲"}) : Tree()->GetRootItem(), c.command));
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{c.done});
        EXPECT_TRUE(fs::is_regular_file(c.written));
    }
}

TEST_F(CommandsTest, NamesThatCannotBeFolderNamesAreRefused)
{
    // Project records whose names cannot name a folder (written by hand or
    // by another program).
    const char* names[] = {"甲/乙", "..", "名\t称"};
    // The folders get harmless names, P0, P1 and P2, and the unusable name is written into the
    // database afterwards. The program then reads such a name at its start like any other.
    std::vector<std::string> folders;
    for (const char* name : names) {
        folders.push_back(MakeProject("P" + std::to_string(folders.size())));
        Project project;
        project.strFolder = folders.back();
        ManageFile store;
        store.Access_Open(project);
        store.Access_SetGongchengName(project.Db(), name);
        store.Access_Close(project);
    }
    WriteRegister([&](platform::Database& db) {
        for (const std::string& folder : folders)
            AddRoot(db, folder);
    });
    Start();
    m_folder = Folder() / "copies";
    fs::create_directories(m_folder);
    for (size_t i = 0; i < folders.size(); ++i) {
        m_messages.Clear();
        Send(Find({names[i]}), 556);
        // A change of type would rename the folder after the project. When the name cannot be
        // used, one message appears and the type, the folder and the database all stay as they
        // were; nothing may be half changed.
        ASSERT_EQ(m_messages.Shown().size(), 1u) << names[i];
        EXPECT_EQ(FindProject(names[i])->strProjectType, "装修") << names[i];
        EXPECT_EQ(FindProject(names[i])->strFolder, folders[i]);
        EXPECT_TRUE(fs::exists(fs::path(folders[i]) / "装修工程.vt"));

        ASSERT_TRUE(ChooseTreeCommand(Find({names[i]}), CManageTreeWnd::ID_SAVE_PROJECT_AS));
        // The messages are not cleared between the two commands, so 2 means one more from saving
        // elsewhere. That command must not have created anything in the target folder, which
        // matters most for "..", a path that leads out of it.
        EXPECT_EQ(m_messages.Shown().size(), 2u) << names[i];
        EXPECT_TRUE(fs::is_empty(m_folder)) << names[i];
    }

    // The new-project dialog refuses them itself and nothing is made.
    const fs::path work = Folder() / "work";
    fs::create_directories(work);
    m_messages.Clear();
    OnDialog<CDialogNewProject> create([&](CDialogNewProject& dialog) {
        Type(dialog, CDialogNewProject::IDC_NAME, U(".."));
        Type(dialog, CDialogNewProject::IDC_FOLDER, platform::PathToWx(work));
        dialogstest::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(ChooseTreeCommand(Tree()->GetRootItem(), CManageTreeWnd::ID_NEW_PROJECT));
    EXPECT_TRUE(create.Ran());
    EXPECT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(App().m_listProject.size(), folders.size());
}

// The note file serves as a marker. Its content in the copy tells whether a command overwrote the
// folder ("notes") or left it alone ("changed").
TEST_F(CommandsTest, SaveAsCopiesTheProjectAndAsksBeforeUsingAFolderThatExists)
{
    const std::string a = MakeProject("甲");
    WriteBytes(fs::path(a) / "记事本.ini", "notes");
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    Start();
    m_folder = Folder() / "copies";
    fs::create_directories(m_folder);
    const fs::path copy = m_folder / "甲";
    const wxString saved = U("工程已另存到：") + platform::PathToWx(copy);

    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_SAVE_PROJECT_AS));
    EXPECT_EQ(ReadBytes(copy / "记事本.ini"), "notes");
    const std::unique_ptr<Project> copied = ManageFile().ReadProjectFromFile(copy.string());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->strName, "甲");
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"甲"}));  // the copy is not registered

    WriteBytes(copy / "记事本.ini", "changed");
    // With No the changed note must survive; with Yes the same command must bring back the
    // original text. The two answers are set one at a time, each just before the command that
    // asks.
    m_messages.Answer(platform::MessageAnswer::No);
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_SAVE_PROJECT_AS));
    EXPECT_EQ(ReadBytes(copy / "记事本.ini"), "changed");
    m_messages.Answer(platform::MessageAnswer::Yes);
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_SAVE_PROJECT_AS));
    EXPECT_EQ(ReadBytes(copy / "记事本.ini"), "notes");

    // Onto the registered project itself.
    m_folder = Folder() / "projects";
    // The target is the folder that holds the registered project, so the copy would land on the
    // project itself. This is refused outright, with no question and no chance to say yes.
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_SAVE_PROJECT_AS));
    // Four runs give five messages: saved; asked and declined; asked, agreed and saved; refused.
    // The declined run adds only its question. The folder dialog was shown in each run, hence the
    // four equal entries in m_filters.
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{saved, U("存在相同名称的文件夹，是否要继续？"),
                                                         U("存在相同名称的文件夹，是否要继续？"), saved,
                                                         U("另存路径存在相同名称的工程，并且在软件中打开了，不允许保存到此路径！")}));
    EXPECT_EQ(m_filters, std::vector<wxString>(4, U("选择工程另存到的文件夹")));

    // The folder that holds the project, and its documents window.
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_OPEN_PROJECT_FOLDER));
    // What is shown is the folder around the project, not the project's own folder.
    EXPECT_EQ(m_shownFolders, (std::vector<fs::path>{fs::path(a).parent_path()}));
    wxString documents;
    OnDialog<CDialogGongju> gongju([&](CDialogGongju& dialog) {
        // The values are copied out while the dialog exists, because it is gone once the command
        // returns.
        documents = dialog.m_strBaseFolder + "|" + dialog.m_strTitle + "|" + dialog.GetTitle();
    });
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_PROJECT_DOCUMENTS));
    EXPECT_EQ(documents, platform::ToWx(a) + U("|本工程资料|本工程资料"));
    EXPECT_TRUE(fs::is_directory(fs::path(a) / "本工程资料"));
}

TEST_F(CommandsTest, AProjectFolderWhosePlaceIsGoneIsReportedNotShown)
{
    const std::string a = MakeProject("甲");
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    Start();
    // The project is opened while its folder is still there. What happens next is then only about
    // showing the folder, not about loading a project that cannot be found.
    Open(Find({"甲"}));
    const fs::path place = fs::path(a).parent_path();
    const fs::path moved = Folder() / "moved";
    fs::rename(place, moved);
    m_messages.Clear();
    ASSERT_TRUE(ChooseTreeCommand(Find({"甲"}), CManageTreeWnd::ID_OPEN_PROJECT_FOLDER));
    // The folder is moved back before the checks, so that it is in its place again when the
    // program is taken down, even if a check fails.
    fs::rename(moved, place);
    EXPECT_TRUE(m_shownFolders.empty());
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{U("工程文件夹所在位置不存在：") + platform::PathToWx(place)});
}

// Checks the stored formulas for two project sizes, so that both the plain path and the one under
// the progress dialog must give the same results. Each project has one drawing with a scale and
// one without.
TEST_F(CommandsTest, RecalculationCommandsStoreNewFormulasAndTheStraightDistanceFlag)
{
    // A project over the size that runs under the progress dialog, and one below.
    const std::pair<const char*, int> projects[] = {{"小", 0}, {"大", kRecalcRowsWithoutProgress}};
    std::vector<std::string> folders;
    for (const auto& [name, extraRows] : projects) {
        folders.push_back(MakeProject(name, {"一层", "二层"}));
        ManageFile store;
        Project project;
        project.strFolder = folders.back();
        store.Access_Open(project);
        store.Access_SetBilichi(project.Db(), "一层", "1:1000", "1:1000");
        store.Access_SetBilichi(project.Db(), "二层", "", "");
        CCeliangLine line;  // 4 long, with a begin extension 3 away; 5 straight
        // The element belongs to row 1. Its stored X is 3, which the plain recalculation uses. The
        // distance command works it out from the lengths: 4 + 3 = 7 along the line, or the root of
        // 16 + 9 = 5 straight.
        line.iNum = 1;
        line.iRowNum = 1;
        line.dbEx = 4;
        line.iPointFlag = 1;
        line.dbBBy = 3;
        line.strX = "3";
        store.Access_AddCL(project.Db(), line, "一层");
        line.iRowNum = 2;
        line.strX = "2";
        store.Access_AddCL(project.Db(), line, "二层");
        // One transaction for all rows, since SQLite would otherwise commit each insert by itself,
        // which is slow for the large project. Nothing is stored until Commit, so it has to come
        // before the database is closed.
        platform::Transaction tx(project.Db());
        AddRow(project, 1, "一层", "X");
        AddRow(project, 2, "二层", "X");
        for (int id = 3; id < 3 + extraRows; ++id)
            AddRow(project, id, "一层", "X");  // without elements: left as they are
        tx.Commit();
        store.Access_Close(project);
    }
    WriteRegister([&](platform::Database& db) {
        for (const std::string& folder : folders)
            AddRoot(db, folder);
    });
    Start();

    for (size_t p = 0; p < folders.size(); ++p) {
        const char* name = projects[p].first;
        Project& project = *FindProject(name);
        m_messages.Clear();
        ASSERT_TRUE(ChooseTreeCommand(Find({name}), CManageTreeWnd::ID_RECALC_ROWS));
        // This command only puts the stored X values into the rule: 3 for row 1 and 2 for row 2.
        // It does not need a scale, so the drawing without one causes no message.
        EXPECT_EQ(StoredFormula(project, 1), "3.00=3.00") << name;
        EXPECT_EQ(StoredFormula(project, 2), "2.00=2.00") << name;
        EXPECT_TRUE(m_messages.Shown().empty()) << name;

        struct Step {
            int flag;
            const char* formula;
        };
        // The command is a switch, and the flag starts at 0. The first run therefore turns it on
        // and gives 5, and the second turns it off and gives 7, not the 3 that was stored at the
        // start.
        for (const Step& step : {Step{1, "5.00=5.00"}, Step{0, "7.00=7.00"}}) {
            m_messages.Clear();
            ASSERT_TRUE(ChooseTreeCommand(Find({name}), CManageTreeWnd::ID_STRAIGHT_DISTANCE));
            EXPECT_EQ(project.iZuiduanFlag, step.flag) << name;
            EXPECT_EQ(ManageFile().ReadProjectFromFile(folders[p])->iZuiduanFlag, step.flag) << name;
            EXPECT_EQ(StoredFormula(project, 1), step.formula) << name;
            // The new formula must be in the loaded row as well as in the database, otherwise the
            // table on screen and the stored project would disagree.
            EXPECT_EQ(project.pTable->listRow[0]->strGong, step.formula) << name;
            EXPECT_EQ(StoredFormula(project, 2), "2.00=2.00") << name;  // its drawing has no usable scale
            // Each run reports once that a scale is the problem, because the drawing of row 2 has
            // none. Row 2 keeps its formula, and row 1 is still recalculated.
            ASSERT_EQ(m_messages.Shown().size(), 1u) << name;
            EXPECT_NE(m_messages.Shown()[0].text.Find(U("比例尺")), wxNOT_FOUND) << name;
        }
    }
}

}  // namespace
