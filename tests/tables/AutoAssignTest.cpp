// The automatic assignment of bill and norm codes: rule choice, conditions
// and the norm search on a norm library read by the library code; the
// commands of the table window, the template editor and the chooser on the
// seed "ZiDongDuiying.zd" the build puts in the program folder.
#include "ui/FileDialogs.h"
#include "app/manager/ManagerFixture.h"
#include "app/project/ProjectCommands.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "settings/store/SettingsSchema.h"
#include "libraries/DialogZidongDinge.h"
#include "libraries/records/TemplateFile.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Worker.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/DamagedDatabase.h"
#include "support/GridClipboard.h"
#include "support/NormLibraryFile.h"
#include "support/TempDir.h"
#include "support/WorkbookDump.h"
#include "support/WorkbookReader.h"
#include "tables/fill/AutoAssign.h"
#include "tables/DialogGrid.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/DialogJindu.h"
#include "ui/ProGridButton.h"
#include "ui/TickList.h"

#include <sqlite3.h>
#include <wx/config.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace managertest;
using autoassign::ParseCondition;

ZIDONG_QD_DE Rule(const char* keywords, const char* bill = "", const char* condition = "", const char* fixed = "",
                  const char* scope = "", const char* normKeyword = "", const char* billName = "")
{
    ZIDONG_QD_DE rule;
    rule.strData = keywords;
    rule.strQingdanNum = bill;
    rule.strQingdanName = billName;
    rule.strDataDinge = normKeyword;
    rule.strTiaojian = condition;
    rule.strVal = fixed;
    rule.strFenwei = scope;
    return rule;
}

// Volume "第八册 给排水" of the type "装修": pipes DN20, DN25, DN32 and a
// second item whose sizes carry two numbers.
std::vector<testsupport::NormVolumeFixture> AssignNormLibrary()
{
    return {{"第八册 给排水",
             {{"第一章 管道",
               {{"镀锌钢管", "m", "031001001", {{"DN20", "8-1"}, {"DN25", "8-2"}, {"DN32", "8-3"}}},
                {"塑料管", "m", "031001006", {{"DN15", "8-10"}, {"DN20", "8-11"}}}}},
              {"第二章 风口", {{"百叶风口", "个", "030703007", {{"300*200", "8-40"}, {"400*300", "8-41"}}}}}}}};
}

LibraryMap LoadAssignLibrary(const testsupport::TempFolder& folder)
{
    const fs::path file = folder.Path() / "安装定额.bj";
    testsupport::WriteNormLibrary(file, AssignNormLibrary());
    return LoadNormLibrary(file, "装修");
}

std::vector<std::string> CandidateCodes(const std::vector<ZIDONG_QD_DE_FIND>& candidates)
{
    std::vector<std::string> codes;
    for (const auto& c : candidates)
        codes.push_back(c.strDinge);
    return codes;
}

TEST(AutoAssignRules, TheRuleCoveringMostOfTheRowTextWins)
{
    const std::vector<ZIDONG_QD_DE> rules{Rule(";"), Rule("钢管"), Rule("镀锌钢管;DN"), Rule(""), Rule("DN;镀锌")};
    struct Case {
        std::vector<ZIDONG_QD_DE> rules;
        const char* text;
        int rule;
    };
    for (const Case& c : {Case{rules, "镀锌钢管￥DN25", 2},  // more keyword text than "钢管" and the earlier tie
                          Case{rules, "焊接钢管￥DN25", 1},  // a real keyword beats ";"
                          Case{rules, "灯具￥", 0},           // ";" matches every row
                          Case{rules, "镀锌 DN", 4},
                          // The rest is counted in characters: four ASCII ones beat two Chinese ones,
                          Case{{Rule("镀锌"), Rule("DN25")}, "镀锌钢管￥DN25", 1},
                          // and two plus two tie with four, the earlier rule winning either way round.
                          Case{{Rule("钢管;DN"), Rule("镀锌钢管")}, "镀锌钢管￥DN25", 0},
                          Case{{Rule("镀锌钢管"), Rule("钢管;DN")}, "镀锌钢管￥DN25", 0},
                          // A keyword found where another one's start broke off.
                          Case{{Rule("abcd"), Rule("bce")}, "abce", 1},
                          Case{{Rule("ab;b")}, "aab", 0},
                          Case{{Rule("镀锌钢管;DN"), Rule("钢管;DN32")}, "镀锌钢钢管 DN3DN32", 1}})
        EXPECT_EQ(autoassign::SelectRule(c.rules, c.text), c.rule) << c.text << " " << c.rules[0].strData;
    // Empty keywords never match; without ";" nothing matches "灯具".
    EXPECT_EQ(autoassign::SelectRule({Rule(""), Rule("钢管")}, "灯具"), -1);
    EXPECT_EQ(autoassign::SplitKeywords("a;;b;"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(AutoAssignRules, NumbersAreSubstitutedByLetter)
{
    EXPECT_EQ(autoassign::NumbersOf("YJV-4x25 1.5.2"), (std::vector<std::string>{"4", "25", "1.5.2"}));
    EXPECT_EQ(autoassign::SubstituteRowNumbers("风口￥300*200", "A*B"), "300*200");
    EXPECT_EQ(autoassign::SubstituteRowNumbers("DN25", "A+C"), "25+");
    EXPECT_EQ(autoassign::SubstituteCandidateNumbers("管￥DN25 3", ""), " 25 3 ");
    EXPECT_EQ(autoassign::SubstituteCandidateNumbers("管", ""), "  ");
    EXPECT_EQ(autoassign::SubstituteCandidateNumbers("1 2 3 4 5 6 7 8", "g-a"), "7-1");
    EXPECT_EQ(autoassign::EvaluatedSide(nullptr, "300*200"), "60000");
    EXPECT_EQ(autoassign::EvaluatedSide(nullptr, "300+200"), "300+200");
    EXPECT_EQ(autoassign::EvaluatedSide(nullptr, "3*"), "");
    EXPECT_EQ(autoassign::LeadingWholeNumber("  -12.5x"), -12);
    EXPECT_EQ(autoassign::LeadingWholeNumber("x1"), 0);
}

TEST(AutoAssignRules, ConditionsChooseTheCandidate)
{
    testsupport::TempFolder folder;
    const LibraryMap library = LoadAssignLibrary(folder);
    struct Case {
        const char* condition;
        const char* rowText;
        const char* scope;
        const char* expected;  // norm code, "" for none
    };
    const Case cases[] = {
        {"A<=a", "镀锌钢管￥DN25", "第八册 给排水￥第一章 管道￥镀锌钢管", "8-2"},
        {"A>a", "镀锌钢管￥DN25", "第八册 给排水￥第一章 管道￥镀锌钢管", "8-2"},
        {" A >= a ", "镀锌钢管￥DN22", "第八册 给排水￥第一章 管道￥镀锌钢管", "8-2"},
        // Nothing large enough: the last candidate.
        {"A<a", "镀锌钢管￥DN50", "第八册 给排水￥第一章 管道￥镀锌钢管", "8-3"},
        // Containment: the row's first number among the candidate's numbers.
        {"", "镀锌钢管￥DN32", "第八册 给排水￥第一章 管道￥镀锌钢管", "8-3"},
        {"", "镀锌钢管￥DN40", "第八册 给排水￥第一章 管道￥镀锌钢管", ""},
        // Products are evaluated before they are compared.
        {"A*B<=a*b", "风口￥350*250", "第八册 给排水￥第二章 风口", "8-41"},
        // "A=a": the same number exactly.
        {"A=a", "管￥DN20", "第八册 给排水￥第一章 管道", "8-1"},
        {"A=a", "管￥DN21", "第八册 给排水￥第一章 管道", ""},
    };
    for (const Case& c : cases) {
        const std::vector<ZIDONG_QD_DE> rules{Rule("", "B", c.condition, "", c.scope)};
        std::vector<ZIDONG_QD_DE> matching = rules;
        matching[0].strData = ";";
        const auto plan = autoassign::PlanAssignments({c.rowText}, matching, library, "装修", nullptr);
        ASSERT_EQ(plan.size(), 1u) << c.condition;
        EXPECT_EQ(plan[0].normCode, c.expected) << c.condition << " " << c.rowText;
        EXPECT_EQ(plan[0].kind, *c.expected ? autoassign::AssignCase::Candidate : autoassign::AssignCase::NoCandidate);
    }
    const autoassign::Condition plus = ParseCondition("a+b");
    EXPECT_EQ(plus.rowSide, "A+B");
    EXPECT_EQ(plus.test, autoassign::ConditionTest::Contains);
}

TEST(AutoAssignRules, TheScopeAndKeywordBoundTheSearch)
{
    testsupport::TempFolder folder;
    const LibraryMap library = LoadAssignLibrary(folder);
    struct Case {
        const char* scope;
        const char* keyword;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        // A volume alone: an item whose name holds the keyword gives every
        // size, the others their sizes that hold it.
        {"第八册 给排水￥", "DN20", {"8-1", "8-11"}},
        {"第八册 给排水￥", "塑料", {"8-10", "8-11"}},
        {"【装修】第八册 给排水￥第二章 风口", "", {"8-40", "8-41"}},
        // An item: all its sizes, whatever the keyword.
        {"第八册 给排水￥第一章 管道￥塑料管", "无此", {"8-10", "8-11"}},
        {"第八册 给排水", "", {}},
        {"第八册 给排水￥第一章 管道￥镀锌钢管￥DN20", "", {}},
        {"第九册￥第一章 管道", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CandidateCodes(autoassign::FindNormCandidates(library, "装修", c.scope, c.keyword)), c.codes)
            << c.scope;
}

// ---- the table window ------------------------------------------------------------

class AutoAssignWindowTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        folder = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, folder); });
        testsupport::WriteNormLibrary(fs::path(folder) / "安装定额.bj", AssignNormLibrary());
    }

    // Main rows (name, location, increment); the last one carries a related
    // row named like the first.
    void StoreRows(const std::vector<std::array<const char*, 3>>& rows)
    {
        Project project;
        project.strFolder = folder;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        int id = 0;
        for (const auto& [name, location, increment] : rows) {
            RowData row;
            row.iCount = ++id;
            row.iShunxu = id;
            row.strMingcheng = name;
            row.strGuige = location;
            row.strGong = "2";
            row.strDinge = increment;
            row.strXishu = "1";
            row.strDrawName = "一层";
            row.strDingeCode = "OLD";
            if (id == static_cast<int>(rows.size())) {
                auto child = std::make_unique<RowData>();
                child->iCount = 100;
                child->strMingcheng = rows.front()[0];
                child->strGuige = rows.front()[1];
                child->strGong = "3";
                child->strXishu = "1";
                child->strDrawName = "一层";
                child->strDingeCode = "OLD";
                row.AddChild(std::move(child));
            }
            store.Access_AddRow(project.Db(), row);
        }
        store.Access_Close(project);
    }

    void WriteTemplates(const std::vector<std::pair<std::string, std::vector<ZIDONG_QD_DE>>>& categories)
    {
        platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
        AutoAssignTemplates templates;
        for (const auto& [name, rules] : categories) {
            auto category = std::make_unique<ZIDONG_QD_DE_FENLEI>();
            category->strLeibie = name;
            for (const ZIDONG_QD_DE& rule : rules)
                category->listRule.push_back(std::make_unique<ZIDONG_QD_DE>(rule));
            templates.push_back(std::move(category));
        }
        WriteAutoAssignTemplates(db, templates);
    }

    CTableView* OpenSummary()
    {
        DoubleClick(Find({"A", "一层"}));
        Project* project = FindProject("A");
        if (!project || !project->database)
            return nullptr;
        auto* frame = dynamic_cast<CTableFrame*>(OpenTableWindow(m_mainFrame, project->pTable.get(), "工程量汇总表"));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    // Runs `command` and, once the chooser shows, `inChooser` on it; a
    // chooser still open afterwards is ended with wxID_ABORT.
    static void WithChooser(const std::function<void()>& command, const std::function<void(CDialogZDSelect&)>& inChooser)
    {
        wxTheApp->CallAfter([inChooser] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* chooser = dynamic_cast<CDialogZDSelect*>(window); chooser && chooser->IsModal()) {
                    inChooser(*chooser);
                    if (chooser->IsModal())
                        chooser->EndModal(wxID_ABORT);
                }
        });
        command();
    }

    static void Tick(CDialogZDSelect& chooser, const char* name)
    {
        for (long row = 1; row < chooser.m_Grid.RowGetCount(); ++row)
            if (chooser.m_Grid.CellGetValue(row, 2) == U(name))
                chooser.m_Grid.CellSetChecked(row, 1, 1);
    }

    // 自动套清单定额 in `view` with the one category ticked.
    static void RunTicking(CTableView& view, const char* category)
    {
        WithChooser([&] { view.OnAutoApplyNorms(); }, [&](CDialogZDSelect& chooser) {
            Tick(chooser, category);
            PressKey(chooser, WXK_RETURN);
        });
    }

    static void PressKey(wxWindow& window, int key)
    {
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        window.GetEventHandler()->ProcessEvent(press);
    }

    // Per row id: the stored increment, norm code and bill code.
    std::map<int, std::array<std::string, 3>> StoredCodes(const char* table)
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadOnly);
        std::map<int, std::array<std::string, 3>> codes;
        auto query = db.Prepare(std::string("SELECT iCount, strDinge, strDingeCode, strQingdanCode FROM ") + table);
        while (query.Step())
            codes[query.GetInt(0)] = {query.GetText(1), query.GetText(2), query.GetText(3)};
        return codes;
    }

    // 输出到Excel表 into `workbook`.
    static void ExportToExcel(CTableView& view, const fs::path& workbook)
    {
        ProjectCommandChoosers choosers;
        choosers.saveFile = [&](wxWindow*, const wxString&, const wxString&) { return workbook; };
        const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
        view.OnExportToExcel();
        SetProjectCommandChoosers(previous);
    }

    // Project A's bill summary, opened beside the windows open already.
    CTableView* OpenBillSummary()
    {
        auto* frame = dynamic_cast<CTableFrame*>(
            OpenTableWindow(m_mainFrame, FindProject("A")->pTable.get(), "工程量清单汇总表"));
        testsupport::RunEventLoopFor(50ms);
        return frame ? dynamic_cast<CTableView*>(frame->GetView()) : nullptr;
    }

    // Each line of a bill summary as its 项目编码 and 工程量.
    static std::vector<std::string> CodesAndQuantities(const CVuRaVO& grid)
    {
        const long code = platform::FindVuRaVOColumn(grid, U("项目编码"), 1);
        const long quantity = platform::FindVuRaVOColumn(grid, U("工程量"), 1);
        std::vector<std::string> shown;
        for (long row = 1; row < grid.RowGetCount(); ++row)
            shown.push_back(platform::ToUtf8(grid.CellGetValue(row, code)) + "|" +
                            platform::ToUtf8(grid.CellGetValue(row, quantity)));
        return shown;
    }

    long LineOf(const CVuRaVO& grid, const char* name)
    {
        for (long row = 1; row < grid.RowGetCount(); ++row)
            if (grid.CellGetValue(row, 1) == U(name))
                return row;
        return -1;
    }

    std::string folder;
};

TEST_F(AutoAssignWindowTest, TickedCategoriesGiveTheRowsTheirCodes)
{
    StoreRows({{"镀锌钢管", "DN25", "{墙&抹灰}"}, {"灯具", "", ""}, {"塑料管", "DN18", ""}, {"阀门", "", ""}});
    WriteTemplates({{"照明", {Rule("灯具;X", "030412001")}},
                    {"给水",
                     {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管"),
                      Rule("塑料管", "031001006", "A<=a", "", "第八册 给排水￥第一章 管道￥塑料管")}},
                    {"阀门", {Rule("阀门", "031003001", "", "", "无此册")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    const long pipe = LineOf(grid, "镀锌钢管");
    const long plastic = LineOf(grid, "塑料管");
    const long lamp = LineOf(grid, "灯具");
    const long valve = LineOf(grid, "阀门");
    ASSERT_GT(std::min({pipe, plastic, lamp, valve}), 0);
    const long lampColour = grid.RowGetBackColor(lamp);
    const long quantity = platform::FindVuRaVOColumn(grid, U("工程量"), 1);
    const wxString pipeQuantity = grid.CellGetValue(pipe, quantity);

    std::vector<std::string> offered;
    WithChooser([&] { view->OnAutoApplyNorms(); }, [&](CDialogZDSelect& chooser) {
        offered = chooser.m_listLeibie;
        Tick(chooser, "阀门");
        Tick(chooser, "给水");
        PressKey(chooser, WXK_RETURN);
    });
    EXPECT_EQ(offered, (std::vector<std::string>{"照明", "给水", "阀门"}));
    // The run tells what it gave, and why the valve took no norm code.
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，3行套上清单编码。\n"
                                                           "规则“阀门”没有套上定额：查找范围“无此册”中没有相符的定额")}));

    // Colours alternate over the assigned rows in grid order; the pipes,
    // whose increment names no value, stay pink.
    std::vector<long> assigned{pipe, plastic, valve};
    std::sort(assigned.begin(), assigned.end());
    for (std::size_t i = 0; i < assigned.size(); ++i) {
        const long colour = assigned[i] == pipe ? 0xC8C8FF
                            : i % 2 == 0        ? static_cast<long>(autoassign::kAssignedColourEven)
                                                : static_cast<long>(autoassign::kAssignedColourOdd);
        EXPECT_EQ(grid.RowGetBackColor(assigned[i]), colour) << i;
    }
    EXPECT_EQ(grid.RowGetBackColor(lamp), lampColour);
    EXPECT_EQ(grid.CellGetValue(pipe, quantity), U("镀锌钢管 ") + pipeQuantity);

    // Codes go to the code columns of Row and RowChild; increments stay.
    const auto rows = StoredCodes("Row");
    // A template's 9-digit bill item takes the project's 12-digit form of it.
    EXPECT_EQ(rows.at(1), (std::array<std::string, 3>{"{墙&抹灰}", "2-1001", "031001001001"}));
    EXPECT_EQ(rows.at(2), (std::array<std::string, 3>{"", "OLD", ""}));
    EXPECT_EQ(rows.at(3), (std::array<std::string, 3>{"", "8-11", "031001006001"}));
    // No candidate: the bill code alone, the norm code kept.
    EXPECT_EQ(rows.at(4), (std::array<std::string, 3>{"", "OLD", "031003001001"}));
    EXPECT_EQ(StoredCodes("RowChild").at(100), (std::array<std::string, 3>{"", "2-1001", "031001001001"}));
    auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(pipe, 1);
    ASSERT_EQ(entry->listRow.size(), 2u);
    for (const RowData* row : entry->listRow) {
        EXPECT_EQ(row->strDingeCode, "2-1001");
        EXPECT_EQ(row->strQingdanCode, "031001001001");
    }
    EXPECT_EQ(entry->listRow.front()->strDinge, "{墙&抹灰}");

    // The bill summary then sums the pipes under their bill code, with the
    // quantity the summary shows for them.
    auto* bills = dynamic_cast<CTableFrame*>(
        OpenTableWindow(m_mainFrame, FindProject("A")->pTable.get(), "工程量清单汇总表"));
    ASSERT_NE(bills, nullptr);
    CVuRaVO& billGrid = dynamic_cast<CTableView*>(bills->GetView())->m_Grid;
    const long code = platform::FindVuRaVOColumn(billGrid, U("项目编码"), 1);
    const long billQuantity = platform::FindVuRaVOColumn(billGrid, U("工程量"), 1);
    ASSERT_GT(std::min(code, billQuantity), 0);
    long pipeBill = -1;
    for (long row = 1; row < billGrid.RowGetCount(); ++row)
        if (billGrid.CellGetValue(row, code) == U("031001001001") && pipeBill < 0)
            pipeBill = row;
    ASSERT_GT(pipeBill, 0);
    EXPECT_EQ(billGrid.CellGetValue(pipeBill, billQuantity), pipeQuantity);
    EXPECT_EQ(billGrid.CellGetValue(pipeBill + 1, code), U("2-1001"));
    EXPECT_EQ(billGrid.CellGetValue(pipeBill + 1, billQuantity), pipeQuantity);
}

// After an assignment the 工程量 cell shows the chosen item's name before the
// number; the export, the selection sum and the comparisons still take the
// number.
TEST_F(AutoAssignWindowTest, AssignedRowsKeepTheirQuantityForExportSumAndComparison)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"塑料管", "DN18", ""}});
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strOldJisuanshi='10', strOldBeishu='1'");
    }
    WriteTemplates({{"给水",
                     {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管"),
                      Rule("塑料管", "031001006", "A<=a", "", "第八册 给排水￥第一章 管道￥塑料管")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    // Reviewed: the rows compare with their pre-review quantity.
    App().AppSettings.m_setHuizong = SetHuizong{};
    FindProject("A")->iShenji = 1;
    view->m_iNameWithLocation = 1;
    view->RefreshTableGrid();
    CVuRaVO& grid = view->m_Grid;
    const long pipe = LineOf(grid, "镀锌钢管");
    const long plastic = LineOf(grid, "塑料管");
    ASSERT_GT(std::min(pipe, plastic), 0);
    const long quantity = platform::FindVuRaVOColumn(grid, U("工程量"), 1);
    const long confirmed = platform::FindVuRaVOColumn(grid, U("确认量"), 1);
    const long change = platform::FindVuRaVOColumn(grid, U("改动增减量"), 1);
    ASSERT_GT(std::min({quantity, confirmed, change}), 0);

    RunTicking(*view, "给水");
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，2行套上清单编码。")}));
    m_messages.Clear();
    ASSERT_EQ(grid.CellGetValue(pipe, quantity), U("镀锌钢管 5.00"));
    ASSERT_TRUE(grid.CellGetValue(plastic, quantity).EndsWith(" 2.00"));

    view->OnExportPricingFormat();
    ASSERT_NE(view->m_pGridDialog, nullptr);
    const CVuRaVO& exported = view->m_pGridDialog->m_wndGrid;
    std::vector<std::string> quantities;
    for (long row = 1; row < exported.RowGetCount(); ++row)
        quantities.push_back(platform::ToUtf8(exported.CellGetValue(row, exported.ColumnGetCount() - 1)));
    std::sort(quantities.begin(), quantities.end());
    EXPECT_EQ(quantities, (std::vector<std::string>{"2.00", "5.00"}));

    auto send = [&](wxEventType type, long row, long col) {
        CVuRaVOEvent event(type, CTableView::IDC_TABLE_GRID);
        event.nRow = row;
        event.nCol = col;
        grid.GetWindow()->GetParent()->GetEventHandler()->ProcessEvent(event);
    };
    testsupport::SelectGridBlock(*grid.GetWindow(), 1, quantity, 2, quantity);
    send(EVT_VURAVO_LCLICK_UP, plastic, quantity);
    EXPECT_EQ(platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)), "选中单元格合计：7.00");

    // A confirmed quantity cleared again: the row's own 2.00 against 10.00.
    grid.CellSetText(plastic, confirmed, "");
    send(EVT_VURAVO_CELL_END_EDIT, plastic, confirmed);
    EXPECT_EQ(platform::ToUtf8(grid.CellGetValue(plastic, change)), "-8.00");
    EXPECT_TRUE(m_messages.Texts().empty());

    // The summary's workbook holds the quantities, not the names shown
    // before them; the save dialog offers the project's and the table's name
    // and starts in the project's folder while the user has no last folder.
    testsupport::TempFolder out;
    const fs::path workbook = out.Path() / fs::path(u8"汇总.xlsx");
    std::vector<frame::FileRequest> asked;
    const ProjectCommandChoosers previousChoosers = SetProjectCommandChoosers({});
    const frame::FileDialogAnswer previousAnswer = frame::SetFileDialogAnswer([&](const frame::FileRequest& request) {
        asked.push_back(request);
        return std::vector<fs::path>{workbook};
    });
    wxConfigBase::Get()->DeleteEntry("FileDialogs/LastFolder");
    view->OnExportToExcel();
    frame::SetFileDialogAnswer(previousAnswer);
    SetProjectCommandChoosers(previousChoosers);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_STREQ(asked[0].title, "导出到Excel文件");
    EXPECT_EQ(asked[0].defaultName, U("A-工程量汇总表.xlsx"));
    EXPECT_EQ(asked[0].folder, fs::path(folder));
    const auto book = testsupport::SheetRows(workbook);
    ASSERT_EQ(book.size(), 3u);
    const auto title = std::find(book[0].begin(), book[0].end(), "工程量");
    ASSERT_NE(title, book[0].end());
    const auto at = static_cast<std::size_t>(title - book[0].begin());
    std::map<std::string, std::string> written;
    for (std::size_t line = 1; line < book.size(); ++line)
        written[book[line].at(1)] = book[line].at(at);
    EXPECT_EQ(written, (std::map<std::string, std::string>{{"镀锌钢管", "5"}, {"塑料管", "2"}}));
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("已导出到：") + platform::PathToWx(workbook)}));
}

// A summary row with a row counted 0 for want of a value stays pink through
// an assignment, which gives the row no value, and its workbook and its
// print carry the pink.
TEST_F(AutoAssignWindowTest, ARowWithoutValueStaysPinkAndItsWorkbookAndPrintShowIt)
{
    // The pipes: a row without value and the related row of 塑料管.
    StoreRows({{"镀锌钢管", "DN25", ""}, {"塑料管", "DN18", ""}});
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("UPDATE Row SET strGong='2*长' WHERE iCount=1");
    }
    WriteTemplates({{"给水",
                     {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管"),
                      Rule("塑料管", "031001006", "A<=a", "", "第八册 给排水￥第一章 管道￥塑料管")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    const long pipe = LineOf(grid, "镀锌钢管");
    const long plastic = LineOf(grid, "塑料管");
    ASSERT_GT(std::min(pipe, plastic), 0);
    constexpr long kPink = 0xC8C8FF;
    ASSERT_EQ(grid.RowGetBackColor(pipe), kPink);

    RunTicking(*view, "给水");
    ASSERT_EQ(StoredCodes("Row").at(2)[2], "031001006001");  // both were assigned
    EXPECT_EQ(grid.RowGetBackColor(pipe), kPink);
    EXPECT_NE(grid.RowGetBackColor(plastic), kPink);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，2行套上清单编码。")}));
    m_messages.Clear();

    // 输出到Excel表: the pipe's row filled pink, the other row not.
    testsupport::TempFolder out;
    const fs::path workbook = out.Path() / fs::path(u8"汇总.xlsx");
    ExportToExcel(*view, workbook);
    const auto sheets = testsupport::DumpWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u);
    const testsupport::DumpedSheet& sheet = sheets.front();
    for (const char* column : {"A", "B"}) {
        EXPECT_EQ(sheet.Cell(column + std::to_string(pipe + 1)).fill, "FFC8C8") << column;
        EXPECT_EQ(sheet.Cell(column + std::to_string(plastic + 1)).fill, "-") << column;
    }
    EXPECT_EQ(sheet.Value("B" + std::to_string(pipe + 1)), "镀锌钢管");

    // 打印预览: the print grid has the pink on the pipe's row alone.
    wxCommandEvent preview(wxEVT_MENU, 33083);
    view->GetFrame()->GetEventHandler()->ProcessEvent(preview);
    CVuRaVO& print = view->PrintGrid();
    ASSERT_EQ(print.RowGetCount(), grid.RowGetCount());
    EXPECT_EQ(print.RowGetBackColor(pipe), kPink);
    EXPECT_NE(print.RowGetBackColor(plastic), kPink);
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetLabel() == U("打印预览窗口"))
            window->Close(true);
    testsupport::RunEventLoopFor(50ms);
}

// Each rule that gives no norm code is named with its reason: no row fits
// its keywords, it has neither a fixed code nor a 查找范围, or no norm of its
// 查找范围 meets its 条件.
TEST_F(AutoAssignWindowTest, TheRunReportsItsCountsAndWhyARuleGaveNoNormCode)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"阀门", "", ""}, {"塑料管", "DN99", ""}});
    WriteTemplates({{"给水",
                     {Rule("水表", "031003013"), Rule("阀门", "031003001"),
                      Rule("塑料管", "031001006", "A=a", "", "第八册 给排水￥第一章 管道￥塑料管"),
                      Rule("镀锌钢管;DN", "031001001", "", "2-1001")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    RunTicking(*view, "给水");
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<wxString>{U("自动套清单定额完毕：1行套上定额编码，3行套上清单编码。\n"
                                       "规则“水表”没有套上定额：没有与关键字相符的行\n"
                                       "规则“阀门”没有套上定额：没有唯一数据对应，也没有查找范围\n"
                                       "规则“塑料管”没有套上定额：查找范围“第八册 给排水￥第一章 管道￥塑料管”中没有符合条件“A=a”的定额")}));
    const auto rows = StoredCodes("Row");
    EXPECT_EQ(rows.at(1), (std::array<std::string, 3>{"", "2-1001", "031001001001"}));
    EXPECT_EQ(rows.at(2), (std::array<std::string, 3>{"", "OLD", "031003001001"}));
    EXPECT_EQ(rows.at(3), (std::array<std::string, 3>{"", "OLD", "031001006001"}));
}

// A run again with the same rules finds every row holding the codes it
// gives: it reports them as before and writes no record.
TEST_F(AutoAssignWindowTest, ARunAgainWithTheSameRulesWritesNoRow)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"阀门", "", ""}});
    WriteTemplates({{"给水", {Rule("阀门", "031003001"), Rule("镀锌钢管;DN", "031001001", "", "2-1001")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    RunTicking(*view, "给水");
    const std::vector<wxString> told = m_messages.Texts();
    const auto rows = StoredCodes("Row");
    ASSERT_EQ(rows.at(1), (std::array<std::string, 3>{"", "2-1001", "031001001001"}));
    const int written = sqlite3_total_changes(view->m_Database->Handle());

    m_messages.Clear();
    RunTicking(*view, "给水");
    EXPECT_EQ(m_messages.Texts(), told);
    EXPECT_EQ(sqlite3_total_changes(view->m_Database->Handle()), written);
    EXPECT_EQ(StoredCodes("Row"), rows);
}

// Run in the bill summary, which groups by the codes: it refills at once,
// each row under the bill code the run stored with its norm line and none
// left under 未套清单项目, and an export right after writes the codes; the
// quantity summary open beside it refills when the user turns to it.
TEST_F(AutoAssignWindowTest, ARunInTheBillSummaryShowsAndExportsTheCodesItStored)
{
    // 镀锌钢管 5 (2 and the related 3 of 塑料管), 灯具 2, 塑料管 2.
    StoreRows({{"镀锌钢管", "DN25", ""}, {"灯具", "", ""}, {"塑料管", "DN18", ""}});
    WriteTemplates({{"给水",
                     {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管", "镀锌钢管"),
                      Rule("塑料管", "031001006", "A<=a", "", "第八册 给排水￥第一章 管道￥塑料管", "", "塑料管"),
                      Rule("灯具", "030412001", "", "", "", "", "普通灯具")}}});
    Start();
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    CTableView* bills = OpenBillSummary();
    ASSERT_NE(bills, nullptr);
    ASSERT_EQ(CodesAndQuantities(bills->m_Grid).front(), "未套清单项目|");

    RunTicking(*bills, "给水");
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，3行套上清单编码。\n"
                                                           "规则“灯具”没有套上定额：没有唯一数据对应，也没有查找范围")}));
    m_messages.Clear();
    const std::vector<std::string> expected = {"030412001001|2.00", "OLD|2.00", "031001001001|5.00",
                                               "2-1001|5.00",       "031001006001|2.00", "8-11|2.00"};
    EXPECT_EQ(CodesAndQuantities(bills->m_Grid), expected);

    // 计价格式导出 right after: every line's code, no unbilled heading.
    bills->OnExportPricingFormat();
    ASSERT_NE(bills->m_pGridDialog, nullptr);
    std::vector<std::string> priced;
    const CVuRaVO& pricing = bills->m_pGridDialog->m_wndGrid;
    for (long row = 1; row < pricing.RowGetCount(); ++row)
        for (long col = 0; col < pricing.ColumnGetCount(); ++col)
            priced.push_back(platform::ToUtf8(pricing.CellGetValue(row, col)));
    for (const char* code : {"030412001001", "031001001001", "031001006001", "2-1001", "8-11"})
        EXPECT_NE(std::find(priced.begin(), priced.end(), code), priced.end()) << code;
    EXPECT_EQ(std::find(priced.begin(), priced.end(), "未套清单项目"), priced.end());

    // 输出到Excel表 right after: the codes with their quantities.
    testsupport::TempFolder out;
    const fs::path workbook = out.Path() / fs::path(u8"清单.xlsx");
    ExportToExcel(*bills, workbook);
    const auto book = testsupport::SheetRows(workbook);
    ASSERT_FALSE(book.empty());
    const auto codeTitle = std::find(book[0].begin(), book[0].end(), "项目编码");
    const auto quantityTitle = std::find(book[0].begin(), book[0].end(), "工程量");
    ASSERT_NE(codeTitle, book[0].end());
    ASSERT_NE(quantityTitle, book[0].end());
    std::vector<std::string> written;
    for (std::size_t line = 1; line < book.size(); ++line)
        written.push_back(book[line].at(static_cast<std::size_t>(codeTitle - book[0].begin())) + "|" +
                          book[line].at(static_cast<std::size_t>(quantityTitle - book[0].begin())));
    EXPECT_EQ(written, (std::vector<std::string>{"030412001001|2", "OLD|2", "031001001001|5", "2-1001|5",
                                                 "031001006001|2", "8-11|2"}));

}

// Run in the quantity summary with the bill summary open: the bill summary
// shows the stored codes once the user turns to it.
TEST_F(AutoAssignWindowTest, ARunInTheQuantitySummaryReachesTheOpenBillSummary)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"灯具", "", ""}});
    WriteTemplates({{"给水", {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管")}}});
    Start();
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    CTableView* bills = OpenBillSummary();
    ASSERT_NE(bills, nullptr);
    summary->GetTableFrame()->Activate();
    testsupport::RunEventLoopFor(100ms);

    RunTicking(*summary, "给水");
    ASSERT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：1行套上定额编码，1行套上清单编码。")}));
    // The summary where the run was keeps what it showed of the run.
    const long pipe = LineOf(summary->m_Grid, "镀锌钢管");
    ASSERT_GT(pipe, 0);
    EXPECT_EQ(summary->m_Grid.CellGetValue(pipe, platform::FindVuRaVOColumn(summary->m_Grid, U("工程量"), 1)),
              U("镀锌钢管 5.00"));

    bills->GetTableFrame()->Activate();
    testsupport::RunEventLoopFor(100ms);
    const std::vector<std::string> expected = {"031001001001|5.00", "2-1001|5.00", "未套清单项目|", "|2.00"};
    EXPECT_EQ(CodesAndQuantities(bills->m_Grid), expected);
}

// Run with a drawing window open on the rows: its data table lists the
// rows the run gave codes as before, and its undo of an edit the user made
// there before the run takes back that edit alone, the run's codes staying
// stored and held; the redo gives the edit again beside them.
TEST_F(AutoAssignWindowTest, ARunBesideAnOpenDrawingWindowLeavesItsTableAndItsUndoWhole)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"灯具", "", ""}});
    WriteTemplates({{"给水", {Rule("镀锌钢管;DN", "031001001", "", "2-1001", "", "镀锌钢管")}}});
    Start();
    CTableView* summary = OpenSummary();
    ASSERT_NE(summary, nullptr);
    auto* drawing =
        dynamic_cast<CChildFrame*>(OpenDrawingWindow(m_mainFrame, FindProject("A")->FindDrawing("一层"), nullptr));
    ASSERT_NE(drawing, nullptr);
    testsupport::RunEventLoopFor(50ms);
    COutputWnd& table = *drawing->m_wndOutput;
    RowData* pipe = FindProject("A")->pTable->FindRow(1);
    ASSERT_NE(pipe, nullptr);
    const long line = table.LineOfRow(pipe);
    const long use = table.FindColumnByHeader(U("用途"));
    const long name = table.FindColumnByHeader(U("项目名称"));
    ASSERT_GT(line, 0);
    ASSERT_GT(std::min(use, name), 0);
    const auto useShown = [&] { return platform::ToUtf8(table.Grid().CellGetValue(table.LineOfRow(pipe), use)); };
    const auto drawingCommand = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        drawing->GetEventHandler()->ProcessEvent(event);
    };
    // The user types the pipe's use in the drawing window's data table.
    table.Grid().CellSetValue(line, use, U("厨房"));
    CVuRaVOEvent typed(EVT_VURAVO_CELL_END_EDIT, COutputWnd::kGridId);
    typed.nRow = line;
    typed.nCol = use;
    typed.nType = 1;
    table.GetEventHandler()->ProcessEvent(typed);
    ASSERT_EQ(pipe->strBeizhu, "厨房");

    summary->GetTableFrame()->Activate();
    testsupport::RunEventLoopFor(100ms);
    RunTicking(*summary, "给水");
    ASSERT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：1行套上定额编码，1行套上清单编码。")}));
    m_messages.Clear();
    const std::array<std::string, 3> given{"", "2-1001", "031001001001"};
    ASSERT_EQ(StoredCodes("Row").at(1), given);
    EXPECT_EQ(platform::ToUtf8(table.Grid().CellGetValue(table.LineOfRow(pipe), name)), "镀锌钢管");
    EXPECT_EQ(useShown(), "厨房");

    drawing->Activate();
    testsupport::RunEventLoopFor(100ms);
    drawingCommand(37436);  // 撤销
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(pipe->strBeizhu, "");
    EXPECT_EQ(useShown(), "");
    EXPECT_EQ(StoredCodes("Row").at(1), given);
    EXPECT_EQ(pipe->strDingeCode, "2-1001");
    EXPECT_EQ(pipe->strQingdanCode, "031001001001");

    drawingCommand(37437);  // 重复
    EXPECT_TRUE(m_messages.Texts().empty());
    EXPECT_EQ(useShown(), "厨房");
    EXPECT_EQ(StoredCodes("Row").at(1), given);
    EXPECT_EQ(StoredCodes("RowChild").at(100), given);
    EXPECT_EQ(pipe->strDingeCode, "2-1001");
}

// A template whose 清单编码 was picked from 清单库 holds the item's 9
// digits. Run in the bill summary, it gives the pipes the 12-digit code a
// row of the project holds for that item already, so the summary shows the
// item once with all its quantity, and a new item its first serial; a
// second run keeps the codes.
TEST_F(AutoAssignWindowTest, ATemplatesNineDigitItemTakesTheCodeTheProjectsRowsOfItHold)
{
    // 镀锌钢管 5 (2 and the related 3 of 塑料管), 旧管 2, 塑料管 2.
    StoreRows({{"镀锌钢管", "DN25", ""}, {"旧管", "", ""}, {"塑料管", "DN18", ""}});
    platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite)
        .Execute("UPDATE Row SET strQingdanCode='031001001002' WHERE iCount=2");
    WriteTemplates({{"给水",
                     {Rule("镀锌钢管;DN", "031001001", "", "2-1001"), Rule("塑料管", "031001006", "", "8-11")}}});
    Start();
    ASSERT_NE(OpenSummary(), nullptr);
    CTableView* bills = OpenBillSummary();
    ASSERT_NE(bills, nullptr);
    const auto run = [&] {
        RunTicking(*bills, "给水");
        EXPECT_EQ(m_messages.Texts(),
                  (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，2行套上清单编码。")}));
        m_messages.Clear();
    };
    // The bill lines of the two items' codes.
    const auto itemLines = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : CodesAndQuantities(bills->m_Grid))
            if (line.rfind("0310010", 0) == 0)
                lines.push_back(line);
        return lines;
    };

    run();
    const auto rows = StoredCodes("Row");
    EXPECT_EQ(rows.at(1), (std::array<std::string, 3>{"", "2-1001", "031001001002"}));
    EXPECT_EQ(rows.at(2), (std::array<std::string, 3>{"", "OLD", "031001001002"}));
    EXPECT_EQ(rows.at(3), (std::array<std::string, 3>{"", "8-11", "031001006001"}));
    EXPECT_EQ(StoredCodes("RowChild").at(100), (std::array<std::string, 3>{"", "2-1001", "031001001002"}));
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"031001001002|7.00", "031001006001|2.00"}));

    // The bill row of the pipes now spans 旧管, which takes their norm code too.
    run();
    for (const auto& [id, codes] : StoredCodes("Row"))
        EXPECT_EQ(codes[2], rows.at(id)[2]) << id;
    EXPECT_EQ(itemLines(), (std::vector<std::string>{"031001001002|7.00", "031001006001|2.00"}));
}

TEST_F(AutoAssignWindowTest, MissingEmptyOrRefusedRunsChangeNothing)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"灯具", "", ""}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const auto before = StoredCodes("Row");

    // Empty templates, then no template file at all.
    view->OnAutoApplyNorms();
    fs::remove(AutoAssignDatabasePath());
    view->OnAutoApplyNorms();
    view->OnEditNormTemplate();
    view->OnExportNormTemplate();
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("清单定额自动套用模板内容是空的！"),
                                                         U("没有找到自动套定额模板文件，请导入自动套定额模板文件！"),
                                                         U("没有找到自动套定额模板文件，请导入自动套定额模板文件！"),
                                                         U("文件不存在！")}));
    m_messages.Clear();

    // A file that is no template database.
    {
        std::ofstream text(AutoAssignDatabasePath());
        text << "not a database\n";
    }
    view->OnAutoApplyNorms();
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("自动套定额模板文件无法读取")));
    m_messages.Clear();
    // The editor says so and saves nothing into it.
    {
        CDialogZidongDinge editor(m_mainFrame, view, AutoAssignDatabasePath());
        EXPECT_FALSE(editor.SaveAutoAssignTemplates());
        ASSERT_EQ(m_messages.Texts().size(), 2u);
        EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("自动套定额模板文件无法打开")));
        EXPECT_EQ(m_messages.Texts()[1], U("自动套定额模板文件没有打开，数据不能保存。"));
    }
    EXPECT_EQ(fs::file_size(AutoAssignDatabasePath()), std::string("not a database\n").size());
    m_messages.Clear();

    // Enter without a tick keeps the chooser open; "取消" ends the run.
    settingsdb::WriteZidongSeed(AutoAssignDatabasePath());
    WriteTemplates({{"给水", {Rule("镀锌钢管", "031001001", "", "2-1001")}}});
    bool openAfterEnter = false;
    WithChooser([&] { view->OnAutoApplyNorms(); }, [&](CDialogZDSelect& chooser) {
        PressKey(chooser, WXK_RETURN);
        openAfterEnter = chooser.IsModal();
        testsupport::PressButton(chooser, wxID_CANCEL);
    });
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("请勾选一项或多项")}));
    EXPECT_EQ(StoredCodes("Row"), before);

    // A store that refuses the second row: no row changes, in the file, in
    // memory or in the grid.
    {
        auto db = platform::Database::Open(fs::path(folder) / fs::path(u8"装修工程.vt"), platform::OpenMode::ReadWrite);
        db.Execute("CREATE TRIGGER refuse BEFORE UPDATE OF strDingeCode ON Row WHEN NEW.iCount = 2 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    WriteTemplates({{"全部", {Rule(";", "B1", "", "N1")}}});
    m_messages.Clear();
    const long colour = view->m_Grid.RowGetBackColor(1);
    WithChooser([&] { view->OnAutoApplyNorms(); }, [&](CDialogZDSelect& chooser) {
        Tick(chooser, "全部");
        chooser.Submit();
    });
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("清单定额没有套用，工程数据没有改变")));
    EXPECT_EQ(StoredCodes("Row"), before);
    EXPECT_EQ(view->m_Grid.RowGetBackColor(1), colour);
    for (long line = 1; line < view->m_Grid.RowGetCount(); ++line)
        for (const RowData* row : view->m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow)
            EXPECT_EQ(row->strQingdanCode, "");
}

// A run is planned and stored on a worker under the progress dialog, which
// offers 取消 and keeps every other window from input meanwhile. Stopped
// there, or refused by a store that takes no writes, the run leaves the
// project file, the rows in memory and the grid as they were: the refusal
// says so once, the stop says nothing. Left alone, it stores and shows.
TEST_F(AutoAssignWindowTest, AStoppedOrRefusedRunUnderItsProgressDialogLeavesTheProjectWhole)
{
    StoreRows({{"镀锌钢管", "DN25", ""}, {"灯具", "", ""}});
    WriteTemplates({{"全部", {Rule(";", "B1", "", "N1")}}});
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    CVuRaVO& grid = view->m_Grid;
    const long quantity = platform::FindVuRaVOColumn(grid, U("工程量"), 1);
    ASSERT_GT(quantity, 0);
    const auto rowsBefore = StoredCodes("Row");
    const auto childrenBefore = StoredCodes("RowChild");
    std::vector<long> colours;
    std::vector<wxString> quantities;
    for (long line = 1; line < grid.RowGetCount(); ++line) {
        colours.push_back(grid.RowGetBackColor(line));
        quantities.push_back(grid.CellGetValue(line, quantity));
    }
    const auto run = [&] {
        WithChooser([&] { view->OnAutoApplyNorms(); }, [&](CDialogZDSelect& chooser) {
            Tick(chooser, "全部");
            chooser.Submit();
        });
    };

    struct Case {
        const char* what;
        bool stop;    // 取消 pressed once the dialog shows
        bool refuse;  // the project file takes no writes
        size_t messages;
    };
    for (const Case& c : {Case{"取消", true, false, 0}, Case{"a store that takes no writes", false, true, 1}}) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        if (c.refuse)
            view->m_Database->Execute("PRAGMA query_only = ON");
        // The worker waits until the UI thread has served what it posted:
        // the dialog by then shows, and the user answers it.
        bool dialogShown = false, pointerReachesMainFrame = true;
        auto previousHook = SetJinduWorkerHook([&] {
            auto served = std::make_shared<std::atomic<bool>>(false);
            platform::PostToUi([&, served] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<CDialogJindu*>(window); dialog && dialog->IsShown()) {
                        dialogShown = true;
                        if (c.stop) {
                            EXPECT_TRUE(testsupport::PressButton(*dialog, CDialogJindu::IDC_STOP));
                        }
                    }
                pointerReachesMainFrame = testsupport::PointerReaches(*m_mainFrame);
                served->store(true);
            });
            for (int wait = 0; wait < 1000 && !served->load(); ++wait)
                std::this_thread::sleep_for(10ms);
        });
        run();
        SetJinduWorkerHook(std::move(previousHook));
        if (c.refuse)
            view->m_Database->Execute("PRAGMA query_only = OFF");
        EXPECT_TRUE(dialogShown);
        EXPECT_FALSE(pointerReachesMainFrame);
        ASSERT_EQ(m_messages.Texts().size(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("清单定额没有套用，工程数据没有改变")));
        }
        EXPECT_EQ(StoredCodes("Row"), rowsBefore);
        EXPECT_EQ(StoredCodes("RowChild"), childrenBefore);
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            EXPECT_EQ(grid.RowGetBackColor(line), colours[line - 1]) << line;
            EXPECT_EQ(grid.CellGetValue(line, quantity), quantities[line - 1]) << line;
            for (const RowData* row : grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow)
                EXPECT_EQ(row->strQingdanCode, "") << line;
        }
    }

    m_messages.Clear();
    run();
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套清单定额完毕：2行套上定额编码，2行套上清单编码。")}));
    for (const auto& [id, codes] : StoredCodes("Row"))
        EXPECT_EQ(codes[2], "B1") << id;
    for (long line = 1; line < grid.RowGetCount(); ++line)
        for (const RowData* row : grid.CellGetItemPtr<HUIZONG_VAL>(line, 1)->listRow)
            EXPECT_EQ(row->strQingdanCode, "B1") << line;
}

TEST_F(AutoAssignWindowTest, ExportedTemplatesComeBackAndForeignFilesAreRefused)
{
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    WriteTemplates({{"给水", {Rule("镀锌钢管;DN", "031001001", "A<=a", "", "第八册￥", "钢管", "镀锌钢管")}}});
    testsupport::TempFolder out;
    const fs::path copy = out.Path() / "模板.zd";
    const fs::path text = out.Path() / "文本.zd";
    {
        std::ofstream file(text);
        file << "[Data_Leibie]\n";
    }
    fs::path offered;
    ProjectCommandChoosers choosers;
    choosers.saveFile = [&](wxWindow*, const wxString&, const wxString&) { return copy; };
    choosers.openFile = [&](wxWindow*, const wxString&) { return offered; };
    const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);

    view->OnExportNormTemplate();
    WriteTemplates({{"别的", {}}});
    offered = copy;
    view->OnImportNormTemplate();
    auto read = [] {
        platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
        const AutoAssignTemplates templates = ReadAutoAssignTemplates(db);
        std::vector<std::string> texts;
        for (const auto& category : templates) {
            texts.push_back(category->strLeibie);
            for (const auto& rule : category->listRule)
                for (const std::string* t : rule->Texts())
                    texts.push_back(*t);
        }
        return texts;
    };
    const std::vector<std::string> roundTrip{"给水", "镀锌钢管;DN", "031001001", "镀锌钢管", "钢管", "A<=a", "", "第八册￥"};
    EXPECT_EQ(read(), roundTrip);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("已导出到：") + platform::PathToWx(copy),
                                                         U("自动套用模板导入完毕")}));
    m_messages.Clear();

    offered = text;
    view->OnImportNormTemplate();
    SetProjectCommandChoosers(previous);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("所选文件不是清单定额自动套用模板文件，模板没有改变")));
    EXPECT_EQ(read(), roundTrip);
}

// A template file that opens and shows both tables but has a damaged page of
// rules is refused, before the templates in use are touched.
TEST_F(AutoAssignWindowTest, ADamagedTemplateFileLeavesTheTemplatesInUseAsTheyWere)
{
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    WriteTemplates({{"给水", {Rule("镀锌钢管;DN", "031001001")}}});
    const fs::path working = AutoAssignDatabasePath();
    testsupport::TempFolder out;
    // Another user's templates: one category of many rules.
    const fs::path whole = out.Path() / "整.zd";
    fs::copy_file(working, whole);
    {
        platform::Database db = platform::Database::Open(whole, platform::OpenMode::ReadWrite);
        db.Execute("DELETE FROM Data_Leibie; DELETE FROM Data_Duiying; INSERT INTO Data_Leibie(strLeibie) VALUES('排水');"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Data_Duiying(strLeibie, strData, strQingdanNum, strQingdanName, strDataDinge, "
                   "strTiaojian, strVal, strFenwei) SELECT '排水', printf('塑料管%d;DN', i), '031001006', '', '', '', '', '' "
                   "FROM n;");
    }
    // One with a page of rules overwritten, one cut short.
    const fs::path damaged = out.Path() / "坏.zd";
    fs::copy_file(whole, damaged);
    testsupport::DamageMiddlePage(damaged);
    const fs::path cut = out.Path() / "半.zd";
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(cut) / 2);
    // One of 24 MB whose every page is sound but whose index disagrees with
    // its table: only the full check finds it, at any size.
    const fs::path large = out.Path() / "大.zd";
    fs::copy_file(whole, large);
    testsupport::AddMegabyteRows(large, 24);
    testsupport::AddDisagreeingIndex(large);
    fs::path offered;
    ProjectCommandChoosers choosers;
    choosers.openFile = [&](wxWindow*, const wxString&) { return offered; };
    const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
    auto categories = [&] {
        platform::Database db = OpenAutoAssignDatabase(working);
        std::vector<std::string> names;
        for (const auto& category : ReadAutoAssignTemplates(db))
            names.push_back(category->strLeibie + ":" + std::to_string(category->listRule.size()));
        return names;
    };
    auto programFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(working.parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> filesBefore = programFiles();

    const std::string before = platform::ReadWholeFile(working);
    for (const fs::path& file : {damaged, cut, large}) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = platform::ReadWholeFile(file);
        offered = file;
        m_messages.Clear();
        view->OnImportNormTemplate();
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_TRUE(m_messages.Texts()[0].StartsWith(U("所选文件已损坏，自动套用模板没有改变：") + platform::PathToWx(file)))
            << m_messages.Texts()[0];
        // What is wrong follows in the program's words; SQLite's texts,
        // which name the copy the check read, do not.
        const std::string shown = m_messages.Texts()[0].utf8_string();
        EXPECT_EQ(shown.find(working.filename().string() + ".tmp"), std::string::npos) << shown;
        const std::string reason = shown.substr(std::min(shown.find('\n'), shown.size()));
        EXPECT_GT(reason.size(), 1u) << shown;
        EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), [](unsigned char ch) { return std::isalpha(ch) != 0; }))
            << shown;
        EXPECT_EQ(platform::ReadWholeFile(working), before);
        EXPECT_EQ(categories(), (std::vector<std::string>{"给水:1"}));
        EXPECT_EQ(programFiles(), filesBefore);
        EXPECT_EQ(platform::ReadWholeFile(file), bytes);
    }

    offered = whole;
    m_messages.Clear();
    view->OnImportNormTemplate();
    SetProjectCommandChoosers(previous);
    EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("自动套用模板导入完毕")}));
    EXPECT_EQ(platform::ReadWholeFile(working), platform::ReadWholeFile(whole));
    EXPECT_EQ(categories(), (std::vector<std::string>{"排水:3000"}));
    // Neither the copy nor the old file is left beside the templates.
    EXPECT_EQ(programFiles(), filesBefore);
}

// A file that is no template file is refused naming the file the user
// chose, with what is wrong in the program's words; the check reads a copy
// beside the templates in use, whose name SQLite's own texts carry, and
// that copy never shows.
TEST_F(AutoAssignWindowTest, AFileThatIsNoTemplateFileIsNamedNeverTheCopyTheCheckRead)
{
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const fs::path working = AutoAssignDatabasePath();
    testsupport::TempFolder out;
    const fs::path text = out.Path() / "文本.zd";
    std::ofstream(text) << "[Data_Leibie]\n给水\n";
    const fs::path foreign = out.Path() / "别的.zd";
    platform::Database::Open(foreign, platform::OpenMode::ReadWriteCreate).Execute("CREATE TABLE T(a)");
    const struct {
        fs::path chosen;
        const char* reason;
    } cases[] = {
        {text, "文件不是本程序的数据文件。"},
        {foreign, "文件中没有自动套用模板的数据表（Data_Leibie、Data_Duiying）。"},
    };
    fs::path offered;
    ProjectCommandChoosers choosers;
    choosers.openFile = [&](wxWindow*, const wxString&) { return offered; };
    const ProjectCommandChoosers previous = SetProjectCommandChoosers(choosers);
    const std::string before = platform::ReadWholeFile(working);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.filename().string());
        offered = c.chosen;
        m_messages.Clear();
        view->OnImportNormTemplate();
        ASSERT_EQ(m_messages.Texts().size(), 1u);
        EXPECT_EQ(m_messages.Texts()[0].utf8_string(), "所选文件不是清单定额自动套用模板文件，模板没有改变：" +
                                                              platform::PathUtf8(c.chosen) + "\n" + c.reason);
        EXPECT_EQ(platform::ReadWholeFile(working), before);
    }
    SetProjectCommandChoosers(previous);
}

// ---- the editor and the chooser --------------------------------------------------------

class AutoAssignEditorTest : public AutoAssignWindowTest {
protected:
    static wxTreeItemId Child(wxTreeCtrl* tree, wxTreeItemId parent, const char* text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
             item = tree->GetNextChild(parent, cookie))
            if (tree->GetItemText(item) == U(text))
                return item;
        return {};
    }
    static std::vector<std::string> ChildTexts(wxTreeCtrl* tree, wxTreeItemId parent)
    {
        std::vector<std::string> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
             item = tree->GetNextChild(parent, cookie))
            texts.push_back(platform::ToUtf8(tree->GetItemText(item)));
        return texts;
    }
    static void Type(CDialogZidongDinge& editor, long row, long col, const char* text)
    {
        editor.m_Grid.CellSetValue(row, col, U(text));
        CVuRaVOEvent end(EVT_VURAVO_CELL_END_EDIT, CDialogZidongDinge::IDC_GRID);
        end.nRow = row;
        end.nCol = col;
        end.nType = 1;
        editor.GetEventHandler()->ProcessEvent(end);
    }
    static void Command(CDialogZidongDinge& editor, int id)
    {
        wxCommandEvent tool(wxEVT_TOOL, id);
        editor.GetEventHandler()->ProcessEvent(tool);
    }
    static void CtrlKey(CDialogZidongDinge& editor, char key)
    {
        CVuRaVOEvent press(EVT_VURAVO_KEY_PRESS, CDialogZidongDinge::IDC_GRID);
        press.nChar = key;
        press.nFlags = CVuRaVOEvent::kKeyControl;
        editor.GetEventHandler()->ProcessEvent(press);
    }
    // Opens the pop-up of a rule cell and clicks the node at the end of
    // the path under the shown tree's root.
    static void PickFromCell(CDialogZidongDinge& editor, long row, long col, int treeId,
                             std::initializer_list<const char*> path)
    {
        CVuRaVOEvent button(EVT_VURAVO_CELL_BTN_LCLICK_DOWN, CDialogZidongDinge::IDC_GRID);
        button.nRow = row;
        button.nCol = col;
        editor.GetEventHandler()->ProcessEvent(button);
        CProGridButton* picker = editor.Picker();
        ASSERT_NE(picker, nullptr);
        wxTreeCtrl* tree = picker->Tree(treeId);
        ASSERT_TRUE(tree->IsShown());
        wxTreeItemId node = tree->GetRootItem();
        for (const char* step : path) {
            tree->Expand(node);
            node = Child(tree, node, step);
            ASSERT_TRUE(node.IsOk()) << step;
        }
        tree->EnsureVisible(node);
        wxRect rect;
        ASSERT_TRUE(tree->GetBoundingRect(node, rect, true));
        picker->ClickTreeAt(treeId, rect.GetPosition() + wxPoint(2, rect.height / 2));
        EXPECT_FALSE(picker->IsShown());
    }
};

TEST_F(AutoAssignEditorTest, CategoriesAndRulesPersistAndRenamesFollowInTheTree)
{
    Start();
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    {
        CDialogZidongDinge editor(m_mainFrame, view, AutoAssignDatabasePath());
        wxTreeCtrl* tree = editor.Tree();
        tree->SelectItem(editor.RootNode());
        ASSERT_EQ(editor.m_iLevel, 0);
        for (const char* name : {"给水", "排水"}) {
            editor.m_Grid.GridClearSelection();
            Command(editor, frame::kTickAdd);
            Type(editor, editor.m_Grid.RowGetCount() - 1, 2, name);
        }
        EXPECT_EQ(ChildTexts(tree, editor.RootNode()), (std::vector<std::string>{"给水", "排水"}));
        // A name another category has goes back; a new name renames the node.
        Type(editor, 2, 2, "给水");
        EXPECT_EQ(editor.m_Grid.CellGetValue(2, 2), U("排水"));
        Type(editor, 2, 2, "雨水");
        EXPECT_EQ(ChildTexts(tree, editor.RootNode()), (std::vector<std::string>{"给水", "雨水"}));

        tree->SelectItem(Child(tree, editor.RootNode(), "给水"));
        ASSERT_EQ(editor.m_iLevel, 1);
        Command(editor, frame::kTickAdd);
        const char* texts[] = {"镀锌钢管;DN", "031001001", "镀锌钢管", "钢管", "A<=a", "", ""};
        for (long i = 0; i < 7; ++i)
            Type(editor, 1, 2 + i, texts[i]);

        // 查找范围 from a size of the norm library: volume￥chapter￥item.
        PickFromCell(editor, 1, 8, CProGridButton::IDC_TREE_INCREMENT,
                     {"装修", "第八册 给排水", "第一章 管道", "镀锌钢管", "DN25"});
        EXPECT_EQ(editor.m_Grid.CellGetValue(1, 8), U("第八册 给排水￥第一章 管道￥镀锌钢管"));

        m_messages.Answer(platform::MessageAnswer::Yes);
        editor.CloseEditor();
        EXPECT_EQ(m_messages.Texts(), (std::vector<wxString>{U("数据已经被编辑过，是否保存到文件中？")}));
    }
    m_messages.Clear();
    {
        CDialogZidongDinge editor(m_mainFrame, view, AutoAssignDatabasePath());
        ASSERT_EQ(editor.m_listLeibie.size(), 2u);
        EXPECT_EQ(editor.m_listLeibie[1]->strLeibie, "雨水");
        ASSERT_EQ(editor.m_listLeibie[0]->listRule.size(), 1u);
        const ZIDONG_QD_DE& rule = *editor.m_listLeibie[0]->listRule[0];
        EXPECT_EQ(rule.strData, "镀锌钢管;DN");
        EXPECT_EQ(rule.strFenwei, "第八册 给排水￥第一章 管道￥镀锌钢管");

        // An edit closed with No keeps the file as it was.
        editor.Tree()->SelectItem(editor.RootNode());
        editor.m_Grid.CellSetChecked(1, 1, 1);
        Command(editor, frame::kTickDelete);
        EXPECT_EQ(ChildTexts(editor.Tree(), editor.RootNode()), (std::vector<std::string>{"雨水"}));
        m_messages.Answer(platform::MessageAnswer::No);
        editor.CloseEditor();
    }
    platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
    EXPECT_EQ(ReadAutoAssignCategories(db), (std::vector<std::string>{"给水", "雨水"}));
}

TEST_F(AutoAssignEditorTest, MovedCategoriesKeepTheirRulesAndPicksFillTheirColumns)
{
    WriteTemplates({{"甲", {Rule("镀锌钢管")}}, {"乙", {}}, {"丙", {}}});
    Start();
    auto bills = std::make_unique<FENLEI>();
    bills->strName = "给排水工程";
    auto* chapter = bills->listLeibie.emplace_back(std::make_unique<LEIBIE>()).get();
    chapter->strName = "管道";
    chapter->pFenlei = bills.get();
    auto* bill = chapter->listMingcheng.emplace_back(std::make_unique<MINGCHENG>()).get();
    bill->strName = "镀锌钢管";
    bill->strNum = "031001001";
    bill->pLeibie = chapter;
    App().m_listFenlei.push_back(std::move(bills));
    CTableView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    {
        CDialogZidongDinge editor(m_mainFrame, view, AutoAssignDatabasePath());
        wxTreeCtrl* tree = editor.Tree();
        // 甲 cut and pasted after 丙: the tree follows, 甲 keeps its rule.
        testsupport::SelectGridBlock(*editor.m_Grid.GetWindow(), 1, 2, 1, 2);
        CtrlKey(editor, 'X');
        testsupport::SelectGridBlock(*editor.m_Grid.GetWindow(), 3, 2, 3, 2);
        CtrlKey(editor, 'V');
        EXPECT_EQ(ChildTexts(tree, editor.RootNode()), (std::vector<std::string>{"乙", "丙", "甲"}));
        tree->SelectItem(Child(tree, editor.RootNode(), "甲"));
        ASSERT_EQ(editor.m_Grid.RowGetCount(), 2);
        EXPECT_EQ(editor.m_Grid.CellGetValue(1, 2), U("镀锌钢管"));

        // 唯一数据对应 from a size: its code, and name and size as the keyword;
        // 清单编码 from the bill library: its code and its name.
        PickFromCell(editor, 1, 7, CProGridButton::IDC_TREE_INCREMENT,
                     {"装修", "第八册 给排水", "第一章 管道", "镀锌钢管", "DN32"});
        EXPECT_EQ(editor.m_Grid.CellGetValue(0, 3), U("清单编码"));
        PickFromCell(editor, 1, 3, CProGridButton::IDC_TREE_DEDUCTION, {"给排水工程", "管道", "镀锌钢管"});
        std::vector<std::string> texts;
        for (long col = 2; col <= 8; ++col)
            texts.push_back(platform::ToUtf8(editor.m_Grid.CellGetValue(1, col)));
        EXPECT_EQ(texts, (std::vector<std::string>{"镀锌钢管", "031001001", "镀锌钢管", "镀锌钢管 DN32", "", "8-3", ""}));
        ASSERT_TRUE(editor.SaveAutoAssignTemplates());
    }
    platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
    EXPECT_EQ(ReadAutoAssignCategories(db), (std::vector<std::string>{"乙", "丙", "甲"}));
    const std::vector<ZIDONG_QD_DE> rules = ReadAutoAssignRules(db, {"甲"});
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].strVal, "8-3");
    EXPECT_EQ(rules[0].strQingdanNum, "031001001");
}

TEST_F(AutoAssignEditorTest, ChooserReturnsTheTickedNamesInGridOrder)
{
    Start();
    CDialogZDSelect chooser(m_mainFrame);
    chooser.m_listLeibie = {"甲", "乙", "丙"};
    wxTheApp->CallAfter([&] {
        Tick(chooser, "丙");
        Tick(chooser, "甲");
        PressKey(chooser, WXK_ESCAPE);
        if (chooser.IsModal())
            chooser.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(chooser.ShowModal(), wxID_OK);
    EXPECT_EQ(chooser.m_listLeibie, (std::vector<std::string>{"甲", "丙"}));
}

}  // namespace
