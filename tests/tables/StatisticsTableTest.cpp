// 工程量统计表: items by floor or by room, opened from the project tree, its
// figures against the quantity summary, its filters, export and print.
#include "TablePanesFixture.h"

#include "app/project/ProjectCommands.h"
#include "support/WorkbookReader.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/statusbr.h>
#include <wx/print.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <map>
#include <memory>

using namespace panestest;

namespace {

using Texts = std::vector<std::string>;

// One stored row: a main row, or a related row of the main row before it.
struct StatRow {
    const char* name;
    const char* unit;
    const char* formula;
    const char* floor;
    const char* room;
    const char* multiple = "1";
    const char* increment = "";
    const char* deduction = "";
    bool related = false;
    int deletedInReview = 0;
};

class StatisticsTableTest : public TablePanesTest {
protected:
    // Rows as the data table keeps them: related rows under their main
    // row, increments and deductions, multiples, a row deleted in review.
    //   墙面 m2: 1F 2*3 times 2 = 12; 2F 4 + 1 − 0.5 = 4.5; 2F 3 deleted
    //   踢脚 m (related to the first 墙面): 1F 1.5
    //   地面 m2: 1F 10 times 3 = 30, with related 找平 m2 2F 2.25
    //   墙面 m: 1F 2
    void StoreProject()
    {
        StoreStatRows({{"墙面", "m2", "2*3=6", "1F", "卫生间", "2"},
                       {"踢脚", "m", "1.5", "1F", "卫生间", "1", "", "", true},
                       {"墙面", "m2", "4", "2F", "客厅", "1", "1", "0.5"},
                       {"墙面", "m2", "3", "2F", "卫生间", "1", "", "", false, 1},
                       {"地面", "m2", "10", "1F", "客厅", "3"},
                       {"找平", "m2", "2.25", "2F", "客厅", "1", "", "", true},
                       {"墙面", "m", "2", "1F", "客厅"}});
    }

    void StoreStatRows(const std::vector<StatRow>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        std::vector<std::unique_ptr<RowData>> mains;
        for (const StatRow& given : rows) {
            auto row = std::make_unique<RowData>();
            row->iCount = ++id;
            row->iShunxu = id;
            row->strMingcheng = given.name;
            row->strDanwei = given.unit;
            row->strGong = given.formula;
            row->strXishu = given.multiple;
            row->strDinge = given.increment;
            row->strQingdan = given.deduction;
            row->strFenbu = given.floor;
            row->strBuwei = given.room;
            row->strDrawName = "一层";
            row->iDelFlag = given.deletedInReview;
            if (given.related)
                mains.back()->AddChild(std::move(row));
            else
                mains.push_back(std::move(row));
        }
        for (const auto& row : mains)
            store.Access_AddRow(project.Db(), *row);
        store.Access_Close(project);
    }

    // Project A loaded, in review mode, and a table of it opened by a double
    // click on its node in the project tree.
    CTableView* OpenFromTree(const char* kind)
    {
        if (!m_started)
            Start();
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        project->iShenji = 1;
        DoubleClick(Find({"A", kind}));
        testsupport::RunEventLoopFor(50ms);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames()) {
            auto* frame = dynamic_cast<CTableFrame*>(child);
            auto* view = frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
            if (view && view->TableKind() == kind)
                return view;
        }
        return nullptr;
    }

    static CDialogHuizong& Panel(CTableView* view) { return *FrameOf(view)->GetFilterPane()->GetPanel(); }

    // A click on a box of the panel, as the user gives it.
    static void Click(CDialogHuizong& panel, wxCheckBox* box)
    {
        ASSERT_TRUE(testsupport::ClickCheckBox(panel, box->GetId()));
    }

    static void Untick(CVuRaVO& list, const char* value)
    {
        for (long row = 1; row < list.RowGetCount(); ++row)
            if (platform::ToUtf8(list.CellGetValue(row, 2)) == value)
                list.CellSetChecked(row, 1, 0);
    }

    // The statistics' rows by item "name unit" (location left out: none
    // has one), each the texts from the unit's next column on; the foot
    // rows, one per unit, under "合计 unit".
    static std::map<std::string, Texts> Figures(const CVuRaVO& grid)
    {
        std::map<std::string, Texts> figures;
        for (long row = 1; row < grid.RowGetCount(); ++row) {
            const Texts texts = Row(grid, row);
            figures[texts[1] + " " + texts[3]] = Texts(texts.begin() + 4, texts.end());
        }
        return figures;
    }

    static double Number(const std::string& text) { return text.empty() ? 0.0 : std::stod(text); }
    // A shown figure as a number cell stores it: without trailing zeros.
    static std::string StoredNumber(const std::string& shown)
    {
        std::ostringstream text;
        text << std::setprecision(15) << std::stod(shown);
        return text.str();
    }

    // For figures of 2 decimals, which no rounding changes: the group
    // columns add up to the 合计 column in every row, and the item rows of
    // a unit add up to that unit's foot row in every column.
    static void ExpectTotalsAddUp(const CVuRaVO& grid)
    {
        const long columns = grid.ColumnGetCount();
        const long rows = grid.RowGetCount();
        ASSERT_EQ(platform::ToUtf8(grid.CellGetValue(0, columns - 1)), "合计");
        for (long row = 1; row < rows; ++row) {
            double sum = 0;
            for (long col = 4; col < columns - 1; ++col)
                sum += Number(platform::ToUtf8(grid.CellGetValue(row, col)));
            if (columns > 5) {
                EXPECT_NEAR(sum, Number(platform::ToUtf8(grid.CellGetValue(row, columns - 1))), 1e-9) << row;
            }
        }
        std::map<std::string, std::vector<double>> byUnit;
        std::map<std::string, long> footOf;
        for (long row = 1; row < rows; ++row) {
            const std::string unit = platform::ToUtf8(grid.CellGetValue(row, 3));
            if (platform::ToUtf8(grid.CellGetValue(row, 1)) == "合计") {
                EXPECT_TRUE(footOf.emplace(unit, row).second) << "a second foot row of " << unit;
                continue;
            }
            EXPECT_TRUE(footOf.empty()) << "an item row below the foot: " << row;
            std::vector<double>& sums = byUnit[unit];
            sums.resize(static_cast<std::size_t>(columns), 0.0);
            for (long col = 4; col < columns; ++col)
                sums[static_cast<std::size_t>(col)] += Number(platform::ToUtf8(grid.CellGetValue(row, col)));
        }
        ASSERT_EQ(footOf.size(), byUnit.size());
        for (const auto& [unit, sums] : byUnit) {
            ASSERT_TRUE(footOf.count(unit)) << unit;
            for (long col = 4; col < columns; ++col)
                EXPECT_NEAR(sums[static_cast<std::size_t>(col)],
                            Number(platform::ToUtf8(grid.CellGetValue(footOf.at(unit), col))), 1e-9)
                    << unit << " " << col;
        }
    }
};

}  // namespace

TEST_F(StatisticsTableTest, FloorColumnsAddUpToTheRowTotalsAndToTheQuantitySummary)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "1F", "2F", "合计"}));
    // The deleted 2F row counts 0 in review; 墙面 by m2 and by m apart,
    // and the foot totals each unit apart: m2 and m make no sum.
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"墙面 m2", {"12.00", "4.50", "16.50"}},
                                                           {"墙面 m", {"2.00", "", "2.00"}},
                                                           {"踢脚 m", {"1.50", "", "1.50"}},
                                                           {"地面 m2", {"30.00", "", "30.00"}},
                                                           {"找平 m2", {"", "2.25", "2.25"}},
                                                           {"合计 m2", {"42.00", "6.75", "48.75"}},
                                                           {"合计 m", {"3.50", "", "3.50"}}}));
    ExpectTotalsAddUp(grid);
    // Item rows numbered, the foot rows last and unnumbered.
    EXPECT_EQ(Column(grid, 0), (Texts{"1", "2", "3", "4", "5", "", ""}));
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(6, 1)), "合计");
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(7, 1)), "合计");

    // The quantity summary of the same rows comes to the same total.
    CTableView* summary = OpenFromTree(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    const long quantity = summary->FindViewColumnByHeader(wxString::FromUTF8("工程量"));
    ASSERT_GT(quantity, 0);
    double total = 0;
    for (const std::string& text : Column(summary->m_Grid, quantity))
        total += Number(text);
    EXPECT_NEAR(total, 52.25, 1e-9);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(StatisticsTableTest, TheRoomSwitchGivesRoomColumnsAndThePanelsTicksNarrowTheRows)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    ASSERT_TRUE(panel.FloorSwitch()->GetValue());

    // Rooms and floors exclude each other.
    Click(panel, panel.RoomSwitch());
    EXPECT_FALSE(panel.FloorSwitch()->GetValue());
    EXPECT_FALSE(panel.FloorList().GetWindow()->IsShown());
    EXPECT_TRUE(panel.RoomList().GetWindow()->IsShown());
    PressResummarize(view);
    EXPECT_EQ(view->m_iSummaryMode, 2);
    const CVuRaVO& grid = view->m_Grid;
    // Rooms in their sorted order, not as the rows met them.
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "客厅", "卫生间", "合计"}));
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"墙面 m2", {"4.50", "12.00", "16.50"}},
                                                           {"墙面 m", {"2.00", "", "2.00"}},
                                                           {"踢脚 m", {"", "1.50", "1.50"}},
                                                           {"地面 m2", {"30.00", "", "30.00"}},
                                                           {"找平 m2", {"2.25", "", "2.25"}},
                                                           {"合计 m2", {"36.75", "12.00", "48.75"}},
                                                           {"合计 m", {"2.00", "1.50", "3.50"}}}));
    ExpectTotalsAddUp(grid);

    // An unticked room loses its column, an unticked name its row.
    Untick(panel.RoomList(), "卫生间");
    Untick(panel.NameList(), "地面");
    PressResummarize(view);
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "客厅", "合计"}));
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"墙面 m2", {"4.50", "4.50"}},
                                                           {"墙面 m", {"2.00", "2.00"}},
                                                           {"找平 m2", {"2.25", "2.25"}},
                                                           {"合计 m2", {"6.75", "6.75"}},
                                                           {"合计 m", {"2.00", "2.00"}}}));

    // Back to floors: the room box goes, every floor is listed again.
    Click(panel, panel.FloorSwitch());
    EXPECT_FALSE(panel.RoomSwitch()->GetValue());
    EXPECT_FALSE(panel.RoomList().GetWindow()->IsShown());
    Untick(panel.FloorList(), "1F");
    PressResummarize(view);
    EXPECT_EQ(view->m_iSummaryMode, 4);
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "2F", "合计"}));
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"墙面 m2", {"4.50", "4.50"}},
                                                           {"找平 m2", {"2.25", "2.25"}},
                                                           {"合计 m2", {"6.75", "6.75"}}}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Floors and rooms come as an estimator counts them, in the panel and as
// columns: 2F before 10F, the rows without a floor or room last under
// "空". Unticked, "空" takes those rows out; the totals add up either way.
TEST_F(StatisticsTableTest, FloorsAndRoomsComeInTheirNaturalOrderWithTheRowsWithoutOneLast)
{
    StoreStatRows({{"墙面", "m2", "1", "10F", "卫生间"},
                   {"墙面", "m2", "2", "2F", ""},
                   {"墙面", "m2", "4", "", "客厅"},
                   {"地面", "m2", "8", "1F", "卫生间"},
                   {"地面", "m2", "16", "2F", "客厅"}});
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    const CVuRaVO& grid = view->m_Grid;
    struct Case {
        const char* by;
        bool rooms;
        Texts values;  // as the panel lists them and the columns are titled
        std::map<std::string, Texts> figures;
        std::map<std::string, Texts> withoutEmpty;
    };
    const Case cases[] = {
        {"floors",
         false,
         {"1F", "2F", "10F", "空"},
         {{"墙面 m2", {"", "2.00", "1.00", "4.00", "7.00"}},
          {"地面 m2", {"8.00", "16.00", "", "", "24.00"}},
          {"合计 m2", {"8.00", "18.00", "1.00", "4.00", "31.00"}}},
         {{"墙面 m2", {"", "2.00", "1.00", "3.00"}},
          {"地面 m2", {"8.00", "16.00", "", "24.00"}},
          {"合计 m2", {"8.00", "18.00", "1.00", "27.00"}}}},
        {"rooms",
         true,
         {"客厅", "卫生间", "空"},
         {{"墙面 m2", {"4.00", "1.00", "2.00", "7.00"}},
          {"地面 m2", {"16.00", "8.00", "", "24.00"}},
          {"合计 m2", {"20.00", "9.00", "2.00", "31.00"}}},
         {{"墙面 m2", {"4.00", "1.00", "5.00"}},
          {"地面 m2", {"16.00", "8.00", "24.00"}},
          {"合计 m2", {"20.00", "9.00", "29.00"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        if (c.rooms) {
            Click(panel, panel.RoomSwitch());
            PressResummarize(view);
        }
        CVuRaVO& list = c.rooms ? panel.RoomList() : panel.FloorList();
        EXPECT_EQ(Column(list, 2), c.values);
        Texts header{"序号", "项目名称", "项目位置", "单位"};
        header.insert(header.end(), c.values.begin(), c.values.end());
        header.push_back("合计");
        EXPECT_EQ(Row(grid, 0), header);
        EXPECT_EQ(Figures(grid), c.figures);
        ExpectTotalsAddUp(grid);

        Untick(list, "空");
        PressResummarize(view);
        header.erase(header.end() - 2);
        EXPECT_EQ(Row(grid, 0), header);
        EXPECT_EQ(Figures(grid), c.withoutEmpty);
        ExpectTotalsAddUp(grid);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(StatisticsTableTest, TheFilterDialogNarrowsTheRowsOfTheStatistics)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    WithFilterDialog(view, [&](CDialogHuizongGuolv& dialog) {
        dialog.PatternBox(CDialogHuizongGuolv::Rooms)->SetValue(wxString::FromUTF8("客"));
        ASSERT_TRUE(testsupport::PressButton(dialog, CDialogHuizongGuolv::IDC_APPLY));
    });
    const CVuRaVO& grid = view->m_Grid;
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "1F", "2F", "合计"}));
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"墙面 m2", {"", "4.50", "4.50"}},
                                                           {"墙面 m", {"2.00", "", "2.00"}},
                                                           {"地面 m2", {"30.00", "", "30.00"}},
                                                           {"找平 m2", {"", "2.25", "2.25"}},
                                                           {"合计 m2", {"30.00", "6.75", "36.75"}},
                                                           {"合计 m", {"2.00", "", "2.00"}}}));
    ExpectTotalsAddUp(grid);
}

TEST_F(StatisticsTableTest, TheWorkbookAndThePrintShowTheTableAsShownWithNumbersAsNumbers)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    testsupport::TempFolder out;
    const fs::path chosen = out.Path() / "统计.xlsx";
    ProjectCommandChoosers choosers;
    choosers.saveFile = [&](wxWindow*, const wxString&, const wxString&) { return chosen; };
    const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
    wxCommandEvent exportCommand(wxEVT_MENU, 37121);
    FrameOf(view)->GetEventHandler()->ProcessEvent(exportCommand);
    SetProjectCommandChoosers(previous);

    // Every cell as the grid shows it; figures stored as numbers, which
    // read back without the grid's trailing zeros.
    const auto sheet = testsupport::SheetRows(chosen);
    ASSERT_EQ(sheet.size(), static_cast<std::size_t>(grid.RowGetCount()));
    for (long row = 0; row < grid.RowGetCount(); ++row) {
        const Texts shown = Row(grid, row);
        Texts read = sheet[static_cast<std::size_t>(row)];
        read.resize(shown.size());
        for (std::size_t col = 0; col < shown.size(); ++col) {
            if (row > 0 && col >= 4 && !shown[col].empty())
                EXPECT_EQ(read[col], StoredNumber(shown[col])) << row << "," << col;
            else
                EXPECT_EQ(read[col], shown[col]) << row << "," << col;
        }
    }
    const auto squareMetres = std::find_if(sheet.begin(), sheet.end(), [](const Texts& row) {
        return row.size() > 4 && row[1] == "合计" && row[3] == "m2";
    });
    ASSERT_NE(squareMetres, sheet.end());
    EXPECT_EQ((*squareMetres)[4], "42");

    // The print copies the table with its own numbering and unnumbered foot row.
    wxCommandEvent preview(wxEVT_MENU, 33083);
    FrameOf(view)->GetEventHandler()->ProcessEvent(preview);
    CVuRaVO& print = view->PrintGrid();
    ASSERT_EQ(print.RowGetCount(), grid.RowGetCount());
    for (long row = 0; row < grid.RowGetCount(); ++row)
        EXPECT_EQ(Row(print, row), Row(grid, row)) << row;
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetLabel() == wxString::FromUTF8("打印预览窗口"))
            window->Close(true);
    testsupport::RunEventLoopFor(50ms);
}

TEST_F(StatisticsTableTest, ARowWithoutValueCountsZeroAndIsNamedAndThePlainBoxLeavesTotalsOnly)
{
    StoreStatRows({{"灯具", "个", "2*长", "1F", "客厅"}, {"灯具", "个", "3", "2F", "客厅"}, {"开关", "个", "4", "2F", "客厅"}});
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    const CVuRaVO& grid = view->m_Grid;
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{{"灯具 个", {"0.00", "3.00", "3.00"}},
                                                           {"开关 个", {"", "4.00", "4.00"}},
                                                           {"合计 个", {"0.00", "7.00", "7.00"}}}));
    // The item with a row counted 0 is drawn pink and the status bar says so.
    for (long row = 1; row < grid.RowGetCount() - 1; ++row) {
        const bool lamp = platform::ToUtf8(grid.CellGetValue(row, 1)) == "灯具";
        EXPECT_EQ(grid.RowGetBackColor(row) == 0xC8C8FF, lamp) << row;
    }
    EXPECT_TRUE(platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)).starts_with("1行算不出工程量"));

    // 普通 alone: no floor or room columns, each item's total.
    CDialogHuizong& panel = Panel(view);
    Click(panel, panel.FloorSwitch());
    Click(panel, panel.LocationSwitch());
    PressResummarize(view);
    EXPECT_EQ(view->m_iSummaryMode, 3);
    EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "合计"}));
    EXPECT_EQ(Figures(grid), (std::map<std::string, Texts>{
                                 {"灯具 个", {"3.00"}}, {"开关 个", {"4.00"}}, {"合计 个", {"7.00"}}}));
}

// 普通 takes the place of 家装 and 工装 as each takes the other's; the
// statistics offers no order to sort or keep and no edit state, since it
// keeps neither.
TEST_F(StatisticsTableTest, ThePlainBoxUnticksTheOthersAndOrderAndEditCommandsAreNotOffered)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    const CVuRaVO& grid = view->m_Grid;
    for (wxCheckBox* other : {panel.FloorSwitch(), panel.RoomSwitch()}) {
        if (!other->GetValue())
            Click(panel, other);
        ASSERT_TRUE(other->GetValue());
        Click(panel, panel.LocationSwitch());
        EXPECT_FALSE(panel.FloorSwitch()->GetValue());
        EXPECT_FALSE(panel.RoomSwitch()->GetValue());
        EXPECT_FALSE(panel.FloorList().GetWindow()->IsShown());
        EXPECT_FALSE(panel.RoomList().GetWindow()->IsShown());
        PressResummarize(view);
        EXPECT_EQ(view->m_iSummaryMode, 3);
        EXPECT_EQ(Row(grid, 0), (Texts{"序号", "项目名称", "项目位置", "单位", "合计"}));
    }

    const auto offered = [](CTableView* table, int id) {
        wxUpdateUIEvent event(id);
        event.SetEventObject(FrameOf(table));
        FrameOf(table)->ProcessWindowEvent(event);
        return !event.GetSetEnabled() || event.GetEnabled();
    };
    constexpr int kSort = 37446, kSaveOrder = 37433, kEditState = 37473;
    for (const int id : {kSort, kSaveOrder, kEditState})
        EXPECT_FALSE(offered(view, id)) << id;
    // Sent all the same, the edit state stays off.
    wxCommandEvent edit(wxEVT_MENU, kEditState);
    FrameOf(view)->GetEventHandler()->ProcessEvent(edit);
    EXPECT_EQ(view->m_iEditable, 0);

    CTableView* summary = OpenFromTree(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    for (const int id : {kSort, kSaveOrder, kEditState})
        EXPECT_TRUE(offered(summary, id)) << id;
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Every figure adds the rows' quantities and rounds once, when shown: three
// rows of 1.005 come to 3.015 (doubles added up show 3.01), three of 0.004
// to 0.012, by floor, by room and in the quantity summary alike, where they
// show 3.02 and 0.01. The rows are kept with 3 decimals and counted so, so
// a statistics line shows the third: its cells add up to its 合计 on their
// face (not 1.01 thrice beside 3.02, 0.00 thrice beside 0.01).
TEST_F(StatisticsTableTest, EveryFigureAddsTheRowsQuantitiesAndRoundsOnceWhenShown)
{
    StoreStatRows({{"墙面", "m2", "1.005", "1F", "卫生间"},
                   {"墙面", "m2", "1.005", "2F", "客厅"},
                   {"墙面", "m2", "1.005", "3F", "厨房"},
                   {"地面", "m2", "0.004", "1F", "卫生间"},
                   {"地面", "m2", "0.004", "2F", "客厅"},
                   {"地面", "m2", "0.004", "3F", "厨房"}});
    platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite)
        .Execute("UPDATE Row SET strDian='3'");
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    // Each column is a floor or a room holding one row of each item.
    const std::map<std::string, Texts> figures{{"墙面 m2", {"1.005", "1.005", "1.005", "3.015"}},
                                               {"地面 m2", {"0.004", "0.004", "0.004", "0.012"}},
                                               {"合计 m2", {"1.009", "1.009", "1.009", "3.027"}}};
    EXPECT_EQ(view->m_iSummaryMode, 4);
    EXPECT_EQ(Figures(view->m_Grid), figures) << "by floor";
    CDialogHuizong& panel = Panel(view);
    Click(panel, panel.RoomSwitch());
    PressResummarize(view);
    EXPECT_EQ(view->m_iSummaryMode, 2);
    EXPECT_EQ(Figures(view->m_Grid), figures) << "by room";

    CTableView* summary = OpenFromTree(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->m_iSummaryMode, 1);
    std::map<std::string, std::string> quantities;
    for (long line = 1; line < summary->m_Grid.RowGetCount(); ++line)
        quantities[Cell(summary, line, "项目名称")] = Cell(summary, line, "工程量");
    EXPECT_EQ(quantities, (std::map<std::string, std::string>{{"墙面", "3.02"}, {"地面", "0.01"}}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// With none of the panel's boxes ticked the statistics is plain and still
// follows the rows: a line renamed in the quantity summary shows renamed
// once the statistics is in front again.
TEST_F(StatisticsTableTest, WithNoBoxTickedTheStatisticsStillFollowsTheRows)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    for (wxCheckBox* box : {panel.FloorSwitch(), panel.RoomSwitch(), panel.LocationSwitch()})
        if (box->GetValue())
            Click(panel, box);
    PressResummarize(view);
    // Plain, as the plain box gives it.
    const int mode = view->m_iSummaryMode;
    EXPECT_EQ(mode, 3);
    const auto shows = [](CTableView* table, const char* name) {
        const long col = table->FindViewColumnByHeader(U("项目名称"));
        for (long line = 1; line < table->m_Grid.RowGetCount(); ++line)
            if (platform::ToUtf8(table->m_Grid.CellGetValue(line, col)) == name)
                return line;
        return 0L;
    };
    ASSERT_GT(shows(view, "地面"), 0) << view->m_Grid.RowGetCount() << " lines in mode " << mode;

    CTableView* summary = OpenFromTree(kSummaryTable);
    ASSERT_NE(summary, nullptr);
    const long line = shows(summary, "地面");
    ASSERT_GT(line, 0);
    Edit(summary, line, "项目名称", "楼地面");
    FrameOf(view)->Activate();
    testsupport::RunEventLoopFor(100ms);
    EXPECT_GT(shows(view, "楼地面"), 0);
    EXPECT_EQ(shows(view, "地面"), 0);
    EXPECT_EQ(view->m_iSummaryMode, mode);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// 选中单元格合计 over the whole 合计 column adds the item lines once: the
// foot lines (a unit's 合计) add only when they alone are selected. Metres
// and square metres are summed apart; one unit shows its sum alone.
TEST_F(StatisticsTableTest, TheSelectionSumOfTheTotalColumnCountsEachItemOnce)
{
    StoreProject();
    CTableView* view = OpenFromTree(kStatisticsTable);
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    ASSERT_EQ(grid.RowGetCount(), 8);
    const long total = view->FindViewColumnByHeader(wxString::FromUTF8("合计"));
    ASSERT_GT(total, 0);
    wxStatusBar* bar = m_mainFrame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const struct {
        long top, bottom;
        const char* shown;
    } cases[] = {
        {1, 7, "选中单元格合计：48.75 m2；3.50 m"},  // items and feet: the items once
        {1, 5, "选中单元格合计：48.75 m2；3.50 m"},  // the items
        {6, 7, "选中单元格合计：48.75 m2；3.50 m"},  // the feet alone
        {6, 6, "选中单元格合计：48.75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        bar->SetStatusText(wxString(), 0);
        Select(grid, c.top, total, c.bottom, total);
        Send(grid, EVT_VURAVO_LCLICK_UP, c.bottom, total);
        EXPECT_EQ(platform::ToUtf8(bar->GetStatusText(0)), c.shown);
    }
}
