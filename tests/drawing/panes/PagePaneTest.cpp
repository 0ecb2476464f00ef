// The data-add page of a drawing window: its cells and its related-item grid.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/records/Xgx.h"
#include "libraries/XiangguanxiangDlg.h"
#include "platform/AtomicFile.h"
#include "platform/Sqlite.h"
#include "support/DamagedDatabase.h"
#include "support/TempDir.h"
#include "Ordaline/ManageFile.h"

#include <algorithm>
#include <array>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/propgrid/propgrid.h>
#include <wx/toolbar.h>

#include <fstream>

namespace managertest {
namespace {

// Opens a drawing window over a plan with one wall and checks its data-add page through the page's
// own members and through events sent to its handler. The fixture tests share an order: Start()
// brings up the program, application state that the opening window reads is set next, and
// OpenPlan() then builds the page from it. Changes made after that need an explicit rebuild or
// apply call. The last test uses no window at all: it runs RefreshCommonGroupsFile on a temporary
// folder and compares the files before and after.
class PagePaneTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        // ManagerTest's set-up is named outright, so whatever the direct base might do in its own
        // SetUp is passed over. The program is not started here; each test calls Start() itself.
        ManagerTest::SetUp();
        MakePlan({{"墙", {0, 0}, {1000, 0}}});
    }
};

TEST_F(PagePaneTest, TheRelatedGridShowsTheApplicationsRelatedItemsStripedUnderTheirHeaders)
{
    auto record = std::make_shared<Xgx>();
    record->strName = "踢脚";
    record->strGuize = "长度";
    record->iNum = 4;
    auto second = std::make_shared<Xgx>();
    second->strName = "找平";
    second->iNum = 7;
    // A failed ASSERT inside a helper leaves just that helper. The macro carries the failure on
    // and ends the test here, before a half-started program is used.
    ASSERT_NO_FATAL_FAILURE(Start());
    // The list has to be set before OpenPlan(), because the grid is filled while the window opens
    // and nothing below rebuilds it.
    wxGetApp().m_listXgx = {record, second};
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    // Opening the window filled the grid.
    CPropertiesWnd& page = *frame->m_wndAddPage;
    CVuRaVO& grid = page.RelatedGrid();
    // Row 0 holds the headers, so two records make three rows and record n sits in row n, counted
    // from 1.
    ASSERT_EQ(grid.RowGetCount(), 3);
    const int name = page.FindColumnByHeader(wxString::FromUTF8("项目名称"));
    // Columns 0 and 1 are the number and tick columns, so a data column has an index of at least
    // 2.
    ASSERT_GT(name, 1);
    // Headers are matched exactly: one trailing space is enough to get -1, the answer for a header
    // that is not found.
    EXPECT_EQ(page.FindColumnByHeader(wxString::FromUTF8("项目名称 ")), -1);
    EXPECT_EQ(grid.CellGetValue(1, name), wxString::FromUTF8("踢脚"));
    // RelatedRecord takes a grid row, not a list index. It must return the very object put in the
    // list, so pointers are compared instead of contents.
    EXPECT_EQ(page.RelatedRecord(2), second.get());
    // The stripes alternate from the first data row: row 1 is white and row 2 is tinted.
    EXPECT_EQ(grid.RowGetBackColor(1), 0xFFFFFF);
    EXPECT_EQ(grid.RowGetBackColor(2), 0xFFFF96);
}

// The captions a group shows, in their order.
std::vector<std::string> Shown(wxPropertyCategory* group)
{
    // Cells can be hidden by a flag while they stay children of their group, so the child count
    // alone would also include cells the user cannot see.
    std::vector<std::string> captions;
    for (unsigned i = 0; i < group->GetChildCount(); ++i)
        if (!group->Item(i)->HasFlag(wxPG_PROP_HIDDEN))
            captions.push_back(platform::ToUtf8(group->Item(i)->GetLabel()));
    return captions;
}

void SetAllZhuxiang(SetZhuxiang& s, int flag)
{
    // Pointers to members let one loop set sixteen flags. A setting missing from this list keeps
    // its earlier value, which would carry over from one case of the test to the next.
    for (int SetZhuxiang::*f : {&SetZhuxiang::iTezheng, &SetZhuxiang::iMingcheng, &SetZhuxiang::iGuige,
                                &SetZhuxiang::iQingdan, &SetZhuxiang::iDinge, &SetZhuxiang::iDanwei,
                                &SetZhuxiang::iGuize, &SetZhuxiang::iBeishu, &SetZhuxiang::iXiaoshu,
                                &SetZhuxiang::iYongtu, &SetZhuxiang::iFenbu, &SetZhuxiang::iBuwei,
                                &SetZhuxiang::iXitong, &SetZhuxiang::iZhilu, &SetZhuxiang::iD, &SetZhuxiang::iShijian})
        s.*f = flag;
}

TEST_F(PagePaneTest, TheCellsTheSettingsAllowFillTheGroupsAndSetThePropertyGridsHeight)
{
    // The row counts include the three group captions. With the flags at 0 just those 3 remain;
    // with the flags at 1 the groups show 5 item cells, 6 place cells and 5 other cells, and 3 +
    // 16 = 19. The last list is the order after a rebuild, which differs from the order on
    // opening.
    const struct {
        int flag;
        int rows;
        std::vector<std::string> other;
        std::vector<std::string> otherRebuilt;
    } cases[] = {
        {0, 3, {}, {}},
        {1, 19, {"计算规则", "倍数", "小数点", "增量", "扣减"}, {"增量", "扣减", "计算规则", "倍数", "小数点"}},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // The flags are set before the window opens, since the first layout is made from them.
        // Each case therefore opens a window of its own.
        SetAllZhuxiang(App().AppSettings.m_setZhuxiang, c.flag);
        CChildFrame* frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        CPropertiesWnd& page = *frame->m_wndAddPage;
        wxPropertyGrid& grid = *page.PropertyGrid();
        EXPECT_EQ(page.m_nPropGridHeight, c.rows * grid.GetRowHeight());
        EXPECT_EQ(Shown(page.m_groupOther), c.other);
        // The layout in pixels: each toolbar with its code box on the line
        // below it, the grid as high as its rows, the formula 55 below it,
        // the add bar 36 at the bottom.
        const int bar = page.ToolBar()->GetSize().y;
        // Heights are read from the controls because they depend on the platform and font. For
        // instance, with a bar of 30, a code box of 25 and a grid of 380, the formula starts at
        // 435 and ends at 490, the second bar takes 490 to 520, its code box starts at 520 and the
        // related grid at 545.
        const int code = page.m_comboMainCode->GetSize().y;
        EXPECT_EQ(page.m_comboMainCode->GetPosition().y, bar);
        EXPECT_EQ(grid.GetPosition().y, bar + code);
        EXPECT_EQ(grid.GetSize().y, page.m_nPropGridHeight);
        EXPECT_EQ(page.FormulaText()->GetRect(), wxRect(0, bar + code + page.m_nPropGridHeight,
                                                        page.GetClientSize().x, 55));
        EXPECT_EQ(page.m_comboRelatedCode->GetPosition().y, 2 * bar + code + page.m_nPropGridHeight + 55);
        EXPECT_EQ(page.RelatedGrid().GetWindow()->GetPosition().y, 2 * (bar + code) + page.m_nPropGridHeight + 55);
        // GetBottom() gives the last pixel row inside the rectangle, so one is added to compare it
        // with the client height.
        EXPECT_EQ(page.FindWindow(CPropertiesWnd::kAddBarId)->GetRect().GetBottom() + 1, page.GetClientSize().y);
        // Each cell is captioned as the data table heads its field.
        if (c.flag) {
            EXPECT_EQ(Shown(page.m_groupItem),
                      (std::vector<std::string>{"项目特征", "项目名称", "项目位置", "D值", "单位"}));
            EXPECT_EQ(Shown(page.m_groupPlace),
                      (std::vector<std::string>{"楼层", "房号", "系统", "支路", "描述", "日期"}));
            // The lookup by caption must lead to the same property objects that the page keeps in
            // its members, not merely to cells with equal text.
            EXPECT_EQ(page.PropertyByCaption(wxString::FromUTF8("系统")), page.m_propSystem);
            EXPECT_EQ(page.PropertyByCaption(wxString::FromUTF8("支路")), page.m_propBranch);
        }

        // A rebuild gives a smaller set of cells than opening does. With the flags at 1 the item
        // group drops from 5 cells to 3, and the total from 19 rows to 15: 3 captions, 3 item
        // cells, 5 other cells, which leaves 4 for the place group.
        page.RebuildPropertyGroups();
        EXPECT_EQ(Shown(page.m_groupOther), c.otherRebuilt);
        const std::vector<std::string> item =
            c.flag ? std::vector<std::string>{"项目名称", "项目位置", "单位"} : std::vector<std::string>{};
        EXPECT_EQ(Shown(page.m_groupItem), item);
        EXPECT_EQ(page.m_nPropGridHeight, (c.flag ? 15 : 3) * grid.GetRowHeight());
        EXPECT_EQ(grid.GetSize().y, page.m_nPropGridHeight);
        // The cells removed and added back keep their values.
        EXPECT_EQ(page.PropertyText(page.m_propRule), "面积");
        // Close(true) cannot be vetoed, but wxWidgets deletes a frame later, from the event loop.
        // Running the loop lets the old window go before the next case opens its own.
        frame->Close(true);
        testsupport::RunEventLoopFor(50ms);
    }
}

TEST_F(PagePaneTest, EveryToolOfThePagesBarsIsNamedAndTheyFitThePagesWidth)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    // Pending size and layout events are handled first, so that the widths read below are the
    // settled ones.
    testsupport::RunEventLoopFor(50ms);
    // The pane as the drawing window first shows it.
    ASSERT_GT(page.GetClientSize().x, 200);
    ASSERT_LE(page.GetClientSize().x, 300);
    for (int id : {CPropertiesWnd::kPageBarId, CPropertiesWnd::kRelatedBarId}) {
        SCOPED_TRACE(id);
        auto* bar = dynamic_cast<wxToolBar*>(page.FindWindow(id));
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->GetToolsCount(), 8u);
        // A tool the bar cannot show goes into its overflow menu under its label.
        for (std::size_t i = 0; i < bar->GetToolsCount(); ++i)
            EXPECT_FALSE(bar->GetToolByPos(static_cast<int>(i))->GetLabel().empty()) << i;
        // Every tool is shown: the bar needs no more than the page's width.
        EXPECT_EQ(bar->GetSize().x, page.GetClientSize().x);
        // The best width is what the bar needs to show its tools. If it were greater than the
        // actual width, some tools would move to the overflow menu.
        EXPECT_LE(bar->GetBestSize().x, bar->GetSize().x);
    }
    // The code boxes span the page on lines of their own.
    for (wxComboBox* box : {page.m_comboMainCode, page.m_comboRelatedCode}) {
        // The parent is the page and not the toolbar, so a box takes no width from the tools.
        EXPECT_EQ(box->GetParent(), &page);
        EXPECT_EQ(box->GetSize().x, page.GetClientSize().x);
    }
}

TEST_F(PagePaneTest, RebuildingTheRelatedGridShowsTheColumnsTheSettingsAllow)
{
    auto record = std::make_shared<Xgx>();
    record->strName = "踢脚";
    record->strDanwei = "m";
    ASSERT_NO_FATAL_FAILURE(Start());
    wxGetApp().m_listXgx = {record};
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    // This is a reference to the live settings, so assigning to it below changes what the next
    // rebuild reads.
    SetXiangguanxiang& shown = App().AppSettings.m_setXiangguanxiang;
    // The number and tick columns appear even with every flag at 0. The second case sets five
    // flags and gets five more columns, seven in all.
    const struct {
        SetXiangguanxiang flags;
        std::vector<std::string> headers;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {"序", "选"}},
        {{0, 1, 0, 1, 1, 1, 0, 0, 1}, {"序", "选", "项目名称", "增量", "扣减", "单位", "描述"}},
    };
    for (const auto& c : cases) {
        shown = c.flags;
        page.RebuildRelatedItemGrid();
        CVuRaVO& grid = page.RelatedGrid();
        std::vector<std::string> headers;
        for (long column = 0; column < grid.ColumnGetCount(); ++column)
            headers.push_back(platform::ToUtf8(grid.CellGetValue(0, column)));
        EXPECT_EQ(headers, c.headers);
        // Hiding columns must not drop rows: the header and the one record remain, and row 1 still
        // leads to that record even when none of its fields is shown.
        ASSERT_EQ(grid.RowGetCount(), 2);
        EXPECT_EQ(page.RelatedRecord(1), record.get());
        EXPECT_EQ(page.FindColumnByHeader(wxString::FromUTF8("计算规则")), -1);
        // The first case has no unit column, so the value is checked only where the column is
        // found.
        if (const int unit = page.FindColumnByHeader(wxString::FromUTF8("单位")); unit >= 0) {
            EXPECT_EQ(grid.CellGetValue(1, unit), "m");
        }
    }
}

TEST_F(PagePaneTest, ElementSizesGoToTheStoreAndTheControlInTheirOwnOrders)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    // Six different values make any swapped pair visible. The control is expected to hold
    // arguments 3, 4, 5, 1, 2, 6 in that order, and the store returns arguments 4, 3, 5, 2, 1, 6.
    page.WriteElementSizes(1, 2, 3, 4, 5, 6);
    COrdaline* cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    EXPECT_EQ(cad->ElementSizes(), (std::array<float, 6>{3, 4, 5, 1, 2, 6}));
    auto* view = dynamic_cast<CVeltranoView*>(frame->GetView());
    float stored[6] = {};
    // The store is read directly, past the page, under the drawing's name. This pins the stored
    // order itself; a round trip through the page would also pass if writing and reading were
    // changed together.
    ManageFile(Folder().string())
        .Access_ReadCeliangChicun(view->m_pProject->Db(), "一层", stored[0], stored[1], stored[2], stored[3],
                                  stored[4], stored[5]);
    EXPECT_EQ(std::vector<float>(std::begin(stored), std::end(stored)), (std::vector<float>{4, 3, 5, 2, 1, 6}));
    float s[6] = {};
    // Reading through the page must undo the store's order, so the arguments come back as 1 to 6.
    page.ReadElementSizes(s[0], s[1], s[2], s[3], s[4], s[5]);
    EXPECT_EQ(std::vector<float>(std::begin(s), std::end(s)), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The view gives the stored sizes to the control in the same order when
    // it applies the settings, as it does on opening the drawing.
    cad->SetElementSizes({0, 0, 0, 0, 0, 0});
    // The control was just set to zeros, so the sizes expected next must come from the store.
    // Stored 4, 3, 5, 2, 1, 6 becomes 3, 4, 5, 1, 2, 6: the first two change places, and so do the
    // fourth and fifth.
    view->ApplySettings();
    EXPECT_EQ(cad->ElementSizes(), (std::array<float, 6>{3, 4, 5, 1, 2, 6}));
}

TEST_F(PagePaneTest, ALibraryCommandStaysDisabledUntilItsDialogRegistersAndThenReusesIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    wxToolBar* bar = page.ToolBar();
    auto* related = dynamic_cast<wxToolBar*>(page.FindWindow(CPropertiesWnd::kRelatedBarId));
    ASSERT_NE(related, nullptr);
    // A command sits on one of the two bars, so its owner is looked up first. UpdateWindowUI()
    // makes the bar ask for the tool's state now; without it the answer could be the state from
    // before a registration.
    auto enabled = [&](int command) {
        wxToolBar* owner = bar->FindById(command) ? bar : related;
        owner->UpdateWindowUI();
        return owner->GetToolEnabled(command);
    };
    // Every library dialog's command has a button on one of the page's bars.
    for (const int command : {33007, 32789, 32790, 33008, 33019, 33006, 37537, 37349, 37422, 33018})
        EXPECT_TRUE(bar->FindById(command) || related->FindById(command)) << command;
    // Commands whose dialogs are not registered.
    CPropertiesWnd::RegisterPageDialog(33006, {});
    // Registering an empty entry counts as not registered. This second command stays empty
    // throughout, to show that registering one dialog does not enable another command.
    CPropertiesWnd::RegisterPageDialog(33019, {});
    EXPECT_FALSE(enabled(33006));
    int made = 0;
    std::vector<std::pair<int, bool>> prepared;
    // An entry has two functions: the first makes the dialog, the second prepares it each time the
    // command is used. The dialog is a child of the page, so wxWidgets destroys it along with the
    // page.
    CPropertiesWnd::RegisterPageDialog(
        33006, {[&](CPropertiesWnd& owner) {
                    ++made;
                    return new wxDialog(&owner, 384, wxString::FromUTF8("模板"), wxDefaultPosition, wxSize(200, 100));
                },
                [&](CPropertiesWnd&, wxWindow&, int command, bool firstUse) {
                    prepared.emplace_back(command, firstUse);
                }});
    EXPECT_TRUE(enabled(33006));
    EXPECT_FALSE(enabled(33019));
    // The first click makes and prepares the dialog; the second prepares the same one again, now
    // with firstUse false. Hence one creation but two preparations.
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent click(wxEVT_TOOL, 33006);
        page.GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(prepared, (std::vector<std::pair<int, bool>>{{33006, true}, {33006, false}}));
    wxWindow* dialog = page.m_pDlgMoban;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    // Left of the page's first toolbar, as high as the page.
    EXPECT_EQ(dialog->GetScreenRect().GetRight() + 1, bar->GetScreenRect().GetLeft());
    EXPECT_EQ(dialog->GetSize().y, page.GetSize().y);
    // The registration is made on the class, not on this page, and its functions hold references
    // to this test's local variables. It has to be emptied before the test returns, or a later
    // click would use variables that are gone.
    CPropertiesWnd::RegisterPageDialog(33006, {});
    EXPECT_FALSE(enabled(33006));
}

TEST_F(PagePaneTest, ResizingThePageHidesTheRelatedItemEditor)
{
    auto record = std::make_shared<Xgx>();
    record->strName = "踢脚";
    ASSERT_NO_FATAL_FAILURE(Start());
    wxGetApp().m_listXgx = {record};
    CChildFrame* frame = OpenPlan();
    ASSERT_NE(frame, nullptr);
    CPropertiesWnd& page = *frame->m_wndAddPage;
    // The double click is built by hand and sent to the page under the grid's id. Row 1 is the
    // first record, as row 0 holds the headers.
    CVuRaVOEvent click(EVT_VURAVO_DBLCLICK, CPropertiesWnd::kRelatedGridId);
    click.nRow = 1;
    click.nCol = 0;
    page.GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(page.m_pRelatedItemDlg->IsShown());
    EXPECT_EQ(page.m_pRelatedItemDlg->m_iRow, 1);
    EXPECT_EQ(page.m_pRelatedItemDlg->Cell(wxString::FromUTF8("项目名称"))->GetValueAsString(),
              wxString::FromUTF8("踢脚"));
    // The event carries the size the page already has, so it is the size event itself that must
    // hide the editor, not an actual change of size.
    wxSizeEvent resize(page.GetSize());
    page.GetEventHandler()->ProcessEvent(resize);
    EXPECT_FALSE(page.m_pRelatedItemDlg->IsShown());
}

// The common-groups file of the program folder and its seed (an update
// brings a new seed and the marker).
TEST(CommonGroupsFile, IsMadeOrRenewedFromAWholeSeedAndAFailedCopyIsReported)
{
    // None writes no seed file. Foreign is plain text under the seed's name, while Damaged starts
    // as a real database and is then spoiled. The two are expected to give different messages.
    enum Seed { None, Whole, Foreign, Damaged };
    // The file is replaced when it is missing or marked, and only from a whole seed. On failure an
    // existing file stays, and so does the marker, which leaves the renewal still due at the next
    // call.
    const struct {
        const char* what;
        const char* file;    // null: missing
        bool marker;
        Seed seed;
        const char* after;   // null: missing
        bool markerAfter;
        const char* reported;  // the start of the message, or null
    } cases[] = {
        {"missing: made", nullptr, false, Whole, "seed", false, nullptr},
        {"there: kept", "mine", false, Whole, "mine", false, nullptr},
        {"marked: renewed", "mine", true, Whole, "seed", false, nullptr},
        {"marked, no seed: kept and still marked", "mine", true, None, "mine", true, "常用组文件无法更新"},
        {"missing, no seed", nullptr, false, None, nullptr, false, "常用组文件无法更新"},
        {"marked, seed no database: kept and still marked", "mine", true, Foreign, "mine", true, "常用组文件无法更新"},
        {"marked, seed damaged: kept and still marked", "mine", true, Damaged, "mine", true,
         "常用组更新文件已损坏，常用组没有改变"},
        {"missing, seed damaged", nullptr, false, Damaged, nullptr, false, "常用组更新文件已损坏，常用组没有改变"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir folder;
        // The file in use and the seed share a name and differ only in folder: the seed lies in
        // the program folder, the file one level down.
        const fs::path file = folder.Path() / fs::path(u8"配置") / "Changyong.cy";
        const fs::path seed = folder.Path() / "Changyong.cy";
        // The folder is made in each case, including those without a file, because the directory
        // count at the end would throw on a missing folder.
        fs::create_directories(file.parent_path());
        // A common-groups database of one group named `name`.
        auto write = [](const fs::path& path, const char* name) {
            auto db = platform::Database::Open(path, platform::OpenMode::ReadWriteCreate);
            db.Execute("CREATE TABLE Zhuxiang(strMingcheng TEXT)");
            db.Prepare("INSERT INTO Zhuxiang(strMingcheng) VALUES(?)").BindAll(name).Run();
        };
        auto read = [](const fs::path& path) {
            auto db = platform::Database::Open(path, platform::OpenMode::ReadOnly);
            auto query = db.Prepare("SELECT strMingcheng FROM Zhuxiang");
            return query.Step() ? query.GetText(0) : std::string();
        };
        if (c.file)
            write(file, c.file);
        // The stream is a temporary, so the marker is written out and closed at the end of the
        // statement, before the refresh looks for it.
        if (c.marker)
            std::ofstream(folder.Path() / "ChangyongFlag.ini") << "1";
        if (c.seed == Whole || c.seed == Damaged)
            write(seed, "seed");
        if (c.seed == Foreign)
            std::ofstream(seed) << "seed";
        // Both steps work on the finished database, whose connection was closed when write()
        // returned.
        if (c.seed == Damaged) {
            testsupport::AddFillerRows(seed);
            testsupport::DamageMiddlePage(seed);
        }
        // The bytes are kept because a file that was left alone must be identical, which is
        // stricter than still holding the same group name.
        const std::string before = c.file ? platform::ReadWholeFile(file) : std::string();
        const std::string failure = RefreshCommonGroupsFile(folder.Path());
        if (c.reported) {
            // Only the start of the message is fixed, so further details may follow it. An empty
            // string means that nothing went wrong, including when there was nothing to do.
            EXPECT_TRUE(failure.starts_with(c.reported)) << failure;
        } else {
            EXPECT_EQ(failure, "");
        }
        EXPECT_EQ(fs::exists(file), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(read(file), c.after);
        }
        // Equal names before and after mean the file was to be kept. The std::string makes this a
        // comparison of text; two char pointers would be compared by address.
        if (c.file && c.after && std::string(c.after) == c.file) {
            EXPECT_EQ(platform::ReadWholeFile(file), before);
        }
        EXPECT_EQ(fs::exists(folder.Path() / "ChangyongFlag.ini"), c.markerAfter);
        // No scratch file and no old file stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
                  c.after ? 1 : 0);
    }
}

}  // namespace
}  // namespace managertest
