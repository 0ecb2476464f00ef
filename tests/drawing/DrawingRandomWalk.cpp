// A seeded random walk through the drawing window: actions picked at random
// from what an estimator does (lines, areas, arcs and count marks, the
// counting tools, the duct extension and quick wiring, the page's rule and
// 添加, the attribute box's X值取长度, 设置比例, 重新计算, cell edits, paste,
// 修改勾选行 and 批量修改 in the data table, an edit in the summary window,
// Delete, 提取, hiding marks, review on and off, 撤销 and 重复), each made
// through the window's own commands, and after every action the checks that
// no order of steps may break:
//   - the rows, related rows and elements in memory are what the store holds;
//   - every row's quantity is what its rule and its elements give afresh,
//     and no length is counted both in L and in X;
//   - the current measurement holds no element of a row nor one gone from
//     the drawing;
//   - no block or text is counted by two live rows of the same item;
//   - an undo gives the state before its step and a redo the state after
//     it, unless a change the history does not take back came between; and
//     at the end the steps are undone and redone so.
// A failure prints the seed, the actions so far, each with the numbers it
// drew, and the state: such a list, shortened, replays as a case of its own.
//
// BREVANTA_WALK_SEEDS=first:count and BREVANTA_WALK_STEPS=n choose the
// seeds and the length of each walk (scripts/walk-drawing.sh);
// BREVANTA_WALK_REPLAY replays a list while it is shortened.
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RowFormula.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/DialogBilichi.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"
#include "Ordaline/control/WiringTools.h"
#include "app/project/Review.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/WalkDraws.h"
#include "support/WxTestUtil.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/mdi.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

using testsupport::Draws;
using testsupport::WalkRandom;

// The walk's texts: rules the page and the rule cells take, item names.
const char* const kRules[] = {"长度", "X", "个数", "面积", "长度*2", "", "2"};
const char* const kNames[] = {"墙", "灯具", "吸顶灯", "筒灯", "给水管"};
const char* const kScaleLengths[] = {"5", "10", "2.5"};
// The plan's room corners and a point in it: where the ruler clicks.
const CadPoint kCorners[] = {{0, 0}, {5000, 0}, {5000, 3000}, {0, 3000}, {2500, 0}, {2500, 3000}};
const CadPoint kLamps[] = {{1000, 1000}, {2000, 1000}, {3000, 2000}};

class DrawingWalk : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {5000, 0}, {5000, 3000}},
                  {"0", {5000, 3000}, {0, 3000}},
                  {"0", {0, 3000}, {0, 0}}},
                 {kLamps[0], kLamps[1], kLamps[2]}, {{"WL1", {1000, 2500}}, {"WL1", {3000, 2500}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
        ReadyTheWindow();
        ASSERT_NE(table, nullptr);
        m_start = State();
    }
    // The data table's columns and editing state and the page's decimals,
    // as the walk works with them.
    void ReadyTheWindow()
    {
        table = frame->m_wndOutput;
        if (!table)
            return;
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        widths.iGuize = widths.iMingcheng = 60;
        table->SetupColumns();
        // The table in its editing state, where cells take a paste.
        if (!table->IsEditable())
            table->ToggleEditable();
        page->SetPropertyText(page->m_propDecimals, wxString::FromUTF8("2"));
    }

    // ---- the actions, each as a user makes it; a text for the log when
    // the action did something worth naming ----

    using Action = void (DrawingWalk::*)(Draws&);
    struct Named {
        const char* name;
        int weight;
        Action act;
        // The issue item whose known fault this action trips, mended by
        // another change: the walk leaves the action out until then (the
        // lead clears it once the item is in).
        const char* knownAs = nullptr;
        // The action renames rows (or takes back or makes again a step
        // that may have): when the user gives two rows that count the same
        // blocks one item, the blocks are counted twice by the user's word,
        // not by a count. Every other action must leave no block counted
        // twice that was not so before it.
        bool renames = false;
    };

    void Settle() { testsupport::RunEventLoopFor(std::chrono::milliseconds(1)); }

    // A click of the active tool on a point of the drawing, as the pointer
    // gives it.
    void ToolClick(CadPoint at)
    {
        ordaline::CadTool* tool = cad->ActiveTool();
        if (!tool)
            return;
        ordaline::ToolPoint point;
        point.world = point.snapped = at;
        cad->Transform().WorldToScreen(at.x, at.y, point.sx, point.sy);
        tool->OnMove(*cad, point, false);
        tool->OnLeftDown(*cad, point);
        tool->OnLeftUp(*cad, point);
    }
    void SelectTool() { Command(frame, cmd::ID_SELECT_MODE); }

    // The ruler: its first click when it is not chosen, then one click
    // more, which measures a piece; a ruler still chosen goes on from where
    // it stands, a polyline one piece per action, as each click is a step.
    void MeasureLine(Draws& d)
    {
        const int count = static_cast<int>(std::size(kCorners));
        if (cad->MouseMode() != 4 || m_rulerAt < 0) {
            Command(frame, cmd::ID_RULER_MODE);
            m_rulerAt = d.Below(count);
            ToolClick(kCorners[m_rulerAt]);
        }
        int next = d.Below(count);
        if (next == m_rulerAt)
            next = (next + 1) % count;
        ToolClick(kCorners[next]);
        m_rulerAt = next;
    }
    int m_rulerAt = -1;
    // The count tool's mark beside a lamp: a mark the user places is no
    // count of the block, which only the counting commands make.
    void MarkALamp(Draws& d)
    {
        Command(frame, cmd::ID_COUNT_MARK);
        const CadPoint lamp = kLamps[d.Below(static_cast<int>(std::size(kLamps)))];
        ToolClick({lamp.x + 300, lamp.y + 300});
        SelectTool();
    }
    static const char* DrawRule(Draws& d) { return kRules[d.Below(std::size(kRules))]; }
    // The page's rule typed and the edit ended.
    void TypePageRule(Draws& d)
    {
        const char* rule = DrawRule(d);
        page->SetPropertyText(page->m_propRule, wxString::FromUTF8(rule));
        page->m_propRule->OnEndEdit();
    }
    // The page's item named, then 添加数据到工程.
    void AddThePage(Draws& d)
    {
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(kNames[d.Below(std::size(kNames))]));
        Command(frame, cmd::ID_ADD_DATA);
    }
    // Elements of the drawing and of the current measurement, in number order.
    std::vector<CCeliangLine*> AllElements(bool linesOnly) const
    {
        std::vector<CCeliangLine*> all;
        for (const auto& [n, e] : cad->Dissect()->m_mapCeliang)
            if (!linesOnly || e->iFlag == element_kind::kLine)
                all.push_back(e);
        for (const auto& [n, e] : cad->CurrentMeasurement())
            if (!linesOnly || e->iFlag == element_kind::kLine)
                all.push_back(e);
        return all;
    }
    // One or two elements selected (lines only when asked); false when there is none.
    bool SelectSome(Draws& d, bool linesOnly)
    {
        const std::vector<CCeliangLine*> all = AllElements(linesOnly);
        if (all.empty()) {
            d.Below(1);
            return false;
        }
        std::vector<CCeliangLine*> chosen{all[d.Below(static_cast<int>(all.size()))]};
        if (d.Below(3) == 0) {
            CCeliangLine* other = all[d.Below(static_cast<int>(all.size()))];
            if (other != chosen.front())
                chosen.push_back(other);
        }
        cad->SelectElements(chosen, COrdaline::SelectHow::Replace);
        return true;
    }
    // X值取长度 of the attribute box over a selected line.
    void MeasureIntoX(Draws& d)
    {
        if (!SelectSome(d, true))
            return;
        Command(frame, cmd::ID_ELEMENT_PROPERTIES);
        if (ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false)) {
            testsupport::PressButton(*box, ordaline::AttributeBox::IDC_MEASURE_X);
            box->Hide();
        }
    }
    // 设置比例 over a selected line: its real length typed.
    void SetScale(Draws& d)
    {
        if (!SelectSome(d, true))
            return;
        const char* real = kScaleLengths[d.Below(std::size(kScaleLengths))];
        wxTheApp->CallAfter([real] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogBilichi*>(window); dialog && dialog->IsModal()) {
                    TypeInto(*dialog, CDialogBilichi::IDC_SHIJI_X, real);
                    PressOk(*dialog);
                }
        });
        Command(frame, cmd::ID_SET_SCALE);
    }
    void Recalculate(Draws&) { Command(frame, cmd::ID_RECALCULATE); }
    // Rows of the drawing in the table's order, main rows only.
    std::vector<RowData*> MainRows() const
    {
        std::vector<RowData*> rows;
        for (const auto& r : view->m_pProject->pTable->listRow)
            rows.push_back(r.get());
        std::stable_sort(rows.begin(), rows.end(),
                         [](const RowData* l, const RowData* r) { return l->iShunxu < r->iShunxu; });
        return rows;
    }
    RowData* SomeRow(Draws& d) const
    {
        const std::vector<RowData*> rows = MainRows();
        if (rows.empty()) {
            d.Below(1);
            return nullptr;
        }
        return rows[d.Below(static_cast<int>(rows.size()))];
    }
    // A cell of a row typed, as the grid reports the end of an edit.
    void TypeCell(const RowData* row, const char* header, const char* text)
    {
        const long line = table->LineOfRow(row);
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 1);
        if (line < 1 || column < 1)
            return;
        EndCellEdit(*table, line, column, text);
    }
    void TypeRowRule(Draws& d)
    {
        if (const RowData* row = SomeRow(d))
            TypeCell(row, "计算规则", DrawRule(d));
    }
    void TypeRowName(Draws& d)
    {
        if (const RowData* row = SomeRow(d))
            TypeCell(row, "项目名称", kNames[d.Below(std::size(kNames))]);
    }
    void Key(int code)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.SetEventObject(cad);
        cad->GetEventHandler()->ProcessEvent(key);
    }
    // Elements selected and the Delete key pressed in the drawing.
    void DeleteElements(Draws& d)
    {
        if (SelectSome(d, false))
            Key(WXK_DELETE);
    }
    // A row's line selected and 删除选中行, the question answered Yes.
    void DeleteRow(Draws& d)
    {
        const RowData* row = SomeRow(d);
        if (!row)
            return;
        table->Grid().GridSelectRow(table->LineOfRow(row));
        m_messages.Answer(platform::MessageAnswer::Yes);
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_DELETE_SELECTED);
        table->GetEventHandler()->ProcessEvent(event);
    }
    // 提取: a row's values into the page.
    void ExtractRow(Draws& d)
    {
        const RowData* row = SomeRow(d);
        if (!row)
            return;
        table->Grid().GridSelectRow(table->LineOfRow(row));
        wxCommandEvent event(wxEVT_MENU, cmd::ID_TABLE_EXTRACT);
        table->GetEventHandler()->ProcessEvent(event);
    }
    // A lamp picked on the base drawing and 批量数数量 under the page's item.
    void BatchCount(Draws& d)
    {
        SelectTool();
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(kNames[1 + d.Below(3)]));
        const int lamp = d.Below(static_cast<int>(std::size(kLamps)));
        {
            const auto lock = cad->LockData();
            int n = 0;
            for (CAD_META& meta : cad->Dissect()->m_arrEntities)
                if (meta.iKind == CAD_KIND_INSERT && n++ == lamp) {
                    cad->PickEntities({&meta}, COrdaline::SelectHow::Replace);
                    break;
                }
        }
        Command(frame, cmd::ID_COUNT_ALL);
    }
    // 根据输入文字数数量 with the text and an item typed into its dialog.
    void CountTexts(Draws& d)
    {
        using ordaline::counting::CDialogCountText;
        const char* item = d.Below(2) == 0 ? "回路标注" : "灯具";
        wxTheApp->CallAfter([item] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogCountText*>(window); dialog && dialog->IsModal()) {
                    TypeInto(*dialog, CDialogCountText::IDC_TEXT, "WL1");
                    testsupport::FindControl<wxComboBox>(dialog, CDialogCountText::IDC_ITEM)
                        ->SetValue(wxString::FromUTF8(item));
                    PressOk(*dialog);
                }
        });
        Command(frame, cmd::ID_COUNT_BY_TEXT);
    }
    void ReadFittings(Draws&) { Command(frame, cmd::ID_READ_FITTINGS); }
    // Marks selected and hidden (隐藏选中测量图元), or all shown again.
    void HideMarks(Draws& d)
    {
        if (SelectSome(d, false))
            Command(frame, cmd::ID_HIDE_SELECTED_ELEMENTS);
    }
    void ShowMarks(Draws& d)
    {
        if (SelectSome(d, false))
            Command(frame, cmd::ID_SHOW_SELECTED_ELEMENTS);
    }
    // 放大底图及底图上的测量图元 by a factor typed. A factor whose result no
    // reader takes is refused and asked for again: the user cancels then.
    void Enlarge(Draws& d)
    {
        static const char* const kFactors[] = {"2", "0.5", "1e300"};
        const int which = d.Below(std::size(kFactors));
        int asked = 0;
        ordaline::ScopedScaleFactorChooser chooser([which, &asked](wxWindow*, wxString& text) {
            text = kFactors[which];
            return ++asked == 1;
        });
        Command(frame, cmd::ID_ENLARGE_BASE);
    }
    // The review switched on as the project tree's command does; it stays
    // on for the rest of the walk (switching it off closes the window).
    void ReviewOn(Draws&)
    {
        if (view->m_pProject->iShenji != 1)
            SwitchReviewOn(frame, *view->m_pProject);
    }
    // 测量面积: an outline of the room's corners clicked, closed with a
    // right click.
    void MeasureArea(Draws& d)
    {
        static const std::vector<int> kOutlines[] = {{0, 1, 2, 3}, {0, 1, 2}, {4, 1, 2, 5}};
        Command(frame, cmd::ID_MEASURE_AREA);
        m_rulerAt = -1;
        const std::vector<int>& outline = kOutlines[d.Below(std::size(kOutlines))];
        for (int corner : outline)
            ToolClick(kCorners[corner]);
        if (ordaline::CadTool* tool = cad->ActiveTool()) {
            ordaline::ToolPoint point;
            point.world = point.snapped = kCorners[outline.back()];
            cad->Transform().WorldToScreen(point.world.x, point.world.y, point.sx, point.sy);
            tool->OnRightDown(*cad, point);
        }
    }
    // 画圆弧: start, a point on the arc, end.
    void DrawArc(Draws& d)
    {
        static const CadPoint kArcs[][3] = {{{0, 0}, {2500, 1000}, {5000, 0}},
                                            {{5000, 0}, {4000, 1500}, {5000, 3000}},
                                            {{0, 3000}, {2500, 2000}, {5000, 3000}}};
        Command(frame, cmd::ID_DRAW_ARC);
        m_rulerAt = -1;
        for (const CadPoint& at : kArcs[d.Below(std::size(kArcs))])
            ToolClick(at);
    }
    // 通风管道延伸 over one or two selected lines.
    void ExtendDuct(Draws& d)
    {
        if (SelectSome(d, true))
            Command(frame, cmd::ID_EXTEND_DUCT);
    }
    // 消防快速布线: runs clicked along the room's walls, 完成 pressed under
    // the window's item.
    void FireWiring(Draws& d)
    {
        using ordaline::wiring::CWiringDlg;
        Command(frame, cmd::ID_FIRE_WIRING);
        m_rulerAt = -1;
        CWiringDlg* window = CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Fire);
        if (!window)
            return;
        const int first = d.Below(4), count = 2 + d.Below(2);
        for (int n = 0; n < count; ++n)
            ToolClick(kCorners[(first + n) % 4]);
        Settle();
        testsupport::PressButton(*window, CWiringDlg::IDC_FINISH);
        if (window->IsShown())
            testsupport::PressButton(*window, CWiringDlg::IDC_CANCEL);
    }
    // A command of the data table's toolbar.
    void TableCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        table->GetEventHandler()->ProcessEvent(event);
    }
    // A key pressed in the data table with Ctrl held, as on a selected line.
    void TableKey(const RowData* row, char key)
    {
        table->Grid().GridSelectRow(table->LineOfRow(row));
        CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, COutputWnd::kGridId);
        event.nChar = key;
        event.nFlags = CVuRaVOEvent::kKeyControl;
        table->GetEventHandler()->ProcessEvent(event);
    }
    // A row's line copied or cut (Ctrl+C, Ctrl+X) and pasted (Ctrl+V) on
    // another's.
    void PasteRows(Draws& d)
    {
        const RowData* from = SomeRow(d);
        const char key = d.Below(2) == 0 ? 'C' : 'X';
        const RowData* to = SomeRow(d);
        if (!from || !to)
            return;
        TableKey(from, key);
        TableKey(to, 'V');
    }
    // Rows ticked in the data table, all ticks taken off first.
    void TickSome(Draws& d)
    {
        TableCommand(cmd::ID_TABLE_UNTICK_ALL);
        for (int n = 1 + d.Below(2); n > 0; --n)
            if (const RowData* row = SomeRow(d))
                table->Grid().CellSetChecked(table->LineOfRow(row), 1, 1);
    }
    // 修改勾选行: the ticked rows given a name or a rule, or both.
    void ModifyTicked(Draws& d)
    {
        TickSome(d);
        const int what = d.Below(3);
        const char* name = kNames[d.Below(std::size(kNames))];
        const char* rule = DrawRule(d);
        wxTheApp->CallAfter([what, name, rule] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogXiugaiGouxuan*>(w); dialog && dialog->IsModal()) {
                    if (what != 1) {
                        testsupport::ClickCheckBox(*dialog, CDialogXiugaiGouxuan::IDC_MINGCHENG);
                        testsupport::FindControl<wxTextCtrl>(dialog, CDialogXiugaiGouxuan::IDC_MINGCHENG_TEXT)
                            ->ChangeValue(wxString::FromUTF8(name));
                    }
                    if (what != 0) {
                        testsupport::ClickCheckBox(*dialog, CDialogXiugaiGouxuan::IDC_GUIZE);
                        testsupport::FindControl<wxTextCtrl>(dialog, CDialogXiugaiGouxuan::IDC_GUIZE_TEXT)
                            ->ChangeValue(wxString::FromUTF8(rule));
                    }
                    testsupport::PressButton(*dialog, CDialogXiugaiGouxuan::IDC_MODIFY);
                }
        });
        TableCommand(cmd::ID_TABLE_MODIFY_TICKED);
    }
    // 批量修改 from a row's line: the rows of its name looked at, then given
    // a rule.
    void BatchModify(Draws& d)
    {
        const RowData* row = SomeRow(d);
        const char* rule = DrawRule(d);
        if (!row)
            return;
        table->Grid().GridSelectRow(table->LineOfRow(row));
        TableCommand(cmd::ID_TABLE_BATCH_MODIFY);
        CPLXiugaiDlg* dialog = table->m_pBatchModifyDlg;
        if (!dialog)
            return;
        testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_IF_MINGCHENG, true);
        testsupport::PressButton(*dialog, CPLXiugaiDlg::IDC_PREVIEW);
        testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_SET_GUIZE, true);
        testsupport::FindControl<wxTextCtrl>(dialog, CPLXiugaiDlg::IDC_SET_GUIZE_TEXT)
            ->ChangeValue(wxString::FromUTF8(rule));
        testsupport::PressButton(*dialog, CPLXiugaiDlg::IDC_MODIFY);
        if (table->m_pBatchModifyDlg && table->m_pBatchModifyDlg->IsShown())
            testsupport::PressButton(*table->m_pBatchModifyDlg, CPLXiugaiDlg::IDC_CANCEL);
    }
    // The review switched off as the project tree's command does: the
    // project's windows close, what the review deleted goes for good, and
    // the project is read again; the plan's window is opened anew on it.
    void ReviewOff(Draws&)
    {
        if (view->m_pProject->iShenji != 1)
            return;
        m_summary = nullptr;
        if (!ChooseTreeCommand(Find({"A"}), CManageTreeWnd::ID_SWITCH_REVIEW))
            return;
        Settle();
        if (FindFrame())
            return;
        PlanWindow window;
        OpenLoadedPlan([](const Project&) { return true; }, window);
        if (!window.frame)
            return;
        frame = window.frame;
        view = window.view;
        cad = window.cad;
        page = frame->m_wndAddPage;
        m_rulerAt = -1;
        ReadyTheWindow();
    }
    // In 工程量汇总表 of the same project, a line's item renamed or its unit
    // typed, as the user edits there beside the drawing window.
    void EditInTableWindow(Draws& d)
    {
        if (!m_summary) {
            auto* opened = dynamic_cast<CTableFrame*>(
                OpenTableWindow(m_mainFrame, view->m_pProject->pTable.get(), kSummaryTable));
            m_summary = opened ? dynamic_cast<CTableView*>(opened->GetView()) : nullptr;
            Settle();
        }
        // The user's click into the window activates it first, which
        // brings its lines up to the rows as they are now.
        if (m_summary)
            if (wxWindow* summaryFrame = m_summary->GetFrame()) {
                dynamic_cast<wxMDIChildFrame&>(*summaryFrame).Activate();
                testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
            }
        const int lines = m_summary ? static_cast<int>(m_summary->m_Grid.RowGetCount()) - 1 : 0;
        if (lines < 1) {
            d.Below(1);
            return;
        }
        const long line = 1 + d.Below(lines);
        const bool rename = d.Below(2) == 0;
        const char* text = rename ? kNames[d.Below(std::size(kNames))] : (d.Below(2) == 0 ? "个" : "m");
        const long column = m_summary->FindViewColumnByHeader(wxString::FromUTF8(rename ? "项目名称" : "单位"));
        if (column < 0)
            return;
        m_summary->m_Grid.CellSetText(line, column, text);
        wxWindow* grid = static_cast<wxWindow*>(m_summary->m_Grid.GetWindow());
        CVuRaVOEvent event(EVT_VURAVO_CELL_END_EDIT, grid->GetId() < 0 ? CTableView::IDC_TABLE_GRID : grid->GetId());
        event.nRow = line;
        event.nCol = column;
        grid->GetParent()->GetEventHandler()->ProcessEvent(event);
        frame->Activate();
        testsupport::RunEventLoopFor(std::chrono::milliseconds(100));
    }
    CTableView* m_summary = nullptr;
    void Undo(Draws&) { Command(frame, cmd::ID_UNDO); }
    void Redo(Draws&) { Command(frame, cmd::ID_REDO); }

    static const std::vector<Named>& Actions()
    {
        static const std::vector<Named> actions = {
            {"MeasureLine", 12, &DrawingWalk::MeasureLine},
            {"MarkALamp", 5, &DrawingWalk::MarkALamp},
            {"TypePageRule", 8, &DrawingWalk::TypePageRule},
            {"AddThePage", 10, &DrawingWalk::AddThePage},
            {"MeasureIntoX", 5, &DrawingWalk::MeasureIntoX},
            {"SetScale", 3, &DrawingWalk::SetScale},
            {"Recalculate", 3, &DrawingWalk::Recalculate},
            {"TypeRowRule", 6, &DrawingWalk::TypeRowRule},
            {"TypeRowName", 3, &DrawingWalk::TypeRowName, nullptr, true},
            {"DeleteElements", 4, &DrawingWalk::DeleteElements},
            {"DeleteRow", 2, &DrawingWalk::DeleteRow},
            {"ExtractRow", 3, &DrawingWalk::ExtractRow},
            {"BatchCount", 3, &DrawingWalk::BatchCount},
            {"CountTexts", 2, &DrawingWalk::CountTexts},
            {"ReadFittings", 2, &DrawingWalk::ReadFittings},
            {"HideMarks", 2, &DrawingWalk::HideMarks},
            {"ShowMarks", 1, &DrawingWalk::ShowMarks},
            {"Enlarge", 1, &DrawingWalk::Enlarge},
            {"ReviewOn", 1, &DrawingWalk::ReviewOn},
            {"MeasureArea", 3, &DrawingWalk::MeasureArea},
            {"DrawArc", 3, &DrawingWalk::DrawArc},
            {"ExtendDuct", 2, &DrawingWalk::ExtendDuct},
            {"FireWiring", 2, &DrawingWalk::FireWiring},
            {"PasteRows", 2, &DrawingWalk::PasteRows, nullptr, true},
            {"ModifyTicked", 2, &DrawingWalk::ModifyTicked, nullptr, true},
            {"BatchModify", 2, &DrawingWalk::BatchModify},
            {"ReviewOff", 1, &DrawingWalk::ReviewOff},
            {"EditInTableWindow", 2, &DrawingWalk::EditInTableWindow, nullptr, true},
            {"Undo", 10, &DrawingWalk::Undo, nullptr, true},
            {"Redo", 6, &DrawingWalk::Redo, nullptr, true},
        };
        return actions;
    }
    static const Named* ActionNamed(const std::string& name) { return testsupport::ActionNamed(Actions(), name); }

    // ---- the state and the checks ----

    platform::Database& Db() const { return view->m_pProject->Db(); }

    static std::string Fixed(double v)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", v);
        return text;
    }
    static std::string RowText(const RowData& r, bool formulaByValue = false)
    {
        std::ostringstream out;
        std::string formula = r.strGong;
        if (formulaByValue) {
            const std::optional<double> value = FormulaValue(formula);
            formula = value ? Fixed(*value) : "no value";
        }
        out << r.iCount << " order " << r.iShunxu << " deleted " << r.iDelFlag << " colour " << r.iRowColor << '|'
            << r.strMingcheng << '|' << r.strXGongshi << '|' << formula << '|' << r.strXishu << '|' << r.strDanwei
            << '|' << r.strDrawName << '|' << r.strXiugai << '|' << r.strHoudu << '|' << r.strDian;
        return out.str();
    }
    static std::string ElementText(const CCeliangLine& e)
    {
        std::ostringstream out;
        out << e.iNum << " kind " << e.iFlag << " row " << e.iRowNum << " deleted " << e.iDelFlag << " L " << e.strL
            << " X " << e.strX << " S " << e.strS << " W " << e.strW << " at " << Fixed(e.dbBx) << ','
            << Fixed(e.dbBy) << ' ' << Fixed(e.dbEx) << ',' << Fixed(e.dbEy) << " pos " << Fixed(e.dbPosX) << ','
            << Fixed(e.dbPosY) << " colour " << e.color.red << ',' << e.color.green << ',' << e.color.blue;
        return out.str();
    }

    // The rows and elements as memory holds them, in the form the store's
    // are read into (rows by id, related rows under theirs, links sorted).
    std::string MemoryRecords(bool formulasByValue = false) const
    {
        std::map<int, std::string> rows;
        for (const auto& r : view->m_pProject->pTable->listRow) {
            std::ostringstream out;
            out << RowText(*r, formulasByValue) << '\n';
            std::map<int, std::string> children;
            for (const auto& c : r->listChild)
                children[c->iCount] = "  " + RowText(*c, formulasByValue) + '\n';
            for (const auto& [id, text] : children)
                out << text;
            std::vector<int> links = r->listCL;
            std::sort(links.begin(), links.end());
            out << "  links";
            for (int n : links)
                out << ' ' << n;
            out << '\n';
            rows[r->iCount] = out.str();
        }
        std::ostringstream out;
        for (const auto& [id, text] : rows)
            out << text;
        for (const auto& [n, e] : cad->Dissect()->m_mapCeliang)
            out << "element " << ElementText(*e) << '\n';
        return out.str();
    }
    // The same read afresh from the store.
    std::string StoredRecords() const
    {
        const auto row = [](platform::Statement& q, int first) {
            RowData r;
            r.iCount = q.GetInt(first);
            r.iShunxu = q.GetInt(first + 1);
            r.iDelFlag = q.GetInt(first + 2);
            r.iRowColor = q.GetInt(first + 3);
            r.strMingcheng = q.GetText(first + 4);
            r.strXGongshi = q.GetText(first + 5);
            r.strGong = q.GetText(first + 6);
            r.strXishu = q.GetText(first + 7);
            r.strDanwei = q.GetText(first + 8);
            r.strDrawName = q.GetText(first + 9);
            r.strXiugai = q.GetText(first + 10);
            r.strHoudu = q.GetText(first + 11);
            r.strDian = q.GetText(first + 12);
            return RowText(r);
        };
        static const char* const kColumns =
            "iCount, iShunxu, iDelFlag, iRowColor, strMingcheng, strXGongshi, strGong, strXishu, strDanwei, "
            "strDrawName, strXiugai, strHoudu, strDian";
        std::map<int, std::string> rows;
        auto mains = Db().Prepare(std::string("SELECT ") + kColumns + " FROM Row ORDER BY iCount");
        while (mains.Step()) {
            const int id = mains.GetInt(0);
            std::ostringstream out;
            out << row(mains, 0) << '\n';
            auto children =
                Db().Prepare(std::string("SELECT ") + kColumns + " FROM RowChild WHERE iRowNum=? ORDER BY iCount");
            children.BindAll(id);
            while (children.Step())
                out << "  " << row(children, 0) << '\n';
            auto links = Db().Prepare("SELECT iNum FROM celiangbiao WHERE iRowNum=? ORDER BY iNum");
            links.BindAll(id);
            out << "  links";
            while (links.Step())
                out << ' ' << links.GetInt(0);
            out << '\n';
            rows[id] = out.str();
        }
        std::ostringstream out;
        for (const auto& [id, text] : rows)
            out << text;
        auto elements = Db().Prepare(
            "SELECT iNum, iFlag, iRowNum, iDelFlag, strL, strX, strS, strW, dbBx, dbBy, dbEx, dbEy, dbPosX, dbPosY, "
            "red, green, blue FROM celiangbiao WHERE strDrawName=? ORDER BY iNum");
        elements.BindAll(view->m_pDrawing->strName);
        while (elements.Step()) {
            CCeliangLine e;
            e.iNum = elements.GetInt(0);
            e.iFlag = elements.GetInt(1);
            e.iRowNum = elements.GetInt(2);
            e.iDelFlag = elements.GetInt(3);
            e.strL = elements.GetText(4);
            e.strX = elements.GetText(5);
            e.strS = elements.GetText(6);
            e.strW = elements.GetText(7);
            e.dbBx = elements.GetDouble(8);
            e.dbBy = elements.GetDouble(9);
            e.dbEx = elements.GetDouble(10);
            e.dbEy = elements.GetDouble(11);
            e.dbPosX = elements.GetDouble(12);
            e.dbPosY = elements.GetDouble(13);
            e.color.red = elements.GetInt(14);
            e.color.green = elements.GetInt(15);
            e.color.blue = elements.GetInt(16);
            out << "element " << ElementText(e) << '\n';
        }
        return out.str();
    }
    // What an undo must give back: the records and the current measurement.
    // A formula is compared by its value: the replays rebuild a row's
    // formula from its elements ("1+1+1", no "=value") where the command
    // wrote "3" or "…=value", the same quantity either way.
    std::string State() const
    {
        const std::string records = MemoryRecords(true);
        std::ostringstream out;
        out << records << "current";
        for (const auto& [n, e] : cad->CurrentMeasurement()) {
            out << "\n  " << ElementText(*e);
        }
        out << '\n';
        return out.str();
    }

    // The value a formula gives: the text after its "=", else the
    // expression evaluated.
    static std::optional<double> FormulaValue(const std::string& formula)
    {
        const std::size_t equals = formula.rfind('=');
        std::string value = equals == std::string::npos ? std::string() : formula.substr(equals + 1);
        if (equals == std::string::npos && !formula.empty())
            EvaluateExpression(nullptr, formula, 1.0, value, 5);
        if (value.empty())
            return std::nullopt;
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || !std::isfinite(number))
            return std::nullopt;
        return number;
    }

    // Where the plan's blocks and texts stand: a block reference's insertion
    // point, a text's anchor and the centre of its extent.
    std::vector<CadPoint> BlocksAndTexts() const
    {
        std::vector<CadPoint> points;
        const auto lock = cad->LockData();
        for (const CAD_META& meta : cad->Dissect()->m_arrEntities) {
            if (!meta.pEntity)
                continue;
            const CAD_ENTITY& e = *meta.pEntity;
            if (const auto* insert = dynamic_cast<const CAD_INSERT*>(&e)) {
                points.push_back(insert->ptInsert);
            } else if (const auto* text = dynamic_cast<const CAD_TEXT*>(&e)) {
                points.push_back(text->ptInsert);
                points.push_back({(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2});
            }
        }
        return points;
    }

    // Where a block or text is counted by more than one live row of an
    // item: by the item and the rows, which stay when 放大底图 moves the
    // block, the place said ("筒灯 at 1000,1000 counted by 2 rows"). A mark
    // the user placed by hand beside one counts nothing but itself: only
    // marks lying on a block or a text are compared.
    std::map<std::string, std::string> DoubleCounts() const
    {
        std::map<std::string, std::string> doubles;
        const calc::ElementMap& map = cad->Dissect()->m_mapCeliang;
        const std::vector<CadPoint> countable = BlocksAndTexts();
        const auto onOne = [&](const CCeliangLine& e) {
            return std::any_of(countable.begin(), countable.end(), [&](const CadPoint& p) {
                return std::hypot(e.dbPosX - p.x, e.dbPosY - p.y) < 1.0;
            });
        };
        std::map<std::tuple<std::string, long, long>, std::set<int>> counted;
        for (const auto& [n, e] : map) {
            if (e->iFlag != element_kind::kCount || e->iDelFlag == 1 || e->iRowNum == -1 || !onOne(*e))
                continue;
            const RowData* row = view->m_pProject->pTable->FindRow(e->iRowNum);
            if (!row || row->iDelFlag == 1)
                continue;
            counted[{row->strMingcheng, std::lround(e->dbPosX), std::lround(e->dbPosY)}].insert(row->iCount);
        }
        for (const auto& [where, rows] : counted) {
            if (rows.size() < 2)
                continue;
            std::string key = std::get<0>(where);
            for (int id : rows)
                key += ' ' + std::to_string(id);
            doubles.emplace(key + " at " + std::to_string(std::get<1>(where)) + "," +
                                std::to_string(std::get<2>(where)),
                            std::get<0>(where) + " at " + std::to_string(std::get<1>(where)) + "," +
                                std::to_string(std::get<2>(where)) + " counted by " +
                                std::to_string(rows.size()) + " rows");
        }
        return doubles;
    }

    // Every check but the history's; the faults found, empty when none.
    std::vector<std::string> Faults() const
    {
        std::vector<std::string> faults;
        const std::string memory = MemoryRecords(), stored = StoredRecords();
        if (memory != stored)
            faults.push_back("memory and store differ:\n--- memory\n" + memory + "--- store\n" + stored);

        const calc::ElementMap& map = cad->Dissect()->m_mapCeliang;
        const RecalcContext context{*view->m_pProject, map, true};
        std::map<int, const RowData*> linkedBy;
        for (const auto& owned : view->m_pProject->pTable->listRow) {
            const RowData& row = *owned;
            for (int n : row.listCL) {
                linkedBy[n] = &row;
                const auto found = map.find(n);
                if (found == map.end())
                    faults.push_back("row " + std::to_string(row.iCount) + " links element " + std::to_string(n) +
                                     " the drawing does not hold");
                else if (found->second->iRowNum != row.iCount)
                    faults.push_back("row " + std::to_string(row.iCount) + " links element " + std::to_string(n) +
                                     " of row " + std::to_string(found->second->iRowNum));
            }
            if (row.listCL.empty() || row.strDrawName != view->m_pDrawing->strName || row.iDelFlag == 1)
                continue;
            // The quantity its rule and its elements give afresh, its
            // related rows after it as 重新计算 builds them.
            RowData fresh;
            CopyRowFields(fresh, row, row_fields::kAll);
            for (const auto& child : row.listChild) {
                auto copy = std::make_unique<RowData>();
                CopyRowFields(*copy, *child, row_fields::kAll);
                fresh.AddChild(std::move(copy));
            }
            for (std::size_t part = 0; part <= row.listChild.size(); ++part) {
                const RowData& had = part == 0 ? row : *row.listChild[part - 1];
                RowData& now = part == 0 ? fresh : *fresh.listChild[part - 1];
                if (!RecalcRowKeepingFormula(now, context, HandedDownThickness(now)))
                    continue;
                const std::optional<double> was = FormulaValue(had.strGong), is = FormulaValue(now.strGong);
                if (is && (!was || std::fabs(*was - *is) > 0.006 + 1e-6 * std::fabs(*is)))
                    faults.push_back("row " + std::to_string(had.iCount) + " " + had.strMingcheng + " rule \"" +
                                     had.strXGongshi + "\" stores " + had.strGong + ", its elements give " +
                                     now.strGong);
            }
            const bool keyword = !KeywordRuleOf(row, true).empty();
            // Under a keyword rule X is a factor, never a length.
            if (keyword)
                for (int n : row.listCL)
                    if (const auto found = map.find(n); found != map.end() && HoldsLengthInX(*found->second, {}))
                        faults.push_back("row " + std::to_string(row.iCount) + " rule \"" + row.strXGongshi +
                                         "\": element " + std::to_string(n) + " holds its length in X (L " +
                                         found->second->strL + ", X " + found->second->strX + ")");
        }
        for (const auto& [n, e] : cad->CurrentMeasurement()) {
            if (e->iRowNum != -1 || linkedBy.count(n) != 0)
                faults.push_back("element " + std::to_string(n) + " of the current measurement belongs to row " +
                                 std::to_string(e->iRowNum));
            if (!cad->Dissect()->HoldsCeliang(e))
                faults.push_back("element " + std::to_string(n) + " of the current measurement is gone");
            if (map.count(n) != 0 && map.at(n) != e)
                faults.push_back("element number " + std::to_string(n) + " is measured and stored as another");
        }
        return faults;
    }

    // ---- the history's model ----

    // The state before and after each step the walk saw made, while no
    // change the history does not take back came after it.
    struct Recorded {
        std::string before, after;
        bool valid = true;
        bool currentColours = true;   // false once the page's rule changed without a step
    };
    // A state with the current measurement's colours left out.
    static std::string WithoutCurrentColours(const std::string& state)
    {
        const std::size_t newline = state.rfind("\ncurrent");
        const std::size_t current = state.rfind("current", 0) == 0    ? 0
                                    : newline == std::string::npos ? state.size()
                                                                   : newline + 1;
        std::string out = state.substr(0, current);
        std::istringstream lines(state.substr(current));
        for (std::string line; std::getline(lines, line);)
            out += line.substr(0, line.rfind(" colour ")) + '\n';
        return out;
    }
    // Whether a state is the one recorded, as far as the record holds.
    static bool SameAsRecorded(const Recorded& recorded, const std::string& was, const std::string& is)
    {
        return recorded.currentColours ? is == was : WithoutCurrentColours(is) == WithoutCurrentColours(was);
    }
    std::map<const CBu*, Recorded> m_steps;
    std::string m_start;
    bool m_startReachable = true;

    std::vector<const CBu*> Steps(const StepList& list) const
    {
        std::vector<const CBu*> steps;
        for (const auto& step : list)
            steps.push_back(step.get());
        return steps;
    }
    const StepList& UndoList() const { return view->m_pChexiao->UndoList(0); }
    const StepList& RedoList() const { return view->m_pChexiao->RedoList(0); }

    // Checks one action's effect on the history; the faults found.
    std::vector<std::string> HistoryFaults(const std::vector<const CBu*>& undoBefore,
                                           const std::vector<const CBu*>& redoBefore, const std::string& before,
                                           const std::string& after)
    {
        std::vector<std::string> faults;
        const std::vector<const CBu*> undo = Steps(UndoList()), redo = Steps(RedoList());
        if (undo.empty() && redo.empty() && (!undoBefore.empty() || !redoBefore.empty())) {
            // The history was emptied (the window says so): nothing before it
            // can be taken back any more.
            m_steps.clear();
            m_startReachable = false;
            return faults;
        }
        const auto held = [&](const CBu* step) {
            return std::find(undo.begin(), undo.end(), step) != undo.end() ||
                   std::find(redo.begin(), redo.end(), step) != redo.end();
        };
        // A step that left both lists (the oldest dropped, the redo list
        // emptied) is forgotten: its address may come back as another's.
        for (auto it = m_steps.begin(); it != m_steps.end();)
            it = held(it->first) ? std::next(it) : m_steps.erase(it);
        for (const CBu* step : undoBefore)
            if (!held(step))
                m_startReachable = false;
        const bool undone = !undoBefore.empty() && undo.size() + 1 == undoBefore.size() &&
                            redo.size() == redoBefore.size() + 1 && redo.front() == undoBefore.front();
        const bool redone = !redoBefore.empty() && redo.size() + 1 == redoBefore.size() && !undo.empty() &&
                            undo.front() == redoBefore.front();
        if (undone) {
            const auto found = m_steps.find(redo.front());
            if (found != m_steps.end() && found->second.valid &&
                !SameAsRecorded(found->second, found->second.before, after))
                faults.push_back("撤销 did not give the state before its step:\n--- before the step\n" +
                                 found->second.before + "--- after 撤销\n" + after);
            return faults;
        }
        if (redone) {
            const auto found = m_steps.find(undo.front());
            if (found != m_steps.end() && found->second.valid &&
                !SameAsRecorded(found->second, found->second.after, after))
                faults.push_back("重复 did not give the state after its step:\n--- after the step\n" +
                                 found->second.after + "--- after 重复\n" + after);
            return faults;
        }
        // Steps the action made: those at the head of the undo list before
        // the first that was there already.
        std::size_t fresh = undo.size();
        if (!undoBefore.empty())
            if (const auto at = std::find(undo.begin(), undo.end(), undoBefore.front()); at != undo.end())
                fresh = static_cast<std::size_t>(at - undo.begin());
        if (fresh > 1)
            faults.push_back("one action made " + std::to_string(fresh) + " undo steps");
        if (fresh >= 1) {
            for (std::size_t n = 0; n < fresh; ++n)
                m_steps[undo[n]] = Recorded{before, after, fresh == 1};
            return faults;
        }
        if (after != before) {
            // A change the history does not take back: no step before it
            // can be replayed to the states the walk saw.
            for (auto& [step, recorded] : m_steps)
                recorded.valid = false;
            m_startReachable = false;
        }
        return faults;
    }

    // ---- the walk ----

    struct Logged {
        std::string name;
        std::vector<int> draws;
    };
    std::vector<Logged> m_log;
    std::uint64_t m_seed = 0;
    std::size_t m_actions = 0;

    std::string LogText() const
    {
        std::ostringstream out;
        for (const Logged& l : m_log) {
            out << l.name;
            for (int v : l.draws)
                out << ' ' << v;
            out << ";\n";
        }
        return out.str();
    }

    // Any modal dialog an action left open is closed, so the walk goes on.
    // Queued before the action, the closing waits behind the answer the
    // action queues for the dialog it expects, so only a dialog nobody
    // answered is cancelled.
    static void CloseStrayDialogs()
    {
        wxTheApp->CallAfter([] {
            wxTheApp->CallAfter([] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                        dialog->EndModal(wxID_CANCEL);
            });
        });
    }

    // One action made and checked; false once a check failed.
    bool Step(const Named& action, Draws& draws)
    {
        const std::vector<const CBu*> undoBefore = Steps(UndoList()), redoBefore = Steps(RedoList());
        const std::string before = State();
        const std::string ruleBefore = page->PropertyText(page->m_propRule);
        // The rows of each item that counted a block twice already.
        std::set<std::string> doublesBefore;
        for (const auto& [where, said] : DoubleCounts())
            doublesBefore.insert(where.substr(0, where.rfind(" at ")));
        // A block counted twice is new unless rows that counted one twice
        // before held all of its rows (a row of three that goes leaves two).
        const auto counted = [&doublesBefore](const std::string& where) {
            std::istringstream words(where.substr(0, where.rfind(" at ")));
            std::string item;
            words >> item;
            std::vector<std::string> rows{std::istream_iterator<std::string>(words), {}};
            return std::any_of(doublesBefore.begin(), doublesBefore.end(), [&](const std::string& before) {
                std::istringstream had(before);
                std::string hadItem;
                had >> hadItem;
                const std::set<std::string> hadRows{std::istream_iterator<std::string>(had), {}};
                return hadItem == item && std::all_of(rows.begin(), rows.end(), [&](const std::string& row) {
                           return hadRows.count(row) != 0;
                       });
            });
        };
        CloseStrayDialogs();
        (this->*action.act)(draws);
        Settle();
        m_log.push_back({action.name, draws.Taken()});
        ++m_actions;
        std::vector<std::string> faults = Faults();
        if (!action.renames)
            for (const auto& [where, said] : DoubleCounts())
                if (!counted(where))
                    faults.push_back(said);
        const std::string after = State();
        for (std::string& f : HistoryFaults(undoBefore, redoBefore, before, after))
            faults.push_back(std::move(f));
        // The page shows the elements its formula takes in the one colour
        // of the current measurement: a rule typed with no step (nothing to
        // move out of X) changes which those are, and no step before it
        // replays to the colours the walk saw.
        if (page->PropertyText(page->m_propRule) != ruleBefore && Steps(UndoList()) == undoBefore)
            for (auto& [step, recorded] : m_steps)
                recorded.currentColours = false;
        if (faults.empty())
            return true;
        std::string all;
        for (const std::string& f : faults)
            all += f + '\n';
        ADD_FAILURE() << "seed " << m_seed << ", after action " << m_log.size() << ":\n"
                      << all << "state:\n"
                      << after << "actions:\n"
                      << LogText();
        return false;
    }

    // At the end: everything undone, then redone, each step checked.
    bool UndoAndRedoAll()
    {
        static const Named undo{"Undo", 0, &DrawingWalk::Undo, nullptr, true},
            redo{"Redo", 0, &DrawingWalk::Redo, nullptr, true};
        // The review refuses 撤销: its history waits for the review's end.
        if (view->m_pProject->iShenji == 1)
            return true;
        const std::string end = State();
        const bool fromStart = m_startReachable;
        // The steps the user undid before the end stay undone: only those
        // undone here are redone.
        const std::size_t steps = UndoList().size();
        for (std::size_t n = steps; n > 0; --n) {
            Draws none(std::vector<int>{});
            if (!Step(undo, none))
                return false;
        }
        if (fromStart && State() != m_start) {
            ADD_FAILURE() << "seed " << m_seed << ": 撤销 back to the start did not give the start state\n--- start\n"
                          << m_start << "--- after 撤销\n"
                          << State() << "actions:\n"
                          << LogText();
            return false;
        }
        for (std::size_t n = steps; n > 0 && !RedoList().empty(); --n) {
            Draws none(std::vector<int>{});
            if (!Step(redo, none))
                return false;
        }
        // A change the history does not take back, made after the steps, is
        // not redone: the end is compared only when none came.
        if (fromStart && State() != end) {
            ADD_FAILURE() << "seed " << m_seed << ": 重复 to the end did not give the end state\n--- end\n" << end
                          << "--- after 重复\n"
                          << State() << "actions:\n"
                          << LogText();
            return false;
        }
        return true;
    }

    void Walk(std::uint64_t seed, std::size_t steps)
    {
        m_seed = seed;
        WalkRandom random(seed);
        for (std::size_t n = 0; n < steps; ++n) {
            const Named* chosen = &testsupport::PickWeighted(Actions(), random);
            if (chosen->knownAs && !testsupport::WalkKnownFaults())
                continue;
            Draws draws(&random);
            if (!Step(*chosen, draws))
                return;
        }
        UndoAndRedoAll();
    }

    // A list "Name d d;" as the failure printed it, replayed.
    void Replay(const std::string& actions)
    {
        for (testsupport::ListedAction& listed : testsupport::ReadWalkList(actions)) {
            const Named* action = ActionNamed(listed.name);
            ASSERT_NE(action, nullptr) << listed.name;
            Draws draws(std::move(listed.draws));
            if (!Step(*action, draws))
                return;
            if (m_showStates) {
                std::string said;
                for (const wxString& text : m_messages.Texts())
                    said += " \"" + platform::ToUtf8(text) + '"';
                m_messages.Clear();
                std::printf("after %s:%s\n%s\n", listed.name.c_str(), said.c_str(), State().c_str());
            }
        }
        UndoAndRedoAll();
    }

    COutputWnd* table = nullptr;
    // A replay shows the state after each action (while a sequence is
    // shortened by hand).
    bool m_showStates = false;
};

class DrawingRandomWalk : public DrawingWalk, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(DrawingRandomWalk, EveryActionKeepsTheInvariants)
{
    const std::size_t steps = testsupport::WalkNumber("BREVANTA_WALK_STEPS", 60);
    Walk(GetParam(), steps);
    std::printf("walked seed %llu: %zu actions\n", static_cast<unsigned long long>(GetParam()), m_actions);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrawingRandomWalk, ::testing::ValuesIn(testsupport::WalkSeeds(6)),
                         [](const ::testing::TestParamInfo<std::uint64_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

// Sequences a walk found, shortened: each replays as a case. A case whose
// fault another change mends names it and is skipped until then.
using testsupport::FoundCase;

const FoundCase kFound[] = {
    // Rule X, a 5 m line, X值取长度, rule 长度, 撤销, 重复, 添加: the length
    // counted in L and in X.
    {"LengthTwiceAfterUndoOfThePageRule",
     "TypePageRule 1; MeasureLine 0 1; MeasureIntoX 0 1; TypePageRule 0; Undo; Redo; AddThePage 0;", nullptr},
    // A pipe with a bend, 读取管件, 撤销 twice, 重复, then a lamp row added.
    {"ReadFittingsIsOneStep",
     "TypePageRule 0; MeasureLine 0 1; MeasureLine 2; AddThePage 4; ReadFittings; Undo; Undo; Redo; "
     "TypePageRule 2; AddThePage 1;", nullptr},
    // Seeds 12 and 14: a pipe with a bend, a line left measured, 读取管件:
    // the measurement dropped and the elbow read are one step.
    {"ReadFittingsOverAMeasuredLineIsOneStep",
     "TypePageRule 0; MeasureLine 0 1; MeasureLine 2; AddThePage 4; MeasureLine 3; ReadFittings; Undo; Redo;",
     nullptr},
    // The lamps counted, a mark hidden, the lamps counted again.
    {"BatchCountOverHiddenMarks", "BatchCount 0 0; HideMarks 0 1; BatchCount 0 0;", nullptr},
    // The lamps counted as 吸顶灯, the row renamed 筒灯, counted as 筒灯.
    {"BatchCountAfterARename", "BatchCount 1 0; TypeRowName 0 3; BatchCount 2 0;", nullptr},
    // Two rows of one item, each of a mark placed by hand beside the same
    // lamp: no block is counted twice.
    {"HandPlacedMarksCountNoBlock", "TypePageRule 2; MarkALamp 0; AddThePage 1; MarkALamp 0; AddThePage 1;", nullptr},
    // 根据输入文字数数量 makes a row of rule X whose marks held no X: a
    // recalculation counted them as none.
    {"TextCountRecalculatesToItsCount", "CountTexts 0; Recalculate;", nullptr},
    // Seed 2016: a fire run's row given the rule "2" by 批量修改 and
    // recalculated: its line's length moves into X, and 撤销 of the rule
    // leaves it there under 长度.
    {"RecalculatedConstantRuleThenUndo", "FireWiring 0 0; BatchModify 2 6; Recalculate; Undo;", nullptr},
    // Seed 5004: a fire run's row, review on and off (the window opened
    // again at the drawing's stored scale), 修改勾选行, 重新计算: 撤销 of the
    // recalculation gives the row its old formula back but leaves its
    // elements at the new lengths.
    {"UndoOfARecalculationGivesTheLengthsBack",
     "FireWiring 3 1; ReviewOn; ReviewOff; ModifyTicked 0 6 1 0 0; Recalculate; Undo;", nullptr},
    // Seed 1027: a row of the constant rule "2", recalculated (2.0000),
    // loses its one element; 撤销 brings the row back with the formula it
    // had, not one rebuilt from the rule, which gives no value.
    {"UndoOfADeletionGivesTheRowsFormulaBack",
     "TypePageRule 2; MeasureLine 2; AddThePage 1; TypeRowRule 0 6; Recalculate; DeleteElements 7 2; Undo;",
     nullptr},
    // Seeds 3 and 201: a line and a count mark measured, 添加, 撤销: each
    // comes back to the current measurement in its own colour, the mark not
    // in the line's.
    {"UndoOfAddGivesTheElementsTheirColourBack",
     "TypePageRule 0; MeasureLine 0 1; MarkALamp 0; AddThePage 0; Undo;", nullptr},
    // Seed 40012: a line of the current measurement under the page's rule
    // 长度*2, 设置比例 over it, 添加: the row stored the page's formula of
    // the line's old length.
    {"AddAfterTheScaleOfALineOfThePage", "MeasureLine 3 2; TypePageRule 4; SetScale 0 0 0 1; AddThePage 1;",
     nullptr},
    // Seed 41029: rule X, a 5 m line, X值取长度 (X 5), the page's rule 个数
    // (the length into L, X 1), 撤销: the length is in X again under the
    // page's 个数, and 添加 stores it so.
    {"AddAfterUndoOfThePageRulesMove",
     "TypePageRule 1; MeasureLine 0 1; MeasureIntoX 0 1; TypePageRule 2; Undo; AddThePage 0;", nullptr},
    // Seeds 2010, 7103, 7114 and others: a text count's row of rule X loses
    // one of its two marks to Delete; 撤销 gives it the formula it had with
    // both, not one rebuilt from the rule, which gives no value.
    {"UndoOfAPartDeletionGivesTheRowsFormulaBack", "CountTexts 0; DeleteElements 0 0 0; Undo;", nullptr},
    // Seed 60137: a row given the rule "2" and recalculated (2.0000), then
    // X值取长度 over its line and another row's: the step recomputed the
    // row to no value, and 撤销 of it left it so.
    {"MeasureIntoXKeepsAConstantRulesFormula",
     "TypePageRule 0; MeasureLine 0 1; AddThePage 0; TypeRowRule 0 6; Recalculate; MeasureLine 2; TypePageRule 1; "
     "AddThePage 0; MeasureIntoX 0 0 1; Undo;",
     nullptr},
    // Seed 7050: an area and a line measured under 面积 (the line not taken,
    // in the colour drawn), 添加, the page's rule typed 长度 with nothing
    // measured (no step), 撤销: the line is back in its colour and the page
    // shows it taken, as its rule now reads it; only that is new.
    {"UndoOfAddUnderAnotherPageRule",
     "TypePageRule 3; MeasureArea 0; MeasureLine 0 1; AddThePage 0; TypePageRule 0; Undo;", nullptr},
    // Seeds 109 and 1006: in review, Delete of a row's last element flags
    // the row deleted with its formula emptied in memory and kept in the store.
    {"DeleteInReviewKeepsMemoryAndStoreAlike",
     "TypePageRule 2; MarkALamp 0; AddThePage 1; ReviewOn; DeleteElements 0 0;", nullptr},
    // Seed 7022: a row of two lamp marks given the rule "2" in its rule
    // cell stored no formula until 重新计算.
    {"RuleWithoutAKeywordTypedIntoARow",
     "TypePageRule 2; MarkALamp 0; MarkALamp 1; AddThePage 1; TypeRowRule 0 6;", nullptr},
    // Seed 100077: two lines measured under 长度, the page's rule "X", one
    // of them extended (通风管道延伸): the other line's length was written
    // into X beside its L after the step, and 撤销 left it so.
    {"ExtendingADuctLeavesTheOtherLinesAlone",
     "TypePageRule 0; MeasureLine 4 0; MeasureLine 2; TypePageRule 1; ExtendDuct 0 1; Undo;", nullptr},
};

class FoundSequence : public DrawingWalk, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(FoundSequence, KeepsTheInvariants)
{
    if (GetParam().knownAs && !testsupport::WalkKnownFaults())
        GTEST_SKIP() << GetParam().knownAs;
    Replay(GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoundSequence, ::testing::ValuesIn(kFound),
                         [](const ::testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

// BREVANTA_WALK_REPLAY="MeasureLine 2 0 1; Undo;" replays the actions given,
// as a failing walk printed them, while they are shortened by hand;
// BREVANTA_WALK_SHOW=1 prints the state after each.
std::vector<std::string> GivenActions()
{
    const char* text = std::getenv("BREVANTA_WALK_REPLAY");
    return text && *text ? std::vector<std::string>{text} : std::vector<std::string>{};
}

class GivenSequence : public DrawingWalk, public ::testing::WithParamInterface<std::string> {};

TEST_P(GivenSequence, KeepsTheInvariants)
{
    m_showStates = std::getenv("BREVANTA_WALK_SHOW") != nullptr;
    Replay(GetParam());
}

// Without actions given there is nothing to replay.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GivenSequence);
INSTANTIATE_TEST_SUITE_P(Replay, GivenSequence, ::testing::ValuesIn(GivenActions()));

}  // namespace
