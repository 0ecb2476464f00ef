// The summary options panel: its pattern test, and its switches and lists
// driving the table of a real window.
#include "app/manager/ManagerFixture.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/checkbox.h>
#include <wx/grid.h>

namespace {

using namespace managertest;

TEST(PatternAcceptsTest, PatternsPassTheirValues)
{
    struct Case {
        const char* pattern;
        const char* value;
        bool passes;
    };
    // Stars cut a pattern into pieces that must turn up in the value one after another, each taken
    // at its first occurrence. That is why "*灯" is expected to refuse 灯具灯: the 灯 found first
    // stands at the start, not at the end, and no later one is tried. "a*b*c" refuses "acb"
    // because no c follows the b, and the empty piece in "a**b" asks for nothing.
    const Case cases[] = {
        {"", "灯具", true},
        {"灯", "吸顶灯具", true},       // no star: anywhere
        {"灯", "开关", false},
        {"*", "开关", true},
        {"吸*", "吸顶灯", true},        // begins with
        {"吸*", "顶吸灯", false},
        {"*灯*", "吸顶灯具", true},     // contains
        {"吸*灯", "吸顶灯", true},      // ends there
        {"吸*灯", "吸顶灯具", false},
        {"*灯", "灯具灯", false},       // the first occurrence decides
        {"a**b", "axxb", true},
        {"a*b*c", "abxc", true},
        {"a*b*c", "acb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternAccepts(c.pattern, c.value), c.passes) << c.pattern << " / " << c.value;
}

// SetUp stores project A on disk before any window exists; each test then calls Open, which starts
// the application and returns the table view, and reaches the options through Panel. Ticks and
// switches are set on the panel, and the grid is read back from the view.
class DialogHuizongTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        // The store is opened only to write the rows and is closed again before Open starts the
        // application.
        store.Access_Open(project);
        struct Stored {
            const char* name;
            const char* floor;
            const char* room;
            const char* formula;
        };
        int id = 0;
        // 灯具 stands in two places and 开关 in one, so the rows make two lines by name alone but
        // three by floor, room and name. The first row is on 2F, so a list in row order would
        // differ from one in floor order.
        for (const Stored& s : {Stored{"灯具", "2F", "卫生间", "1"}, Stored{"开关", "1F", "厨房", "2"},
                              Stored{"灯具", "1F", "厨房", "4"}}) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = s.name;
            row.strFenbu = s.floor;
            row.strBuwei = s.room;
            row.strGong = s.formula;
            row.strXishu = "1";
            row.strDrawName = "一层";
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    CTableView* Open(const char* kind)
    {
        Start();
        // The drawing is opened first because the table window needs the project's database and
        // pTable; without them the result is null, which the tests assert against.
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), kind));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    static CDialogHuizong& Panel(CTableView* view)
    {
        // Needs a view returned by Open: neither the cast nor the pane is checked here.
        return *dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane()->GetPanel();
    }

    static void Click(wxCheckBox* box)
    {
        // SetValue sends no event in wxWidgets, so the box is flipped first and the event a user's
        // click would send is then built and processed by hand, carrying the new state.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    static std::vector<std::string> Row(const CVuRaVO& grid, long row)
    {
        std::vector<std::string> texts;
        for (long col = 0; col < grid.ColumnGetCount(); ++col)
            texts.push_back(platform::ToUtf8(grid.CellGetValue(row, col)));
        return texts;
    }

    std::string folder;
};

}  // namespace

TEST_F(DialogHuizongTest, SwitchesAndTicksShapeTheSummary)
{
    CTableView* view = Open("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    EXPECT_EQ(view->m_iSummaryMode, 1);
    EXPECT_EQ(CDialogHuizong::Values(panel.NameList()), (std::vector<std::string>{"灯具", "开关"}));

    Click(panel.FloorSwitch());
    Click(panel.RoomSwitch());
    // Floors and rooms in the one order of group values (not the rows'),
    // every one ticked.
    EXPECT_EQ(CDialogHuizong::Values(panel.FloorList()), (std::vector<std::string>{"1F", "2F"}));
    EXPECT_EQ(CDialogHuizong::TickedValues(panel.RoomList()), (std::vector<std::string>{"厨房", "卫生间"}));
    EXPECT_EQ(view->m_iSummaryMode, 1);  // nothing changes before 重新汇总

    dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane()->OnResetFilter();
    // With both switches on, the summary groups by floor and room together.
    EXPECT_EQ(view->m_iSummaryMode, 5);
    const std::vector<std::string> header = Row(view->m_Grid, 0);
    ASSERT_GE(header.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 4),
              (std::vector<std::string>{"序号", "楼层", "房号", "项目名称"}));
    // The title line and three others: 灯具 and 开关 in 1F 厨房, 灯具 in 2F 卫生间.
    EXPECT_EQ(view->m_Grid.RowGetCount(), 4);

    // An unticked name's rows go.
    CVuRaVO& names = panel.NameList();
    // In the panel's lists, column 1 holds the tick and column 2 the value, below a title line.
    for (long row = 1; row < names.RowGetCount(); ++row)
        if (platform::ToUtf8(names.CellGetValue(row, 2)) == "开关")
            names.CellSetChecked(row, 1, 0);
    dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane()->OnResetFilter();
    ASSERT_EQ(view->m_Grid.RowGetCount(), 3);
    for (long row = 1; row < 3; ++row)
        EXPECT_EQ(Row(view->m_Grid, row)[3], "灯具");

    // The location switch sets the key option at once.
    Click(panel.LocationSwitch());
    // No OnResetFilter comes between the click and this check, unlike for the floor and room
    // switches.
    EXPECT_EQ(view->m_iNameWithLocation, 1);
}

TEST_F(DialogHuizongTest, TheDetailsSwitchesChooseOneStyle)
{
    CTableView* view = Open("工程量计算明细表");
    ASSERT_NE(view, nullptr);
    CDialogHuizong& panel = Panel(view);
    // The details table uses the same three check boxes as the summary, but under other labels and
    // as alternatives: ticking one clears the others.
    EXPECT_EQ(panel.FloorSwitch()->GetLabel(), wxString::FromUTF8("家装"));
    EXPECT_TRUE(panel.FloorSwitch()->GetValue());
    EXPECT_EQ(view->m_iSummaryMode, 4);
    // 家装: rows under floor and room headers.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 1)), "楼层->房号：1F->厨房");

    Click(panel.RoomSwitch());
    EXPECT_TRUE(panel.RoomSwitch()->GetValue());
    EXPECT_FALSE(panel.FloorSwitch()->GetValue());
    EXPECT_FALSE(panel.LocationSwitch()->GetValue());
    // The floor list belongs to the style just left, so it is hidden at once, while the mode is
    // checked only after OnResetFilter.
    EXPECT_FALSE(panel.FloorList().GetWindow()->IsShown());
    dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane()->OnResetFilter();
    EXPECT_EQ(view->m_iSummaryMode, 2);
    // The first line is again a group header, now naming the item instead of the floor and room.
    EXPECT_EQ(platform::ToUtf8(view->m_Grid.CellGetValue(1, 1)), "项目名称：开关");
}

TEST_F(DialogHuizongTest, ARenamedItemKeepsItsTickOrMergesIntoTheListedName)
{
    CTableView* view = Open("工程量汇总表");
    ASSERT_NE(view, nullptr);
    CTableGuolv& pane = *dynamic_cast<CTableFrame*>(view->GetFrame())->GetFilterPane();
    CVuRaVO& names = Panel(view).NameList();
    // As a summary edit does: the rows take the new name, then the pane.
    auto rename = [&](const std::string& from, const std::string& to) {
        for (const auto& row : view->GetTable()->listRow)
            if (row->strMingcheng == from)
                row->strMingcheng = to;
        pane.RenameFilterKey(from, to);
    };
    names.CellSetChecked(2, 1, 0);  // 开关 unticked
    rename("开关", "插座");
    EXPECT_EQ(CDialogHuizong::Values(names), (std::vector<std::string>{"灯具", "插座"}));
    EXPECT_EQ(names.CellGetChecked(2, 1), 0);
    // The view's key set still has the name ticked although its box is clear, as no OnResetFilter
    // has run; -1 means the set doesn't hold the name.
    EXPECT_EQ(view->m_KeySets.names.Tick("插座"), 1);
    EXPECT_EQ(view->m_KeySets.names.Tick("开关"), -1);
    rename("插座", "灯具");
    EXPECT_EQ(CDialogHuizong::Values(names), (std::vector<std::string>{"灯具"}));
    // The unticked 插座 merges into 灯具, and the name already listed keeps its own tick.
    EXPECT_EQ(names.CellGetChecked(1, 1), 1);
}
