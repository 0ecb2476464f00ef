// The table view's grid dialog (474): names by code, Ctrl+C, the row re-fit
// after a column resize, and the tables the pricing export and the
// installation statistics write into it, driven through the real windows.
#include "TablePanesFixture.h"

#include "ui/DialogJindu.h"
#include "support/NormLibraryFile.h"
#include "tables/DialogGrid.h"
#include "tables/InstallStatistics.h"
#include "tables/PricingExport.h"
#include "ui/CommandIds.h"

#include <wx/checkbox.h>
#include <wx/grid.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace panestest;

class GridDialogTest : public TablePanesTest {
protected:
    CDialogGrid* OpenDialog(const char* kind = "工程量汇总表")
    {
        Start();
        Project* project = nullptr;
        DoubleClick(Find({"A", "一层"}));
        project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        view = frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
        return view ? view->m_pGridDialog : nullptr;
    }

    // A grid event of the dialog's grid as the grid reports it.
    static void SendDialog(CDialogGrid* dialog, wxEventType type, long row, long col, long key = 0, long flags = 0)
    {
        CVuRaVOEvent event(type, CDialogGrid::IDC_GRID);
        event.nRow = row;
        event.nCol = col;
        event.nChar = key;
        event.nFlags = flags;
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    static void Tool(wxWindow* window, int id)
    {
        wxCommandEvent click(wxEVT_TOOL, id);
        window->GetEventHandler()->ProcessEvent(click);
    }
    static void Command(CTableView* view, int id)
    {
        wxCommandEvent click(wxEVT_MENU, id);
        view->GetFrame()->GetEventHandler()->ProcessEvent(click);
    }
    // The texts of the dialog's data lines (rows 1 on), columns 1 on.
    static std::vector<std::vector<std::string>> Lines(CDialogGrid* dialog)
    {
        std::vector<std::vector<std::string>> lines;
        const CVuRaVO& grid = dialog->m_wndGrid;
        for (long row = 1; row < grid.RowGetCount(); ++row) {
            std::vector<std::string>& line = lines.emplace_back();
            for (long col = 1; col < grid.ColumnGetCount(); ++col)
                line.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        }
        return lines;
    }
    fs::path NormLibraryFile() const { return fs::path(folder) / fs::path("安装定额.bj"); }

    // The application's bill library: one item "配管" under code 030411001.
    void SetBillLibrary()
    {
        auto volume = std::make_unique<FENLEI>();
        volume->strName = "第一册";
        auto chapter = std::make_unique<LEIBIE>();
        for (const auto& [code, name] : {std::pair{"030411001", "配管"}, std::pair{"030412001", "灯具"}}) {
            auto item = std::make_unique<MINGCHENG>();
            item->strNum = code;
            item->strName = name;
            chapter->listMingcheng.push_back(std::move(item));
        }
        volume->listLeibie.push_back(std::move(chapter));
        App().m_listFenlei.push_back(std::move(volume));
    }

    // One stored main row with its elements on the drawing "一层".
    struct StatRow {
        const char* name;
        const char* location;
        const char* rule;
        const char* multiple;
        const char* formula = "";
        std::vector<CCeliangLine> elements = {};
        const char* normCode = "";
        const char* room = "";
        const char* decimals = "";
    };
    void StoreStatRows(const std::vector<StatRow>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0, number = 0;
        for (const StatRow& given : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = given.name;
            row.strGuige = given.location;
            row.strXGongshi = given.rule;
            row.strXishu = given.multiple;
            row.strGong = given.formula;
            row.strDanwei = "m";
            row.strBuwei = given.room;
            row.strDingeCode = given.normCode;
            row.strDian = given.decimals;
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
            for (CCeliangLine element : given.elements) {
                element.iNum = ++number;
                element.iRowNum = id;
                store.Access_AddCL(project.Db(), element, "一层");
            }
        }
        store.Access_Close(project);
    }
    static CCeliangLine Element(int kind, const char* x, const char* y = "", const char* l = "")
    {
        CCeliangLine element;
        element.iFlag = kind;
        element.strX = x;
        element.strY = y;
        element.strL = l;
        return element;
    }

    CTableView* view = nullptr;
};

TEST_F(GridDialogTest, TheViewMakesItHiddenAndItsCloseBoxOnlyHidesIt)
{
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->m_pTableView, view);
    EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("导出到Excel表中"));
    dialog->ShowTable({{"项目名称", 80, true}}, {{"灯具"}}, true);
    EXPECT_TRUE(dialog->IsShown());
    testsupport::RunEventLoopFor(100ms);  // mapped, as a user sees it
    dialog->Close();
    testsupport::RunEventLoopFor(20ms);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(view->m_pGridDialog, dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::vector<std::string>>{{"灯具"}}));
}

TEST_F(GridDialogTest, NamesByCodeFillColumnThreeFromBillAndNormLibrariesReadOnce)
{
    testsupport::WriteNormLibrary(NormLibraryFile(), testsupport::SmallNormLibrary());
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    SetBillLibrary();
    // code → the name column after 编号对应名称 ("旧" where nothing matches)
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"030411001001", "配管"},     // 12 characters: the bill item of its first nine
        {"030411001", "旧"},          // 9 digits are a norm code, and no size has it
        {"2-3", "管道 DN25"},         // a size's code: item name, blank, size
        {"8-1", "阀门"},              // a size without text: the name alone
        {"9-1", "风管"},              // volumes of another type count too
        {"", "旧"},
        {"2-999", "旧"},
    };
    std::vector<std::vector<std::string>> lines;
    for (const auto& [code, name] : cases)
        lines.push_back({"", code, "旧"});
    dialog->ShowTable({{"序号", 50}, {"编号", 100}, {"项目名称", 100}}, lines, true);
    EXPECT_TRUE(dialog->IsNameButtonShown());
    Tool(dialog, cmd::ID_GRID_FILL_NAMES);
    std::vector<std::string> names;
    for (const auto& line : Lines(dialog))
        names.push_back(line[2]);
    std::vector<std::string> expected;
    for (const auto& [code, name] : cases)
        expected.push_back(name);
    EXPECT_EQ(names, expected);
    // The title row is left as it is.
    EXPECT_EQ(platform::ToUtf8(dialog->m_wndGrid.CellGetValue(0, 3)), "项目名称");

    // What was read is kept: a changed file is not read again.
    testsupport::WriteNormLibrary(NormLibraryFile(), {});
    dialog->m_wndGrid.CellSetText(3, 3, "旧");
    Tool(dialog, cmd::ID_GRID_FILL_NAMES);
    EXPECT_EQ(platform::ToUtf8(dialog->m_wndGrid.CellGetValue(3, 3)), "管道 DN25");
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GridDialogTest, ADamagedNormLibrarySaysSoChangesNoCellAndIsReadAgainNextTime)
{
    std::string bytes = testsupport::NormLibraryBytes(testsupport::SmallNormLibrary());
    bytes.resize(bytes.size() - 5);
    std::ofstream(NormLibraryFile(), std::ios::binary) << bytes;
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->ShowTable({{"序号", 50}, {"编号", 100}, {"项目名称", 100}}, {{"1", "2-3", "旧"}}, true);
    Tool(dialog, cmd::ID_GRID_FILL_NAMES);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].Contains(wxString::FromUTF8("安装定额.bj"))) << m_messages.Texts()[0];
    EXPECT_EQ(Lines(dialog)[0][2], "旧");

    testsupport::WriteNormLibrary(NormLibraryFile(), testsupport::SmallNormLibrary());
    Tool(dialog, cmd::ID_GRID_FILL_NAMES);
    EXPECT_EQ(Lines(dialog)[0][2], "管道 DN25");
    EXPECT_EQ(m_messages.Texts().size(), 1u);
}

TEST_F(GridDialogTest, CtrlCCopiesTheSelectionOnlyWhileTheKeySaysCtrl)
{
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->ShowTable({{"A", 60}, {"B", 60}}, {{"a", "b"}, {"c\nd", "e"}}, false);
    CVuRaVO& grid = dialog->m_wndGrid;
    SetClipboard("old");
    testsupport::SelectGridBlock(*grid.GetWindow(), 1, 1, 2, 2);
    // Ctrl pressed and let go elsewhere: a bare C copies nothing.
    SendDialog(dialog, EVT_VURAVO_KEY_PRESS, -1, -1, 17, CVuRaVOEvent::kKeyControl);
    SendDialog(dialog, EVT_VURAVO_KEY_PRESS, -1, -1, 'C', 0);
    EXPECT_EQ(Clipboard(), "old");
    SendDialog(dialog, EVT_VURAVO_KEY_PRESS, -1, -1, 'C', CVuRaVOEvent::kKeyControl);
    EXPECT_EQ(Clipboard(), "a\tb\r\n\"c\nd\"\te\r\n");

}

TEST_F(GridDialogTest, AClickAfterAColumnResizeFitsTheRowsOnce)
{
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->ShowTable({{"项目名称", 200}}, {{"一个很长的名称 一个很长的名称 一个很长的名称"}, {"短"}}, false);
    CVuRaVO& grid = dialog->m_wndGrid;
    grid.CellSetText(1, 0, "x");
    grid.CellSetText(2, 0, "y");
    const long titleBefore = grid.RowGetHeight(0);
    const long before = grid.RowGetHeight(1);
    grid.ColumnSetWidth(1, 40);
    SendDialog(dialog, EVT_VURAVO_COLUMN_RESIZE, -1, 1);
    // A click outside the cells waits for one on a cell.
    SendDialog(dialog, EVT_VURAVO_LCLICK_UP, -1, -1);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, 0)), "x");
    SendDialog(dialog, EVT_VURAVO_LCLICK_UP, 1, 1);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, 0)), "");
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(2, 0)), "");
    // The title wraps in the narrower column as the lines do.
    EXPECT_GT(grid.RowGetHeight(0), titleBefore);
    EXPECT_GT(grid.RowGetHeight(1), before);
    // The next click changes nothing more: a title row made higher by hand
    // stays so.
    grid.CellSetText(1, 0, "x");
    grid.RowSetHeight(0, 80);
    SendDialog(dialog, EVT_VURAVO_LCLICK_UP, 1, 1);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(1, 0)), "x");
    EXPECT_EQ(grid.RowGetHeight(0), 80);
}

TEST_F(GridDialogTest, RiserAndYPartStatisticsCountTheChosenElementsOfPipeRows)
{
    constexpr int kRiser = 2, kLine = 0, kArc = 1;
    StoreStatRows({
        // risers 3 and 2.5 times 2; the line, a riser with L "1" and one with X "0" do not count
        {"PVC管", "", "X", "2", "", {Element(kRiser, "3"), Element(kRiser, "2.5"), Element(kLine, "7"),
                                     Element(kRiser, "4", "", "1"), Element(kRiser, "0")}},
        {"电线管", "", "X", "1", "", {Element(kRiser, "4")}},   // a wire's pipe
        {"PVC管", "DN20", "x", "1", "", {Element(kRiser, "4")}},  // the rule is written "X"
        {"喷淋管", "DN25", "X+Y", "1", "", {Element(kLine, "5", "3"), Element(kArc, "6", ""), Element(kRiser, "1", "2")}},
    });
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);

    Command(view, cmd::ID_RISER_STATISTICS);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsNameButtonShown());
    const CVuRaVO& grid = dialog->m_wndGrid;
    ASSERT_EQ(grid.ColumnGetCount(), 6);
    std::vector<std::string> titles;
    for (long col = 1; col < 6; ++col)
        titles.push_back(platform::ToUtf8(grid.CellGetValue(0, col)));
    EXPECT_EQ(titles, (std::vector<std::string>{"序号", "项目名称", "项目位置", "单位", "工程量"}));
    // The titles are the one fixed row: nothing stands above them.
    EXPECT_EQ(grid.GetWindow()->GetNumberFrozenRows(), 1);
    EXPECT_EQ(grid.CellGetItemData(0, 1), 1);
    EXPECT_EQ(grid.CellGetItemData(0, 2), 1);
    EXPECT_EQ(grid.CellGetItemData(0, 3), 0);
    EXPECT_EQ(Lines(dialog), (std::vector<std::vector<std::string>>{{"1", "PVC管", "", "m", "11.00"}}));

    // Only Y counts: X 5 Y 3 gives 3, the arc without Y nothing, the riser 2.
    Command(view, cmd::ID_Y_PART_STATISTICS);
    EXPECT_EQ(Lines(dialog), (std::vector<std::vector<std::string>>{{"1", "喷淋管", "DN25", "m", "5.00"}}));
    EXPECT_TRUE(view->m_StatRows.empty());
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Pipe rows kept without decimals (or with none kept: 2) count in the riser
// statistics what they count in the quantity summary: each row at its own
// decimals, the cut risers' lengths times the multiple (100 times 2.3 is
// 230, not 229), never the uncut lengths at other decimals of its own.
TEST_F(GridDialogTest, RiserStatisticsCountEachRowAsTheSummaryCountsIt)
{
    constexpr int kRiser = 2;
    // The formulas as 重新计算 writes them from the risers.
    StoreStatRows({
        {"PVC管", "DN20", "X", "2.3", "50*2=100", {Element(kRiser, "50"), Element(kRiser, "50")}, "", "", "0"},
        {"PC管", "DN25", "X", "1", "2+3=5", {Element(kRiser, "2.7"), Element(kRiser, "3.8")}, "", "", "0"},
        {"SC管", "DN32", "X", "1", "1.01*3=3.03", {Element(kRiser, "1.005"), Element(kRiser, "1.005"),
                                                   Element(kRiser, "1.005")}},
    });
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    std::map<std::string, std::string> summary;
    for (const char* name : {"PVC管", "PC管", "SC管"}) {
        const long line = SummaryLine(view, name);
        ASSERT_GT(line, 0) << name;
        summary[name] = Cell(view, line, "工程量");
    }
    EXPECT_EQ(summary, (std::map<std::string, std::string>{{"PVC管", "230.00"}, {"PC管", "5.00"}, {"SC管", "3.03"}}));

    Command(view, cmd::ID_RISER_STATISTICS);
    std::map<std::string, std::string> statistics;
    for (const std::vector<std::string>& line : Lines(dialog))
        statistics[line.at(1)] = line.at(4);
    EXPECT_EQ(statistics, summary);
}

TEST_F(GridDialogTest, DuctStatisticsTotalTheTablesDuctsByKindAndSizeClass)
{
    StoreStatRows({
        {"圆形风管", "D400", "", "1", "10"},
        {"圆形风管", "D320", "", "1", "1.5"},
        {"矩形风管", "500×320", "", "2", "4"},
        {"矩形风管", "630*400", "", "1", "1"},
        {"矩形风管", "5000×320", "", "1", "100"},  // above 4000
        {"圆形风管", "300×200", "", "1", "100"},   // two numbers: no circular size
        {"矩形风管", "D500", "", "1", "100"},      // one number: no rectangular size
        {"镀锌钢管", "DN25", "", "1", "100"},      // no duct
    });
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Command(view, cmd::ID_DUCT_STATISTICS);
    EXPECT_EQ(Lines(dialog), (std::vector<std::vector<std::string>>{
                                 {"1", "矩形风管", "450 < D(b) <= 630", "m2", "9.00"},
                                 {"2", "圆形风管", "D(b) <= 320", "m2", "1.50"},
                                 {"3", "圆形风管", "320 < D(b) <= 450", "m2", "10.00"},
                             }));
}

TEST_F(GridDialogTest, PricingExportListsRoomsAndCodedRowsThatNamesByCodeComplete)
{
    testsupport::WriteNormLibrary(NormLibraryFile(), testsupport::SmallNormLibrary());
    StoreStatRows({
        {"灯具", "", "", "1", "2", {}, "2-3", "卫生间"},
        {"阀门", "", "", "1", "3", {}, "8-1", "卫生间"},
        {"插座", "", "", "1", "4", {}, "", "厨房"},
    });
    CDialogGrid* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // The room switch gives summary mode 2.
    CTableFrame* frame = FrameOf(view);
    CDialogHuizong& panel = *frame->GetFilterPane()->GetPanel();
    panel.RoomSwitch()->SetValue(true);
    panel.OnRoomSwitch();
    frame->GetFilterPane()->OnResetFilter();
    ASSERT_EQ(view->m_iSummaryMode, 2);
    Command(view, cmd::ID_PRICING_EXPORT);
    EXPECT_FALSE(IsJinduRunning());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->IsNameButtonShown());
    const auto lines = Lines(dialog);
    // A room line before each room's rows; each row its code in column 2
    // and its name in column 3.
    std::vector<std::string> shape;
    for (const auto& line : lines)
        shape.push_back(line[0].empty() ? "[" + line[2] + "]" : line[1] + ":" + line[2]);
    std::sort(shape.begin(), shape.end());
    EXPECT_EQ(shape, (std::vector<std::string>{"2-3:灯具", "8-1:阀门", ":插座", "[卫生间]", "[厨房]"}));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0][0].empty());

    Tool(dialog, cmd::ID_GRID_FILL_NAMES);
    std::vector<std::string> named;
    for (const auto& line : Lines(dialog))
        if (!line[1].empty())
            named.push_back(line[2]);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{"管道 DN25", "阀门"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST(PricingLines, GroupLinesFollowTheModeAndNormLinesFollowTheirBillRow)
{
    using Kind = PricingEntry::Kind;
    const auto entry = [](Kind kind, const char* floor, const char* room, const char* system, const char* code,
                          const char* name) {
        PricingEntry e;
        e.kind = kind;
        e.floor = floor;
        e.room = room;
        e.system = system;
        e.code = code;
        e.name = name;
        return e;
    };
    const std::vector<PricingEntry> items = {
        entry(Kind::Item, "1F", "卫生间", "给水", "2-3", "灯具"),
        entry(Kind::Item, "1F", "厨房", "给水", "8-1", "阀门"),
        entry(Kind::Item, "2F", "厨房", "排水", "", "插座"),
    };
    // A bill row with its two norm lines, a second bill row on another
    // floor, then the rows without bill code under their heading.
    const std::vector<PricingEntry> bills = {
        entry(Kind::Bill, "1F", "卫生间", "给水", "030412001001", "普通灯具"),
        entry(Kind::Norm, "1F", "卫生间", "给水", "2-3", "灯具"),
        entry(Kind::Norm, "1F", "卫生间", "给水", "2-4", "灯具"),
        entry(Kind::Bill, "2F", "厨房", "排水", "030404035001", "插座"),
        entry(Kind::Heading, "", "", "", "", "未套清单项目"),
        entry(Kind::Item, "1F", "厨房", "给水", "8-1", "阀门"),
    };
    // mode, bill summary → the lines as "[group]", "n code:name" or "code:name" (unnumbered)
    const struct {
        int mode;
        bool bill;
        std::vector<std::string> lines;
    } cases[] = {
        {1, false, {"1 2-3:灯具", "2 8-1:阀门", "3 :插座"}},
        // Each group once, in the order the lists give (厨房 before 卫生间).
        {2, false, {"[厨房]", "1 8-1:阀门", "2 :插座", "[卫生间]", "3 2-3:灯具"}},
        {3, false, {"[给水]", "1 2-3:灯具", "2 8-1:阀门", "[排水]", "3 :插座"}},
        {4, false, {"[1F]", "1 2-3:灯具", "2 8-1:阀门", "[2F]", "3 :插座"}},
        {5, false, {"[1F]", "[厨房]", "1 8-1:阀门", "[卫生间]", "2 2-3:灯具", "[2F]", "[厨房]", "3 :插座"}},
        {6, false, {"[1F]", "[给水]", "1 2-3:灯具", "2 8-1:阀门", "[2F]", "[排水]", "3 :插座"}},
        {1, true,
         {"1 030412001001:普通灯具", "2-3:灯具", "2-4:灯具", "2 030404035001:插座", "[未套清单项目]", "3 8-1:阀门"}},
        // The rows under the heading stay in their floor's group, under
        // the heading again there: 1F comes once.
        {4, true,
         {"[1F]", "1 030412001001:普通灯具", "2-3:灯具", "2-4:灯具", "[未套清单项目]", "2 8-1:阀门", "[2F]",
          "3 030404035001:插座"}},
        {7, false, {}},
    };
    for (const auto& c : cases) {
        OwnJinduState progress;
        const auto lines = PricingLines(c.bill ? bills : items, c.mode, c.bill, progress);
        std::vector<std::string> shape;
        for (const auto& line : lines) {
            ASSERT_EQ(line.size(), PricingColumns(c.bill).size());
            shape.push_back(line[1].empty() && line[0].empty() ? "[" + line[2] + "]"
                                                                : (line[0].empty() ? "" : line[0] + " ") + line[1] +
                                                                      ":" + line[2]);
        }
        EXPECT_EQ(shape, c.lines) << c.mode << " " << c.bill;
        EXPECT_EQ(progress.Max().load(), static_cast<int>(c.lines.size())) << c.mode;
        EXPECT_EQ(progress.Pos().load(), progress.Max().load()) << c.mode;
    }
}

// Floors and rooms by their numbers whatever order the rows come in, the
// rows without one last under "空", each group once.
TEST(PricingLines, GroupsComeInTheirNaturalOrderWithTheRowsWithoutOneLast)
{
    using Kind = PricingEntry::Kind;
    const auto item = [](const char* floor, const char* room, const char* name) {
        PricingEntry e;
        e.kind = Kind::Item;
        e.floor = floor;
        e.room = room;
        e.name = name;
        e.quantity = "1.00";
        return e;
    };
    const std::vector<PricingEntry> items = {
        item("10层", "房间10", "a"), item("", "房间2", "b"), item("2层", "房间10", "c"),
        item("1层", "", "d"),        item("10层", "房间2", "e"), item("3层", "房间2", "f"),
    };
    const struct {
        int mode;
        std::vector<std::string> lines;
    } cases[] = {
        {4, {"[1层]", "d", "[2层]", "c", "[3层]", "f", "[10层]", "a", "e", "[空]", "b"}},
        {2, {"[房间2]", "b", "e", "f", "[房间10]", "a", "c", "[空]", "d"}},
        {5,
         {"[1层]", "[空]", "d", "[2层]", "[房间10]", "c", "[3层]", "[房间2]", "f", "[10层]", "[房间2]", "e",
          "[房间10]", "a", "[空]", "[房间2]", "b"}},
    };
    for (const auto& c : cases) {
        OwnJinduState progress;
        std::vector<std::string> shape;
        for (const auto& line : PricingLines(items, c.mode, false, progress))
            shape.push_back(line[0].empty() ? "[" + line[2] + "]" : line[2]);
        EXPECT_EQ(shape, c.lines) << c.mode;
    }
}

TEST(InstallStatistics, SizeNumbersAndPipeRowsAreReadAsTheStatisticsNeed)
{
    const std::pair<const char*, int> sizes[] = {
        {"圆形风管D400", -400}, {"500×320", 500}, {"320*500", 500}, {" D2.5 ", -2},
        {"", 0}, {"风管", 0}, {"1×2×3", 0}, {"DN.5", 0},
    };
    for (const auto& [text, number] : sizes)
        EXPECT_EQ(ParseSizeNumber(text), number) << text;
    EXPECT_EQ(DuctSizeClass(320), "D(b) <= 320");
    EXPECT_EQ(DuctSizeClass(321), "320 < D(b) <= 450");
    EXPECT_EQ(DuctSizeClass(4000), "2000 < D(b) <= 4000");
    EXPECT_EQ(DuctSizeClass(4001), "");

    RowData main;
    const struct {
        const char* name;
        const char* rule;
        bool child;
        bool chosen;
    } rows[] = {
        {"PVC管", "X", false, true},   {"PVC管", "X*W", false, true}, {"PVC管", "x", false, false},
        {"PVC管", "X+1", false, false}, {"电线管", "X", false, false}, {"电缆保护管", "X", false, false},
        {"sc20", "X", true, true},      {"sc20", "X", false, false},   {"焊接钢管 DN", "X", false, true},
    };
    for (const auto& c : rows) {
        RowData row;
        row.strMingcheng = c.name;
        row.strXGongshi = c.rule;
        if (c.child)
            row.pParent = &main;
        EXPECT_EQ(IsStatisticsRow(row, StatisticsKind::Risers), c.chosen) << c.name << " " << c.rule;
    }
}

}  // namespace
