// The drawing window's scale, colour and export commands, run as a menu or
// toolbar click runs them on a drawing whose row "墙" measures three stored
// lines: a 5000-unit horizontal one, a red one and a green one.
#include "drawing/DrawingWindowFixture.h"
#include "app/MainFrame.h"
#include "calc/Formula.h"
#include "ui/ColourChooser.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "ui/DialogJindu.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogBilichi.h"
#include "drawing/DialogToExcel.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/ProgramFolder.h"
#include "ui/FileDialogs.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/WorkbookReader.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace managertest;

namespace {

constexpr int kRowId = 10;
// Element numbers: the long line, the red one, the green one.
constexpr int kLong = 1, kRed = 2, kGreen = 3;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts of the first row of the workbook's first sheet that are not empty.
std::vector<std::string> FirstSheetRow(const fs::path& workbook)
{
    const std::vector<std::vector<std::string>> rows = testsupport::SheetRows(workbook);
    std::vector<std::string> texts = rows.empty() ? std::vector<std::string>() : rows.front();
    std::erase(texts, std::string());
    return texts;
}

class ScaleColourTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}}});
        WriteToPlan([](ManageFile& store, platform::Database& db) {
            RowData row;
            row.iCount = kRowId;
            row.iShunxu = 1;
            row.strMingcheng = "墙";
            row.strXGongshi = "长度";
            row.strXishu = "1";
            row.strDian = "2";
            row.strDrawName = "一层";
            store.Access_AddRow(db, row);
            const struct {
                int number;
                double endX, endY;
                CeliangColor colour;
            } lines[] = {{kLong, 5000, 0, {0, 0, 255}}, {kRed, 0, 800, {255, 0, 0}}, {kGreen, 0, 900, {0, 255, 0}}};
            for (const auto& l : lines) {
                CCeliangLine e;
                e.iNum = l.number;
                e.iFlag = 0;
                e.dbEx = l.endX;
                e.dbEy = l.endY;
                e.strL = "1.000000";
                e.strX = "1";
                e.iRowNum = kRowId;
                e.color = l.colour;
                e.strDrawName = "一层";
                store.Access_AddCL(db, e, "一层");
            }
        });
    }

    void OpenWindow()
    {
        Start();
        Click(Find({"A"}));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const Project* project = FindProject("A");
            return project && project->database && !project->pTable->listRow.empty();
        }, 10s));
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        cad = frame->GetCadControl();
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(Row(), nullptr);
        m_messages.Clear();
    }

    RowData* Row() { return view->m_pProject->pTable->FindRow(kRowId); }
    CCeliangLine* Element(int number) { return cad->Dissect()->m_mapCeliang.at(number); }

    void Select(std::initializer_list<int> numbers)
    {
        std::vector<CCeliangLine*> elements;
        for (int number : numbers)
            elements.push_back(Element(number));
        cad->SelectElements(elements, COrdaline::SelectHow::Replace);
    }

    platform::Statement Stored(const char* sql)
    {
        return view->m_pProject->Db().Prepare(sql);
    }

    CChildFrame* frame = nullptr;
    COrdaline* cad = nullptr;
    CVeltranoView* view = nullptr;
};

TEST_F(ScaleColourTest, ScaleFromAMeasuredLineRefusesUnusableLengthsThenStoresAndRecomputesTheRow)
{
    OpenWindow();
    Select({kLong});
    const std::string formulaBefore = Row()->strGong;
    std::vector<bool> stayedOpen;
    wxString shownLength;
    std::vector<bool> measuredEditable;
    WhenModalShown<CDialogBilichi>([&](CDialogBilichi& dialog) {
        shownLength = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogBilichi::IDC_TUZHI_X)->GetValue();
        for (int id : {CDialogBilichi::IDC_TUZHI_X, CDialogBilichi::IDC_TUZHI_Y})
            measuredEditable.push_back(testsupport::FindControl<wxTextCtrl>(&dialog, id)->IsEditable());
        for (const char* bad : {"0", "abc", "inf", "-5"}) {
            TypeInto(dialog, CDialogBilichi::IDC_SHIJI_X, bad);
            PressOk(dialog);
            stayedOpen.push_back(dialog.IsModal());
        }
        TypeInto(dialog, CDialogBilichi::IDC_SHIJI_X, "5");
        PressOk(dialog);
    });
    Command(frame, 32938);

    EXPECT_EQ(shownLength, "5.00000");
    EXPECT_EQ(measuredEditable, std::vector<bool>(2, true)) << "a measured length can be corrected";
    EXPECT_EQ(stayedOpen, std::vector<bool>(4, true));
    EXPECT_EQ(m_messages.Texts(), std::vector<wxString>(4, wxString::FromUTF8("长度必须是大于0的数字！")));
    EXPECT_EQ(view->m_pDrawing->strBilichi, "5.00000:5");
    EXPECT_EQ(view->m_pDrawing->strBilichiZ, "1:1") << "nothing measured upright";
    auto drawing = Stored("SELECT strBilichi, strBilichiZ FROM Drawing WHERE strName='一层'");
    ASSERT_TRUE(drawing.Step());
    EXPECT_EQ(drawing.GetText(0), "5.00000:5");
    EXPECT_EQ(drawing.GetText(1), "1:1");

    // The line takes its real length and its row follows, in memory, in the
    // store and in the data table. The row's rule is 长度: the length goes
    // into L and X stays the factor. The two upright lines, stored with a
    // length of 1 m that their 800 and 900 units do not give, are measured
    // at the drawing's scale too (1:1 upright): the row counts
    // 5 + 0.8 + 0.9 metres, not 1 × 5 + 1 + 1.
    EXPECT_EQ(Element(kLong)->strL, "5");
    EXPECT_EQ(Element(kLong)->strX, "1");
    auto element = Stored("SELECT strL, strX FROM celiangbiao WHERE iNum=1");
    ASSERT_TRUE(element.Step());
    EXPECT_EQ(element.GetText(0), "5");
    EXPECT_EQ(element.GetText(1), "1");
    EXPECT_NE(Row()->strGong, formulaBefore);
    EXPECT_EQ(Row()->strGong.find("*5"), std::string::npos) << Row()->strGong;
    std::string total;
    ASSERT_EQ(EvaluateExpression(nullptr, Row()->strGong.substr(0, Row()->strGong.find('=')), 1.0, total, 2), kEvalOk);
    EXPECT_EQ(total, "6.70") << Row()->strGong;
    EXPECT_EQ(Element(kRed)->strL, "0.800000");
    EXPECT_EQ(Element(kGreen)->strL, "0.900000");
    auto row = Stored("SELECT strGong FROM Row WHERE iCount=10");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.GetText(0), Row()->strGong);
    const long line = frame->m_wndOutput->LineOfRow(Row());
    const long formulaColumn = platform::FindVuRaVOColumn(frame->m_wndOutput->Grid(), wxString::FromUTF8("计算式"), 1);
    ASSERT_GE(line, 1);
    ASSERT_GE(formulaColumn, 1);
    EXPECT_EQ(frame->m_wndOutput->Grid().CellGetValue(line, formulaColumn).Find("5"), 0);

    // With nothing selected every length is typed; a side without its real
    // length is "1:1".
    cad->QuXiaoXuanZe();
    WhenModalShown<CDialogBilichi>([&](CDialogBilichi& dialog) {
        TypeInto(dialog, CDialogBilichi::IDC_TUZHI_X, "100");
        TypeInto(dialog, CDialogBilichi::IDC_TUZHI_Y, " 2 ");
        TypeInto(dialog, CDialogBilichi::IDC_SHIJI_Y, "4");
        PressOk(dialog);
    });
    Command(frame, 32938);
    EXPECT_EQ(view->m_pDrawing->strBilichi, "1:1");
    EXPECT_EQ(view->m_pDrawing->strBilichiZ, "2:4");
    // No line was measured for it, and every line follows the new scale.
    EXPECT_EQ(Element(kLong)->strL, "5.000000");
    EXPECT_EQ(Element(kRed)->strL, "1.600000");
    EXPECT_EQ(Element(kGreen)->strL, "1.800000");
    ASSERT_EQ(EvaluateExpression(nullptr, Row()->strGong.substr(0, Row()->strGong.find('=')), 1.0, total, 2), kEvalOk);
    EXPECT_EQ(total, "8.40") << Row()->strGong;

    // A store that refuses the row: the scale, the line and the row stay as
    // they were, in memory and stored.
    Stored("CREATE TRIGGER refuse BEFORE UPDATE ON Row BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    const std::string formula = Row()->strGong;
    m_messages.Clear();
    Select({kLong});
    WhenModalShown<CDialogBilichi>([&](CDialogBilichi& dialog) {
        TypeInto(dialog, CDialogBilichi::IDC_SHIJI_X, "8");
        PressOk(dialog);
    });
    Command(frame, 32938);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("比例设置没有保存。")));
    EXPECT_EQ(view->m_pDrawing->strBilichi, "1:1");
    EXPECT_EQ(view->m_pDrawing->strBilichiZ, "2:4");
    EXPECT_EQ(Element(kLong)->strL, "5.000000");
    EXPECT_EQ(Element(kRed)->strL, "1.600000");
    EXPECT_EQ(Row()->strGong, formula);
    auto unchanged = Stored("SELECT d.strBilichi, c.strL FROM Drawing d, celiangbiao c "
                            "WHERE d.strName='一层' AND c.iNum=1");
    ASSERT_TRUE(unchanged.Step());
    EXPECT_EQ(unchanged.GetText(0), "1:1");
    EXPECT_EQ(unchanged.GetText(1), "5.000000");
}

TEST_F(ScaleColourTest, PresetColourStoresAndRecordsOnlyTheElementsItChanges)
{
    OpenWindow();
    Select({kRed, kGreen});
    const std::size_t stepsBefore = view->m_pChexiao->UndoList(0).size();
    Command(frame, 32963);  // 红色

    const auto& button = m_mainFrame->GetMainToolBar().GetColorButton();
    EXPECT_EQ((std::array{button.red, button.green, button.blue}), (std::array{255, 0, 0}));
    EXPECT_EQ((std::array{cad->CurrentColour().red, cad->CurrentColour().green, cad->CurrentColour().blue}),
              (std::array{255, 0, 0}));
    auto stored = Stored("SELECT iNum, red, green, blue FROM celiangbiao WHERE iNum IN (2, 3) ORDER BY iNum");
    for (int number : {kRed, kGreen}) {
        ASSERT_TRUE(stored.Step());
        EXPECT_EQ(stored.GetInt(0), number);
        EXPECT_EQ((std::array{stored.GetInt(1), stored.GetInt(2), stored.GetInt(3)}), (std::array{255, 0, 0}));
    }
    const auto& steps = view->m_pChexiao->UndoList(0);
    ASSERT_EQ(steps.size(), stepsBefore + 1);
    const CBu& step = *steps.front();
    EXPECT_EQ(step.m_iKind, 3);
    ASSERT_NE(step.Payload<UndoModifyPayload>(), nullptr);
    EXPECT_EQ(step.Payload<UndoModifyPayload>()->iVariant, 3);
    ASSERT_EQ(step.Payload<UndoModifyPayload>()->colourRecords.size(), 1u) << "the red element kept its colour";
    const CHEXIAO_XIUGAI_YANSE& record = *step.Payload<UndoModifyPayload>()->colourRecords.front();
    EXPECT_EQ(record.pElement, Element(kGreen));
    EXPECT_EQ((std::array{record.oldRed, record.oldGreen, record.oldBlue, record.newRed, record.newGreen,
                          record.newBlue}),
              (std::array{0, 255, 0, 255, 0, 0}));

    // Again: nothing changes, so nothing is recorded.
    Command(frame, 32963);
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), stepsBefore + 1);
    EXPECT_TRUE(m_messages.Texts().empty());

    // A store that refuses the second element: one message, both keep
    // their colour, nothing is recorded.
    Stored("CREATE TRIGGER refuse BEFORE UPDATE OF red ON celiangbiao WHEN NEW.iNum = 3 "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
        .Run();
    Command(frame, 32973);  // 紫色
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("测量图元的颜色没有保存。")));
    for (int number : {kRed, kGreen})
        EXPECT_EQ((std::array{Element(number)->color.red, Element(number)->color.green, Element(number)->color.blue}),
                  (std::array{255, 0, 0})) << number;
    auto kept = Stored("SELECT red, green, blue FROM celiangbiao WHERE iNum = 2");
    ASSERT_TRUE(kept.Step());
    EXPECT_EQ((std::array{kept.GetInt(0), kept.GetInt(1), kept.GetInt(2)}), (std::array{255, 0, 0}));
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), stepsBefore + 1);
}

TEST_F(ScaleColourTest, RowColoursAreStoredAndAChooserLeftWithoutAColourChangesNoElement)
{
    OpenWindow();
    COutputWnd& table = *frame->m_wndOutput;
    const long line = table.LineOfRow(Row());
    ASSERT_GE(line, 1);
    const auto storedColour = [&] {
        auto row = Stored("SELECT iRowColor FROM Row WHERE iCount=10");
        return row.Step() ? row.GetInt(0) : -1;
    };
    table.Grid().GridSelectRow(line);
    Command(frame, 37477);  // 黄色
    EXPECT_EQ(Row()->iRowColor, 0x00FFFF);
    EXPECT_EQ(storedColour(), 0x00FFFF);
    EXPECT_EQ(table.Grid().RowGetBackColor(line), 0x00FFFF);
    EXPECT_EQ((std::array{table.RowColourButton().red, table.RowColourButton().green, table.RowColourButton().blue}),
              (std::array{255, 255, 0}));
    Command(frame, 37485);  // 擦除颜色
    EXPECT_EQ(Row()->iRowColor, 0);
    EXPECT_EQ(storedColour(), 0);

    // "更多" for elements, left without a colour: the button shows magenta,
    // new elements keep the control's colour, nothing is stored or recorded.
    Select({kGreen});
    const CAD_COLOR before = cad->CurrentColour();
    const std::size_t stepsBefore = view->m_pChexiao->UndoList(0).size();
    {
        frame::ScopedColourChooser cancel([](wxWindow*, wxColour&) { return false; });
        Command(frame, 32979);
    }
    const auto& button = m_mainFrame->GetMainToolBar().GetColorButton();
    EXPECT_EQ((std::array{button.red, button.green, button.blue}), (std::array{255, 0, 255}));
    EXPECT_EQ((std::array{cad->CurrentColour().red, cad->CurrentColour().green, cad->CurrentColour().blue}),
              (std::array{before.red, before.green, before.blue}));
    EXPECT_EQ(Element(kGreen)->color.green, 255);
    EXPECT_EQ(view->m_pChexiao->UndoList(0).size(), stepsBefore);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(ScaleColourTest, DataExportWritesTheTableUnderTheGridsCaptions)
{
    OpenWindow();
    testsupport::TempFolder out;
    std::vector<wxString> refused;
    WhenModalShown<CDialogToExcelView>([&](CDialogToExcelView& dialog) {
        TypeInto(dialog, CDialogExcelTarget::IDC_NAME, "");  // the name offered, taken away
        PressOk(dialog);  // no name
        TypeInto(dialog, CDialogExcelTarget::IDC_NAME, "工程量");
        TypeInto(dialog, CDialogExcelTarget::IDC_FOLDER, "");  // the folder offered, taken away
        PressOk(dialog);  // no folder
        TypeInto(dialog, CDialogExcelTarget::IDC_FOLDER, out.Path().string().c_str());
        refused = m_messages.Texts();
        if (dialog.IsModal())
            PressOk(dialog);
    });
    Command(frame, 32941);

    EXPECT_EQ(refused, (std::vector<wxString>{wxString::FromUTF8("路径和名称不能为空！"),
                                              wxString::FromUTF8("路径和名称不能为空！")}));
    const fs::path workbook = out.Path() / fs::path(u8"工程量.xlsx");
    ASSERT_TRUE(fs::is_regular_file(workbook));
    EXPECT_EQ(frame->m_strExportPath, workbook);
    std::vector<std::string> captions;
    CVuRaVO& grid = frame->m_wndOutput->Grid();
    // Column 0, the line number, is written nowhere.
    for (long column = 1; column < grid.ColumnGetCount(); ++column)
        captions.push_back(platform::ToUtf8(grid.CellGetValue(0, column)));
    ASSERT_GT(captions.size(), 4u);
    // Captions that are empty are cells the sheet does not write.
    std::erase(captions, std::string());
    EXPECT_EQ(FirstSheetRow(workbook), captions);
    ASSERT_EQ(m_messages.Texts().size(), 3u);
    EXPECT_EQ(m_messages.Texts().back(), wxString::FromUTF8("已导出到：") + platform::PathToWx(workbook));

    // With the riser part apart, its four columns take the formula's place
    // and the subtotal goes.
    // A line that carries no row gets empty riser cells.
    const long bare = grid.RowGetCount();
    grid.RowSetCount(bare + 1);
    grid.CellSetValue(bare, platform::FindVuRaVOColumn(grid, wxString::FromUTF8("项目名称"), 1), "x=1");
    WhenModalShown<CDialogToExcelView>([&](CDialogToExcelView& dialog) {
        TypeInto(dialog, CDialogExcelTarget::IDC_NAME, "分列");
        TypeInto(dialog, CDialogExcelTarget::IDC_FOLDER, out.Path().string().c_str());
        testsupport::FindControl<wxCheckBox>(&dialog, CDialogToExcelView::IDC_RISER)->SetValue(true);
        PressOk(dialog);
    });
    Command(frame, 32941);
    std::vector<std::string> split;
    for (const std::string& caption : captions) {
        if (caption == "计算式")
            split.insert(split.end(), {"水平计算式", "水平小计", "立管计算式", "立管小计"});
        else if (caption != "小计")
            split.push_back(caption);
    }
    EXPECT_EQ(FirstSheetRow(out.Path() / fs::path(u8"分列.xlsx")), split);
    // n grid columns give n - 1 + 2: the formula and the subtotal make four.
    const std::vector<std::vector<std::string>> rows = testsupport::SheetRows(out.Path() / fs::path(u8"分列.xlsx"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(bare) + 1);
    EXPECT_EQ(rows[0].size(), static_cast<std::size_t>(grid.ColumnGetCount()) + 1);
    const auto at = [](const std::vector<std::string>& row, std::size_t i) {
        return i < row.size() ? row[i] : std::string();
    };
    const std::size_t riser = std::find(rows[0].begin(), rows[0].end(), "水平计算式") - rows[0].begin();
    const std::size_t name = std::find(rows[0].begin(), rows[0].end(), "项目名称") - rows[0].begin();
    EXPECT_NE(at(rows[1], riser), "");  // the row "墙": its horizontal formula
    EXPECT_EQ(at(rows[1], riser).find('='), std::string::npos);
    for (std::size_t i = riser; i < riser + 4; ++i)
        EXPECT_EQ(at(rows.back(), i), "") << i;
    EXPECT_EQ(at(rows.back(), name), "x");

    // The export's button shows in a drawing window: it is the only way there.
    wxActivateEvent activate(wxEVT_ACTIVATE, true, frame->GetId());
    frame->GetEventHandler()->ProcessEvent(activate);
    frame::CMainToolBar& bar = m_mainFrame->GetMainToolBar();
    EXPECT_TRUE(bar.IsButtonVisible(bar.CommandToIndex(32941)));
}

// Both exports of the window offer a name of the project and what is
// written, and start where every export starts for this project (its folder
// while the user has no last export folder: ExportDialogsTest).
TEST_F(ScaleColourTest, ExportsOfferANameOfProjectAndContent)
{
    OpenWindow();
    const wxString start =
        platform::PathToWx(frame::FileDialogStartFolder(platform::Utf8Path(view->m_pProject->strFolder)));
    for (const auto& [command, offered] : {std::pair{37121, "A-一层-数据表"}, std::pair{32941, "A-一层-工程量"}}) {
        wxString name, folder;
        const auto read = [&](CDialogExcelTarget& dialog) {
            name = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogExcelTarget::IDC_NAME)->GetValue();
            folder = testsupport::FindControl<wxTextCtrl>(&dialog, CDialogExcelTarget::IDC_FOLDER)->GetValue();
            dialog.EndModal(wxID_CANCEL);
        };
        if (command == 37121)
            WhenModalShown<CDialogToExcel>([&](CDialogToExcel& dialog) { read(dialog); });
        else
            WhenModalShown<CDialogToExcelView>([&](CDialogToExcelView& dialog) { read(dialog); });
        Command(frame, command);
        EXPECT_EQ(name, wxString::FromUTF8(offered)) << command;
        EXPECT_EQ(folder, start) << command;
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(ScaleColourTest, ExportThatCannotWriteSaysSoAndLeavesTheEarlierFile)
{
    OpenWindow();
    testsupport::TempFolder out;
    // The dialog refuses a name already taken, so the earlier file is another.
    const fs::path earlier = out.Path() / "其他.xlsx";
    std::ofstream(earlier, std::ios::binary) << "earlier workbook";
    WithReadOnlyFolder(out.Path(), [&] {
        WhenModalShown<CDialogToExcel>([&](CDialogToExcel& dialog) {
            TypeInto(dialog, CDialogExcelTarget::IDC_NAME, "汇总");
            TypeInto(dialog, CDialogExcelTarget::IDC_FOLDER, out.Path().string().c_str());
            PressOk(dialog);
        });
        Command(frame, 37121);
    });

    ASSERT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_TRUE(m_messages.Texts().front().StartsWith(wxString::FromUTF8("数据没有输出到Excel表：")))
        << m_messages.Texts().front();
    EXPECT_EQ(ReadFile(earlier), "earlier workbook");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

}  // namespace
