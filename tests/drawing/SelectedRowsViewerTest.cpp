// 工程量查看 (37314, Ctrl+E) on a drawing whose stored rows measure stored
// lines: the copies of the selected elements' rows, both grids, selecting
// by a click on a line, reading again, and the grid's workbook (1157).
#include "app/VeltranoApp.h"
#include "drawing/DrawingWindowFixture.h"
#include "ui/DialogJindu.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogShowSelectRows.h"
#include "drawing/DialogToExcel.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/ProgramFolder.h"
#include "ui/FileDialogs.h"
#include "platform/WxText.h"
#include "support/WorkbookDump.h"

#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace managertest;

namespace {

// The stored rows: id, name, location, increment, rule, multiple, mark,
// and the numbers and lengths of their lines.
struct ViewerStoredRow {
    int id;
    const char* name;
    const char* location;
    const char* increment;
    const char* rule;
    const char* multiple;
    const char* mark;
    std::vector<std::pair<int, const char*>> lines;
};

const ViewerStoredRow kViewerRows[] = {
    {10, "配管", "一层", "", "长度", "1", "1", {{1, "1.000000"}, {2, "2.000000"}, {3, "3.000000"}, {4, "40.000000"}}},
    {11, "墙面", "A", "", "2.5*长度", "2", "1", {{5, "3.000000"}}},
    {12, "线槽", "B", "", "长度", "1", "1", {{6, "3.000000"}}},
    {13, "线槽", "B", "", "长度", "-0.5", "", {{7, "3.000000"}}},
};
constexpr int kViewerChildId = 20;  // 接线盒, a related row of 10 counting its elements

class SelectedRowsViewerTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}}});
        WriteToPlan([](ManageFile& store, platform::Database& db) {
            int order = 0;
            for (const ViewerStoredRow& r : kViewerRows) {
                RowData row;
                row.iCount = r.id;
                row.iShunxu = ++order;
                row.strMingcheng = r.name;
                row.strGuige = r.location;
                row.strDinge = r.increment;
                row.strXGongshi = r.rule;
                row.strXishu = r.multiple;
                row.strFlag = r.mark;
                row.strDanwei = "m";
                row.strDrawName = "一层";
                if (r.id == 10) {
                    auto child = std::make_unique<RowData>();
                    child->iCount = kViewerChildId;
                    child->strMingcheng = "接线盒";
                    child->strGuige = "一层";
                    child->strXGongshi = "个数";
                    child->strXishu = "1";
                    child->strDanwei = "个";
                    child->strDrawName = "一层";
                    row.AddChild(std::move(child));
                }
                store.Access_AddRow(db, row);
                for (const auto& [number, length] : r.lines) {
                    CCeliangLine e;
                    e.iNum = number;
                    e.dbEx = 100;
                    e.strL = length;
                    e.strX = "1";
                    e.iRowNum = r.id;
                    e.strDrawName = "一层";
                    store.Access_AddCL(db, e, "一层");
                }
            }
        });
        // The detail grid shows every column.
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        m_savedWidths = widths;
        for (int SetRow::*width : {&SetRow::iDinge, &SetRow::iQingdan, &SetRow::iMingcheng, &SetRow::iGuige,
                                   &SetRow::iDanwei, &SetRow::iGong, &SetRow::iXiaoji, &SetRow::iBeishu})
            widths.*width = 60;
    }

    void TearDown() override
    {
        wxGetApp().AppSettings.m_setRow = m_savedWidths;
        DrawingWindowTest::TearDown();
    }

    void OpenWindow()
    {
        Start();
        ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project& p) { return p.pTable->listRow.size() == 4; }, w));
        m_messages.Clear();
    }

    void Select(std::initializer_list<int> numbers)
    {
        std::vector<CCeliangLine*> elements;
        for (int number : numbers)
            elements.push_back(w.cad->Dissect()->m_mapCeliang.at(number));
        w.cad->SelectElements(elements, COrdaline::SelectHow::Replace);
    }

    std::vector<int> Selected()
    {
        std::vector<int> numbers;
        for (const CCeliangLine* e : w.cad->SelectedElements())
            numbers.push_back(e->iNum);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    CDialogShowSelectRows* Viewer()
    {
        return dynamic_cast<CDialogShowSelectRows*>(wxWindow::FindWindowById(CDialogShowSelectRows::IDD, w.frame));
    }

    // Command 37314 as the menu gives it; the viewer it shows.
    CDialogShowSelectRows* ShowViewer()
    {
        Command(w.frame, 37314);
        return Viewer();
    }

    // The grid's texts of one row, from column 0.
    static std::vector<std::string> Line(const CDialogShowSelectRows& viewer, int row)
    {
        std::vector<std::string> texts;
        for (int column = 0; column < viewer.m_wndGrid.GetColumnCount(); ++column)
            texts.push_back(platform::ToUtf8(viewer.m_wndGrid.GetItemText(row, column)));
        return texts;
    }

    // The text under a header in one row.
    static std::string Cell(const CDialogShowSelectRows& viewer, int row, const char* header)
    {
        for (int column = 0; column < viewer.m_wndGrid.GetColumnCount(); ++column)
            if (viewer.m_wndGrid.GetItemText(0, column) == wxString::FromUTF8(header))
                return platform::ToUtf8(viewer.m_wndGrid.GetItemText(row, column));
        ADD_FAILURE() << "no column " << header;
        return {};
    }

    // A radio button clicked as the user clicks it.
    static void ClickRadio(CDialogShowSelectRows& viewer, int id)
    {
        auto* radio = testsupport::FindControl<wxRadioButton>(&viewer, id);
        ASSERT_NE(radio, nullptr);
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, id);
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->GetEventHandler()->ProcessEvent(event);
    }

    // A left click on a cell of the viewer's grid, handled as the grid hands it on.
    static void ClickLine(CDialogShowSelectRows& viewer, int row)
    {
        wxGrid* grid = viewer.m_wndGrid.GetWindow();
        ASSERT_NE(grid, nullptr);
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 1);
        grid->GetEventHandler()->ProcessEvent(click);
        testsupport::RunEventLoopFor(50ms);
    }

    // The export button pressed, the workbook named `name` in `folder` in
    // the dialog it opens; false when the button could not be pressed.
    static bool ExportViewer(CDialogShowSelectRows& viewer, const char* name, const fs::path& folder)
    {
        WhenModalShown<CDialogToExcel>([&](CDialogToExcel& dialog) {
            TypeInto(dialog, CDialogExcelTarget::IDC_NAME, name);
            TypeInto(dialog, CDialogExcelTarget::IDC_FOLDER, folder.string().c_str());
            PressOk(dialog);
        });
        return testsupport::PressButton(viewer, CDialogShowSelectRows::IDC_EXPORT);
    }

    PlanWindow w;
    SetRow m_savedWidths;
};

TEST_F(SelectedRowsViewerTest, CtrlEShowsCopiesBuiltFromTheSelectedElementsOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    Select({1, 2, 3});
    w.cad->SetFocus();
    wxUIActionSimulator keys;
    keys.Char('e', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Viewer() && Viewer()->IsShown(); }, 3s));
    CDialogShowSelectRows& viewer = *Viewer();
    EXPECT_TRUE(m_messages.Texts().empty());

    // One copy, with its related copy; the fourth line stays out.
    ASSERT_EQ(viewer.m_mapRows.size(), 1u);
    ASSERT_EQ(viewer.m_listRows.size(), 2u);
    EXPECT_EQ(viewer.m_listRows[0]->strGong, "1.00+2.00+3.00");
    EXPECT_EQ(viewer.m_listRows[0]->listCL, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(viewer.m_listRows[1]->strGong, "(1+1+1)");
    // The project's row keeps its own formula and elements.
    const RowData* row = w.view->m_pProject->pTable->FindRow(10);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->listCL.size(), 4u);

    // The summary comes first: one line per name, increment and location.
    ASSERT_EQ(viewer.m_wndGrid.GetRowCount(), 3);
    EXPECT_EQ(Line(viewer, 0), (std::vector<std::string>{"序号", "增量", "项目名称", "单位", "工程量"}));
    EXPECT_EQ(Line(viewer, 1), (std::vector<std::string>{"1", "", "配管 一层", "m", "6.00"}));
    EXPECT_EQ(Line(viewer, 2), (std::vector<std::string>{"2", "", "接线盒 一层", "个", "3.00"}));
    EXPECT_EQ(viewer.m_wndGrid.GetItemOwnVal(2, 0), 2);

    // The detail: the related copy under its main copy, numbered "n.k".
    ClickRadio(viewer, CDialogShowSelectRows::IDC_DETAIL);
    ASSERT_EQ(viewer.m_wndGrid.GetRowCount(), 3);
    EXPECT_EQ(Cell(viewer, 1, "计算式"), "1.00+2.00+3.00");
    EXPECT_EQ(Cell(viewer, 2, "序号"), "1.1");
    EXPECT_EQ(Cell(viewer, 2, "项目名称"), "接线盒");

    // A click on the related line selects its main row's selected elements.
    Select({7});
    ClickLine(viewer, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));

    // The grid keeps to the dialog's width.
    viewer.SetClientSize(700, 400);
    viewer.SendSizeEvent();
    EXPECT_EQ(viewer.m_wndGrid.GetWindow()->GetSize().x, 700);
}

TEST_F(SelectedRowsViewerTest, DetailValuesAndSummaryTermsFollowTheRowsDecimalsAndMultiples)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    Select({5, 6, 7});
    CDialogShowSelectRows* viewer = ShowViewer();
    ASSERT_NE(viewer, nullptr);

    // "线槽" twice at "B": the terms 3.000 and -1.500 make one line.
    ASSERT_EQ(viewer->m_wndGrid.GetRowCount(), 3);
    EXPECT_EQ(Line(*viewer, 1), (std::vector<std::string>{"1", "", "墙面 A", "m", "15.00"}));
    EXPECT_EQ(Line(*viewer, 2), (std::vector<std::string>{"2", "", "线槽 B", "m", "1.50"}));
    // One of the two carries no mark.
    EXPECT_EQ(viewer->m_wndGrid.GetItemOwnFlag(1, 0), 1);
    EXPECT_EQ(viewer->m_wndGrid.GetItemOwnFlag(2, 0), 0);
    // The line's click selects the elements of both its copies.
    ClickLine(*viewer, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{6, 7}));

    // Empty decimals: the lengths, the subtotal and the total with two places.
    ClickRadio(*viewer, CDialogShowSelectRows::IDC_DETAIL);
    EXPECT_EQ(Cell(*viewer, 1, "计算式"), "2.5*3.00");
    EXPECT_EQ(Cell(*viewer, 1, "小计"), "7.50");
    EXPECT_EQ(Cell(*viewer, 1, "合计"), "15.00");
    ClickLine(*viewer, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{5}));

    // 1002 reads a changed selection and changed rows again: a formula that
    // does not evaluate leaves the subtotal empty (and counts 0 in the
    // summary), a multiple that does not evaluate counts 0, a decimals text
    // "3" gives three places.
    w.view->m_pProject->pTable->FindRow(10)->strXGongshi = "长度+";
    RowData* wall = w.view->m_pProject->pTable->FindRow(11);
    wall->strDian = "3";
    w.view->m_pProject->pTable->FindRow(13)->strXishu = "0.5";
    w.view->m_pProject->pTable->FindRow(12)->strXishu = "x+";
    Select({1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
    EXPECT_EQ(Cell(*viewer, 1, "计算式"), "(1.00+2.00+3.00+40.00)+");
    EXPECT_EQ(Cell(*viewer, 1, "小计"), "");
    EXPECT_EQ(Cell(*viewer, 1, "合计"), "0.00");
    EXPECT_EQ(Cell(*viewer, 3, "小计"), "7.500");
    EXPECT_EQ(Cell(*viewer, 3, "合计"), "15.000");
    EXPECT_EQ(Cell(*viewer, 4, "小计"), "3.00");
    EXPECT_EQ(Cell(*viewer, 4, "合计"), "0.00");
    ClickRadio(*viewer, CDialogShowSelectRows::IDC_SUMMARY);
    EXPECT_EQ(Cell(*viewer, 1, "工程量"), "0.00");
    EXPECT_EQ(Cell(*viewer, 4, "工程量"), "1.50");  // 0.000+1.500

    // Nothing usable selected: the header row alone.
    Select({});
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
    EXPECT_EQ(viewer->m_wndGrid.GetRowCount(), 1);
    EXPECT_TRUE(viewer->m_mapRows.empty());

    // Closing frees the copies and hides the viewer; the next 37314 reads anew.
    Select({6});
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
    viewer->Close();
    EXPECT_FALSE(viewer->IsShown());
    EXPECT_TRUE(viewer->m_listRows.empty());
    EXPECT_EQ(ShowViewer(), viewer);
    EXPECT_EQ(viewer->m_listRows.size(), 1u);

    // Two lines whose increment and name read alike ("线" + "槽", "" + "线槽"):
    // a click selects the elements of its own line only.
    RowData* twelve = w.view->m_pProject->pTable->FindRow(12);
    twelve->strDinge = "线";
    twelve->strMingcheng = "槽";
    Select({6, 7});
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
    ASSERT_EQ(viewer->m_wndGrid.GetRowCount(), 3);
    EXPECT_EQ(Line(*viewer, 1)[2], "槽 B");
    EXPECT_EQ(Line(*viewer, 2)[2], "线槽 B");
    ClickLine(*viewer, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{6}));
}

TEST_F(SelectedRowsViewerTest, TotalsCountTheIncrementsAndDeductionsTheGridsShow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    auto& variables = w.frame->m_wndAddPage->m_mapIncrementValues.values;
    variables["墙&洞"] = "1+2";
    variables["墙&厚"] = "0.2";
    // 墙面 at A: 2.5 times the selected line's 3, with no decimals of its own.
    RowData* wall = w.view->m_pProject->pTable->FindRow(11);
    Select({5});
    CDialogShowSelectRows* viewer = ShowViewer();
    ASSERT_NE(viewer, nullptr);
    const struct {
        const char* what;
        const char* increment;
        const char* deduction;
        const char* multiple;
        const char* subtotal;  // 明细
        const char* total;     // 明细
        const char* quantity;  // 汇总
    } cases[] = {
        {"an increment", "2", "", "2", "9.50", "19.00", "19.00"},
        {"a deduction", "", "0.5", "2", "7.00", "14.00", "14.00"},
        {"variables, a sum taken off whole", "{墙&洞}", "{墙&厚}", "2", "10.30", "20.60", "20.60"},
        {"an empty multiple counts once", "2", "", "", "9.50", "9.50", "9.50"},
        {"a variable without value", "{墙&抹灰}", "", "2", "(增)错误：墙&抹灰没有匹配值", "0.00", "0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wall->strDinge = c.increment;
        wall->strQingdan = c.deduction;
        wall->strXishu = c.multiple;
        ClickRadio(*viewer, CDialogShowSelectRows::IDC_DETAIL);
        ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
        ASSERT_EQ(viewer->m_wndGrid.GetRowCount(), 2);
        EXPECT_EQ(Cell(*viewer, 1, "增量"), c.increment);
        EXPECT_EQ(Cell(*viewer, 1, "扣减"), c.deduction);
        EXPECT_EQ(Cell(*viewer, 1, "小计"), c.subtotal);
        EXPECT_EQ(Cell(*viewer, 1, "合计"), c.total);
        ClickRadio(*viewer, CDialogShowSelectRows::IDC_SUMMARY);
        ASSERT_EQ(viewer->m_wndGrid.GetRowCount(), 2);
        EXPECT_EQ(Line(*viewer, 1), (std::vector<std::string>{"1", c.increment, "墙面 A", "m", c.quantity}));
    }
}

TEST_F(SelectedRowsViewerTest, TotalsKeepTheRowsDecimalsInTheGridAndTheWorkbook)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    // 墙面 at A: 2.5 times the selected line's 3.
    RowData* wall = w.view->m_pProject->pTable->FindRow(11);
    Select({5});
    CDialogShowSelectRows* viewer = ShowViewer();
    ASSERT_NE(viewer, nullptr);
    ClickRadio(*viewer, CDialogShowSelectRows::IDC_DETAIL);
    const struct {
        const char* decimals;
        const char* multiple;
        const char* subtotal;
        const char* total;
    } cases[] = {
        {"", "1", "7.50", "7.50"},      // no decimals: two places, as everywhere
        {"", "0.266", "7.50", "2.00"},  // 1.995
        {"", "-0.5", "7.50", "-3.75"},
        {"0", "1", "7", "7"},           // whole numbers cut toward zero
        {"0", "0.266", "7", "1"},       // 7 × 0.266 = 1.862
        {"3", "2", "7.500", "15.000"},
        {"6", "2", "", ""},             // decimals the row does not accept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("decimals '") + c.decimals + "' multiple " + c.multiple);
        wall->strDian = c.decimals;
        wall->strXishu = c.multiple;
        ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
        ASSERT_EQ(viewer->m_wndGrid.GetRowCount(), 2);
        EXPECT_EQ(Cell(*viewer, 1, "小计"), c.subtotal);
        EXPECT_EQ(Cell(*viewer, 1, "合计"), c.total);
    }

    // The workbook holds the total the grid shows.
    wall->strDian = "";
    wall->strXishu = "1";
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_REREAD));
    testsupport::TempFolder out;
    ASSERT_TRUE(ExportViewer(*viewer, "墙面", out.Path()));
    const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(out.Path() / fs::path(u8"墙面.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    bool found = false;
    for (const auto& [at, cell] : sheets[0].cells)
        if (cell.value == "合计") {
            const std::string below = at.substr(0, at.find_first_of("0123456789")) + "2";
            EXPECT_EQ(sheets[0].Value(below), "7.5");
            EXPECT_EQ(sheets[0].Cell(below).format, "0.00");
            found = true;
        }
    EXPECT_TRUE(found);
}

// The export offers a name of the project and what is written, and starts
// where every export starts for this project.
TEST_F(SelectedRowsViewerTest, ExportOffersANameOfProjectAndContent)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    Select({6, 7});
    CDialogShowSelectRows* viewer = ShowViewer();
    ASSERT_NE(viewer, nullptr);
    wxString name, folder;
    WhenModalShown<CDialogToExcel>([&](CDialogToExcel& dialog) {
        name = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogExcelTarget::IDC_NAME)->GetValue();
        folder = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogExcelTarget::IDC_FOLDER)->GetValue();
        dialog.EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(testsupport::PressButton(*viewer, CDialogShowSelectRows::IDC_EXPORT));
    EXPECT_EQ(name, wxString::FromUTF8("A-选中图元工程量"));
    EXPECT_EQ(folder, platform::PathToWx(frame::FileDialogStartFolder(platform::Utf8Path(w.view->m_pProject->strFolder))));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(SelectedRowsViewerTest, ExportWritesTheGridIntoItsNamedSheetAndKeepsAnEarlierFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    // An increment of 0 whose remark holds a quote and an equals sign.
    for (int id : {12, 13})
        w.view->m_pProject->pTable->FindRow(id)->strDinge = "0<a'b=c>";
    Select({6, 7});
    CDialogShowSelectRows* viewer = ShowViewer();
    ASSERT_NE(viewer, nullptr);
    testsupport::TempFolder out;
    ASSERT_TRUE(ExportViewer(*viewer, "线槽[B]", out.Path()));

    const fs::path workbook = out.Path() / fs::path(u8"线槽[B].xlsx");
    EXPECT_EQ(viewer->m_strExportPath, workbook);
    const std::vector<testsupport::DumpedSheet> sheets = testsupport::DumpWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "线槽_B_");
    // Grid columns 1 to n-1, the header row first, every cell a string
    // up to its first "=", but the quantity: a number shown as the grid
    // shows it.
    const char* expected[][3] = {{"A1", "增量", "s"},  {"B1", "项目名称", "s"}, {"C1", "单位", "s"},
                                 {"D1", "工程量", "s"}, {"A2", "0<a'b", "s"},   {"B2", "线槽 B", "s"},
                                 {"C2", "m", "s"},      {"D2", "1.5", "n"}};
    for (const auto& [at, value, type] : expected) {
        EXPECT_EQ(sheets[0].Value(at), value) << at;
        EXPECT_EQ(sheets[0].Cell(at).type, type) << at;
    }
    EXPECT_EQ(sheets[0].Cell("D2").format, "0.00");
    EXPECT_EQ(sheets[0].Value("E1"), "");
    EXPECT_EQ(sheets[0].freeze, "-");
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("已导出到：") + platform::PathToWx(workbook)});
    m_messages.Clear();

    // A folder the export cannot write into: one message, the earlier file
    // as it was and nothing left beside it.
    const fs::path earlier = out.Path() / "其他.xlsx";
    std::ofstream(earlier, std::ios::binary) << "earlier workbook";
    fs::remove(workbook);
    WithReadOnlyFolder(out.Path(), [&] {
        ExportViewer(*viewer, "线槽", out.Path());
    });
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("数据没有输出到Excel表：")));
    std::ifstream in(earlier, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier workbook");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

}  // namespace
