// The project tree from the register, its node kinds, clicks and the
// information rows, opening projects, and the context menu.
#include "app/manager/ManagerFixture.h"
#include "ui/MainToolBar.h"
#include "app/project/DialogSetting.h"
#include "ui/DialogJindu.h"
#include "app/shell/SiteAddresses.h"
#include "ui/CommandIds.h"

#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <fstream>
#include <iterator>
#include <thread>

using namespace managertest;

namespace {

// Builds project folders and register rows, starts the program on them and checks how the project
// tree answers mouse, key and menu input. Most tests use the register of StartWithRegister and
// compare the node labels, the pane's current project, table and drawing, the information rows and
// the recorded messages. The last tests open a damaged database and send input while a project's
// rows load. Menu presenter, command handlers and worker hook are set for the whole process, so a
// test that replaces them has to put them back. The notice page tests run without a started
// program.
class ManagerTreeTest : public ManagerTest {
protected:
    // Project "A" with drawing "一层" and one row measured on it, so that
    // opening it loads rows under the progress dialog.
    std::string MakeProjectWithARow()
    {
        const std::string folder = MakeProject("A", {"一层"});
        ManageFile store(Folder().string());
        // A second Project with nothing but its folder set is enough to open the database that
        // MakeProject has closed.
        Project project;
        project.strFolder = folder;
        store.Access_Open(project);
        RowData row;
        row.iCount = 1;
        row.strDrawName = "一层";
        store.Access_AddRow(project.Db(), row);
        // Closed again before the program starts and opens the same file itself.
        store.Access_Close(project);
        return folder;
    }
    // Root project A with two drawings, directory D with B and a folder
    // that is gone, an empty directory E, root project C.
    void StartWithRegister()
    {
        a = MakeProject("A", {"一层", "二层"});
        b = MakeProject("B", {"平面"});
        c = MakeProject("C");
        // Made in full and then deleted, so the register names a folder that once was a proper
        // project.
        gone = MakeProject("Gone");
        fs::remove_all(gone);
        // Root projects and directories are mixed on purpose of order: C is added after E, and the
        // tree is expected to show A, D, E, C, the order of the rows and not of the kinds.
        WriteRegister([&](platform::Database& db) {
            AddRoot(db, a);
            AddDirectory(db, "D", {b, gone});
            AddDirectory(db, "E", {});
            AddRoot(db, c);
        });
        Start();
    }

    std::string a, b, c, gone;
};

TEST_F(ManagerTreeTest, ShowsTheRegisterWithEachNodeKind)
{
    StartWithRegister();
    const wxTreeItemId root = Tree()->GetRootItem();
    EXPECT_EQ(Tree()->GetItemText(root), U("装修工程"));
    EXPECT_TRUE(Tree()->IsExpanded(root));
    EXPECT_EQ(Labels(root), (std::vector<std::string>{"A", "D", "E", "C"}));
    EXPECT_EQ(Labels(Find({"D"})), (std::vector<std::string>{"B"}));  // the missing folder has no node
    EXPECT_TRUE(Labels(Find({"E"})).empty());
    EXPECT_EQ(Labels(Find({"A"})), (std::vector<std::string>{"工程量汇总表", "工程量清单汇总表", "工程量统计表", "工程量计算明细表", "一层", "二层"}));

    // The path leads from the root through the labels, so an empty path means the root itself.
    struct NodeCase {
        std::vector<std::string> path;
        const char* kindText;
        int image;
    };
    const NodeCase cases[] = {
        {{}, "工程管理器", IMAGE_ROOT},
        {{"D"}, "目录", IMAGE_DIRECTORY},
        {{"A"}, "工程", IMAGE_PROJECT},
        {{"D", "B"}, "工程", IMAGE_PROJECT},
        {{"A", "工程量汇总表"}, "工程量汇总表", IMAGE_TABLE},
        {{"A", "工程量清单汇总表"}, "工程量清单汇总表", IMAGE_TABLE},
        {{"A", "工程量计算明细表"}, "工程量计算明细表", IMAGE_TABLE},
        {{"D", "B", "平面"}, "图", IMAGE_DRAWING},
    };
    for (const NodeCase& node : cases) {
        SCOPED_TRACE(node.kindText);
        const wxTreeItemId item = Find(node.path);
        ASSERT_TRUE(item.IsOk());
        const TreeItemObject object = Pane()->FindTreeItemObject(item);
        EXPECT_EQ(object.kindText, node.kindText);
        EXPECT_EQ(Tree()->GetItemImage(item), node.image);
    }
    const TreeItemObject table = Pane()->FindTreeItemObject(Find({"A", "工程量汇总表"}));
    // The node refers to the project's own table object, not to a copy; the drawing below is
    // compared by address in the same way.
    EXPECT_EQ(table.table, FindProject("A")->pTable.get());
    const TreeItemObject drawing = Pane()->FindTreeItemObject(Find({"D", "B", "平面"}));
    EXPECT_EQ(drawing.drawing, FindProject("B")->FindDrawing("平面"));

    // The notice pane shows its offline text and requested nothing.
    ASSERT_TRUE(m_manager->GetNoticePane()->IsOffline());
    EXPECT_TRUE(m_manager->GetNoticePane()->GetOfflineText()->GetLabel().Contains(U("网络")));
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ManagerTreeTest, ClicksOpenTheProjectAndFillTheInformationRows)
{
    StartWithRegister();
    Project* projectA = FindProject("A");
    ASSERT_NE(projectA, nullptr);
    // Being listed does not open a project: its database is still closed until the first click.
    EXPECT_FALSE(projectA->database.has_value());

    Click(Tree()->GetRootItem());
    // The root lists the projects of the register, those in directories included, numbered in tree
    // order. The deleted folder has no row and takes no number.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|A 装修|" + a, "2|B 装修|" + b, "3|C 装修|" + c}));
    EXPECT_EQ(Pane()->m_hCurItem, Tree()->GetRootItem());

    Click(Find({"A"}));
    EXPECT_TRUE(projectA->database.has_value());  // opened by its first click
    EXPECT_EQ(Pane()->m_pCurProject, projectA);
    EXPECT_EQ(Pane()->m_pCurTable, projectA->pTable.get());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|2"}));

    Click(Find({"D"}));  // a directory keeps the rows shown before
    // The current project is cleared even though its rows stay on view.
    EXPECT_EQ(Pane()->m_pCurProject, nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|2"}));

    Click(Find({"A", "工程量计算明细表"}));
    EXPECT_EQ(Pane()->m_pCurTable, projectA->pTable.get());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程量组数|0", "2|工程量条数|0"}));

    // Rows counted for a drawing: main rows of that drawing, each with its
    // related rows.
    auto mainRow = [](const std::string& drawing, int children) {
        auto row = std::make_unique<RowData>();
        row->strDrawName = drawing;
        for (int i = 0; i < children; ++i)
            row->AddChild(std::make_unique<RowData>());
        return row;
    };
    // Worked out: 一层 has 2 main rows with 2 and 0 related ones, so 2 groups and 3 + 1 = 4 rows. 二层
    // has 1 group of 2 rows. The whole table therefore shows 3 groups and 6 rows.
    projectA->pTable->listRow.push_back(mainRow("一层", 2));
    projectA->pTable->listRow.push_back(mainRow("一层", 0));
    projectA->pTable->listRow.push_back(mainRow("二层", 1));
    Click(Find({"A", "一层"}));
    EXPECT_EQ(Pane()->m_pCurDrawing, projectA->FindDrawing("一层"));
    // The file and the scales come from MakeProject, which numbers drawings from 1: the first gets
    // YZN1, 1:100 and 1:50.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程量组数|2", "2|工程量条数|4", "3|对应文件|YZN1",
                                                "4|横向比例|1:100", "5|纵向比例|1:50", "6|图纸缩放|未缩放"}));
    Click(Find({"A", "二层"}));
    EXPECT_EQ(Rows().back(), "6|图纸缩放|执行过软件中的“放大底图及底图上的测量图元”功能");
    Click(Find({"A", "工程量汇总表"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程量组数|3", "2|工程量条数|6"}));
    // Removes the hand-made rows before the program is closed; they were never stored.
    projectA->pTable->listRow.clear();
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(ManagerTreeTest, AProjectWhoseFolderWentAwaySaysSoAndStaysRegistered)
{
    StartWithRegister();
    const auto registerBefore = Column("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu");
    // The folder goes after the start, so unlike the one deleted before it, this project already
    // has a node to click.
    fs::remove_all(c);
    Click(Find({"C"}));
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(U("工程“C”无法打开：")));
    EXPECT_FALSE(FindProject("C")->database.has_value());
    // Failing to open must not remove the project from the register, since the folder may come
    // back.
    EXPECT_EQ(Column("SELECT strFlag || '|' || strName || '|' || strPath FROM Set_Mulu"), registerBefore);
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A", "D", "E", "C"}));
}

TEST_F(ManagerTreeTest, TheContextMenuIsCompleteAndEnablesWhatTheNodeAllows)
{
    StartWithRegister();
    std::map<std::string, bool> shown;  // text -> enabled
    int presented = 0;
    // Stands in for the pop-up menu, which would wait for a user. It notes the text and state of
    // the entries and chooses nothing.
    auto previous = CManageTreeWnd::SetMenuPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        ++presented;
        shown.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                shown[platform::ToUtf8(item->GetItemLabelText())] = item->IsEnabled();
    });
    // Every command is carried out by someone in this test.
    for (int id = CManageTreeWnd::ID_FIRST_COMMAND; id <= CManageTreeWnd::ID_LAST_COMMAND; ++id)
        CManageTreeWnd::SetCommandHandler(id, [](CManageTreeWnd&) {});

    // A busy machine may take a while to present the menu.
    auto rightClick = [&](const wxTreeItemId& item) {
        const wxPoint point = IconPoint(item);
        // The count before the press tells a new menu from the one shown last, whose entries are
        // still in the map.
        const int before = presented;
        Mouse(wxEVT_RIGHT_DOWN, point, false);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return presented > before; }, 10s));
    };
    auto enabled = [&] {
        std::vector<std::string> texts;
        for (const auto& [text, on] : shown)
            if (on)
                texts.push_back(text);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    auto sorted = [](std::vector<std::string> texts) {
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // The entries expected on whatever node is right-clicked while the commands have handlers.
    const std::vector<std::string> always{"批量移除工程", "导入模板文件", "导出模板文件"};
    // Adds the common entries and sorts, because enabled() returns its texts sorted and not in
    // menu order.
    auto with = [&](std::vector<std::string> texts) {
        texts.insert(texts.end(), always.begin(), always.end());
        return sorted(texts);
    };

    rightClick(Tree()->GetRootItem());
    // The map is keyed by text, so this counts distinct entries, enabled or not, without
    // separators.
    EXPECT_EQ(shown.size(), 23u);
    EXPECT_EQ(enabled(), with({"添加工程", "新建工程", "添加目录"}));
    rightClick(Find({"D"}));
    EXPECT_EQ(enabled(), with({"添加工程", "新建工程", "移除工程", "重命名"}));
    rightClick(Find({"A"}));
    EXPECT_EQ(Pane()->m_pCurProject, FindProject("A"));
    // A right-click on a project makes it current but leaves the table empty, whereas a left click
    // sets both.
    EXPECT_EQ(Pane()->m_pCurTable, nullptr);
    EXPECT_EQ(enabled(), with({"移除工程", "工程另存为", "打开工程文件夹所在位置", "工程备份数据管理", "本工程资料",
                               "添加图纸", "添加布局图纸", "进入审核状态", "设置审核密码", "重新计算工程量",
                               "重新计算工程量（展开规则括号）", "工程设置", "重命名"}));
    // In review mode the same entry switches it off.
    FindProject("A")->iShenji = 1;
    rightClick(Find({"A"}));
    // at() throws when the entry is missing, so this checks that it is there and that it is
    // enabled.
    EXPECT_TRUE(shown.at("退出审核状态"));
    EXPECT_EQ(shown.count("进入审核状态"), 0u);
    // Review mode is switched off again before the other nodes are checked.
    FindProject("A")->iShenji = 0;
    rightClick(Find({"A", "一层"}));
    EXPECT_EQ(enabled(), with({"替换图纸", "复制", "删除", "重命名"}));
    rightClick(Find({"A", "工程量汇总表"}));
    EXPECT_EQ(enabled(), with({}));
    // Paste is offered once a drawing of a registered project was copied.
    App().m_pCopiedDrawingProject = FindProject("A");
    // Paste depends on what the application object holds, so the copy is imitated by setting the
    // drawing and its project directly.
    App().m_pCopiedDrawing = FindProject("A")->FindDrawing("一层");
    rightClick(Find({"C"}));
    EXPECT_TRUE(shown.at("粘贴"));
    App().m_pCopiedDrawingProject = nullptr;
    App().m_pCopiedDrawing = nullptr;

    // The manager's toolbar command "添加图纸" runs the tree's command on the
    // current project.
    int added = 0;
    // Replaces the empty handler of this one command. The pane passed in must have the clicked
    // project C as its current one.
    CManageTreeWnd::SetCommandHandler(CManageTreeWnd::ID_ADD_DRAWING, [&](CManageTreeWnd& pane) {
        EXPECT_EQ(pane.m_pCurProject, FindProject("C"));
        ++added;
    });
    Click(Find({"C"}));
    wxCommandEvent addDrawing(wxEVT_MENU, cmd::ID_ADD_DRAWING);
    m_mainFrame->GetEventHandler()->ProcessEvent(addDrawing);
    // ProcessEvent returns after the handlers have run, so the count can be read without running
    // the event loop.
    EXPECT_EQ(added, 1);

    // Without handlers only the rename is carried out.
    for (int id = CManageTreeWnd::ID_FIRST_COMMAND; id <= CManageTreeWnd::ID_LAST_COMMAND; ++id)
        CManageTreeWnd::SetCommandHandler(id, nullptr);
    rightClick(Find({"A"}));
    EXPECT_EQ(enabled(), std::vector<std::string>{"重命名"});
    CManageTreeWnd::SetMenuPresenter(previous);
}

TEST_F(ManagerTreeTest, TheDefaultSettingsButtonOpensTheFolderDialog)
{
    StartWithRegister();
    wxAuiToolBar* tools = m_mainFrame->GetMainToolBar().GetBar();
    // Runs the update handlers now instead of waiting for idle time, so the button's state is
    // current when it is read.
    tools->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(tools->GetToolEnabled(cmd::ID_DEFAULT_SETTINGS));
    bool shown = false;
    // Has to be posted before the button event: the modal dialog keeps ProcessEvent from
    // returning, and this call runs inside the dialog's own event loop.
    wxTheApp->CallAfter([&] {
        // The test has no pointer to the dialog, so it looks for one of the right class that is
        // being shown modally.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CDialogSetting*>(window); dialog && dialog->IsModal()) {
                shown = true;
                // Ends the modal loop, which lets the ProcessEvent call below return.
                dialog->EndModal(wxID_CANCEL);
            }
    });
    wxCommandEvent button(wxEVT_TOOL, cmd::ID_DEFAULT_SETTINGS);
    button.SetEventObject(tools);
    tools->GetEventHandler()->ProcessEvent(button);
    EXPECT_TRUE(shown);
}

TEST(NoticePage, AddressCarriesTheUserAndTheTime)
{
    const wxDateTime when(7, wxDateTime::Mar, 2024, 9, 5, 0);
    // The user name is percent-encoded as UTF-8, the space as %20. The digits of vt match day 7,
    // minute 5, year 2024, hour 9 and month 3, written without leading zeros.
    EXPECT_EQ(CManageGonggaoWnd::NoticePageAddress("https://example.org/sj/static/relation.html", U("张 1"), when),
              "https://example.org/sj/static/relation.html?userid=%E5%BC%A0%201&vt=75202493");
    // Checks the start alone, because the address that follows depends on the settings.
    EXPECT_TRUE(CManageGonggaoWnd::Caption().StartsWith(U("联系信息、意见反馈窗口   官网地址：")));
}

TEST(NoticePage, WithoutItsAddressThePaneSaysSoAndRequestsNothing)
{
    testsupport::TempProgramFolder program;
    CManageGonggaoWnd::SetPageBase(std::nullopt);  // the installation's setting, as the program reads it
    struct Case {
        const char* file;
        wxString site;  // as the caption and the offline text show it
    };
    // First both addresses are empty, then the notice page has an ftp address. The ftp one is
    // treated like a missing one, while the web site beside it is still shown.
    const Case cases[] = {
        {"NoticePage=\nWebSite=\n", U("未设置")},
        {"NoticePage=ftp://site.test/page\nWebSite=https://www.site.test/\n", "https://www.site.test/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the pane reads it.
        std::ofstream(platform::ProgramPath(kSiteAddressesFileName)) << c.file;
        wxFrame host(nullptr, wxID_ANY, "host");
        // The pane is a child of the frame, which deletes it when the pass ends; the next pass
        // makes a new one from the new file.
        auto* pane = new CManageGonggaoWnd(&host);
        EXPECT_TRUE(pane->IsOffline());
        ASSERT_NE(pane->GetOfflineText(), nullptr);
        const wxString text = pane->GetOfflineText()->GetLabel();
        EXPECT_TRUE(text.Contains(U("联系信息页面的网址未设置，请在程序文件夹的“网址.ini”中设置。"))) << text;
        EXPECT_TRUE(text.Contains(U("官网地址：") + c.site)) << text;
        EXPECT_EQ(CManageGonggaoWnd::Caption(), U("联系信息、意见反馈窗口   官网地址：") + c.site);
    }
    CManageGonggaoWnd::SetPageBase(wxString());
}

}  // namespace

namespace {

// Clicks that queue up while a project's rows load under the progress dialog
// run inside that dialog: they must not start a second load in the first.
TEST_F(ManagerTreeTest, ADamagedProjectIsListedAndSaysSoWhenItIsOpened)
{
    a = MakeProject("A", {"一层"});
    const fs::path file = fs::path(a) / fs::path(u8"装修工程.vt");
    int rowRoot = 0;
    int pageSize = 0;
    {
        // The block closes the database before the file's bytes are read and changed below.
        platform::Database db = platform::Database::Open(file, platform::OpenMode::ReadWrite);
        platform::Transaction tx(db);
        auto insert =
            db.Prepare("INSERT INTO Row (iCount, iShunxu, strMingcheng, strDrawName) VALUES (?, ?, ?, '一层')");
        // 500 names of 200 characters make at least 100,000 bytes, more than SQLite's largest page
        // of 65,536, so the rows spread over several pages below the table's root page.
        for (int n = 1; n <= 500; ++n)
            insert.BindAll(n, n, std::string(200, 'x')).Run();
        tx.Commit();
        // Asks SQLite where the table begins and how large a page is, so the damage can be placed
        // without fixed numbers.
        auto root = db.Prepare(
            "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = 'Row'");
        ASSERT_TRUE(root.Step());
        rowRoot = root.GetInt(0);
        pageSize = root.GetInt(1);
    }
    // Reads the whole file. It is used again at the end to show that the failed opening wrote
    // nothing to it.
    const auto bytesOf = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The rows' pages are damaged; the project record and drawings are whole.
    std::string damaged = bytesOf();
    // SQLite counts pages from 1, so page n begins at (n - 1) * pageSize: with pages of 4096
    // bytes, page 5 begins at 16384. One page is overwritten by the same number of bytes, so the
    // file keeps its length.
    damaged.replace(static_cast<size_t>(rowRoot - 1) * pageSize, pageSize, pageSize, '\xA5');
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    Start();
    EXPECT_EQ(Labels(Tree()->GetRootItem()), (std::vector<std::string>{"A"}));
    // The start lists the project without complaint; the damage comes to light when the click
    // loads the rows.
    EXPECT_TRUE(m_messages.Shown().empty());

    Click(Find({"A"}));
    // The message may come after Click has returned, so the test waits for it.
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !m_messages.Shown().empty(); }));
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(U("工程“A”无法打开：\n工程数据库已损坏：")))
        << m_messages.Shown()[0].text;
    Project* project = FindProject("A");
    EXPECT_FALSE(project->database.has_value());  // nothing works on it until a click opens it whole
    // No part of the rows read before the error may stay in memory.
    EXPECT_TRUE(project->pTable->listRow.empty());
    EXPECT_EQ(bytesOf(), damaged);
    // A project that opens leaves a .bf file in its folder, as the next test counts. A damaged one
    // must not, or the backup would hold the damage.
    for (const auto& entry : fs::directory_iterator(fs::path(a)))
        EXPECT_NE(entry.path().extension(), ".bf");
}

TEST_F(ManagerTreeTest, ClicksArrivingWhileRowsLoadStartNoSecondLoad)
{
    a = MakeProjectWithARow();
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    Start();
    const wxTreeItemId item = Find({"A"});
    const wxPoint point = IconPoint(item);
    // Uses Mouse and not Click, because Click runs the event loop and would let the first load
    // finish. Here the three clicks are in before the loop runs.
    for (int i = 0; i < 3; ++i) {
        Mouse(wxEVT_LEFT_DOWN, point, true);
        Mouse(wxEVT_LEFT_UP, point, false);
    }
    Project* project = App().m_listProject.front().get();
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return project->pTable->listRow.size() == 1; }));
    // Leaves time for a second load to show itself; it would add the stored row again and make
    // two.
    testsupport::RunEventLoopFor(500ms);
    EXPECT_EQ(project->pTable->listRow.size(), 1u);
    // Opening the project leaves one .bf file, so a second file would mean it was opened twice.
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(a)))
        backups += entry.path().extension() == ".bf";
    EXPECT_EQ(backups, 1);
}

// Input queued behind the click that opens a project with rows would run
// inside the progress dialog while the loading worker fills the project:
// each kind is dropped, so no menu shows, no command frees the project, no
// other node becomes current and no key reaches the tree.
TEST_F(ManagerTreeTest, InputQueuedBehindAProjectsLoadReachesNothing)
{
    a = MakeProjectWithARow();
    WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
    // The worker holds the project a while before it reads, so that the
    // queued input runs while the worker owns it: long enough past the
    // progress dialog's delay that a busy machine still shows the dialog
    // (and serves the queue in it) before the worker ends.
    auto previousHook = SetJinduWorkerHook([] { std::this_thread::sleep_for(1000ms); });
    // The lambda below refers to this flag, and the flag is reset for each kind of input.
    bool menuShown = false;
    // Should the menu appear after all, it removes the project at once, while the worker still
    // fills it. That makes a menu that slips through do the most harm the test can detect.
    auto previousPresenter = CManageTreeWnd::SetMenuPresenter([&](wxWindow&, wxMenu&, const wxPoint&) {
        menuShown = true;
        Pane()->OnProjectTreeCommand(CManageTreeWnd::ID_REMOVE_PROJECT);
    });
    // Puts both hooks back in its destructor, since a failed ASSERT leaves the test early. It is
    // declared after the saved hooks and so is destroyed before them.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[&] {
        CManageTreeWnd::SetMenuPresenter(std::move(previousPresenter));
        SetJinduWorkerHook(std::move(previousHook));
    }};

    struct Points {
        wxPoint project, table;
    };
    // One kind of input with the name shown on failure and the function that sends it right after
    // the click on the project.
    struct QueuedInput {
        const char* name;
        std::function<void(const Points&)> queue;
    };
    const QueuedInput inputs[] = {
        {"right-click, then 移除工程 from its menu", [&](const Points& p) { Mouse(wxEVT_RIGHT_DOWN, p.project, false); }},
        {"click on a table node",
         [&](const Points& p) {
             Mouse(wxEVT_LEFT_DOWN, p.table, true);
             Mouse(wxEVT_LEFT_UP, p.table, false);
         }},
        {"double-click on a table node",
         [&](const Points& p) {
             Mouse(wxEVT_LEFT_DOWN, p.table, true);
             Mouse(wxEVT_LEFT_DCLICK, p.table, true);
             Mouse(wxEVT_LEFT_UP, p.table, false);
         }},
        {"arrow key",
         [&](const Points&) {
             // The key goes into the queue and is handled when the event loop runs. QueueEvent
             // takes ownership of a heap object, hence the clone of the local event.
             wxKeyEvent key(wxEVT_CHAR);
             key.m_keyCode = WXK_DOWN;
             key.SetEventObject(Tree());
             Tree()->GetEventHandler()->QueueEvent(key.Clone());
         }},
        {"command 移除工程",
         [&](const Points&) {
             // wxQueueEvent owns and deletes the event, so it is created with new and not kept.
             wxQueueEvent(Pane(), new wxCommandEvent(wxEVT_MENU, CManageTreeWnd::ID_REMOVE_PROJECT));
         }},
        {"command 重命名",
         [&](const Points&) { wxQueueEvent(Pane(), new wxCommandEvent(wxEVT_MENU, CManageTreeWnd::ID_RENAME)); }},
    };
    for (const QueuedInput& input : inputs) {
        SCOPED_TRACE(input.name);
        // The program is started and stopped for each input, so each one meets a project that has
        // not been opened yet.
        Start();
        menuShown = false;
        // Both points are worked out before the click because IconPoint runs the event loop, which
        // would let the load begin too early.
        const Points points{IconPoint(Find({"A"})), IconPoint(Find({"A", "工程量汇总表"}))};
        Mouse(wxEVT_LEFT_DOWN, points.project, true);
        Mouse(wxEVT_LEFT_UP, points.project, false);
        // Taken before the input, so a document opened by the double-click on the table would
        // raise the number.
        const size_t documents = App().GetDocManager()->GetDocumentsVector().size();
        input.queue(points);
        // A press can move the tree's selection at once, so the selection is compared with this
        // state and not with project A.
        const wxTreeItemId selected = Tree()->GetSelection();  // the tree's own part of a press is done

        Project* project = FindProject("A");
        ASSERT_NE(project, nullptr);
        // The row's arrival shows that the worker has read the table; the next wait lets the
        // progress dialog end too, and the pause gives input that was kept back a chance to act.
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return project->pTable->listRow.size() == 1; }, 10s));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return !IsJinduRunning(); }, 10s));
        testsupport::RunEventLoopFor(100ms);

        EXPECT_FALSE(menuShown);
        // Comparing addresses shows that the project was neither removed nor replaced. The pointer
        // was taken before the event loop ran.
        EXPECT_EQ(FindProject("A"), project);
        EXPECT_EQ(project->pTable->listRow.size(), 1u);
        EXPECT_EQ(Pane()->m_pCurProject, project);
        EXPECT_EQ(Pane()->m_hCurItem, Find({"A"}));
        // These are the rows of a project node; a click on the table that got through would show
        // the numbers of groups and rows instead.
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1|工程路径|" + a, "2|图纸数量|1"}));
        EXPECT_EQ(Tree()->GetSelection(), selected);
        // An open label editor would mean that the rename command was carried out.
        EXPECT_EQ(Tree()->GetEditControl(), nullptr);
        EXPECT_EQ(App().GetDocManager()->GetDocumentsVector().size(), documents);
        EXPECT_TRUE(m_messages.Shown().empty());
        Stop();
    }
}

}  // namespace
