// A seeded random walk through the drawing window: actions picked at random
// from what an estimator does (lines, areas, arcs and count marks, the
// counting tools, the duct extension and quick wiring, the page's rule and
// 添加, the attribute box's X值取长度, 设置比例, 重新计算, cell edits, paste,
// 修改勾选行, 批量修改 and 修改选中行 in the data table, an edit in the
// summary window, 增减模板's variables saved, Delete, 提取, hiding marks,
// review on and off, a window closed and opened again or a second one,
// 撤销 and 重复), each made
// through the window's own commands, and after every action the checks that
// no order of steps may break:
//   - the rows, related rows and elements in memory are what the store holds;
//   - every row's quantity is what its rule and its elements give afresh,
//     and no length is counted both in L and in X;
//   - the current measurement holds no element of a row nor one gone from
//     the drawing;
//   - 修改勾选行 and 批量修改 refuse a rule for the groups it would leave
//     counting nothing, telling so, and give it the others; a message
//     those actions did not expect fails the seed;
//   - no block or text is counted by two live rows of the same item (a
//     row the user named anew aside);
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
#include "calc/RowFormula.h"
#include "drawing/ChildFrame.h"
#include "drawing/Chexiao.h"
#include "drawing/DialogBilichi.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/DialogXiugaiGouxuan.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/DialogChangyong.h"
#include "libraries/DialogMobanZj.h"
#include "libraries/records/CommonGroups.h"
#include "Ordaline/CadEntities.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/CadTool.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/OrdalineOperations.h"
#include "Ordaline/control/WiringTools.h"
#include "app/project/Review.h"
#include "platform/Assertions.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/FormulaArithmetic.h"
#include "support/GridClipboard.h"
#include "support/WalkDraws.h"
#include "support/WxTestUtil.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "tables/fill/TableKinds.h"
#include "ui/CommandIds.h"
#include "ui/DialogJindu.h"
#include "ui/ProGridButton.h"
#include "ui/TickList.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <thread>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

using testsupport::Arithmetic;
using testsupport::Draws;
using testsupport::WalkRandom;

// The walk's texts: rules the page and the rule cells take, item names.
const char* const kRules[] = {"长度", "X", "个数", "面积", "长度*2", "", "2"};
const char* const kNames[] = {"墙", "灯具", "吸顶灯", "筒灯", "给水管"};
const char* const kScaleLengths[] = {"5", "10", "2.5"};
// The plan's room corners and a point in it: where the ruler clicks.
const CadPoint kCorners[] = {{0, 0}, {5000, 0}, {5000, 3000}, {0, 3000}, {2500, 0}, {2500, 3000}};
const CadPoint kLamps[] = {{1000, 1000}, {2000, 1000}, {3000, 2000}};

// ---- the walk's own arithmetic: what a row must hold, worked out from the
// drawing's geometry with none of the program's routines ----

// A row's decimals: its 小数点, 2 when empty; none for a text that is no
// number of decimals.
std::optional<int> RowDecimals(const std::string& dian)
{
    if (dian.empty())
        return 2;
    if (dian.size() == 1 && dian[0] >= '0' && dian[0] <= '5')
        return dian[0] - '0';
    return std::nullopt;
}

// A value as a row shows it at its decimals: taken to 15 significant
// digits first (2.3*100 is 230), then 1 to 5 decimals rounded half away from
// zero, 0 decimals cut toward zero.
std::string RowValueText(double value, int decimals)
{
    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
    // "d.dddddddddddddde±x": the 15 digits and where the point goes.
    std::string digits;
    for (const char* c = scientific; *c && *c != 'e'; ++c)
        if (*c != '.')
            digits += *c;
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    int point = exponent + 1;   // digits before the point
    if (point < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const std::size_t keep = static_cast<std::size_t>(point + decimals);
    if (digits.size() < keep + 1)
        digits.append(keep + 1 - digits.size(), '0');
    const bool up = decimals > 0 && digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        std::size_t at = keep;
        while (at > 0 && digits[at - 1] == '9')
            digits[--at] = '0';
        if (at == 0) {
            digits.insert(0, 1, '1');
            ++point;
        } else {
            ++digits[at - 1];
        }
    }
    std::string text = digits.substr(0, static_cast<std::size_t>(point));
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    if (decimals > 0)
        text += '.' + digits.substr(static_cast<std::size_t>(point));
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + text;
}

// How many metres a drawing unit is under a scale "a:b" (the plan is
// drawn in millimetres); none for a scale that is no such pair.
std::optional<double> MetresPerUnit(const std::string& scale)
{
    const std::size_t colon = scale.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<double> a = Arithmetic::Evaluate(scale.substr(0, colon)),
                                b = Arithmetic::Evaluate(scale.substr(colon + 1));
    if (!a || !b || *a <= 0 || *b <= 0)
        return std::nullopt;
    return *b / *a / 1000;
}

class DrawingWalk : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        // A framework assertion an action raises fails the seed with its
        // actions, not the binary.
        Assertions().clear();
        m_previousHandler = wxSetAssertHandler(&RecordAssertion);
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {5000, 0}},
                  {"0", {5000, 0}, {5000, 3000}},
                  {"0", {5000, 3000}, {0, 3000}},
                  {"0", {0, 3000}, {0, 0}}},
                 {kLamps[0], kLamps[1], kLamps[2]}, {{"WL1", {1000, 2500}}, {"WL1", {3000, 2500}}});
        // A second drawing of the same plan, at the scale the first is
        // shown at, for a second window of the project.
        WriteToPlan([this](ManageFile& store, platform::Database& db) {
            Drawing second;
            second.strName = "二层";
            second.strFileName = "YZN2";
            second.strDanwei = "mm";
            second.strBilichi = "1:1";
            second.iShunxu = 2;
            store.Access_AddDraw(db, second);
            fs::copy(fs::path(a) / "YZN1", fs::path(a) / "YZN2", fs::copy_options::recursive);
            // Increment variables rows may name, saved from either window.
            std::vector<ZJ_Val> values;
            for (const auto& [name, value] : m_variables)
                values.push_back({"人工", name, value, "", static_cast<int>(values.size())});
            store.Access_WriteZJ(db, std::vector<std::string>{"人工"}, values);
        });
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
        ReadyTheWindow();
        ASSERT_NE(table, nullptr);
        m_scale = view->m_pDrawing->strBilichi + '|' + view->m_pDrawing->strBilichiZ;
        m_start = State();
    }
    void TearDown() override
    {
        ManagerTest::TearDown();
        wxSetAssertHandler(m_previousHandler);
    }
    static std::vector<std::string>& Assertions()
    {
        static std::vector<std::string> raised;
        return raised;
    }
    static void RecordAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                                const wxString& msg)
    {
        Assertions().push_back(platform::DescribeAssertion(file, line, func, cond, msg));
    }
    wxAssertHandler_t m_previousHandler = nullptr;

    // The data table's columns and editing state and the page's decimals,
    // as the walk works with them.
    void ReadyTheWindow()
    {
        table = frame->m_wndOutput;
        if (!table)
            return;
        // The columns the walk types into and compares shown.
        SetRow& widths = wxGetApp().AppSettings.m_setRow;
        for (int SetRow::*field : {&SetRow::iMingcheng, &SetRow::iGuize, &SetRow::iGong, &SetRow::iDinge,
                                   &SetRow::iQingdan, &SetRow::iBeishu, &SetRow::iDian, &SetRow::iXiaoji})
            widths.*field = 60;
        table->SetupColumns();
        // The table in its editing state, where cells take a paste.
        if (!table->IsEditable())
            table->ToggleEditable();
        // The page at 2 decimals, its formula built again at them as the
        // cell's edit does: a window the walk comes back to may hold a
        // measurement read at another group's decimals (seed 3141).
        page->SetPropertyText(page->m_propDecimals, wxString::FromUTF8("2"));
        page->ShowRebuiltPageFormula();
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
    // A dialog that refused what the user gave it (said so) is cancelled:
    // the user gives up there.
    static void GiveUp(wxDialog& dialog)
    {
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    }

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
        const char* name = kNames[d.Below(std::size(kNames))];
        if (const RowData* inChange = cad->RowInChange(); inChange && inChange->strMingcheng != name)
            m_renamed.insert(inChange->iCount);
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(name));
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
                    GiveUp(*dialog);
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
            if (r->strDrawName == view->m_pDrawing->strName)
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
                    GiveUp(*dialog);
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
    // With a row in change, the question whether to end its change first is
    // answered Yes (No changes nothing).
    void Enlarge(Draws& d)
    {
        static const char* const kFactors[] = {"2", "0.5", "1e300"};
        const int which = d.Below(std::size(kFactors));
        int asked = 0;
        ordaline::ScopedScaleFactorChooser chooser([which, &asked](wxWindow*, wxString& text) {
            text = kFactors[which];
            return ++asked == 1;
        });
        if (which != 2 && page->m_pRowBeingModified)
            m_messages.Answer(platform::MessageAnswer::Yes);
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
    // A quick wiring tool's runs clicked along the room's walls, then 完成
    // (or, wiring electric circuits, 下一回路 or 完成) under the window's
    // item, the electric one's typed.
    void QuickWiring(Draws& d, ordaline::wiring::WiringKind kind)
    {
        using ordaline::wiring::CWiringDlg;
        const bool electric = kind == ordaline::wiring::WiringKind::Electric;
        Command(frame, electric ? cmd::ID_ELECTRIC_WIRING : cmd::ID_FIRE_WIRING);
        m_rulerAt = -1;
        CWiringDlg* window = CWiringDlg::Find(*cad, kind);
        if (!window)
            return;
        const int first = d.Below(4), count = 2 + d.Below(2);
        const bool next = electric && d.Below(2) == 0;
        if (electric)
            testsupport::FindControl<wxComboBox>(window, CWiringDlg::IDC_ITEM)->SetValue(wxString::FromUTF8("配线"));
        for (int n = 0; n < count; ++n)
            ToolClick(kCorners[(first + n) % 4]);
        Settle();
        testsupport::PressButton(*window, next ? CWiringDlg::IDC_NEXT : CWiringDlg::IDC_FINISH);
        if (window->IsShown())
            testsupport::PressButton(*window, CWiringDlg::IDC_CANCEL);
        if (electric)
            SelectTool();
    }
    void FireWiring(Draws& d) { QuickWiring(d, ordaline::wiring::WiringKind::Fire); }
    void ElectricWiring(Draws& d) { QuickWiring(d, ordaline::wiring::WiringKind::Electric); }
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
        int what = d.Below(3);
        const char* name = kNames[d.Below(std::size(kNames))];
        const char* rule = DrawRule(d);
        // A rule the elements of a ticked row count nothing by is refused for
        // that row, told in one message.
        std::vector<const RowData*> ticked;
        for (long line = 1; line < table->Grid().RowGetCount(); ++line)
            if (const RowData* row = table->Grid().CellGetItemPtr<RowData>(line, 1);
                row && table->Grid().CellGetChecked(line, 1) == 1)
                ticked.push_back(row);
        if (ticked.empty()) {
            m_expectTold = {"没有数据行被勾选"};
        } else if (what != 0 && !*rule) {
            // The dialog refuses an empty rule, and the user gives up.
            m_expectTold = {"规则项不可以为空"};
            for (const RowData* row : ticked)
                m_rulesAfter[row->iCount] = row->strXGongshi;
        } else if (what != 0) {
            ExpectRuleRefusals(ticked, rule, true);
        } else {
            m_expectTold = std::vector<std::string>{};
        }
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
                    GiveUp(*dialog);
                }
        });
        TableCommand(cmd::ID_TABLE_MODIFY_TICKED);
    }
    // The rules rows must hold after a command gives `rows` the rule: a
    // group (a main row and its related rows) of which a row that counted
    // something would count nothing by it keeps its rules, and the command
    // tells so, one line a group; the other rows take the rule. A main row
    // without elements or formula has nothing to build its formula from
    // under the rule, which the command tells once (修改勾选行 rebuilds
    // every row it gives the rule, 批量修改 those whose rule changes).
    void ExpectRuleRefusals(const std::vector<const RowData*>& rows, const std::string& rule, bool sameRuleRebuilt)
    {
        std::map<const RowData*, bool> refusedGroups;
        for (const RowData* row : rows) {
            const RowData& main = row->MainRow();
            // A row whose formula gives 0 (a length written as 0 at 0
            // decimals) counts nothing already: no rule is refused for it.
            const bool counted = ExpectedOf(*row) && FormulaValue(FormulaPart(row->strGong)).value_or(0) != 0;
            // Counting nothing is also a value shown as 0 at the row's
            // decimals (a line under 1 m read into X at 0 decimals). A
            // keyword's formula writes each measure at those decimals
            // before the rule takes their sum: at 0 a line of 0.625 m is 0
            // and 长度*2 counts (0)*2.
            const std::optional<Expected> after = ExpectedOf(*row, rule.c_str());
            const std::optional<int> decimals = RowDecimals(row->strDian);
            const auto shownAsZero = [&decimals](double v) {
                return Number(RowValueText(v, *decimals)).value_or(1) == 0;
            };
            bool shownZero = false;
            if (after && decimals && !FormulaKeyword(rule).empty()) {
                double raw = 0, written = 0;
                for (const auto& [measure, x] : after->terms) {
                    raw += measure * x;
                    written += Number(RowValueText(measure, *decimals)).value_or(measure) * x;
                }
                shownZero = shownAsZero(after->value + after->factor * (written - raw));
            } else if (after && decimals) {
                shownZero = shownAsZero(after->value) && std::ranges::all_of(after->terms, [&](const auto& term) {
                                return shownAsZero(term.first * term.second);
                            });
            }
            refusedGroups[&main] |= counted && (!after || shownZero);
        }
        m_expectTold = std::vector<std::string>{};
        std::size_t refused = 0;
        for (const RowData* row : rows) {
            const bool kept = refusedGroups[&row->MainRow()];
            m_rulesAfter[row->iCount] = kept ? row->strXGongshi : rule;
        }
        for (const auto& [main, kept] : refusedGroups)
            refused += kept;
        if (refused)
            m_expectTold->push_back(std::to_string(refused) + " × 这一行没有修改！");
        if (std::ranges::any_of(rows, [&](const RowData* row) {
                return !row->pParent && row->listCL.empty() && row->strGong.empty() &&
                       (sameRuleRebuilt || row->strXGongshi != rule);
            }))
            m_expectTold->push_back("等参数为空");
    }
    // What an action expects to be told, each message by a piece of its
    // text ("n × piece": one message of n lines each holding it), set by
    // the actions that judge the messages they meet; and the rules rows
    // must hold after it.
    std::optional<std::vector<std::string>> m_expectTold;
    std::map<int, std::string> m_rulesAfter;
    std::vector<std::string> ToldFaults(std::size_t toldBefore)
    {
        std::vector<std::string> faults;
        const std::vector<wxString> all = m_messages.Texts();
        std::vector<std::string> told;
        for (std::size_t n = toldBefore; n < all.size(); ++n)
            told.push_back(platform::ToUtf8(all[n]));
        if (m_expectTold) {
            std::vector<std::string> expected = *m_expectTold;
            for (const std::string& text : told) {
                const auto matches = [&text](const std::string& piece) {
                    const std::size_t times = piece.find(" × ");
                    if (times == std::string::npos)
                        return text.find(piece) != std::string::npos;
                    const std::string line = piece.substr(times + std::strlen(" × "));
                    std::size_t lines = 0;
                    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                        ++lines;
                    return std::to_string(lines) == piece.substr(0, times);
                };
                if (const auto found = std::find_if(expected.begin(), expected.end(), matches); found != expected.end())
                    expected.erase(found);
                else
                    faults.push_back("a message the walk did not expect: \"" + text + "\"");
            }
            for (const std::string& piece : expected)
                faults.push_back("the walk expected a message \"" + piece + "\", none came");
        }
        for (const auto& [id, rule] : m_rulesAfter)
            for (const RowData* row : ShownRows())
                if (row->iCount == id && row->strXGongshi != rule)
                    faults.push_back("row " + std::to_string(id) + " has the rule \"" + row->strXGongshi + "\", not \"" +
                                     rule + "\"");
        m_expectTold.reset();
        m_rulesAfter.clear();
        return faults;
    }
    // 批量修改 from a row's line: the rows of its name looked at, then given
    // a rule.
    void BatchModify(Draws& d)
    {
        const RowData* row = SomeRow(d);
        const char* rule = DrawRule(d);
        if (!row)
            return;
        // A row the table does not show (it shows the rows the last 批量修改
        // matched) has no line to select.
        if (table->LineOfRow(row) < 1)
            return;
        table->Grid().GridSelectRow(table->LineOfRow(row));
        if (view->m_pProject->iShenji == 1) {
            // The review refuses the command as it opens.
            m_expectTold = {"审核状态下不允许使用此功能"};
            TableCommand(cmd::ID_TABLE_BATCH_MODIFY);
            return;
        }
        // The rows of its name take the rule, but those of a group it would
        // leave counting nothing; an empty rule is no change.
        if (*rule) {
            std::vector<const RowData*> named;
            for (const RowData* shown : ShownRows())
                if (shown->strMingcheng == row->strMingcheng)
                    named.push_back(shown);
            ExpectRuleRefusals(named, rule, false);
        }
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
        if (window.frame)
            WorkIn(window.frame);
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
    // ---- actions of the data table's cells and keys ----

    // A cell of a row typed: the multiple, the increment, the formula or
    // the decimals.
    void TypeRowCell(Draws& d)
    {
        static const struct {
            const char* header;
            std::vector<const char*> texts;
        } kCells[] = {
            {"倍数", {"2", "0.5", "", "3"}},
            {"增量", {"1", "2.5", "-1", "", "{人工&系数}"}},
            {"计算式", {"3", "1+2", "2.5*2", "", "1.005"}},
            {"小数点", {"0", "1", "2", "3", "5", ""}},
        };
        const RowData* row = SomeRow(d);
        const auto& cell = kCells[d.Below(std::size(kCells))];
        const char* text = cell.texts[d.Below(static_cast<int>(cell.texts.size()))];
        if (!row)
            return;
        TypeCell(row, cell.header, text);
    }
    // A block of cells selected over one or two rows and the Delete key
    // pressed in the data table.
    void DeleteCells(Draws& d)
    {
        static const char* const kHeaders[] = {"计算式", "增量", "倍数", "小数点", "计算规则", "项目名称"};
        const RowData* first = SomeRow(d);
        const RowData* last = SomeRow(d);
        const long left = platform::FindVuRaVOColumn(table->Grid(),
                                                     wxString::FromUTF8(kHeaders[d.Below(std::size(kHeaders))]), 1);
        const long right = platform::FindVuRaVOColumn(table->Grid(),
                                                      wxString::FromUTF8(kHeaders[d.Below(std::size(kHeaders))]), 1);
        if (!first || !last || left < 1 || right < 1)
            return;
        const long top = table->LineOfRow(first), bottom = table->LineOfRow(last);
        if (top < 1 || bottom < 1)
            return;
        testsupport::SelectGridBlock(*table->Grid().GetWindow(), std::min(top, bottom), std::min(left, right),
                                     std::max(top, bottom), std::max(left, right));
        for (const wxEventType type : {EVT_VURAVO_KEY_PRESS, EVT_VURAVO_KEY_UP}) {
            CVuRaVOEvent event(type, COutputWnd::kGridId);
            event.nChar = 46;
            table->GetEventHandler()->ProcessEvent(event);
        }
    }
    // Enter or Escape pressed as the user presses them: on the drawing, or
    // in a data-table cell opened and typed into.
    void PressKey(Draws& d)
    {
        const int key = d.Below(2) == 0 ? WXK_RETURN : WXK_ESCAPE;
        const bool inCell = d.Below(2) == 0;
        const RowData* row = inCell ? SomeRow(d) : nullptr;
        wxWindow* target = cad;
        if (inCell) {
            static const char* const kTyped[][2] = {{"项目名称", "筒灯"}, {"增量", "1"}, {"小数点", "3"}};
            const auto& typed = kTyped[d.Below(std::size(kTyped))];
            const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(typed[0]), 1);
            if (!row || column < 1)
                return;
            wxGrid* grid = table->Grid().GetWindow();
            if (table->LineOfRow(row) < 1)
                return;
            grid->SetGridCursor(static_cast<int>(table->LineOfRow(row)), static_cast<int>(column));
            if (!grid->CanEnableCellControl())
                return;
            grid->EnableCellEditControl();
            if (!grid->IsCellEditControlShown())
                return;
            auto* editor = dynamic_cast<wxTextCtrl*>(
                wxGridCellEditorPtr(grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol()))
                    ->GetWindow());
            if (!editor)
                return;
            if (std::string(typed[0]) == "项目名称" && row->strMingcheng != typed[1])
                m_renamed.insert(row->iCount);
            editor->SetValue(wxString::FromUTF8(typed[1]));
            target = editor;
        }
        wxUIActionSimulator keys;
        keys.MouseMove(target->GetScreenRect().GetPosition() + wxPoint(5, 5));
        target->SetFocus();
        testsupport::RunEventLoopFor(std::chrono::milliseconds(30));
        keys.Char(key);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(60));
        if (inCell && table->Grid().GetWindow()->IsCellEditControlShown())
            table->Grid().GetWindow()->DisableCellEditControl();
        cad->SetFocus();
    }
    // 修改选中行: a row's line selected, the row taken into the page.
    void ModifySelectedRow(Draws& d)
    {
        const RowData* row = SomeRow(d);
        if (!row)
            return;
        table->Grid().GridSelectRow(table->LineOfRow(row));
        TableCommand(cmd::ID_TABLE_MODIFY_SELECTED);
    }

    // ---- actions of the drawing ----

    // 数据设置 answered: as it came, the multiple doubled, or the name
    // given a suffix, and (for a split) the rows put after the split one.
    // Work under a progress dialog before it (拆分工程量's backup on a loaded
    // machine) serves the answer in that dialog's loop: it looks again a
    // moment later until the work has ended (a call queued at once would be
    // served in the same round, the dialog's loop never getting back).
    static void AnswerDataSettings(int how, bool after)
    {
        wxTheApp->CallAfter([how, after] {
            if (IsJinduRunning()) {
                auto* later = new wxTimer;
                later->Bind(wxEVT_TIMER, [later, how, after](wxTimerEvent&) {
                    wxTheApp->CallAfter([later] { delete later; });
                    AnswerDataSettings(how, after);
                });
                later->StartOnce(50);
                return;
            }
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogZhantieSet*>(window); dialog && dialog->IsModal()) {
                    if (how == 1) {
                        testsupport::ClickCheckBox(*dialog, CDialogZhantieSet::IDC_USE_MULTIPLE);
                        testsupport::FindControl<wxComboBox>(dialog, CDialogZhantieSet::IDC_MULTIPLE)
                            ->SetValue(wxString::FromUTF8("2"));
                        testsupport::ClickCheckBox(*dialog, CDialogZhantieSet::IDC_MULTIPLY_MULTIPLE);
                    } else if (how == 2) {
                        testsupport::ClickCheckBox(*dialog, CDialogZhantieSet::IDC_USE_NAME);
                        testsupport::FindControl<wxComboBox>(dialog, CDialogZhantieSet::IDC_NAME)
                            ->SetValue(wxString::FromUTF8("乙"));
                        testsupport::ClickCheckBox(*dialog, CDialogZhantieSet::IDC_AFTER_NAME);
                    }
                    if (after && dialog->FindWindow(CDialogZhantieSet::IDC_APPEND_AFTER))
                        testsupport::ClickCheckBox(*dialog, CDialogZhantieSet::IDC_APPEND_AFTER);
                    PressOk(*dialog);
                    GiveUp(*dialog);
                }
        });
    }
    // 拆分工程量 (Ctrl+B) over one or two selected elements. The rows it
    // makes under the name given in 数据设置 are named by the user: two
    // such rows may count one lamp, each split off a row of its own.
    void SplitQuantities(Draws& d)
    {
        const int how = d.Below(3);
        const bool after = d.Below(2) == 0;
        if (!SelectSome(d, false))
            return;
        std::set<int> before;
        for (const auto& row : view->m_pProject->pTable->listRow)
            before.insert(row->iCount);
        AnswerDataSettings(how, after);
        Command(frame, cmd::ID_SPLIT_QUANTITIES);
        if (how == 2)
            for (const auto& row : view->m_pProject->pTable->listRow)
                if (before.count(row->iCount) == 0)
                    m_renamed.insert(row->iCount);
        SelectTool();
    }
    // Elements copied (Ctrl+C) and pasted (Ctrl+V) at a corner of the room.
    void CopyPasteElements(Draws& d)
    {
        const int how = d.Below(3);
        const CadPoint at = kCorners[d.Below(static_cast<int>(std::size(kCorners)))];
        if (!SelectSome(d, false))
            return;
        view->OnDrawingEvent(301, 0);
        AnswerDataSettings(how, false);
        cad->SetPickedPoint(at);
        view->OnDrawingEvent(302, 0);
        Settle();
        cad->QuXiaoXuanZe();
        SelectTool();
    }
    // 测量线打断: a line selected, the tool chosen, and another element
    // clicked where it lies: the line is cut where the two cross.
    void BreakLine(Draws& d)
    {
        if (!SelectSome(d, true))
            return;
        const std::vector<CCeliangLine*> all = AllElements(true);
        const CCeliangLine* other = all[d.Below(static_cast<int>(all.size()))];
        Command(frame, cmd::ID_BREAK_LINE);
        if (ordaline::CadTool* tool = cad->ActiveTool()) {
            ordaline::ToolPoint click;
            click.world = click.snapped = {(other->dbBx + other->dbEx) / 2, (other->dbBy + other->dbEy) / 2};
            cad->Transform().WorldToScreen(click.world.x, click.world.y, click.sx, click.sy);
            tool->OnLeftDown(*cad, click);
        }
        SelectTool();
    }
    // ---- actions of the data-add page ----

    // The page's rule picked from its button's list.
    void PickRule(Draws& d)
    {
        static const char* const kPicked[] = {"面积", "长度", "长度*高度", "体积", "个数"};
        const wxString picked = wxString::FromUTF8(kPicked[d.Below(std::size(kPicked))]);
        wxPropertyGrid& grid = *page->m_propRule->GetGrid();
        grid.SelectProperty(page->m_propRule, false);
        wxWindow* button = grid.GetEditorControlSecondary();
        CProGridButton* picker = page->Picker();
        if (!button || !picker)
            return;
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
        wxListBox* list = picker->List(CProGridButton::IDC_LIST_MAIN_RULE);
        const int index = list ? list->FindString(picked, true) : wxNOT_FOUND;
        if (index == wxNOT_FOUND)
            return;
        list->SetSelection(index);
        wxCommandEvent pick(wxEVT_LISTBOX, CProGridButton::IDC_LIST_MAIN_RULE);
        pick.SetEventObject(list);
        pick.SetInt(index);
        list->GetEventHandler()->ProcessEvent(pick);
    }
    // 常用组合: the groups opened and one taken into the page by a double
    // click on its number.
    void CommonGroup(Draws& d)
    {
        wxCommandEvent open(wxEVT_TOOL, cmd::ID_PAGE_GROUPS);
        page->GetEventHandler()->ProcessEvent(open);
        auto* dialog = dynamic_cast<CDialogChangyong*>(page->m_pDlgChangyong);
        if (!dialog || !dialog->IsShown())
            return;
        if (dialog->m_gridMain.RowGetCount() <= 1) {
            // The user's groups, kept beside the program as the dialog saves them.
            static const char* const kGroups[][5] = {
                {"地砖", "面积", "m2", "0.5", "3"}, {"踢脚线", "长度", "m", "", "1"}, {"筒灯", "个数", "个", "1", "0"}};
            std::vector<std::unique_ptr<ZUHE_DATA>> groups;
            for (const auto& g : kGroups) {
                auto group = std::make_unique<ZUHE_DATA>();
                group->strMingcheng = g[0];
                group->strGuize = g[1];
                group->strDanwei = g[2];
                group->strDinge = g[3];
                group->strXiaoshu = g[4];
                groups.push_back(std::move(group));
            }
            platform::Database db = OpenCommonGroups(CommonGroupsPath(Folder()));
            WriteCommonGroups(db, view->m_pProject->strProjectType,
                              {groups[0].get(), groups[1].get(), groups[2].get()});
            wxCommandEvent refresh(wxEVT_TOOL, frame::kTickRefresh);
            dialog->GetEventHandler()->ProcessEvent(refresh);
        }
        const long groups = dialog->m_gridMain.RowGetCount() - 1;
        if (groups < 1) {
            dialog->Close();
            return;
        }
        CVuRaVOEvent click(EVT_VURAVO_DBLCLICK, dialog->m_gridMain.GetWindow()->GetId());
        click.nRow = 1 + d.Below(static_cast<int>(groups));
        click.nCol = 0;
        dialog->GetEventHandler()->ProcessEvent(click);
        if (dialog->IsShown())
            dialog->Close();
    }

    // 增减模板: a variable of 人工 given a value in the editor and saved.
    void SaveVariable(Draws& d)
    {
        static const char* const kValues[] = {"2", "1.5", "3"};
        const auto variable = std::next(m_variables.begin(), d.Below(static_cast<int>(m_variables.size())));
        const char* value = kValues[d.Below(std::size(kValues))];
        wxCommandEvent open(wxEVT_TOOL, cmd::ID_PAGE_VARIABLE_TEMPLATES);
        page->GetEventHandler()->ProcessEvent(open);
        auto* editor = dynamic_cast<CDialogMobanZj*>(page->m_pDlgMobanZj);
        if (!editor || !editor->IsShown())
            return;
        wxTreeCtrl& tree = *editor->m_pTree;
        wxTreeItemIdValue cookie;
        wxTreeItemId node = tree.GetFirstChild(tree.GetRootItem(), cookie);
        while (node.IsOk() && tree.GetItemText(node) != wxString::FromUTF8("人工"))
            node = tree.GetNextChild(tree.GetRootItem(), cookie);
        if (node.IsOk()) {
            tree.SelectItem(node);
            editor->OnTreeSelChanged();
            for (long line = 1; line < editor->m_Grid.RowGetCount(); ++line)
                if (platform::ToUtf8(editor->m_Grid.CellGetValue(line, 2)) == variable->first) {
                    editor->m_Grid.CellSetValue(line, 3, wxString::FromUTF8(value));
                    CVuRaVOEvent typed(EVT_VURAVO_CELL_END_EDIT, CTemplateEditorDialog::IDC_GRID);
                    typed.nRow = line;
                    typed.nCol = 3;
                    typed.nType = 1;
                    editor->GetEventHandler()->ProcessEvent(typed);
                    wxCommandEvent save(wxEVT_TOOL, frame::kTickSave);
                    editor->GetEventHandler()->ProcessEvent(save);
                    variable->second = value;
                }
        }
        editor->Hide();
    }
    // The increment variables as the walk saved them last, by name in 人工.
    std::map<std::string, std::string> m_variables{{"系数", "1.2"}, {"工日", "8"}};
    // The variables stored, and those each open window counts by, are
    // those the walk saved last.
    std::vector<std::string> VariableFaults() const
    {
        std::vector<std::string> faults;
        std::map<std::string, std::string> stored;
        for (const ZJ_Val& v : ManageFile(view->m_strAppFolderA).Access_ReadZJVal(Db()))
            if (v.strLeibie == "人工")
                stored[v.strName] = v.strVal;
        if (stored != m_variables)
            for (const auto& [name, value] : m_variables)
                faults.push_back("the store holds 人工&" + name + " = \"" + stored[name] + "\", last saved " + value);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child); f && f->m_wndAddPage)
                for (const auto& [name, value] : m_variables) {
                    const auto& held = f->m_wndAddPage->m_mapIncrementValues.values;
                    const auto found = held.find("人工&" + name);
                    if (found == held.end() || found->second != value)
                        faults.push_back("a window counts 人工&" + name + " as \"" +
                                         (found == held.end() ? std::string("nothing") : found->second) +
                                         "\", last saved " + value);
                }
        return faults;
    }
    // A text with the variables it names put in as the walk saved them.
    std::string WithVariables(std::string text) const
    {
        for (const auto& [name, value] : m_variables)
            for (std::size_t at; (at = text.find("{人工&" + name + "}")) != std::string::npos;)
                text.replace(at, std::string("{人工&" + name + "}").size(), "(" + value + ")");
        return text;
    }

    // ---- windows ----

    // The drawing window of a drawing of the project, null when none is open.
    CChildFrame* WindowOf(const std::string& drawing) const
    {
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child); f && !wxTheApp->IsScheduledForDestruction(f))
                if (auto* v = dynamic_cast<CVeltranoView*>(f->GetView()); v && v->m_pDrawing &&
                                                                          v->m_pDrawing->strName == drawing)
                    return f;
        return nullptr;
    }
    // The walk goes on in this window: its parts taken up, its table
    // readied, and the history the walk saw left behind.
    void WorkIn(CChildFrame* window)
    {
        frame = window;
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        cad = frame->GetCadControl();
        page = frame->m_wndAddPage;
        m_rulerAt = -1;
        frame->Activate();
        Settle();
        ReadyTheWindow();
        m_steps.clear();
        m_startReachable = false;
        if (view->m_pDrawing && view->m_pDrawing->strBilichi + '|' + view->m_pDrawing->strBilichiZ != m_scale)
            m_geometry = false;
    }
    // A drawing's window opened as a double click in the project tree does.
    CChildFrame* OpenWindowOf(const std::string& drawing)
    {
        if (CChildFrame* open = WindowOf(drawing))
            return open;
        DoubleClick(Find({"A", drawing}));
        testsupport::RunEventLoopUntil([&] { return WindowOf(drawing) != nullptr; }, std::chrono::seconds(10));
        testsupport::RunEventLoopFor(std::chrono::milliseconds(50));
        return WindowOf(drawing);
    }
    // The rows of the project, and the one taken out for change: a window
    // that closes or opens loses none of them.
    std::set<int> RowsHeld() const
    {
        std::set<int> ids;
        for (const auto& r : view->m_pProject->pTable->listRow)
            ids.insert(r->iCount);
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child); f && f->m_wndAddPage && f->m_wndAddPage->m_pRowBeingModified)
                ids.insert(f->m_wndAddPage->m_pRowBeingModified->iCount);
        return ids;
    }
    std::vector<std::string> m_windowFaults;
    void LostRows(const std::set<int>& before)
    {
        const std::set<int> after = RowsHeld();
        for (int id : before)
            if (!after.count(id))
                m_windowFaults.push_back("row " + std::to_string(id) + " is gone with the window");
    }
    // The window closed as its tab's close box does, each question
    // answered Yes, and the drawing opened again.
    void CloseAndReopen(Draws&)
    {
        const std::set<int> before = RowsHeld();
        const std::string drawing = view->m_pDrawing->strName;
        {
            platform::MessageRecorder answers(platform::MessageAnswer::Yes);
            wxWeakRef<CChildFrame> alive(frame);
            frame->Close();
            testsupport::RunEventLoopUntil([&] { return !alive; }, std::chrono::seconds(5));
            if (alive)
                return;
        }
        if (CChildFrame* reopened = OpenWindowOf(drawing))
            WorkIn(reopened);
        LostRows(before);
    }
    // The other drawing of the project in a window of its own, opened when
    // it is not: the walk goes on there, and both windows save.
    void OtherWindow(Draws&)
    {
        const std::set<int> before = RowsHeld();
        const std::string other = view->m_pDrawing->strName == "一层" ? "二层" : "一层";
        if (CChildFrame* window = OpenWindowOf(other))
            WorkIn(window);
        LostRows(before);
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
            {"TypeRowCell", 6, &DrawingWalk::TypeRowCell},
            {"DeleteCells", 3, &DrawingWalk::DeleteCells},
            {"PressKey", 3, &DrawingWalk::PressKey, nullptr, true},
            {"ModifySelectedRow", 3, &DrawingWalk::ModifySelectedRow},
            {"SplitQuantities", 2, &DrawingWalk::SplitQuantities},
            {"CopyPasteElements", 2, &DrawingWalk::CopyPasteElements, nullptr, true},
            {"BreakLine", 2, &DrawingWalk::BreakLine},
            {"ElectricWiring", 2, &DrawingWalk::ElectricWiring},
            {"PickRule", 2, &DrawingWalk::PickRule},
            {"CommonGroup", 2, &DrawingWalk::CommonGroup},
            {"CloseAndReopen", 1, &DrawingWalk::CloseAndReopen},
            {"OtherWindow", 1, &DrawingWalk::OtherWindow},
            {"SaveVariable", 1, &DrawingWalk::SaveVariable},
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
            // A formula stored without its value counts at the row's
            // decimals, as one stored with it does: the two forms of one
            // quantity compare alike.
            const std::optional<double> value = FormulaValue(formula, RowDecimals(r.strDian).value_or(5));
            formula = value ? Fixed(*value) : "no value";
        }
        out << r.iCount << " order " << r.iShunxu << " deleted " << r.iDelFlag << " colour " << r.iRowColor << '|'
            << r.strMingcheng << '|' << r.strXGongshi << '|' << formula << '|' << r.strXishu << '|' << r.strDinge << '|' << r.strQingdan << '|' << r.strDanwei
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
    // The row the data-add page holds for change, or null.
    const RowData* InChange() const { return page ? page->m_pRowBeingModified : nullptr; }
    // Whether the element of that number is the row in change's, out of
    // the element map: in the current measurement, or deleted from it
    // meanwhile. Its record stays the row's in the store either way, as
    // the row was stored, until the change is added (the row takes what
    // the page measures) or ends (a deleted one leaves the row then).
    bool OfRowInChange(int n) const
    {
        const RowData* row = InChange();
        return row && std::find(row->listCL.begin(), row->listCL.end(), n) != row->listCL.end() &&
               cad->Dissect()->m_mapCeliang.count(n) == 0;
    }
    // The same read afresh from the store; the records of the row in
    // change's elements are left out, the page holding those elements.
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
            r.strDinge = q.GetText(first + 8);
            r.strQingdan = q.GetText(first + 9);
            r.strDanwei = q.GetText(first + 10);
            r.strDrawName = q.GetText(first + 11);
            r.strXiugai = q.GetText(first + 12);
            r.strHoudu = q.GetText(first + 13);
            r.strDian = q.GetText(first + 14);
            return RowText(r);
        };
        static const char* const kColumns =
            "iCount, iShunxu, iDelFlag, iRowColor, strMingcheng, strXGongshi, strGong, strXishu, strDinge, "
            "strQingdan, strDanwei, strDrawName, strXiugai, strHoudu, strDian";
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
            if (OfRowInChange(elements.GetInt(0)))
                continue;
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
    // expression evaluated at `decimals`.
    static std::optional<double> FormulaValue(const std::string& formula, int decimals = 5)
    {
        const std::size_t equals = formula.rfind('=');
        std::string value = equals == std::string::npos ? std::string() : formula.substr(equals + 1);
        if (equals == std::string::npos && !formula.empty())
            if (const std::optional<double> evaluated = Arithmetic::Evaluate(formula))
                value = RowValueText(*evaluated, decimals);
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

    // The main rows' order numbers, by row id.
    std::map<int, int> Orders() const
    {
        std::map<int, int> orders;
        for (const auto& row : view->m_pProject->pTable->listRow)
            orders[row->iCount] = row->iShunxu;
        return orders;
    }
    // Rows there before and after an action keep their order (a new row
    // may come between them).
    static std::vector<std::string> OrderFaults(const std::map<int, int>& before, const std::map<int, int>& after)
    {
        std::vector<std::pair<int, int>> kept;
        for (const auto& [id, order] : before)
            if (after.count(id) != 0)
                kept.emplace_back(order, id);
        std::sort(kept.begin(), kept.end());
        std::vector<std::string> faults;
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const auto& [order0, id0] = kept[k - 1];
            const auto& [order1, id1] = kept[k];
            if (order0 < order1 && after.at(id0) > after.at(id1))
                faults.push_back("rows " + std::to_string(id0) + " and " + std::to_string(id1) +
                                 " changed places: order " + std::to_string(order0) + ", " + std::to_string(order1) +
                                 " became " + std::to_string(after.at(id0)) + ", " + std::to_string(after.at(id1)));
        }
        return faults;
    }
    // The names of the rows the user named so, by the elements they link.
    std::map<int, std::string> NamedByTheUser() const
    {
        std::map<int, std::string> named;
        for (const auto& row : view->m_pProject->pTable->listRow)
            if (m_renamed.count(row->iCount) != 0)
                for (int n : row->listCL)
                    named.emplace(n, row->strMingcheng);
        return named;
    }
    // A row an action made from elements of a row the user named, under
    // that name (拆分工程量 moves marks into a copy of their row), keeps
    // the user's word.
    void KeepTheUsersNames(const std::map<int, std::string>& namedBefore)
    {
        for (const auto& row : view->m_pProject->pTable->listRow)
            if (m_renamed.count(row->iCount) == 0 &&
                std::any_of(row->listCL.begin(), row->listCL.end(), [&](int n) {
                    const auto found = namedBefore.find(n);
                    return found != namedBefore.end() && found->second == row->strMingcheng;
                }))
                m_renamed.insert(row->iCount);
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
        const auto count = [&](const CCeliangLine& e, const RowData* row) {
            if (e.iFlag != element_kind::kCount || e.iDelFlag == 1 || !row || row->iDelFlag == 1 || !onOne(e))
                return;
            counted[{row->strMingcheng, std::lround(e.dbPosX), std::lround(e.dbPosY)}].insert(row->iCount);
        };
        for (const auto& [n, e] : map)
            if (e->iRowNum != -1)
                count(*e, view->m_pProject->pTable->FindRow(e->iRowNum));
        // The row in change counts its marks the page holds meanwhile: a
        // name it is given then (a paste onto its line) is the user's word
        // from that action on, not from the 添加 that brings the marks back.
        for (const auto& [n, e] : cad->CurrentMeasurement())
            if (OfRowInChange(n))
                count(*e, InChange());
        for (auto& [where, rows] : counted) {
            // A row the user named so counts by the user's word, also where
            // it joins rows that counted a block twice before.
            std::erase_if(rows, [this](int id) { return m_renamed.count(id) != 0; });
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
        std::map<int, const RowData*> linkedBy;
        for (const auto& owned : view->m_pProject->pTable->listRow) {
            const RowData& row = *owned;
            // Another window's rows link the elements of its drawing.
            if (row.strDrawName != view->m_pDrawing->strName)
                continue;
            for (int n : row.listCL) {
                linkedBy[n] = &row;
                if (&row == InChange() && OfRowInChange(n))
                    continue;
                const auto found = map.find(n);
                if (found == map.end())
                    faults.push_back("row " + std::to_string(row.iCount) + " links element " + std::to_string(n) +
                                     " the drawing does not hold");
                else if (found->second->iRowNum != row.iCount)
                    faults.push_back("row " + std::to_string(row.iCount) + " links element " + std::to_string(n) +
                                     " of row " + std::to_string(found->second->iRowNum));
            }
            if (row.listCL.empty() || row.iDelFlag == 1)
                continue;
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
            if (e->iRowNum != -1 || (linkedBy.count(n) != 0 && !OfRowInChange(n)))
                faults.push_back("element " + std::to_string(n) + " of the current measurement belongs to row " +
                                 std::to_string(e->iRowNum));
            if (!cad->Dissect()->HoldsCeliang(e))
                faults.push_back("element " + std::to_string(n) + " of the current measurement is gone");
            if (map.count(n) != 0 && map.at(n) != e)
                faults.push_back("element number " + std::to_string(n) + " is measured and stored as another");
        }
        for (std::string& f : QuantityFaults())
            faults.push_back(std::move(f));
        for (std::string& f : GridFaults())
            faults.push_back(std::move(f));
        for (std::string& f : VariableFaults())
            faults.push_back(std::move(f));
        return faults;
    }

    // ---- the walk's model of the quantities ----

    // Whether the elements' values still follow from their coordinates and
    // the drawing's scale as it is: until a scale is set or the base drawing
    // enlarged, which leave elements measured before at the old scale (and
    // clear the history) until 重新计算, or the window comes back at a
    // scale of another.
    bool m_geometry = true;
    std::string m_scale;

    double ScaleOf(const CCeliangLine& e) const
    {
        const Drawing& drawing = *view->m_pDrawing;
        const bool across = std::fabs(e.dbEx - e.dbBx) >= std::fabs(e.dbEy - e.dbBy);
        const std::string& first = across ? drawing.strBilichi : drawing.strBilichiZ;
        const std::string& second = across ? drawing.strBilichiZ : drawing.strBilichi;
        return MetresPerUnit(first.empty() ? second : first).value_or(0);
    }
    static std::optional<double> Number(const std::string& text)
    {
        return text.empty() ? std::nullopt : Arithmetic::Evaluate(text);
    }
    static bool IsLength(const CCeliangLine& e)
    {
        return e.iFlag == element_kind::kLine || e.iFlag == element_kind::kTray || e.iFlag == element_kind::kArc;
    }
    // A line's, tray's or arc's length in metres: from its ends (and the
    // points it was extended to) or its arc, at the drawing's scale; once
    // the scale moved, the length it was measured with (L).
    std::optional<double> LengthOf(const CCeliangLine& e) const
    {
        if (!m_geometry)
            return Number(e.strL);
        if (e.iFlag == element_kind::kArc)
            return e.dbRadii * 3.14159265358979323846 * e.dbAngle / 180 * ScaleOf(e);
        const bool begin = e.iPointFlag == 1 || e.iPointFlag == 3, end = e.iPointFlag == 2 || e.iPointFlag == 3;
        return std::hypot((end ? e.dbBEx : e.dbEx) - (begin ? e.dbBBx : e.dbBx),
                          (end ? e.dbBEy : e.dbEy) - (begin ? e.dbBBy : e.dbBy)) *
               ScaleOf(e);
    }
    // An outline's area and perimeter, by the shoelace over its corners.
    std::optional<std::pair<double, double>> OutlineOf(const CCeliangLine& e) const
    {
        if (!m_geometry) {
            const std::optional<double> s = Number(e.strS), l = Number(e.strL);
            return s && l ? std::optional<std::pair<double, double>>({*s, *l}) : std::nullopt;
        }
        const Drawing& drawing = *view->m_pDrawing;
        const double across = MetresPerUnit(drawing.strBilichi).value_or(0);
        const double upright =
            MetresPerUnit(drawing.strBilichiZ.empty() ? drawing.strBilichi : drawing.strBilichiZ).value_or(0);
        double twice = 0, perimeter = 0;
        const std::vector<CeliangPoint>& p = e.listPoints;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const CeliangPoint& a = p[i];
            const CeliangPoint& b = p[(i + 1) % p.size()];
            twice += a.x * across * b.y * upright - b.x * across * a.y * upright;
            perimeter += std::hypot((b.x - a.x) * across, (b.y - a.y) * upright);
        }
        return std::pair<double, double>{std::fabs(twice) / 2, perimeter};
    }

    // What a row of live elements must give: its rule over the elements'
    // measures, each term times the element's factor X; the number of
    // terms (each rounded to the row's decimals where the formula writes
    // it) comes with it. None when no element gives a term.
    struct Expected {
        double value = 0;
        // Each term's measure, rounded where the formula writes it, and the
        // element's factor X it is multiplied by after that.
        std::vector<std::pair<double, double>> terms;
        double factor = 1;           // what the rule multiplies their sum by
        // How far the formula may lie from the value by the rounding of its
        // terms and of its result at `decimals`: nothing for whole counts.
        double Slack(int decimals) const
        {
            const double unit = std::pow(10.0, -decimals);
            const auto rounded = [unit](double v) { return std::fabs(v / unit - std::round(v / unit)) > 1e-6; };
            double slack = rounded(value) ? unit : 0;
            for (const auto& [measure, x] : terms)
                if (rounded(measure))
                    slack += unit * std::fabs(x * factor);
            return slack + 1e-6;
        }
    };
    std::optional<Expected> ExpectedOf(const RowData& row, const char* under = nullptr) const
    {
        std::string rule = under ? under : row.strXGongshi;
        if (rule.empty())
            rule = "面积";
        std::string keyword;
        for (const char* word : {"面积", "长度", "个数", "体积"})
            if (rule.find(word) != std::string::npos) {
                keyword = word;
                break;
            }
        if (keyword == "长度" && rule.find("长度*高度") != std::string::npos)
            keyword = "长度*高度";
        // The row in change counts its elements the page measures: a rule
        // is judged over them as they are there, as the program judges it.
        std::vector<const CCeliangLine*> elements;
        const calc::ElementMap& map = cad->Dissect()->m_mapCeliang;
        const std::map<int, CCeliangLine*> measured =
            &row == InChange() ? cad->CurrentMeasurement() : std::map<int, CCeliangLine*>{};
        for (int n : row.listCL) {
            const CCeliangLine* e = nullptr;
            if (const auto found = map.find(n); found != map.end())
                e = found->second;
            else if (const auto current = measured.find(n); current != measured.end())
                e = current->second;
            if (e && e->iDelFlag != 1)
                elements.push_back(e);
        }
        Expected expected;
        if (keyword.empty()) {
            // A rule of X: each element's factor X (a line's length once
            // X值取长度 put it there) put into the rule, the results added
            // up; a rule of no X is the row's quantity once.
            if (rule.find_first_not_of("0123456789.+-*/()X") != std::string::npos)
                return std::nullopt;
            if (rule.find('X') == std::string::npos) {
                const std::optional<double> value = Arithmetic::Evaluate(rule);
                return value ? std::optional<Expected>({*value, {}, 1}) : std::nullopt;
            }
            for (const CCeliangLine* e : elements) {
                // A mark of no factor counts nothing here (the keyword form
                // counts it one).
                // A rule given afresh measures a line's length into X, as
                // the program's drafts of the rule do.
                const std::optional<double> x = under && IsLength(*e) ? LengthOf(*e) : Number(e->strX);
                if (!x)
                    continue;
                std::string one = rule;
                for (std::size_t at; (at = one.find('X')) != std::string::npos;)
                    one.replace(at, 1, "(" + Plain(*x) + ")");
                const std::optional<double> value = Arithmetic::Evaluate(one);
                if (!value)
                    return std::nullopt;
                expected.value += *value;
                expected.terms.push_back({*value, 1});
            }
            return expected.terms.empty() ? std::nullopt : std::optional<Expected>(expected);
        }
        double sum = 0;
        for (const CCeliangLine* e : elements) {
            const bool countsOne = e->iFlag == element_kind::kCount && e->strX.empty();
            const std::optional<double> factor = countsOne ? std::optional<double>(1) : Number(e->strX);
            std::optional<double> measure;
            if (keyword == "个数")
                measure = 1;
            else if (keyword == "面积" || keyword == "体积")
                measure = e->iFlag == element_kind::kArea && OutlineOf(*e) ? std::optional<double>(OutlineOf(*e)->first)
                                                                         : std::nullopt;
            else if (IsLength(*e))
                measure = LengthOf(*e);
            else if (e->iFlag == element_kind::kRiser || e->iFlag == element_kind::kTrayRiser)
                measure = Number(e->strL);   // upright: its height as given, not drawn
            else if (e->iFlag == element_kind::kArea && OutlineOf(*e))
                measure = OutlineOf(*e)->second;
            // The height multiplies the measure as it is written, rounded.
            std::optional<double> height = 1;
            if (keyword == "长度*高度" || keyword == "体积")
                height = Number(e->strW);
            if (!measure || !factor || !height)
                continue;
            sum += *measure * *height * *factor;
            expected.terms.push_back({*measure, *height * *factor});
        }
        if (expected.terms.empty())
            return std::nullopt;
        const auto ruleOf = [&](double v) {
            std::string formula = rule;
            formula.replace(formula.find(keyword), keyword.size(), "(" + Plain(v) + ")");
            return Arithmetic::Evaluate(formula);
        };
        const std::optional<double> value = ruleOf(sum), zero = ruleOf(0), one = ruleOf(1);
        if (!value || !zero || !one)
            return std::nullopt;
        expected.value = *value;
        expected.factor = *one - *zero;
        return expected;
    }
    static std::string Plain(double v)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", v);
        return text;
    }
    static std::string FormulaPart(const std::string& stored)
    {
        std::string formula = stored.substr(0, stored.find('='));
        if (!formula.empty() && formula.back() == '\n')
            formula.pop_back();
        return formula;
    }

    // Rows of the drawing shown that count: live main rows and their
    // related rows.
    std::vector<const RowData*> ShownRows() const
    {
        std::vector<const RowData*> rows;
        for (const auto& r : view->m_pProject->pTable->listRow) {
            if (r->strDrawName != view->m_pDrawing->strName)
                continue;
            rows.push_back(r.get());
            for (const auto& c : r->listChild)
                rows.push_back(c.get());
        }
        return rows;
    }

    // Each row's stored value is its formula's at the row's decimals, and a
    // main row's formula gives what its rule makes of its elements.
    std::vector<std::string> QuantityFaults() const
    {
        std::vector<std::string> faults;
        for (const RowData* row : ShownRows()) {
            if (row->iDelFlag == 1)
                continue;
            const std::string name = "row " + std::to_string(row->iCount) + " " + row->strMingcheng + " rule \"" +
                                     row->strXGongshi + "\" stores \"" + row->strGong + "\"";
            const std::optional<int> decimals = RowDecimals(row->strDian);
            if (!decimals) {
                faults.push_back(name + " under the decimals \"" + row->strDian + "\"");
                continue;
            }
            const std::string formula = FormulaPart(row->strGong);
            const std::optional<double> value = formula.empty() ? std::nullopt : Arithmetic::Evaluate(formula);
            if (!formula.empty() && !value) {
                faults.push_back(name + ": a formula of no value");
                continue;
            }
            if (const std::size_t equals = row->strGong.find('='); equals != std::string::npos && value) {
                const std::string shown = FormulaPart(row->strGong.substr(equals + 1));
                if (shown != RowValueText(*value, *decimals))
                    faults.push_back(name + ": at " + std::to_string(*decimals) + " decimals its formula gives " +
                                     RowValueText(*value, *decimals));
            }
            // The row in change counts what it counted when it was taken
            // into the page until its change is added: its marks are the
            // page's meanwhile.
            if (row->IsChild() || row->listCL.empty() || row == InChange())
                continue;
            const std::optional<Expected> expected = ExpectedOf(*row);
            if (!expected)
                continue;
            if (!value || std::fabs(*value - expected->value) > expected->Slack(*decimals))
                faults.push_back(name + ": its elements give " + Plain(expected->value));
        }
        return faults;
    }

    // What the data table shows for a row: its texts as memory holds them,
    // and 合计 as the walk works it out: the formula with the increment
    // added and the deduction taken off, at the row's decimals, times the
    // multiple, at the decimals again.
    std::vector<std::string> GridFaults() const
    {
        std::vector<std::string> faults;
        CVuRaVO& grid = table->Grid();
        const auto column = [&grid](const char* header) {
            return platform::FindVuRaVOColumn(grid, wxString::FromUTF8(header), 1);
        };
        const long total = column("合计");
        const std::pair<const char*, std::string RowData::*> texts[] = {
            {"项目名称", &RowData::strMingcheng}, {"计算规则", &RowData::strXGongshi}, {"增量", &RowData::strDinge},
            {"倍数", &RowData::strXishu},         {"小数点", &RowData::strDian},
        };
        const std::vector<const RowData*> rows = ShownRows();
        std::set<const void*> live(rows.begin(), rows.end());
        // Where the grid shows each row: what the user sees.
        std::map<const void*, std::vector<long>> shownAt;
        for (long line = 1; line < grid.RowGetCount(); ++line) {
            const void* shown = grid.CellGetItemPtr<RowData>(line, 1);
            shownAt[shown].push_back(line);
            if (!live.count(shown))
                faults.push_back("data table line " + std::to_string(line) + " shows no row of the drawing");
        }
        for (const RowData* row : rows) {
            const std::string name = "row " + std::to_string(row->iCount) + " " + row->strMingcheng;
            const std::vector<long>& at = shownAt[row];
            // 批量修改 leaves the table showing the rows it matched.
            if (at.empty() && table->m_iShowAll == 0)
                continue;
            if (at.size() != 1) {
                faults.push_back(name + " is shown on " + std::to_string(at.size()) + " lines of the data table");
                continue;
            }
            const long line = at.front();
            if (table->LineOfRow(row) != line)
                faults.push_back(name + " is shown on line " + std::to_string(line) + ", the data table takes line " +
                                 std::to_string(table->LineOfRow(row)) + " for it");
            const auto cell = [&](long col) { return col < 1 ? std::string() : platform::ToUtf8(grid.CellGetValue(line, col)); };
            for (const auto& [header, field] : texts)
                if (const long col = column(header); col >= 1 && cell(col) != row->*field)
                    faults.push_back(name + ": the data table shows " + header + " \"" + cell(col) + "\", the row holds \"" +
                                     row->*field + "\"");
            if (const long col = column("计算式"); col >= 1 && cell(col) != FormulaPart(row->strGong))
                faults.push_back(name + ": the data table shows 计算式 \"" + cell(col) + "\", the row holds \"" +
                                 row->strGong + "\"");
            const std::optional<int> decimals = RowDecimals(row->strDian);
            if (total < 1 || !decimals)
                continue;
            std::string sum = FormulaPart(row->strGong);
            if (!row->strDinge.empty())
                sum += "+" + WithVariables(row->strDinge);
            if (!row->strQingdan.empty())
                sum += row->strQingdan.find_first_of("+-*/") == std::string::npos ? "-" + row->strQingdan
                                                                                  : "-(" + row->strQingdan + ")";
            const std::optional<double> subtotal = sum.empty() ? std::optional<double>(0) : Arithmetic::Evaluate(sum);
            const std::optional<double> multiple = row->strXishu.empty() ? std::optional<double>(1)
                                                                         : Arithmetic::Evaluate(row->strXishu);
            if (!subtotal || !multiple)
                continue;
            const double counted = std::strtod(RowValueText(*subtotal, *decimals).c_str(), nullptr) * *multiple;
            const std::string expected = RowValueText(counted, *decimals);
            if (cell(total) != expected)
                faults.push_back(name + " (" + sum + ", 倍数 \"" + row->strXishu + "\", 小数点 \"" + row->strDian +
                                 "\"): the data table shows 合计 " + cell(total) + ", the walk counts " + expected);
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

    // Checks one action's effect on the history; the faults found. Only 撤销
    // and 重复 move a step between the lists: a new step may be made where
    // the redo list's step was just freed, at its address, and is no redo.
    std::vector<std::string> HistoryFaults(const Named& action, const std::vector<const CBu*>& undoBefore,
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
        const bool undone = action.act == &DrawingWalk::Undo && !undoBefore.empty() &&
                            undo.size() + 1 == undoBefore.size() && redo.size() == redoBefore.size() + 1 &&
                            redo.front() == undoBefore.front();
        const bool redone = action.act == &DrawingWalk::Redo && !redoBefore.empty() &&
                            redo.size() + 1 == redoBefore.size() && !undo.empty() && undo.front() == redoBefore.front();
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

    // A modal dialog an action left open is one the walk did not expect:
    // it is ended, named, and fails the seed. Queued before the action, the
    // look waits behind the answer the action queues for the dialog it
    // expects; a dialog that shows later, while another is answered, is
    // found by the watch's timer.
    std::shared_ptr<std::vector<std::string>> m_unexpected = std::make_shared<std::vector<std::string>>();
    // A progress dialog is no question: it shows while work runs longer
    // than a moment (a loaded machine makes any fill so) and goes with it.
    static void EndModalDialogs(std::vector<std::string>& ended)
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window);
                dialog && dialog->IsModal() && !dynamic_cast<CDialogJindu*>(dialog)) {
                ended.push_back(std::string(typeid(*dialog).name()) + " \"" + platform::ToUtf8(dialog->GetTitle()) +
                                "\"");
                dialog->EndModal(wxID_CANCEL);
            }
    }
    void LookForStrayDialogs()
    {
        wxTheApp->CallAfter([ended = m_unexpected] {
            wxTheApp->CallAfter([ended] { EndModalDialogs(*ended); });
        });
    }
    // A modal dialog seen on six looks a second apart is left to nobody (a
    // loaded machine may keep an answered one up for a moment).
    struct DialogWatch {
        explicit DialogWatch(std::shared_ptr<std::vector<std::string>> ended) : m_ended(std::move(ended))
        {
            m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                wxDialog* modal = nullptr;
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                        modal = dialog;
                m_looks = modal && modal == m_seen ? m_looks + 1 : 0;
                m_seen = modal;
                if (m_looks >= 5) {
                    EndModalDialogs(*m_ended);
                    m_looks = 0;
                }
            });
            m_timer.Start(1000);
        }
        std::shared_ptr<std::vector<std::string>> m_ended;
        wxTimer m_timer;
        wxDialog* m_seen = nullptr;
        int m_looks = 0;
    };
    DialogWatch m_watch{m_unexpected};

    // One action made and checked; false once a check failed.
    bool Step(const Named& action, Draws& draws)
    {
        const std::vector<const CBu*> undoBefore = Steps(UndoList()), redoBefore = Steps(RedoList());
        const std::string before = State();
        const std::string ruleBefore = page->PropertyText(page->m_propRule);
        // The rows of each item that counted a block twice already.
        std::set<std::string> doublesBefore;
        // How many rows counted each block of an item twice or more.
        std::map<std::string, std::size_t> blocksBefore;
        const auto rowsOf = [](const std::string& where) {
            std::istringstream words(where.substr(0, where.rfind(" at ")));
            std::string item;
            words >> item;
            return std::pair{item + where.substr(where.rfind(" at ")),
                             std::vector<std::string>{std::istream_iterator<std::string>(words), {}}};
        };
        for (const auto& [where, said] : DoubleCounts()) {
            doublesBefore.insert(where.substr(0, where.rfind(" at ")));
            blocksBefore[rowsOf(where).first] = rowsOf(where).second.size();
        }
        // A block counted twice is new unless rows that counted one twice
        // before held all of its rows (a row of three that goes leaves two),
        // or as many rows counted it before (拆分工程量 moves a mark of such a
        // block into a row of its own).
        const auto counted = [&doublesBefore, &blocksBefore, &rowsOf](const std::string& where) {
            const auto parsed = rowsOf(where);
            const std::vector<std::string>& rows = parsed.second;
            if (const auto had = blocksBefore.find(parsed.first);
                had != blocksBefore.end() && had->second >= rows.size())
                return true;
            const std::string item = parsed.first.substr(0, parsed.first.rfind(" at "));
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
        const std::map<int, std::string> namedBefore = NamedByTheUser();
        const std::map<int, int> ordersBefore = Orders();
        LookForStrayDialogs();
        const std::size_t toldBefore = m_messages.Texts().size();
        const CVeltranoView* viewBefore = view;
        (this->*action.act)(draws);
        Settle();
        // Values measured before a new scale or an enlargement keep the old
        // scale until 重新计算: from here on a row is judged by its
        // elements' values.
        if (view->m_pDrawing->strBilichi + '|' + view->m_pDrawing->strBilichiZ != m_scale ||
            action.act == &DrawingWalk::Enlarge)
            m_geometry = false;
        m_log.push_back({action.name, draws.Taken()});
        ++m_actions;
        std::vector<std::string> faults = Faults();
        for (std::string& told : ToldFaults(toldBefore))
            faults.push_back(std::move(told));
        for (const std::string& dialog : *m_unexpected)
            faults.push_back("a dialog the walk did not expect: " + dialog);
        m_unexpected->clear();
        for (std::string& lost : m_windowFaults)
            faults.push_back(std::move(lost));
        m_windowFaults.clear();
        for (const std::string& raised : Assertions())
            faults.push_back("a framework assertion: " + raised);
        Assertions().clear();
        // Rows cut and pasted move (and 撤销 or 重复 of that).
        if (action.act != &DrawingWalk::PasteRows && action.act != &DrawingWalk::Undo &&
            action.act != &DrawingWalk::Redo)
            for (std::string& moved : OrderFaults(ordersBefore, Orders()))
                faults.push_back(std::move(moved));
        if (view == viewBefore)
            KeepTheUsersNames(namedBefore);
        // In another window the drawing is another one, counted as it was.
        if (!action.renames && view == viewBefore)
            for (const auto& [where, said] : DoubleCounts())
                if (!counted(where))
                    faults.push_back(said);
        const std::string after = State();
        // In another window the history is that window's.
        if (view == viewBefore)
            for (std::string& f : HistoryFaults(action, undoBefore, redoBefore, before, after))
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
                const std::string state = State();
                std::printf("after %s:%s\n%s%s\n", listed.name.c_str(), said.c_str(), MemoryRecords().c_str(),
                            state.substr(state.rfind("current")).c_str());
            }
        }
        UndoAndRedoAll();
    }

    COutputWnd* table = nullptr;
    // A replay shows the state after each action (while a sequence is
    // shortened by hand).
    bool m_showStates = false;
    // Rows the user named anew (a cell's 项目名称, or the page's name on
    // 添加 of the row in change): the counting tools pass over a block an
    // item's row counts, but a name typed is the user's word, kept as typed
    // even where another row of that item counts the same blocks.
    std::set<int> m_renamed;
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
    // Seed 162: two lines under 长度 added, the row's 小数点 emptied: the
    // formula was built again at 0 decimals ("5+5" for 5 m and 5.83 m).
    {"EmptiedDecimalsAreTwo", "TypePageRule 0; MeasureLine 0 1; MeasureLine 3; AddThePage 4; TypeRowCell 0 3 5;",
     nullptr},
    // Seed 255: a measured line selected for 测量线打断 and clicked as its
    // own cutter: nothing was cut, yet the line left the measurement with
    // no step, and a redo of its measuring brought it back.
    {"BreakThatCutsNothingKeepsTheMeasuredLine",
     "BatchCount 2 0; MeasureLine 5 4; BreakLine 1 1 1; ModifyTicked 0 1 2 4 4;", nullptr},
    // Seeds 3067 and 3174: a line of the current measurement cuts a row's
    // line (测量线打断), then 撤销: the cutter had left the measurement
    // outside the break's step and did not come back.
    // Seed 3141: 常用组合 of 1 decimal, a line measured, the other window
    // and back, 添加: the row stored at 2 decimals a formula read at 1 (the
    // walk set the page's decimals again on the way back, not rebuilding its
    // formula as the cell's edit does).
    {"AddAfterAGroupAndASwitchOfWindows", "CommonGroup 1; MeasureLine 0 1; OtherWindow; OtherWindow; AddThePage 1;",
     nullptr},
    {"UndoOfABreakGivesTheCutterBack",
     "TypePageRule 0; MeasureLine 0 2; AddThePage 0; MeasureLine 3; MeasureLine 4; BreakLine 0 1 2; Undo;", nullptr},
    // Both windows open, a variable saved in each: the other window goes on
    // counting the old value, and its save puts back the first one's.
    {"VariablesSavedReachEveryWindow", "OtherWindow; OtherWindow; SaveVariable 0 0; OtherWindow; SaveVariable 1 1;",
     nullptr},
    // A row of increment {人工&系数}, 系数 saved as 3 in 增减模板: the data
    // table's 合计 stays at the old value.
    {"VariablesSavedShowInTheDataTable",
     "TypePageRule 0; MeasureLine 0 1; AddThePage 0; TypeRowCell 0 1 4; SaveVariable 1 2;", nullptr},
    // Seeds 2020, 2037, 2110 and 3211: a line and a lamp mark added under
    // 长度*2, the line deleted (or split off into a row of its own): the row
    // kept the mark and stored "*2"; it counts 0 now ("0*2").
    {"DeletingTheLineOfALengthRowLeavingAMark",
     "TypePageRule 4; MeasureLine 0 1; MarkALamp 0; AddThePage 1; DeleteElements 0 2;", nullptr},
    {"SplittingTheLineOffALengthRowLeavingAMark",
     "TypePageRule 4; MeasureLine 0 1; MarkALamp 0; AddThePage 1; SplitQuantities 0 1 0 2;", nullptr},
    // Two lamp marks added, the row taken out by 修改选中行, the window
    // closed (its question answered 是) and opened again: the row was gone.
    {"RowInChangeKeptWhenTheWindowCloses",
     "TypePageRule 2; MarkALamp 0; MarkALamp 1; AddThePage 1; ModifySelectedRow 0; CloseAndReopen;", nullptr},
    // The lamps counted, the row taken out by 修改选中行, the lamps counted
    // again, the row added back: each lamp counted by two rows.
    {"RowInChangeCountsItsMarksOnce", "BatchCount 1 0; ModifySelectedRow 0; BatchCount 1 0; AddThePage 2;", nullptr},
    // Seeds 10215 and 10038: the lamps counted under 筒灯 and under 灯具,
    // the 筒灯 row taken out by 修改选中行 and added under 灯具. The user
    // named the row so; the walk took the two 灯具 rows for a count made
    // twice (its model was wrong).
    {"RowInChangeNamedAsAnotherItemsRow", "BatchCount 2 1; BatchCount 0 2; ModifySelectedRow 0; AddThePage 1;",
     nullptr},
    // Seeds 11074, 11177 and 11209: the lamps counted under 筒灯 and under
    // 灯具, the 筒灯 row taken out by 修改选中行, the 灯具 row copied and
    // pasted onto its line, the row added as 灯具. The paste named it so;
    // the walk, blind to the marks the page held meanwhile, took the
    // 添加 for a count made twice.
    {"RowInChangeNamedByAPaste", "BatchCount 2 0; BatchCount 0 0; ModifySelectedRow 0; PasteRows 1 0 0; AddThePage 1;",
     nullptr},
    // Seed 11074 further on: a row renamed by a paste counts the lamps
    // twice with another, then the 筒灯 row is taken out by 修改选中行 and
    // added as 灯具, a third row over them: the walk judged the rows the
    // user named apart only where no two others counted the lamps before.
    {"RenamedRowJoinsRowsThatCountedTwice",
     "BatchCount 2 0; BatchCount 0 0; PasteRows 1 0 0; BatchCount 2 1; ModifySelectedRow 2; AddThePage 1;", nullptr},
    // Seeds 14059 and 14139: the lamps counted under 筒灯 and under 灯具,
    // the 筒灯 row added as 灯具 by 修改选中行, one of its marks split off
    // (拆分工程量): the new row is a copy of the one the user named, under
    // the user's word too; the walk took it for a count made twice. The
    // split, in place, numbered the rows in the table's list, where the row
    // added back stood last: the two rows changed places.
    {"SplitOffARowTheUserNamed",
     "BatchCount 2 1; BatchCount 0 2; ModifySelectedRow 0; AddThePage 1; SplitQuantities 1 0 0 1;", nullptr},
    // Seed 15088: a lamp counted under 吸顶灯 by two rows (the first split
    // off under the name 乙吸顶灯 before the second count), each split off
    // under 乙吸顶灯: two rows the user named so count it.
    {"TwoRowsSplitOffUnderOneGivenName",
     "BatchCount 1 2; SplitQuantities 2 0 2 0 0; BatchCount 1 1; SplitQuantities 2 1 6 0 8;", nullptr},
    // Seeds 11124 and 11004: a row taken out by 修改选中行 given the rule
    // "X" in its rule cell (which reads its arc into X and counts it), then
    // the window closed without 添加: the arc's record kept its old X under
    // the row's new formula.
    {"ClosingRecountsARowWhoseRuleWasTypedInChange",
     "TypePageRule 0; DrawArc 1; AddThePage 4; ModifySelectedRow 0; TypeRowRule 0 1; CloseAndReopen;", nullptr},
    // Seed 15005: a 长度 row ruled "X" by 批量修改 while in change (its
    // line's length read into X, in the page's copy and the record), the
    // page's copy left with X 1 after X值取长度, then the row's rule
    // typed 长度*2 and the window closed: the record came back holding the
    // length in X under the keyword rule.
    {"ClosingTakesTheLengthOutOfXOfARowRuledInChange",
     "FireWiring 3 0; ModifySelectedRow 0; BatchModify 0 1; MeasureIntoX 0 2; TypeRowRule 0 4; CloseAndReopen;",
     nullptr},
    // Seed 15065: a line of the row in change whose length the table's
    // rule "X" read into X copied and pasted into the page, then 添加 under
    // the page's 长度: the row in change's line gave its length back to L,
    // the pasted copy kept it in X.
    {"APastedLineFollowsThePagesKeywordRuleOnAdd",
     "FireWiring 3 0; ModifySelectedRow 0; BatchModify 0 1; CopyPasteElements 0 0 0; AddThePage 0;", nullptr},
    // Seed 11146: an area's row taken out by 修改选中行, the drawing
    // enlarged, the row's decimals typed (counting the enlarged copy), the
    // window closed: the area came back at its old size and value.
    // Seed 15355: a row ruled "X" taken out by 修改选中行, its only line
    // deleted from the page, then its 小数点 typed: the formula kept its
    // value at the old decimals ("3.00=3.00" at 1).
    {"DecimalsOfARowInChangeWhoseLinesThePageDeleted",
     "FireWiring 3 0; BatchModify 0 1; TypeRowRule 0 0; Undo; ModifySelectedRow 0; DeleteElements 0 1; "
     "TypeRowCell 0 3 1;",
     nullptr},
    {"EnlargingEndsTheChangeOfARow",
     "TypePageRule 3; MeasureArea 0; AddThePage 1; ModifySelectedRow 0; Enlarge 0; TypeRowCell 0 3 1; CloseAndReopen;",
     nullptr},
    // Seed 10038 further on (and 7012, 10110, 10263, 10337, 11012, 11143,
    // 11162, 11253): a fire run's row taken out by 修改选中行, the page's
    // rule set to X (the line's length into X) and the row added as 筒灯,
    // then 撤销 of each: the undo of 添加 stored the row in change's line as
    // the page had made it, its length in X, where the store held it as the
    // row was stored, and once the change ended memory and store parted (a
    // mark deleted from the measurement meanwhile lost its record so).
    {"RowInChangeAddedUnderAnotherRuleKeepsItsLine",
     "FireWiring 0 0; ModifySelectedRow 7; TypePageRule 1; AddThePage 3;", nullptr},
    // Seed 16163: a fire run's row (长度) taken out by 修改选中行, the page's
    // rule typed "2" (the line's length read into X), 修改勾选行 to 长度*2,
    // then 撤销 of each: the undo of 修改勾选行 stored the line's X as the
    // page had it, where the store held the row's X 1, and once the change
    // ended memory and store parted.
    {"UndoOfARuleCommandOverTheRowInChangeStoresItsLineAsItWas",
     "FireWiring 2 0; ModifySelectedRow 3; TypePageRule 6; ModifyTicked 0 3 1 4 4;", nullptr},
    // Seeds 7000, 7002, 7016, 7028 and 7032: a row taken out by 修改选中行,
    // then one of its marks deleted from the measurement (seed 7017: its
    // line replaced by 通风管道延伸). The row stays stored as it was, the
    // mark's record with it, until its change is added or ends: the walk
    // took the record for one the drawing had lost.
    {"RowInChangeKeepsADeletedMarkStoredUntilAdded", "BatchCount 2 0; ModifySelectedRow 0; DeleteElements 0 1;",
     nullptr},
    // Seeds 7012, 7018 and 7025: an arc under the page's rule "2" added
    // (its X 1), then 修改选中行 of its row: the row's rule "2" moves the
    // arc's length into X, a second undo step beside the row's.
    {"ModifySelectedRowMovingALengthIsOneStep", "TypePageRule 6; DrawArc 1; AddThePage 3; ModifySelectedRow 0;",
     nullptr},
    // Seed 7024: a fire run's row (长度) taken out by 修改选中行, then
    // 批量修改 to "X": the rule was worked out over no lines (the row's
    // copy was not known as the row in change) and refused as counting
    // nothing, where the same row out of the page takes it.
    {"RuleCommandsCountTheLinesOfTheRowInChange", "FireWiring 0 1; ModifySelectedRow 0; BatchModify 0 1;", nullptr},
    // Seed 10291: a fire run's row (长度) taken out by 修改选中行, 批量修改
    // to "X", the window closed: the command stored the row counting its
    // line's length read into X, but not the line's record, and the close
    // gave the line its stored X back under the row's new formula.
    {"RuleCommandOnTheRowInChangeStoresWhatItCounts",
     "FireWiring 0 1; ModifySelectedRow 0; BatchModify 0 1; CloseAndReopen;", nullptr},
    // The lamps counted, their row taken out by 修改选中行, 批量修改 to 面积:
    // refused, as for a row out of the page; the walk judged the row in
    // change by the element map, which holds none of its marks meanwhile.
    {"RuleCommandsRefuseARuleThatCountsNothingOfTheRowInChange",
     "BatchCount 1 0; ModifySelectedRow 0; BatchModify 0 3;", nullptr},
    // Seed 7018: a 长度 row taken out by 修改选中行, the page's rule typed
    // "X" (its line's length read into X), the window closed without 添加:
    // the line was stored with its length in X under the row's 长度.
    {"ClosingWithARowInChangeKeepsItsLineAsStored",
     "TypePageRule 0; MeasureLine 0 1; AddThePage 0; ModifySelectedRow 0; TypePageRule 1; CloseAndReopen;", nullptr},
    // Seed 206: the lamps counted, a line pasted, the rows' rule changed by
    // 批量修改, a row taken out by 修改选中行 and added back over a new
    // line, 设置比例, then elements with rows copied and pasted: the copy
    // held a lamp mark of the row under "长度*2" and not its line, and the
    // pasted row stored "*2" (not 修改选中行's doing: a row pasted with
    // only elements its rule counts nothing by); it counts 0 now.
    {"RowAddedBackThenScaledAndPasted",
     "BatchCount 1 0; MeasureLine 3 1; CopyPasteElements 1 3 1 1; BatchModify 0 6; ModifySelectedRow 0; "
     "MeasureLine 2 1; TypePageRule 4; TypeRowCell 2 0 1; AddThePage 3; SetScale 0 1 1; CopyPasteElements 1 4 0 1;",
     nullptr},
    // Seed 6: the lamps counted, an arc drawn, the lamps' row taken out by
    // 修改选中行 (the arc leaves the measurement), 撤销: the page kept the
    // row's rule, and the arc came back green (taken by it) where it was red.
    {"UndoOfModifySelectedRowGivesTheMeasurementBack", "BatchCount 0 0; DrawArc 1; ModifySelectedRow 0; Undo;",
     nullptr},
    // Seed 4021: an arc measured, the page's rule typed "2", 撤销: the arc
    // stayed green, the colour of what "2" takes, where it was red.
    {"UndoOfAPageRuleOfNoKeywordGivesTheColoursBack", "DrawArc 1; TypePageRule 6; Undo;", nullptr},
    // A pipe with a bend and 读取管件: the elbow's row of no decimals
    // stored its count as "1=1.00".
    {"ReadFittingsStoresTheCountAtTheRowsDecimals", "TypePageRule 0; MeasureLine 0 1; MeasureLine 2; AddThePage 4; ReadFittings;",
     nullptr},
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
    // measured (no step), 撤销: the line is back in its colour, and the page
    // under 面积 again, the rule it was measured by.
    {"UndoOfAddUnderAnotherPageRule",
     "TypePageRule 3; MeasureArea 0; MeasureLine 0 1; AddThePage 0; TypePageRule 0; Undo;", nullptr},
    // A line's length moved into X by the page's rule typed "X" (or "2")
    // after measuring, the measurement emptied (添加, 读取管件), a keyword
    // rule chosen with nothing measured (typed, as seed 8390 empties it to
    // 面积; picked from the item tree, seed 8172; taken from a row by 提取,
    // seed 8356), 撤销 of the emptying, 添加: the row of the keyword rule
    // stored the line with its length in X as well as in L.
    {"UndoOfAddAfterAnEmptyRuleTyped",
     "MeasureArea 2; DrawArc 1; TypePageRule 6; AddThePage 3; TypePageRule 5; Undo; AddThePage 1;", nullptr},
    {"UndoOfReadFittingsAfterARulePicked",
     "MeasureLine 0 1; TypePageRule 1; ReadFittings; PickRule 1; Undo; AddThePage 0;", nullptr},
    {"UndoOfAddAfterARuleExtracted",
     "FireWiring 3 1; MeasureLine 4 2; TypePageRule 1; AddThePage 0; ExtractRow 0; Undo; AddThePage 1;", nullptr},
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
    // Seed 8105: a split in place (拆分工程量, 放在原行之后) in the first
    // floor's window numbers every row anew, the second floor's rows among
    // them; there two rows are cut and pasted in another order; back in the
    // first window a lamp row added, then everything undone and redone: the
    // split's 撤销 and 重复 set the numbers it had worked out, and the
    // second floor's rows came back in the order they had before the paste.
    {"RedoOfASplitKeepsTheOtherWindowsOrder",
     "BatchCount 0 0; OtherWindow; BatchCount 0 0; BatchCount 1 0; OtherWindow; SplitQuantities 0 0 0 0 0; "
     "OtherWindow; PasteRows 0 1 1; OtherWindow; TypePageRule 2; MarkALamp 0; AddThePage 1;",
     nullptr},
    // Seed 10033: a row of rule X out of 根据输入文字数数量, a lamp marked
    // (red, counted by no rule), the row taken out by 修改选中行, 撤销: the
    // mark stayed green, the colour of what the row's "X" takes.
    {"UndoOfModifySelectedRowGivesTheMarksBesideItTheirColour",
     "CountTexts 0; MarkALamp 2; ModifySelectedRow 0; Undo;", nullptr},
    // Seed 10004: a 给水管 row of 0 decimals over one line, the drawing
    // enlarged until the line is under 1 m, 批量修改 to "X": the rule reads
    // the line's length into X, which shows as 0, and is refused; the walk
    // judged it by the X the line held (1) and did not expect the refusal.
    {"BatchModifyToXJudgesTheLengthItReads",
     "MeasureArea 0; AddThePage 2; DrawArc 2; CommonGroup 2; AddThePage 4; MeasureLine 5 5; AddThePage 4; "
     "Enlarge 1; Enlarge 1; BatchModify 2 1;",
     nullptr},
    // Seed 10153: a fire run's row taken out by 修改选中行 and its window
    // closed keeps no formula and no elements; 批量修改 to "X" gives it the
    // rule and tells that its formula has nothing to be built from, which
    // the walk did not expect.
    {"BatchModifyOfARowWithoutFormulaOrElementsTellsSo",
     "Enlarge 0; FireWiring 3 0; CopyPasteElements 1 5 0 0 0; DeleteElements 0 1; Undo; MeasureLine 2 2; "
     "DeleteElements 0 1; ModifySelectedRow 0; Enlarge 1; ExtendDuct 0 1; CloseAndReopen; BatchModify 0 1;",
     nullptr},
    // Seeds 10152, 10154, 11010, 11063, 11096, 11114, 11152, 11153, 11179
    // and 11195: 修改选中行 on a row of two lines under 长度, the row's rule
    // typed "2" in the data table, which reads the lines' lengths into X,
    // 添加: the page's 长度 added them with a length in X beside the one in
    // L.
    {"RuleTypedIntoTheRowInChangeThenAdded",
     "FireWiring 2 1; ModifySelectedRow 0; TypeRowRule 0 6; AddThePage 0;",
     nullptr},
    // Seed 12248: a 个数 row of 0 decimals over a line, a riser of X 1.5
    // and an outline, added as "1+1*1.5+1=3"; 拆分工程量, 撤销: the row gets
    // its formula back recomputed, without the "=3", which the walk valued
    // at 5 decimals (3.5) where the row counts 3.
    {"UndoOfASplitGivesAFormulaWithoutItsValue",
     "DrawArc 0; ElectricWiring 1 0 1; ModifySelectedRow 0; CommonGroup 2; MeasureArea 1; AddThePage 1; "
     "DeleteElements 0 0 0; ModifySelectedRow 0; ReadFittings; AddThePage 0; SplitQuantities 0 0 0 2; Undo;",
     nullptr},
    // Seed 14040: a row of rule X over a line whose length X holds (10),
    // taken out by 修改选中行, the page given 提取's 个数, which moves the
    // length out of the page's copy (X 1); Delete over the row's 小数点
    // cell measures the length into X again, and 撤销 recomputed the row
    // over the copy: 1 where it held 10.
    {"UndoOfACellDeletedInTheRowInChange",
     "TypePageRule 1; BatchCount 0 1; MeasureLine 2 5; AddThePage 2; MarkALamp 2; SplitQuantities 0 1 1 0 6; "
     "SetScale 0 2 1; ModifySelectedRow 1; ExtractRow 3; DeleteCells 4 0 1 3; Undo;",
     nullptr},
    // Seed 19577: a 个数 row of 0 decimals over an arc enlarged to 0.96 m,
    // 批量修改 to 长度*2: the formula writes the length at the row's
    // decimals, 0, before the rule doubles it, and the row counting
    // nothing is refused, where the walk had doubled the length first
    // (1.91, shown 1).
    {"BatchModifyToALengthWrittenAsZero",
     "CommonGroup 2; DrawArc 1; AddThePage 2; Enlarge 1; Enlarge 1; BatchModify 4 4;", nullptr},
    // Seed 60206: a 长度*2 row of 0 decimals over an arc enlarged to 0.96
    // m counts 0*2=0; 批量修改 to 面积 gives it the rule without a word, as
    // it counted nothing before either (the walk had expected a refusal).
    {"BatchModifyOfARowCountingZeroIsNotRefused",
     "CommonGroup 2; DrawArc 1; TypePageRule 4; AddThePage 2; Enlarge 1; Enlarge 1; BatchModify 0 3;", nullptr},
    // Seed 19216: rows in 二层, a row in 一层 split off in place (every
    // row of the project numbered anew), in 二层 a row taken out by
    // 修改选中行 and added back (a new record; the step holds the old),
    // 设置比例 there, which clears that window's history and frees it: the
    // split's undo in 一层 renumbered the freed record.
    {"UndoOfASplitAfterTheOtherWindowFreedARowItNumbered",
     "OtherWindow; FireWiring 3 1; OtherWindow; BatchCount 0 2; SplitQuantities 2 0 10 1; OtherWindow; "
     "ModifySelectedRow 0; AddThePage 0; SetScale 6 0 5 1; OtherWindow;",
     nullptr},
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

// Seeds 12037 and 12214: on a loaded machine 拆分工程量's backup outlasted
// the progress dialog's delay, and that dialog's loop served the answer
// queued for 数据设置 before it showed; 数据设置 came up after it unanswered.
// A backup slowed past the delay gives the progress dialog every time.
TEST_F(DrawingWalk, SplitAfterABackupLongEnoughToShowItsProgress)
{
    auto previousHook = SetJinduWorkerHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    Replay("TypePageRule 4; MeasureLine 0 1; AddThePage 1; SplitQuantities 0 1 0 2;");
    SetJinduWorkerHook(std::move(previousHook));
}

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
