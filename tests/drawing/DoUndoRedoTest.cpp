// Each change the drawing window makes through its undo step, done as a user
// does it, then taken back and made again: the window's memory, the data
// table and the project's stored rows, related rows and elements must be
// as after the first doing, and the undo as before it. One case per kind of
// change made by its step.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/Xgx.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/PointTools.h"
#include "Ordaline/ManageFile.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "project/ProjectFolders.h"
#include "settings/store/ProgramState.h"
#include "support/WxTestUtil.h"
#include "ui/CommandIds.h"
#include "ui/DialogFindChongfu.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class DoUndoRedoTest;

struct Kind {
    const char* name;
    int undoKind;
    // Readies the window (a current measurement) when not null, then makes the change.
    void (DoUndoRedoTest::*ready)();
    void (DoUndoRedoTest::*make)();
    // What the doing must have given beyond its step, when not null.
    void (DoUndoRedoTest::*made)() = nullptr;
    // Readies the same doing again after a refused one, when not null (a
    // tool's gesture begun anew).
    void (DoUndoRedoTest::*again)() = nullptr;
    // The selection the doing begins with, when not null. The undo test
    // takes it as part of the doing; a refused doing keeps it, as the user
    // made it before the store said no.
    void (DoUndoRedoTest::*pick)() = nullptr;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

std::string KindName(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param.name;
}

class DoUndoRedoTest : public UndoReplayWindowTest, public ::testing::WithParamInterface<Kind> {
public:
    // The kinds, each as a user makes it.
    // Two elements drawn, linked by a double click on a main row's 关联 cell.
    void DrawTwo()
    {
        CCeliangLine* first = Current();
        CCeliangLine* second = Current();
        first->strX = second->strX = "1";
        first->strL = "7";
        second->strL = "8";
    }
    void LinkCurrentToRow() { DoubleClick(table->LineOfRow(Row(11)), "关联"); }
    // The same two drawn while 顶棚's element stands selected: the link lets
    // it go.
    void DrawTwoWithOneSelected()
    {
        DrawTwo();
        Select({element[6]});
    }
    // One element drawn, linked through a related row to its main row.
    void DrawOne()
    {
        CCeliangLine* e = Current();
        e->strX = "1";
        e->strL = "9";
    }
    void LinkCurrentThroughRelatedRow() { DoubleClick(table->LineOfRow(Row(10)->listChild[0].get()), "关联"); }
    // A row taken into the data-add page for change (修改).
    void TakeRowIntoPageForChange() { OnLine(Row(11), 32996); }
    // Two stored elements selected and given a preset colour (红色).
    void SelectTwo() { Select({element[1], element[3]}); }
    void PresetColour() { Command(frame, 32963); }
    // Two elements drawn while two stored ones are selected; 选中当前测量线
    // selects the drawn lines instead.
    void DrawTwoWithTwoSelected()
    {
        DrawTwo();
        SelectTwo();
    }
    void SelectTheCurrentLines() { Command(frame, cmd::ID_SELECT_CURRENT_LINES); }
    // Two stored lines one above the other, selected and flipped about the
    // X axis (以X轴翻转): the control hands the moved selection over.
    void SelectTwoLines()
    {
        for (auto [e, y] : {std::pair{element[1], 0.0}, std::pair{element[3], 100.0}}) {
            e->dbBx = 0, e->dbEx = 50;
            e->dbBy = e->dbEy = y;
            ManageFile(view->m_strAppFolderA).Access_UpdataCL(Db(), *e, "一层");
        }
        cad->ElementsChanged();
        Select({element[1], element[3]});
    }
    void FlipAboutX() { Command(frame, cmd::ID_FLIP_X); }
    // 重新计算: the linked lines measured from where they lie, their rows'
    // formulas from them.
    void Recalculate() { Command(frame, cmd::ID_RECALCULATE); }
    // Two elements drawn and selected, dropped by a command that starts over
    // (根据已添加测量线结合底图图元数数量, with nothing picked to count).
    void DrawTwoSelected()
    {
        DrawTwo();
        std::vector<CCeliangLine*> drawn;
        for (CCeliangLine* e : cad->CurrentElements())
            drawn.push_back(e);
        Select(drawn);
    }
    void StartOverDroppingTheCurrent() { Command(frame, cmd::ID_COUNT_WITH_ADDED_LINES); }
    // Two elements drawn, the page named: 添加数据到工程 makes the page's row
    // with a related row, the measurement linked.
    void DrawTwoForThePage()
    {
        DrawTwo();
        CPropertiesWnd& page = *frame->m_wndAddPage;
        page.SetPropertyText(page.m_propName, wxString::FromUTF8("镀锌钢管"));
        page.SetPropertyText(page.m_propRule, wxString::FromUTF8("长度"));
        auto item = std::make_shared<Xgx>();
        item->strName = "刷漆";
        item->strGuize = "长度*2";
        Program().m_listXgx = {item};
        page.RelatedGrid().RowSetCount(1);
        page.FillRelatedItemGrid();
        page.RelatedGrid().CellSetChecked(1, 1, 1);
        view->RefreshAddPageFormula();
    }
    void AddThePageToTheProject()
    {
        Command(frame, cmd::ID_ADD_DATA);
        Program().m_listXgx.clear();
    }
    // A counting tool's two groups of marks handed over as rows (507), as
    // the control sends them when the count is taken.
    void CommitCountGroups()
    {
        const auto lock = cad->LockData();
        cad->SetCurrentColour(CAD_COLOR{1, 2, 3});
        std::map<int, CountGroup> groups;
        int key = 0;
        for (const char* name : {"筒灯", "开关"}) {
            CountGroup group;
            group.strItemName = name;
            group.strUnit = "个";
            for (int mark = 0; mark < 2; ++mark)
                group.listElements.push_back(cad->NewElement(element_kind::kCount));
            groups[++key] = std::move(group);
        }
        cad->SendCountGroups(std::move(groups));
    }
    // The batch count's two block groups with their marks, their rows
    // registered (308) as the control hands them over, while the loose
    // description stands selected; the count then hands the groups over
    // (309) and lets the selection go.
    void SelectTheDescriptionAndRegisterBlockGroups()
    {
        SelectTheDescription();
        const auto lock = cad->LockData();
        m_blockGroups.clear();
        for (const char* block : {"灯A", "灯B"}) {
            BlockGroup group;
            group.strBlockName = block;
            for (int mark = 0; mark < 2; ++mark) {
                CCeliangLine* e = cad->NewElement(element_kind::kCount);
                group.mapElements[e->iNum] = e;
            }
            group.pRow = new RowData;
            group.pRow->strMingcheng = std::string("筒灯") + block;
            group.pRow->strXGongshi = "个数";
            group.pRow->strGong = "2";
            m_blockGroups[block] = std::move(group);
        }
        cad->SetCurrentColour(CAD_COLOR{1, 2, 3});
        for (const auto& [name, group] : m_blockGroups)
            view->OnDrawingEvent(308, reinterpret_cast<std::intptr_t>(group.pRow));
    }
    void CommitBlockGroups()
    {
        const auto lock = cad->LockData();
        cad->SendHandOver(309, reinterpret_cast<std::intptr_t>(&m_blockGroups), [](std::intptr_t) {});
    }
    // A key pressed in the drawing control.
    void Key(int code, bool ctrl = false)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetControlDown(ctrl);
        key.SetEventObject(cad);
        cad->GetEventHandler()->ProcessEvent(key);
    }
    // A drawn element, the loose description and elements of two rows (row
    // 11 loses all of its) selected in the order the step records them,
    // and deleted with the Delete key.
    void SelectToDelete()
    {
        DrawOne();
        Select({cad->CurrentElements().front(), element[5], element[1], element[3], element[4]});
    }
    void PressDelete() { Key(WXK_DELETE); }
    // Elements of two rows selected (row 11 loses all of its) and taken out
    // into the current measurement with 变更 (Ctrl+D).
    void SelectAndTakeOut()
    {
        PickForTheTakeOut();
        Key('D', true);
    }
    // Elements of two rows and the loose description selected, their I
    // value typed in the attribute box of a water and heating project,
    // where it gives their colour.
    void SelectForTheBox()
    {
        view->m_pProject->strProjectType = "给排水、采暖、燃气工程";
        Select({element[1], element[3], element[5]});
    }
    void TypeIValueInTheBox()
    {
        cad->ShuxingShowBegin();
        auto* box = ordaline::AttributeBox::Of(*cad, false);
        ASSERT_NE(box, nullptr);
        auto* grid = testsupport::FindControl<wxPropertyGrid>(box, ordaline::AttributeBox::IDC_GRID);
        ASSERT_NE(grid, nullptr);
        grid->ChangePropertyValue("iLineCount", 3L);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(30));
    }
    // Row 12's line (element 6) crossed by row 11's upright element 3, as
    // the project stores them; broken there with 打断 on the selection and
    // a click on the crossing line.
    void PlaceCrossingLines()
    {
        element[6]->dbBx = 0, element[6]->dbBy = 0, element[6]->dbEx = 1000, element[6]->dbEy = 0;
        element[3]->dbBx = 400, element[3]->dbBy = -100, element[3]->dbEx = 400, element[3]->dbEy = 100;
        for (int n : {3, 6})
            ManageFile(view->m_strAppFolderA).Access_UpdataCL(Db(), *element[n], "一层");
        cad->ElementsChanged();
    }
    void BreakAtTheCrossing()
    {
        Select({element[6]});
        Command(frame, cmd::ID_BREAK_LINE);
        ASSERT_NE(cad->ActiveTool(), nullptr);
        ordaline::ToolPoint click;
        click.world = click.snapped = {400, 90};
        cad->ActiveTool()->OnLeftDown(*cad, click);
    }
    // Two empty rows (the row-count box's number) inserted below 墙面's
    // group with 添加: the rows below take higher order numbers.
    void InsertTwoRowsBelowAGroup()
    {
        table->RowsToAddBox().SetValue("2");
        OnLine(Row(10), cmd::ID_TABLE_ADD_ROWS);
    }
    // 墙面 ticked with its related row, and 顶棚's 找平 alone, deleted with
    // 删除勾选 after the question.
    void TickTwoGroupsParts()
    {
        for (const RowData* row : {Row(10), Row(10)->listChild[0].get(), Row(12)->listChild[1].get()})
            table->Grid().CellSetChecked(table->LineOfRow(row), 1, 1);
    }
    void DeleteTickedRows() { Answered(cmd::ID_TABLE_DELETE_TICKED, nullptr); }
    // In review 顶棚 is flagged deleted with its 清理 and element 6, and its
    // 找平, which the review added, goes for real: only that comes back.
    // Undo is refused in review, so the review ends after the deleting.
    void ReviewWithAnAddedRelatedRow()
    {
        view->m_pProject->iShenji = 1;
        Row(12)->listChild[1]->iDelFlag = 2;
        Db().Prepare("UPDATE RowChild SET iDelFlag=2 WHERE iCount=22").Run();
    }
    void DeleteSelectedRowInReview() { Answered(cmd::ID_TABLE_DELETE_SELECTED, Row(12)); }
    // 顶棚's group cut (Ctrl+X) and pasted (Ctrl+V) below 墙面's.
    void CutAndPasteAGroup()
    {
        for (const auto& [row, key] : {std::pair{Row(12), 'X'}, {Row(10), 'V'}}) {
            table->Grid().GridSelectRow(table->LineOfRow(row));
            CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, COutputWnd::kGridId);
            event.nChar = key;
            event.nFlags = CVuRaVOEvent::kKeyControl;
            table->GetEventHandler()->ProcessEvent(event);
        }
    }
    // 地面's element 3 selected; a double click on 墙面's name selects its
    // group's elements instead.
    void SelectOneOfAnotherGroup() { Select({element[3]}); }
    void DoubleClickAGroupsName() { DoubleClick(table->LineOfRow(Row(10)), "项目名称"); }
    // Every column of the data table shown, so that each can be typed into.
    void ShowColumns()
    {
        ShowEveryColumn();
        table->SetupColumns();
    }
    // 地面's rule typed over (its formula follows from its elements).
    void TypeRuleCell()
    {
        const long line = table->LineOfRow(Row(11));
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("计算规则"), 4);
        EndCellEdit(*table, line, column, "长度*2");
    }
    // The same in review, which flags the changed cell; then the review ends.
    void ShowColumnsInReview()
    {
        ShowColumns();
        view->m_pProject->iShenji = 1;
    }
    void TypeRuleCellThenEndReview()
    {
        view->m_pProject->iShenji = 1;
        TypeRuleCell();
        view->m_pProject->iShenji = 0;
    }
    void TheRuleCellIsFlagged() { EXPECT_EQ(Row(11)->strXiugai.substr(0, 11), "00000000001"); }
    void ShowColumnsAndTickWallAndSkirting()
    {
        ShowColumns();
        for (const RowData* row : {Row(10), Row(10)->listChild[0].get()})
            table->Grid().CellSetChecked(table->LineOfRow(row), 1, 1);
    }
    // 修改勾选行: the ticked rows' floor prefixed and rule replaced.
    void ModifyTickedRows()
    {
        wxTheApp->CallAfter([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CDialogXiugaiGouxuan*>(w); d && d->IsModal()) {
                    testsupport::ClickCheckBox(*d, CDialogXiugaiGouxuan::IDC_FENBU);
                    testsupport::FindControl<wxTextCtrl>(d, CDialogXiugaiGouxuan::IDC_FENBU_TEXT)
                        ->ChangeValue(wxString::FromUTF8("A"));
                    testsupport::ClickCheckBox(*d, CDialogXiugaiGouxuan::IDC_GUIZE);
                    testsupport::FindControl<wxTextCtrl>(d, CDialogXiugaiGouxuan::IDC_GUIZE_TEXT)
                        ->ChangeValue(wxString::FromUTF8("长度*2"));
                    testsupport::PressButton(*d, CDialogXiugaiGouxuan::IDC_MODIFY);
                }
        });
        TableCommand(cmd::ID_TABLE_MODIFY_TICKED);
    }
    // Batch modify from 地面's line, the rows of its name looked at first
    // (查看符合条件的数据), then given a floor and a rule.
    void PreviewRowsOfTheSameName()
    {
        ShowColumns();
        table->Grid().GridSelectRow(table->LineOfRow(Row(11)));
        TableCommand(cmd::ID_TABLE_BATCH_MODIFY);
        testsupport::ClickCheckBox(*table->m_pBatchModifyDlg, CPLXiugaiDlg::IDC_IF_MINGCHENG);
        testsupport::PressButton(*table->m_pBatchModifyDlg, CPLXiugaiDlg::IDC_PREVIEW);
    }
    void BatchModifyByName()
    {
        CPLXiugaiDlg& dialog = *table->m_pBatchModifyDlg;
        testsupport::ClickCheckBox(dialog, CPLXiugaiDlg::IDC_SET_FENBU, true);
        testsupport::FindControl<wxTextCtrl>(&dialog, CPLXiugaiDlg::IDC_SET_FENBU_TEXT)
            ->ChangeValue(wxString::FromUTF8("4层"));
        testsupport::ClickCheckBox(dialog, CPLXiugaiDlg::IDC_SET_GUIZE, true);
        testsupport::FindControl<wxTextCtrl>(&dialog, CPLXiugaiDlg::IDC_SET_GUIZE_TEXT)
            ->ChangeValue(wxString::FromUTF8("长度*3"));
        testsupport::PressButton(dialog, CPLXiugaiDlg::IDC_MODIFY);
    }
    // 拆分工程量 backs the project up first: the load's backup of this
    // second is let go, so the split's is its own.
    void LetTheLoadsBackupGo()
    {
        std::error_code ec;
        for (const std::string& name : ListBackupFiles(std::filesystem::path(a)))
            EXPECT_TRUE(RemoveBackup(std::filesystem::path(a), name, ec)) << name;
    }
    // Element 2 of 墙面 and both of 地面's selected and split, 数据设置
    // answered with 放在原行之后 ticked or not: 地面 is emptied and leaves,
    // and the selection goes.
    void Split(bool inPlace)
    {
        AnswerOk<CDialogZhantieSet>([inPlace](CDialogZhantieSet& d) {
            if (inPlace)
                testsupport::ClickCheckBox(d, CDialogZhantieSet::IDC_APPEND_AFTER);
        });
        Command(frame, cmd::ID_SPLIT_QUANTITIES);
    }
    void PickForTheSplit()
    {
        LetTheLoadsBackupGo();
        Select({element[2], element[3], element[4]});
    }
    void PickForTheTakeOut() { Select({element[1], element[3], element[4]}); }
    void SplitInPlace() { Split(true); }
    void SplitToTheEnd() { Split(false); }
    // Elements of 墙面 (with its related row), of 地面 and one of no row
    // copied (Ctrl+C, 301), then pasted (Ctrl+V, 302) elsewhere with
    // 数据设置 answered 重新设置 and the multiple doubled; the pasted
    // selection then let go, as a redo selects nothing.
    void CopyElementsOfTwoRows()
    {
        Program().m_mapCopyRows.clear();
        Program().m_mapCopyElements.clear();
        Select({element[1], element[3], element[5]});
        view->OnDrawingEvent(301, 0);
    }
    void PasteWithTheMultipleDoubled()
    {
        AnswerOk<CDialogZhantieSet>([](CDialogZhantieSet& d) {
            testsupport::ClickCheckBox(d, CDialogZhantieSet::IDC_USE_MULTIPLE);
            testsupport::FindControl<wxComboBox>(&d, CDialogZhantieSet::IDC_MULTIPLE)->SetValue(wxString::FromUTF8("2"));
            testsupport::ClickCheckBox(d, CDialogZhantieSet::IDC_MULTIPLY_MULTIPLE);
        });
        cad->SetPickedPoint({700, 300});
        view->OnDrawingEvent(302, 0);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(20));
        cad->QuXiaoXuanZe();
    }
    // 刷漆 ticked among the data-add page's related items, added as a
    // related row under 地面's group (添加页上勾选的相关项添加到本组), or
    // under 墙面's and 顶棚's groups, ticked in the table through a row of
    // each (添加页上勾选的相关项添加到勾选组).
    void TickARelatedItemOnThePage()
    {
        auto item = std::make_shared<Xgx>();
        item->strName = "刷漆";
        item->strGuize = "长度*2";
        Program().m_listXgx = {item};
        CPropertiesWnd& page = *frame->m_wndAddPage;
        page.RelatedGrid().RowSetCount(1);
        page.FillRelatedItemGrid();
        page.RelatedGrid().CellSetChecked(1, 1, 1);
    }
    void AddTheTickedItemToAGroup()
    {
        ChooseInContextMenu(table->LineOfRow(Row(11)), cmd::ID_TABLE_RELATED_TO_GROUP);
        Program().m_listXgx.clear();
    }
    void TickARelatedItemAndTwoGroups()
    {
        TickARelatedItemOnThePage();
        TickTwoGroupsParts();
    }
    void AddTheTickedItemToTheTickedGroups()
    {
        ChooseInContextMenu(table->LineOfRow(Row(11)), cmd::ID_TABLE_RELATED_TO_TICKED);
        Program().m_listXgx.clear();
    }
    // A drawn duct line below the wall, selected after 墙面's element 1, and
    // extended to the wall with 通风管道延伸: its copy takes its place.
    void DrawADuctBelowTheWall()
    {
        CCeliangLine* duct = Current();
        duct->dbBx = 500, duct->dbBy = -1000, duct->dbEx = 500, duct->dbEy = -200;
        Select({element[1], duct});
    }
    void ExtendTheDuct() { Command(frame, cmd::ID_EXTEND_DUCT); }
    // 墙面's element 1 lying twice (地面's element 3 on it) and a drawn line
    // on element 4, given the dialog's colour with 查找重复测量图元 (变颜色).
    void DrawDuplicates()
    {
        for (auto [n, y] : {std::pair{1, 0.0}, {3, 0.0}, {2, 200.0}, {4, 300.0}, {6, 400.0}}) {
            element[n]->dbBx = 0, element[n]->dbEx = 100;
            element[n]->dbBy = element[n]->dbEy = y;
            ManageFile(view->m_strAppFolderA).Access_UpdataCL(Db(), *element[n], "一层");
        }
        CCeliangLine* drawn = Current();
        drawn->dbBx = 0, drawn->dbBy = 300, drawn->dbEx = 100, drawn->dbEy = 300;
        cad->ElementsChanged();
    }
    void ColourTheDuplicates()
    {
        AnswerOk<CDialogFindChongfu>(
            [](CDialogFindChongfu& d) { testsupport::ClickCheckBox(d, CDialogFindChongfu::IDC_RECOLOR); });
        Command(frame, cmd::ID_FIND_DUPLICATES);
    }
    // 墙面's element 1 selected, the line tool (测量尺) chosen and a line
    // started at the base line's start; clicking its end draws it into the
    // current measurement, and what the user selected stays selected.
    void SelectOneAndStartALine()
    {
        Select({element[1]});
        Command(frame, cmd::ID_RULER_MODE);
        ClickOver(*cad, 0, 0);
    }
    void ClickTheLinesEnd() { ClickOver(*cad, 1000, 0); }
    void TheLineIsMeasuredAndTheSelectionStays()
    {
        EXPECT_EQ(cad->CurrentCount(), 1u);
        EXPECT_EQ(Selected(), std::vector<CCeliangLine*>{element[1]});
    }
    // A tool's two pipes and a piece of its that no row takes, beside a line
    // of the user's own measurement; the tool hands its pending row of the
    // pipes over (316) as 读取管件 and the duct tools do: the pipes become
    // the row's, the piece ends with the tool's measurement, the user's line
    // stays measured. The tool's elements are its own until it hands them
    // over: an undo takes them away with the row.
    void DrawForAPendingRow()
    {
        DrawTwo();
        for (CCeliangLine* e : cad->CurrentElements())
            m_toolElements.push_back(e);
        m_toolElements.push_back(Current());
        for (const CCeliangLine* e : m_toolElements)
            cad->RemoveFromCurrentMeasurement(*e);
        Current();
    }
    void HandOverPendingRows() { HandOverPendingRow({m_toolElements[0], m_toolElements[1]}, m_toolElements); }
    // Two wires of two lines beside a line of the user's own measurement; a
    // wiring run's circuit of the wires handed over (311) becomes a row. The
    // wires are the run's own until it hands them over: an undo takes them
    // away with the row.
    void DrawForACircuit()
    {
        DrawTwo();
        for (CCeliangLine* e : cad->CurrentElements()) {
            e->iLineCount = 2;
            m_toolElements.push_back(e);
        }
        for (const CCeliangLine* e : m_toolElements)
            cad->RemoveFromCurrentMeasurement(*e);
        Current();
    }
    void HandOverTheCircuit()
    {
        cad->SendWithOnly(m_toolElements, [&] { m_circuitRow = HandOverCircuit(m_toolElements, 2); });
    }
    void TheCircuitIsARow() { EXPECT_NE(m_circuitRow, nullptr); }
    // 添加描述图元 chosen, a click on the drawing, the text typed into the
    // entry that opens there and Enter pressed: the description is placed.
    void TheDescriptionIsPlaced()
    {
        // In the drawing at the click, with its text, and stored.
        const auto& stored = Plan().m_mapCeliang;
        const auto placed = std::find_if(stored.begin(), stored.end(), [](const auto& entry) {
            return entry.second->iFlag == element_kind::kDescription && entry.second->strBeizhu == "配电箱";
        });
        ASSERT_NE(placed, stored.end());
        EXPECT_NEAR(placed->second->dbPosX, 300, 3);
        EXPECT_NEAR(placed->second->dbPosY, 0, 3);
        EXPECT_EQ(StoredElements().count(placed->first), 1u);
    }
    // The description tool chosen afresh, the selection tool between.
    void ChooseTheDescriptionToolAgain()
    {
        Command(frame, cmd::ID_SELECT_MODE);
        Command(frame, cmd::ID_DESCRIPTION_ELEMENT);
        // The focus the command gives the drawing lands before the click,
        // as it does for a user, and not inside the entry the click opens.
        testsupport::RunEventLoopFor(std::chrono::milliseconds(300));
    }
    void TypeADescription()
    {
        // The tool stays chosen after a description it placed or failed to.
        if (!dynamic_cast<ordaline::DescriptionTool*>(cad->ActiveTool()))
            Command(frame, cmd::ID_DESCRIPTION_ELEMENT);
        ClickOver(*cad, 300, 0);
        auto* tool = dynamic_cast<ordaline::DescriptionTool*>(cad->ActiveTool());
        ASSERT_NE(tool, nullptr);
        wxTextCtrl* entry = tool->Entry();
        ASSERT_NE(entry, nullptr);
        entry->ChangeValue(wxString::FromUTF8("配电箱"));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetId());
        enter.SetEventObject(entry);
        entry->GetEventHandler()->ProcessEvent(enter);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(50));
        EXPECT_EQ(tool->Entry(), nullptr);
    }
    // 墙面's element 1 a line of the drawing at the scale 1:1, as the project
    // stores it; its end dragged further with 移动测量图元位置: the line is
    // measured again and 墙面's quantity follows.
    void PlaceALineOfTheWall()
    {
        CCeliangLine& line = *element[1];
        line.dbBx = 200, line.dbBy = 0, line.dbEx = 600, line.dbEy = 0;
        line.dbPosX = 400, line.dbPosY = 0;
        ManageFile(view->m_strAppFolderA).Access_UpdataCL(Db(), line, "一层");
        view->m_pDrawing->strBilichi = "1:1";
        view->OnDrawingEvent(196, 0);
        cad->ElementsChanged();
    }
    void TheLineIsMeasuredAgain()
    {
        CCeliangLine& line = *element[1];
        EXPECT_NEAR(line.dbEx, 800, 3);
        // Measured again at 1:1 (millimetres to metres), and stored so.
        EXPECT_NEAR(std::stod(line.strL), (line.dbEx - line.dbBx) / 1000, 1e-6);
        EXPECT_EQ(StoredText("celiangbiao", "strL", line.iNum), line.strL);
    }
    void DragTheLinesEnd()
    {
        Command(frame, cmd::ID_MOVE_ELEMENTS);
        ASSERT_EQ(cad->MouseMode(), 20);
        DragOver(*cad, {600, 0}, {800, 0});
    }
    // The same two with the loose description (element 5) selected, which
    // neither change touches: the undo gives the selection back.
    void DrawTwoForThePageWithTheDescriptionSelected()
    {
        DrawTwoForThePage();
        Select({element[5]});
    }
    void SelectTheDescription() { Select({element[5]}); }
    std::vector<CCeliangLine*> m_toolElements;
    std::map<std::string, BlockGroup> m_blockGroups;
    RowData* m_circuitRow = nullptr;
    // Questions a command asked and the test answered; every other message
    // is the program telling the user something.
    std::size_t m_questions = 0;
    std::size_t Told() const { return m_messages.Shown().size() - m_questions; }
    std::string TextsShown() const
    {
        std::string texts;
        for (const platform::ShownMessage& m : m_messages.Shown())
            texts += platform::ToUtf8(m.text) + '\n';
        return texts;
    }

protected:
    // The next modal dialog of that kind filled by `fill`, then OK pressed.
    template <class Dialog, class Fill>
    static void AnswerOk(Fill fill)
    {
        wxTheApp->CallAfter([fill] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                    fill(*d);
                    testsupport::PressButton(*d, wxID_OK);
                    if (d->IsModal())
                        d->EndModal(wxID_CANCEL);
                }
        });
    }
    // A data-table command on the row's line (the selection as it is
    // without one), its question answered Yes; the review, if any, ends.
    void Answered(int command, const RowData* row)
    {
        if (row)
            table->Grid().GridSelectRow(table->LineOfRow(row));
        m_messages.Answer(platform::MessageAnswer::Yes);
        const std::size_t shown = m_messages.Shown().size();
        wxCommandEvent event(wxEVT_MENU, command);
        table->GetEventHandler()->ProcessEvent(event);
        view->m_pProject->iShenji = 0;
        ASSERT_GT(m_messages.Shown().size(), shown);
        EXPECT_EQ(m_messages.Shown()[shown].buttons, platform::MessageButtons::YesNo);
        ++m_questions;
    }
    // Every stored record of the rows, related rows and elements, column by
    // column, with the drawing's element counter and the project's row
    // counter (stored and in memory). Normalised, the record keys (iID) and
    // the counters are left out: a redo stores the records again under new
    // keys and leaves the counters it raised raised, so that no number is
    // handed out twice. The element counter in memory is never compared: a
    // tool numbers what it draws before it hands it over, and a number a
    // refused doing does not use is only skipped.
    std::string Records(bool normalised) const
    {
        std::ostringstream out;
        for (const char* sql : {"SELECT * FROM Row ORDER BY iCount", "SELECT * FROM RowChild ORDER BY iCount",
                                "SELECT * FROM celiangbiao ORDER BY strDrawName, iNum"}) {
            out << sql << '\n';
            auto q = Db().Prepare(sql);
            while (q.Step()) {
                for (int column = 0; column < q.ColumnCount(); ++column)
                    if (!normalised || q.ColumnName(column) != "iID")
                        out << q.ColumnName(column) << '=' << q.GetText(column) << '|';
                out << '\n';
            }
        }
        if (!normalised) {
            auto counter = Db().Prepare("SELECT strName, iCLJNum FROM Drawing ORDER BY strName");
            while (counter.Step())
                out << "counter " << counter.GetText(0) << ' ' << counter.GetInt(0 + 1) << '\n';
            auto rows = Db().Prepare("SELECT iRowCount FROM Project");
            while (rows.Step())
                out << "row counter " << rows.GetInt(0) << '\n';
            out << "row counter in memory " << view->m_pProject->pTable->iRowCount << '\n';
        }
        return out.str();
    }
    // Every field of the rows in memory, main rows by their order numbers
    // (the order the data table shows) and related rows in theirs, links
    // sorted: a number linked back goes to the tail of the row's list.
    std::string MemoryRows() const
    {
        static constexpr std::string RowData::*kTexts[] = {
            &RowData::strQingdan,   &RowData::strDinge,       &RowData::strXitong,     &RowData::strZhilu,
            &RowData::strBuwei,     &RowData::strNeirong,     &RowData::strMingcheng,  &RowData::strGuige,
            &RowData::strXishu,     &RowData::strDanwei,      &RowData::strGong,       &RowData::strYuliu1,
            &RowData::strHoudu,     &RowData::strDrawName,    &RowData::strYuliu2,     &RowData::strXGongshi,
            &RowData::strXR,        &RowData::strFenbu,       &RowData::strDian,       &RowData::strFlag,
            &RowData::strBeizhu,    &RowData::strYuliu3,      &RowData::strShijian,    &RowData::strXiugai,
            &RowData::strOldJisuanshi, &RowData::strOldBeishu, &RowData::strDingeCode, &RowData::strQingdanCode};
        std::ostringstream out;
        const auto one = [&out](const RowData& r, const char* indent) {
            out << indent << r.iCount << " order " << r.iShunxu << " colour " << r.iRowColor << " deleted "
                << r.iDelFlag << " [";
            std::vector<int> links = r.listCL;
            std::sort(links.begin(), links.end());
            for (int n : links)
                out << n << ' ';
            out << "]";
            for (const auto text : kTexts)
                out << '|' << r.*text;
            out << '\n';
        };
        std::vector<const RowData*> mains;
        for (const auto& r : view->m_pProject->pTable->listRow)
            mains.push_back(r.get());
        std::stable_sort(mains.begin(), mains.end(), [](const RowData* l, const RowData* r) {
            return std::pair(l->iShunxu, l->iCount) < std::pair(r->iShunxu, r->iCount);
        });
        for (const RowData* r : mains) {
            one(*r, "");
            for (const auto& c : r->listChild) {
                EXPECT_EQ(c->pParent, r) << c->iCount;
                one(*c, "  ");
            }
        }
        return out.str();
    }
    // Every element of the drawing's map and of the current measurement as
    // the window holds it.
    std::string MemoryElements() const
    {
        std::ostringstream out;
        const std::map<int, CCeliangLine*> current = cad->CurrentMeasurement();
        const std::map<int, CCeliangLine*>* maps[] = {&Plan().m_mapCeliang, &current};
        for (const std::map<int, CCeliangLine*>* map : maps)
            for (const auto& [number, e] : *map)
                out << (map == &current ? "current " : "element ") << number << " num " << e->iNum
                    << " kind " << e->iFlag << " row " << e->iRowNum << " colour " << e->color.red << ','
                    << e->color.green << ',' << e->color.blue << " mark " << int(e->m_bSelected) << " L "
                    << e->strL << " X " << e->strX << " at " << e->dbBx << ',' << e->dbBy << ' ' << e->dbEx << ','
                    << e->dbEy << " lines " << e->iLineCount << " text " << e->strBeizhu << '\n';
        return out.str();
    }
    // Every cell of the data table, as the user reads it.
    std::string Cells() const
    {
        CVuRaVO& grid = table->Grid();
        std::ostringstream out;
        for (long line = 0; line < grid.RowGetCount(); ++line) {
            for (long column = 0; column < grid.ColumnGetCount(); ++column)
                out << platform::ToUtf8(grid.CellGetValue(line, column)) << '|';
            out << '\n';
        }
        return out.str();
    }
    // The whole state a change may touch: memory rows, order, element maps,
    // selection and picks, the grid and every stored record; normalised for
    // what a redo legitimately renews (record keys, counters).
    std::string Everything(bool normalised = false) const
    {
        return Dump() + MemoryRows() + MemoryElements() + Records(normalised) + Cells();
    }
    void OnLine(const RowData* row, int command)
    {
        table->Grid().GridSelectRow(table->LineOfRow(row));
        wxCommandEvent event(wxEVT_MENU, command);
        table->GetEventHandler()->ProcessEvent(event);
    }
    void DoubleClick(long line, const char* header)
    {
        CVuRaVOEvent event(EVT_VURAVO_DBLCLICK, COutputWnd::kGridId);
        event.nRow = line;
        event.nCol = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 1);
        table->GetEventHandler()->ProcessEvent(event);
    }
};

// The kinds, each as a user makes it.
const Kind kKinds[] = {
    Kind{"LinkCurrentToRow", undo_kind::kAdd, &DoUndoRedoTest::DrawTwoWithOneSelected,
         &DoUndoRedoTest::LinkCurrentToRow},
    Kind{"LinkCurrentThroughRelatedRow", undo_kind::kAdd, &DoUndoRedoTest::DrawOne,
         &DoUndoRedoTest::LinkCurrentThroughRelatedRow},
    Kind{"TakeRowIntoPageForChange", undo_kind::kModify, nullptr, &DoUndoRedoTest::TakeRowIntoPageForChange},
    Kind{"PresetColourOfSelectedElements", undo_kind::kModify, &DoUndoRedoTest::SelectTwo,
         &DoUndoRedoTest::PresetColour},
    Kind{"FlipSelectedElements", undo_kind::kModify, &DoUndoRedoTest::SelectTwoLines, &DoUndoRedoTest::FlipAboutX},
    Kind{"DropCurrentMeasurement", undo_kind::kDelete, &DoUndoRedoTest::DrawTwoSelected,
         &DoUndoRedoTest::StartOverDroppingTheCurrent},
    Kind{"AddThePageWithTheCurrentMeasurement", undo_kind::kAdd,
         &DoUndoRedoTest::DrawTwoForThePageWithTheDescriptionSelected, &DoUndoRedoTest::AddThePageToTheProject},
    Kind{"DeleteSelectedElements", undo_kind::kDelete, &DoUndoRedoTest::SelectToDelete,
         &DoUndoRedoTest::PressDelete},
    Kind{"TakeSelectedElementsOutOfRows", undo_kind::kChange, nullptr, &DoUndoRedoTest::SelectAndTakeOut, nullptr,
         nullptr, &DoUndoRedoTest::PickForTheTakeOut},
    Kind{"EditInTheAttributeBox", undo_kind::kModify, &DoUndoRedoTest::SelectForTheBox,
         &DoUndoRedoTest::TypeIValueInTheBox},
    Kind{"BreakALine", undo_kind::kBreak, &DoUndoRedoTest::PlaceCrossingLines, &DoUndoRedoTest::BreakAtTheCrossing},
    Kind{"InsertEmptyRows", undo_kind::kAdd, nullptr, &DoUndoRedoTest::InsertTwoRowsBelowAGroup},
    Kind{"DeleteTickedRows", undo_kind::kDelete, &DoUndoRedoTest::TickTwoGroupsParts,
         &DoUndoRedoTest::DeleteTickedRows},
    Kind{"DeleteInReview", undo_kind::kDelete, &DoUndoRedoTest::ReviewWithAnAddedRelatedRow,
         &DoUndoRedoTest::DeleteSelectedRowInReview},
    Kind{"MoveCutRows", undo_kind::kOrder, nullptr, &DoUndoRedoTest::CutAndPasteAGroup},
    Kind{"SelectTheCurrentLines", undo_kind::kCurrent, &DoUndoRedoTest::DrawTwoWithTwoSelected,
         &DoUndoRedoTest::SelectTheCurrentLines},
    Kind{"SelectAGroupsElements", undo_kind::kCurrent, &DoUndoRedoTest::SelectOneOfAnotherGroup,
         &DoUndoRedoTest::DoubleClickAGroupsName},
    Kind{"TypeRuleCell", undo_kind::kModify, &DoUndoRedoTest::ShowColumns, &DoUndoRedoTest::TypeRuleCell},
    Kind{"TypeRuleCellInReview", undo_kind::kModify, &DoUndoRedoTest::ShowColumnsInReview,
         &DoUndoRedoTest::TypeRuleCellThenEndReview, &DoUndoRedoTest::TheRuleCellIsFlagged},
    Kind{"ModifyTickedRows", undo_kind::kModify, &DoUndoRedoTest::ShowColumnsAndTickWallAndSkirting,
         &DoUndoRedoTest::ModifyTickedRows},
    Kind{"BatchModifyByName", undo_kind::kModify, &DoUndoRedoTest::PreviewRowsOfTheSameName,
         &DoUndoRedoTest::BatchModifyByName},
    Kind{"CountGroupsBecomeRows", undo_kind::kAdd, &DoUndoRedoTest::SelectTheDescription,
         &DoUndoRedoTest::CommitCountGroups},
    Kind{"BlockGroupsBecomeRows", undo_kind::kAdd, &DoUndoRedoTest::SelectTheDescriptionAndRegisterBlockGroups,
         &DoUndoRedoTest::CommitBlockGroups, nullptr, &DoUndoRedoTest::SelectTheDescriptionAndRegisterBlockGroups},
    Kind{"SplitQuantitiesInPlace", undo_kind::kSplit, &DoUndoRedoTest::PickForTheSplit,
         &DoUndoRedoTest::SplitInPlace, nullptr, &DoUndoRedoTest::LetTheLoadsBackupGo},
    Kind{"SplitQuantitiesToTheEnd", undo_kind::kSplit, &DoUndoRedoTest::PickForTheSplit,
         &DoUndoRedoTest::SplitToTheEnd, nullptr, &DoUndoRedoTest::LetTheLoadsBackupGo},
    Kind{"PasteElementsWithRows", undo_kind::kPaste, &DoUndoRedoTest::CopyElementsOfTwoRows,
         &DoUndoRedoTest::PasteWithTheMultipleDoubled},
    Kind{"LinkWithRelatedItems", undo_kind::kAdd, &DoUndoRedoTest::TickARelatedItemOnThePage,
         &DoUndoRedoTest::AddTheTickedItemToAGroup},
    Kind{"RelatedItemsToTickedGroups", undo_kind::kAdd, &DoUndoRedoTest::TickARelatedItemAndTwoGroups,
         &DoUndoRedoTest::AddTheTickedItemToTheTickedGroups},
    Kind{"ExtendDucts", undo_kind::kReplace, &DoUndoRedoTest::DrawADuctBelowTheWall,
         &DoUndoRedoTest::ExtendTheDuct},
    Kind{"ColourDuplicates", undo_kind::kModify, &DoUndoRedoTest::DrawDuplicates,
         &DoUndoRedoTest::ColourTheDuplicates},
    Kind{"DrawALine", undo_kind::kAdd, &DoUndoRedoTest::SelectOneAndStartALine, &DoUndoRedoTest::ClickTheLinesEnd,
         &DoUndoRedoTest::TheLineIsMeasuredAndTheSelectionStays,
         &DoUndoRedoTest::SelectOneAndStartALine},
    Kind{"PendingRowsBecomeRows", undo_kind::kAdd, &DoUndoRedoTest::DrawForAPendingRow,
         &DoUndoRedoTest::HandOverPendingRows},
    Kind{"CircuitsBecomeRows", undo_kind::kAdd, &DoUndoRedoTest::DrawForACircuit,
         &DoUndoRedoTest::HandOverTheCircuit, &DoUndoRedoTest::TheCircuitIsARow},
    Kind{"PlaceADescription", undo_kind::kAdd, nullptr, &DoUndoRedoTest::TypeADescription,
         &DoUndoRedoTest::TheDescriptionIsPlaced, &DoUndoRedoTest::ChooseTheDescriptionToolAgain},
    Kind{"DragOneElement", undo_kind::kModify, &DoUndoRedoTest::PlaceALineOfTheWall,
         &DoUndoRedoTest::DragTheLinesEnd, &DoUndoRedoTest::TheLineIsMeasuredAgain},
    Kind{"Recalculate", undo_kind::kModify, nullptr, &DoUndoRedoTest::Recalculate},
};

// The kinds whose doing lets the user's selection go (each of the others
// leaves it as it is).
constexpr std::string_view kLetTheSelectionGo[] = {
    "LinkCurrentToRow",       "LinkCurrentThroughRelatedRow", "AddThePageWithTheCurrentMeasurement",
    "SelectTheCurrentLines",  "SelectAGroupsElements",        "SplitQuantitiesInPlace",
    "SplitQuantitiesToTheEnd", "PasteElementsWithRows",       "BreakALine",
    "DropCurrentMeasurement",  "BlockGroupsBecomeRows",
};

TEST_P(DoUndoRedoTest, DoingUndoingAndRedoingIsDoingItOnce)
{
    const Kind& kind = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (kind.ready)
        (this->*kind.ready)();
    const std::string before = Everything(true);
    const std::vector<CCeliangLine*> selectedBefore = Selected();
    (this->*kind.make)();
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iKind, kind.undoKind);
    EXPECT_EQ(Told(), 0u) << platform::ToUtf8(m_messages.Shown().back().text);
    if (kind.made)
        (this->*kind.made)();
    const std::string done = Everything(true);
    // The state after the doing had the user selected 顶棚's element in
    // place of what stood selected: what a redo gives when it leaves the
    // selection alone, adding only what the change itself selects.
    const std::vector<CCeliangLine*> selected = Selected();
    std::vector<CCeliangLine*> withTheOther{element[6]};
    for (CCeliangLine* e : selected)
        if (std::find(selectedBefore.begin(), selectedBefore.end(), e) == selectedBefore.end())
            withTheOther.push_back(e);
    Select({});
    Select(withTheOther);
    const std::string doneWithTheOther = Everything(true);
    Select({});
    Select(selected);
    ASSERT_EQ(Everything(true), done);
    const bool letsGo = std::find(std::begin(kLetTheSelectionGo), std::end(kLetTheSelectionGo),
                                  std::string_view(kind.name)) != std::end(kLetTheSelectionGo);

    // Each undo gives back the state before the doing, and each redo the
    // state after it: a redone step is undone as the first doing was.
    for (int round = 1; round <= 2; ++round) {
        UndoCommand();
        EXPECT_EQ(Everything(true), before) << "undo " << round;
        RedoCommand();
        EXPECT_EQ(Everything(true), done) << "redo " << round;
    }
    // Between an undo and the redo the user selects another element: the
    // redo lets it go where the doing lets a standing selection go, and
    // leaves it selected where the doing leaves the selection alone.
    UndoCommand();
    Select({element[6]});
    RedoCommand();
    EXPECT_EQ(Everything(true), letsGo ? done : doneWithTheOther) << "redo after selecting";
    EXPECT_EQ(Told(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DoUndoRedoTest, ::testing::ValuesIn(kKinds), KindName);

// 打断 of a line the user box-selected, taken back, box-selected again and
// broken again: the redo lets go of the cut line's box mark with its
// selection, as the first doing did, so that the line the next undo brings
// back is not shown boxed (nor taken for box-selected) while it is not
// selected.
class BoxMarkTest : public DoUndoRedoTest {
protected:
    // 区域选择: a box drawn from right to left across the line's far half
    // takes what it crosses, the line alone (the fixture's other elements
    // lie at the origin, the crossing line at 400), and marks it boxed.
    void BoxSelectTheLine()
    {
        Command(frame, cmd::ID_AREA_SELECT);
        DragOver(*cad, {900, 50}, {600, -50});
        ASSERT_EQ(Selected(), std::vector<CCeliangLine*>{element[6]});
        ASSERT_EQ(element[6]->m_bDrawSelected, 1);
    }
};

TEST_F(BoxMarkTest, ARedoneBreakLetsGoOfTheCutLinesBoxMark)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PlaceCrossingLines();
    CCeliangLine* line = element[6];
    ASSERT_NO_FATAL_FAILURE(BoxSelectTheLine());
    BreakAtTheCrossing();
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(line->m_bDrawSelected, 0);
    UndoCommand();
    ASSERT_EQ(Plan().m_mapCeliang.at(line->iNum), line);
    EXPECT_EQ(line->m_bDrawSelected, 0);
    ASSERT_NO_FATAL_FAILURE(BoxSelectTheLine());
    RedoCommand();
    EXPECT_EQ(line->m_bDrawSelected, 0);
    UndoCommand();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(line->m_bDrawSelected, 0);
    EXPECT_EQ(Told(), 0u) << TextsShown();
}

// A change whose writes the store refuses: it is said to have failed once,
// no step is kept, and the window and the project are as before it, counters
// included (a description made for it is freed again). Once the store takes
// writes again, the same doing is made.
class RefusedStepTest : public DoUndoRedoTest {};

TEST_P(RefusedStepTest, ARefusedWriteLeavesEverythingAsItWas)
{
    const Kind& kind = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (kind.ready)
        (this->*kind.ready)();
    if (kind.pick)
        (this->*kind.pick)();
    const std::string before = Everything();
    Db().Execute("PRAGMA query_only=1");
    (this->*kind.make)();
    Db().Execute("PRAGMA query_only=0");
    EXPECT_EQ(Told(), 1u) << TextsShown();
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(Everything(), before);
    for (const auto& e : Plan().PoolCeliang())
        EXPECT_NE(e->strBeizhu, "配电箱");

    if (kind.again)
        (this->*kind.again)();
    (this->*kind.make)();
    EXPECT_EQ(Told(), 1u) << TextsShown();
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iKind, kind.undoKind);
    if (kind.made)
        (this->*kind.made)();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedStepTest, ::testing::ValuesIn(kKinds), KindName);

}  // namespace
