// An estimator's day on one plan, walked through the running program as the
// user walks it: a new installation project from the tree, a DXF plan of
// known sizes added to it, the drawing window opened inside the main frame,
// every kind of measurement made with the pointer on the canvas and turned
// into rows on the data-add page, and then what the user relies on checked
// against the plan's true sizes: the stored formulas and totals, both
// recalculations, undo and redo of a stretch, Escape on the delete question,
// the Excel export and where the measured elements are drawn.
//
// The plan (tests/data/dxf/takeoff-plan.dxf, millimetres, scale 1:1):
//   room walls (0,0)-(6000,0)-(6000,4000)-(0,4000), the top wall in two
//   pieces meeting at (3600,4000); a partition (3600,0)-(3600,2400);
//   a door leaf (1000,0)-(1000,900) and its swing, an arc of radius 900
//   about (1000,0) from 0° to 90°;
//   block LAMP (a circle of radius 150) inserted at (1500,2000),
//   (4800,1200), (4800,3000), (2000,3200); block BOX at (300,3700).
#include "support/BuildPaths.h"
#include "drawing/DrawingWindowFixture.h"
#include "app/VeltranoApp.h"
#include "app/drawings/DialogAddDraw.h"
#include "drawing/DialogZhantieSet.h"
#include "ui/MainToolBar.h"
#include "ui/ToolBarButtons.h"
#include "app/project/DialogNewProject.h"
#include "app/project/ProjectCommands.h"
#include "app/shell/ScreenPicture.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/WiringTools.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "support/WorkbookReader.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>  // before the generic box, which derives from its base
#include <wx/generic/msgdlgg.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace managertest {
namespace {

const fs::path kPlan = fs::path(BREVANTA_TEST_SOURCE_DIR) / "tests/data/dxf/takeoff-plan.dxf";

// The rows the walk makes, with the quantity the plan's sizes give each
// (metres, square metres, pieces; two decimals).
struct ExpectedRow {
    const char* name;
    double quantity;
};
const double kArcLength = std::round(std::numbers::pi / 2 * 0.9 * 100) / 100;   // 1.41
const std::vector<ExpectedRow> kRows = {
    {"踢脚线", 6.00 + 4.00},           // continuous ruler along two walls
    {"墙面", (4.00 + 2.40) * 3},       // segmented ruler, length × height 3
    {"门套", kArcLength},              // the door swing, three-point arc
    {"地面", 6.00 * 4.00},             // the room's area
    {"灯具", 4},                       // count marks on the four lamps
    {"照明配电箱", 1},                 // a count mark on the box
    {"LAMP", 4},                       // batch count of the lamp block
    {"立管", 3},                       // a riser 3 high, counted by its height
    {"配线", 1.70 + 0.50 + 2.80 + 0.20},   // quick wiring box → two lamps (the box riser and the wires are added on the way)
};

// The number a formula gives: what follows its last "=", or else the
// formula worked out (numbers, + - * / and parentheses; remarks in [] left
// out); nothing for an empty or broken one.
class FormulaReader {
public:
    explicit FormulaReader(const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '[') {
                i = text.find(']', i);
                if (i == std::string::npos)
                    break;
            } else if (text[i] != ' ') {
                m_text += text[i];
            }
        }
    }
    std::optional<double> Value()
    {
        const std::optional<double> v = Sum();
        return v && m_at == m_text.size() ? v : std::nullopt;
    }

private:
    std::optional<double> Sum()
    {
        std::optional<double> v = Product();
        while (v && m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) {
            const char op = m_text[m_at++];
            const std::optional<double> r = Product();
            v = r ? std::optional<double>(op == '+' ? *v + *r : *v - *r) : std::nullopt;
        }
        return v;
    }
    std::optional<double> Product()
    {
        std::optional<double> v = Factor();
        while (v && m_at < m_text.size() && (m_text[m_at] == '*' || m_text[m_at] == '/')) {
            const char op = m_text[m_at++];
            const std::optional<double> r = Factor();
            v = r ? std::optional<double>(op == '*' ? *v * *r : *v / *r) : std::nullopt;
        }
        return v;
    }
    std::optional<double> Factor()
    {
        if (m_at < m_text.size() && m_text[m_at] == '(') {
            ++m_at;
            const std::optional<double> v = Sum();
            if (!v || m_at >= m_text.size() || m_text[m_at] != ')')
                return std::nullopt;
            ++m_at;
            return v;
        }
        const char* begin = m_text.c_str() + m_at;
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        if (end == begin)
            return std::nullopt;
        m_at += static_cast<std::size_t>(end - begin);
        return v;
    }
    std::string m_text;
    std::size_t m_at = 0;
};

std::optional<double> FormulaValue(const std::string& formula)
{
    const std::size_t equals = formula.find_last_of('=');
    return FormulaReader(equals == std::string::npos ? formula : formula.substr(equals + 1)).Value();
}

// Polls for the first modal dialog of class T, acts on it inside its modal
// loop and ends it (with Cancel) when the act did not.
template <class T>
class OnModal {
public:
    explicit OnModal(std::function<void(T&)> act) : m_act(std::move(act))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal() && dialog->IsShownOnScreen()) {
                    m_timer.Stop();
                    m_ran = true;
                    m_act(*dialog);
                    if (dialog->IsModal())
                        dialog->EndModal(wxID_CANCEL);
                    return;
                }
        });
        m_timer.Start(30);
    }
    bool Ran() const { return m_ran; }

private:
    std::function<void(T&)> m_act;
    wxTimer m_timer;
    bool m_ran = false;
};

class TakeoffPathTest : public DrawingWindowTest {
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        m_previousPicker = SetDrawingFilePicker([this](wxWindow*, const wxString&, bool) { return m_pickedFiles; });
        ProjectCommandChoosers choosers;
        choosers.saveFile = [this](wxWindow*, const wxString&, const wxString&) { return m_savedWorkbook; };
        m_previousChoosers = SetProjectCommandChoosers(std::move(choosers));
    }
    void TearDown() override
    {
        SetDrawingFilePicker(m_previousPicker);
        SetProjectCommandChoosers(std::move(m_previousChoosers));
        DrawingWindowTest::TearDown();
    }

    // The pane takes a press up in a call of its own: wait for a call
    // posted behind it.
    void Settle()
    {
        auto taken = std::make_shared<bool>(false);
        Pane()->CallAfter([taken] { *taken = true; });
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return *taken; }, 30s));
    }
    // Right-clicks the node and chooses the command from its context menu;
    // false when the menu does not offer it enabled.
    bool ChooseFromMenu(const wxTreeItemId& item, int id)
    {
        bool presented = false, enabled = false;
        auto previous = CManageTreeWnd::SetMenuPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
            presented = true;
            enabled = menu.FindItem(id) != nullptr && menu.IsEnabled(id);
        });
        Click(item);
        Settle();
        Mouse(wxEVT_RIGHT_DOWN, IconPoint(item), false);
        const bool shown = testsupport::RunEventLoopUntil([&] { return presented; }, 10s);
        CManageTreeWnd::SetMenuPresenter(std::move(previous));
        if (!shown || !enabled)
            return false;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(Pane());
        Pane()->GetEventHandler()->ProcessEvent(command);
        testsupport::RunEventLoopFor(50ms);
        return true;
    }

    // ---- the canvas, driven with the pointer and keys through the X server

    wxPoint Screen(CadPoint p) const
    {
        double sx = 0, sy = 0;
        cad->Transform().WorldToScreen(p.x, p.y, sx, sy);
        return cad->ClientToScreen(wxPoint(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))));
    }
    void MoveTo(CadPoint p)
    {
        wxUIActionSimulator().MouseMove(Screen(p));
        testsupport::RunEventLoopFor(40ms);
    }
    void ClickAt(CadPoint p, int button = wxMOUSE_BTN_LEFT)
    {
        MoveTo(p);
        wxUIActionSimulator().MouseClick(button);
        testsupport::RunEventLoopFor(400ms);   // never a double click with the next
    }
    void Key(int key)
    {
        cad->SetFocus();
        testsupport::RunEventLoopFor(30ms);
        wxUIActionSimulator().Char(key);
        testsupport::RunEventLoopFor(80ms);
    }
    void Drag(CadPoint from, CadPoint to)
    {
        wxUIActionSimulator sim;
        MoveTo(from);
        sim.MouseDown();
        testsupport::RunEventLoopFor(40ms);
        for (int step = 1; step <= 4; ++step)
            MoveTo({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
        sim.MouseUp();
        testsupport::RunEventLoopFor(450ms);
    }

    // ---- the data-add page

    void SetCell(wxPGProperty* cell, const char* text) { page->SetPropertyText(cell, wxString::FromUTF8(text)); }
    // The page's cells for the next row; the rule before the measurement, so
    // the page's formula is built with it.
    void PrepareRow(const char* name, const char* rule, const char* system = "", const char* branch = "")
    {
        SetCell(page->m_propName, name);
        SetCell(page->m_propRule, rule);
        SetCell(page->m_propSystem, system);
        SetCell(page->m_propBranch, branch);
        SetCell(page->m_propMultiple, "1");
        SetCell(page->m_propDecimals, "2");
    }
    std::vector<CCeliangLine*> CurrentElements() const { return cad->CurrentElements(); }
    // 添加工程量 from the 功能 menu, or with Enter on the drawing: the
    // current measurement becomes the row.
    void AddRow(const char* name, bool withEnter = false)
    {
        SCOPED_TRACE(std::string("adding ") + name);
        EXPECT_FALSE(CurrentElements().empty()) << "nothing was measured for " << name;
        EXPECT_FALSE(page->FormulaText()->GetValue().empty()) << "the page built no formula for " << name;
        if (withEnter)
            Key(WXK_RETURN);
        else
            Command(frame, 33023);
        EXPECT_TRUE(CurrentElements().empty()) << name << " was not added";
        ExpectNoMessages(std::string("adding ") + name);
    }
    void ExpectNoMessages(const std::string& step)
    {
        std::string texts;
        for (const wxString& t : m_messages.Texts())
            texts += platform::ToUtf8(t) + " | ";
        EXPECT_TRUE(m_messages.Texts().empty()) << step << ": " << texts;
        m_messages.Clear();
    }

    // ---- rows

    Project& P() const { return *view->m_pProject; }
    platform::Database& Db() const { return P().Db(); }
    RowData* RowNamed(const std::string& name) const
    {
        for (const auto& r : P().pTable->listRow)
            if (r->strMingcheng == name)
                return r.get();
        return nullptr;
    }
    struct Stored {
        bool found = false;
        std::string formula, multiple;
    };
    Stored StoredRow(int id) const
    {
        auto q = Db().Prepare("SELECT strGong, strXishu FROM Row WHERE iCount=?");
        q.BindAll(id);
        Stored s;
        if (q.Step()) {
            s.found = true;
            s.formula = q.GetText(0);
            s.multiple = q.GetText(1);
        }
        return s;
    }
    // The 合计 the data table shows for the row.
    std::optional<double> GridTotal(const RowData* row) const
    {
        const long column = table->FindColumnByHeader(wxString::FromUTF8("合计"));
        const long line = table->LineOfRow(row);
        if (column < 0 || line < 1)
            return std::nullopt;
        return FormulaValue(platform::ToUtf8(table->Grid().CellGetValue(line, column)));
    }
    // Every expected row: its formula's value and its 合计 (value × multiple)
    // in memory, in the database and in the data table.
    void ExpectRows(const std::string& step, const std::vector<ExpectedRow>& rows)
    {
        for (const ExpectedRow& want : rows) {
            SCOPED_TRACE(step + ": row " + want.name);
            const RowData* row = RowNamed(want.name);
            if (!row) {
                ADD_FAILURE() << "no row " << want.name;
                continue;
            }
            EXPECT_NEAR(FormulaValue(row->strGong).value_or(-1), want.quantity, 0.005)
                << "in memory: \"" << row->strGong << "\"";
            const Stored stored = StoredRow(row->iCount);
            ASSERT_TRUE(stored.found) << "the row is not stored";
            const double multiple = FormulaValue(stored.multiple).value_or(1);
            EXPECT_NEAR(FormulaValue(stored.formula).value_or(-1) * multiple, want.quantity, 0.005)
                << "stored: \"" << stored.formula << "\" × " << stored.multiple;
            EXPECT_NEAR(GridTotal(row).value_or(-1), want.quantity, 0.005) << "the data table's 合计";
        }
    }

    CPropertiesWnd* page = nullptr;
    COutputWnd* table = nullptr;
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    std::vector<fs::path> m_pickedFiles;
    fs::path m_savedWorkbook;
    DrawingFilePicker m_previousPicker;
    ProjectCommandChoosers m_previousChoosers;
    testsupport::TempFolder m_files;
};

TEST_F(TakeoffPathTest, AnInstallationPlanIsMeasuredAddedRecalculatedUndoneExportedAndDrawnWhereItWasMeasured)
{
    Start();
    const fs::path work = Folder() / "work";
    fs::create_directories(work);

    // ---- a new project from the root's context menu; the dialog makes a
    // decoration project, so the type is then set from the project's menu
    {
        SCOPED_TRACE("new project");
        OnModal<CDialogNewProject> create([&](CDialogNewProject& dialog) {
            TypeInto(dialog, CDialogNewProject::IDC_NAME, "住宅");
            TypeInto(dialog, CDialogNewProject::IDC_FOLDER, platform::ToUtf8(platform::PathToWx(work)).c_str());
            PressOk(dialog);
        });
        ASSERT_TRUE(ChooseFromMenu(Tree()->GetRootItem(), CManageTreeWnd::ID_NEW_PROJECT));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindProject("住宅") != nullptr; }, 10s));
        EXPECT_TRUE(create.Ran());
        ASSERT_TRUE(ChooseFromMenu(Find({"住宅"}), CManageTreeWnd::ID_TYPE_ELECTRIC));
        ASSERT_NE(FindProject("住宅"), nullptr);
        EXPECT_EQ(FindProject("住宅")->strProjectType, "电气设备安装工程");
        ExpectNoMessages("new project");
    }
    const std::string node = "【电】住宅";
    ASSERT_TRUE(Find({node}).IsOk()) << testing::PrintToString(Labels(Tree()->GetRootItem()));

    // ---- the plan added with the add-drawings command and its dialog
    {
        SCOPED_TRACE("add drawing");
        const fs::path plan = m_files.Path() / fs::path(u8"平面图.dxf");
        fs::copy_file(kPlan, plan);
        m_pickedFiles = {plan};
        OnModal<CDialogAddDraw> add([](CDialogAddDraw& dialog) {
            wxCommandEvent choose(wxEVT_BUTTON, CDialogAddDraw::IDC_CHOOSE_DRAWINGS);
            testsupport::FindControl<wxButton>(&dialog, CDialogAddDraw::IDC_CHOOSE_DRAWINGS)
                ->GetEventHandler()
                ->ProcessEvent(choose);
            PressOk(dialog);
        });
        ASSERT_TRUE(ChooseFromMenu(Find({node}), CManageTreeWnd::ID_ADD_DRAWING));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return Find({node, "平面图"}).IsOk(); }, 30s));
        EXPECT_TRUE(add.Ran());
        ExpectNoMessages("add drawing");
    }

    // ---- the drawing window, opened with a double click in the tree
    Click(Find({node}));
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
        const Project* p = FindProject("住宅");
        return p && p->database;
    }, 10s));
    DoubleClick(Find({node, "平面图"}));
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return FindFrame() != nullptr; }, 10s));
    frame = FindFrame();
    view = dynamic_cast<CVeltranoView*>(frame->GetView());
    ASSERT_NE(view, nullptr);
    cad = frame->GetCadControl();
    ASSERT_NE(cad, nullptr);
    page = frame->m_wndAddPage;
    table = frame->m_wndOutput;
    ASSERT_NE(page, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->IsShownOnScreen() && cad->Dissect(); }, 10s));
    Command(frame, 32957);   // 全图显示
    testsupport::RunEventLoopFor(300ms);
    ASSERT_EQ(view->m_pDrawing->strBilichi, "1:1");
    CMFCToolBarLiguan* heightBox = m_mainFrame->GetMainToolBar().GetHeightCombo();
    ASSERT_NE(heightBox, nullptr);
    heightBox->SetValue("");
    m_messages.Clear();

    // ---- measurements, each made into a row on the data-add page
    std::vector<ExpectedRow> rows = kRows;
    {
        SCOPED_TRACE("continuous ruler along the bottom and right walls");
        PrepareRow("踢脚线", "长度");
        Command(frame, 37249);   // 连续画线
        ClickAt({0, 0});
        ClickAt({6000, 0});
        ClickAt({6000, 4000});
        ClickAt({6000, 4000}, wxMOUSE_BTN_RIGHT);
        EXPECT_EQ(CurrentElements().size(), 2u);
        AddRow("踢脚线");
    }
    {
        SCOPED_TRACE("segmented ruler along the left wall and the partition, 3 high");
        heightBox->SetValue("3");
        PrepareRow("墙面", "长度*高度");
        Command(frame, 37250);   // 分段画线
        ClickAt({0, 4000});
        ClickAt({0, 0});
        ClickAt({3600, 0});
        ClickAt({3600, 2400});
        EXPECT_EQ(CurrentElements().size(), 2u);
        AddRow("墙面", true);
    }
    {
        SCOPED_TRACE("three-point arc over the door swing");
        PrepareRow("门套", "长度");
        Command(frame, 32926);   // 画圆弧
        const double r = 900, a = std::numbers::pi / 4;
        ClickAt({1900, 0});
        ClickAt({1000 + r * std::cos(a), r * std::sin(a)});
        ClickAt({1000, 900});
        EXPECT_EQ(CurrentElements().size(), 1u);
        AddRow("门套");
    }
    {
        SCOPED_TRACE("area of the room");
        PrepareRow("地面", "面积");
        Command(frame, 37357);   // 测量面积
        for (CadPoint p : {CadPoint{0, 0}, CadPoint{6000, 0}, CadPoint{6000, 4000}, CadPoint{0, 4000}})
            ClickAt(p);
        ClickAt({3000, 2000}, wxMOUSE_BTN_RIGHT);
        EXPECT_EQ(CurrentElements().size(), 1u);
        AddRow("地面");
    }
    const std::vector<CadPoint> lamps = {{1500, 2000}, {4800, 1200}, {4800, 3000}, {2000, 3200}};
    const CadPoint box{300, 3700};
    {
        SCOPED_TRACE("count marks on the lamps and on the box");
        PrepareRow("灯具", "个数", "AL1", "WL1");
        Command(frame, 32928);   // 计数标记
        for (CadPoint p : lamps)
            ClickAt(p);
        EXPECT_EQ(CurrentElements().size(), 4u);
        AddRow("灯具");
        PrepareRow("照明配电箱", "个数", "AL1");
        ClickAt(box);
        EXPECT_EQ(CurrentElements().size(), 1u);
        AddRow("照明配电箱");
        PrepareRow("", "个数");
    }
    {
        SCOPED_TRACE("batch count of the lamp block");
        Command(frame, 32922);   // 底图选择状态
        ClickAt({1500 + 150, 2000});
        EXPECT_FALSE(cad->PickedEntities().empty()) << "the lamp was not picked";
        const std::size_t before = P().pTable->listRow.size();
        Command(frame, 32934);   // 批量计数
        EXPECT_EQ(P().pTable->listRow.size(), before + 1);
        ExpectNoMessages("batch count");
        Key(WXK_ESCAPE);
    }
    {
        SCOPED_TRACE("a riser 3 high at the corner");
        heightBox->SetValue("3");
        PrepareRow("立管", "个数");
        Command(frame, 32927);   // 布置立管
        ClickAt({6000, 4000});
        EXPECT_EQ(CurrentElements().size(), 1u);
        AddRow("立管");
        Key(WXK_ESCAPE);
    }
    {
        SCOPED_TRACE("quick wiring from the box to two lamps");
        heightBox->SetValue("");
        Command(frame, 32932);   // 电气快速布线
        auto* wiring = ordaline::wiring::CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
        ASSERT_NE(wiring, nullptr);
        // Moved off the canvas, as the user drags it aside.
        wiring->Move(m_mainFrame->GetScreenRect().GetRight() - wiring->GetSize().x,
                     m_mainFrame->GetScreenRect().GetBottom() - wiring->GetSize().y);
        testsupport::RunEventLoopFor(100ms);
        // The circuit rises from the box by the riser height the settings
        // give, and carries the wires the user sets in the tool's window.
        rows.back().quantity += FormulaValue(cad->WiringSettingsNow().strLiguanPdx).value_or(0);
        testsupport::FindControl<wxSpinCtrl>(wiring, ordaline::wiring::CWiringDlg::IDC_LINECOUNT)->SetValue(2);
        rows.back().quantity *= 2;
        const std::size_t before = P().pTable->listRow.size();
        ClickAt(box);
        ClickAt({2000, 3200});
        ClickAt({4800, 3000});
        wxCommandEvent finish(wxEVT_BUTTON, ordaline::wiring::CWiringDlg::IDC_FINISH);
        testsupport::FindControl<wxButton>(wiring, ordaline::wiring::CWiringDlg::IDC_FINISH)
            ->GetEventHandler()
            ->ProcessEvent(finish);
        testsupport::RunEventLoopFor(200ms);
        EXPECT_EQ(P().pTable->listRow.size(), before + 1);
        ExpectNoMessages("quick wiring");
        Key(WXK_ESCAPE);
    }

    // ---- a water pipe measured and its fittings read: the page then shows
    // what is current, and Enter with nothing measured adds nothing
    {
        SCOPED_TRACE("fittings of a pipe, then a stale page");
        PrepareRow("给水管", "长度");
        Command(frame, 37249);   // 连续画线
        ClickAt({0, 0});
        ClickAt({6000, 0});
        ClickAt({6000, 4000});
        ClickAt({6000, 4000}, wxMOUSE_BTN_RIGHT);
        AddRow("给水管");
        rows.push_back({"给水管", 6.00 + 4.00});
        Key(WXK_ESCAPE);
        PrepareRow("照明配电箱", "个数");
        const std::size_t before = P().pTable->listRow.size();
        Command(frame, 32936);   // 读取管件: one elbow; the skirting, walls and wires bend too, but are no pipes
        EXPECT_EQ(P().pTable->listRow.size(), before + 1);
        ASSERT_NE(RowNamed("弯头"), nullptr);
        rows.push_back({"弯头", 1});
        ExpectNoMessages("reading fittings");
        EXPECT_TRUE(CurrentElements().empty());
        EXPECT_EQ(platform::ToUtf8(page->FormulaText()->GetValue()), "") << "the page still shows the stored marks";
        Key(WXK_RETURN);   // 添加工程量 with nothing measured
        EXPECT_EQ(P().pTable->listRow.size(), before + 1) << "a row with no element behind it was added";
        m_messages.Clear();
        Command(frame, 32936);   // again: the elbow is counted already
        EXPECT_EQ(P().pTable->listRow.size(), before + 1);
        ExpectNoMessages("reading fittings again");
    }

    // ---- quick wiring of two circuits whose second row is refused: none
    // is stored and the message says so; then stored, one undo takes both
    {
        SCOPED_TRACE("quick wiring of two circuits, all or none");
        Db().Prepare("CREATE TRIGGER refuse BEFORE INSERT ON Row WHEN NEW.strBuwei = '卧室' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .Run();
        const auto wireTwoCircuits = [&] {
            Command(frame, 32932);   // 电气快速布线
            auto* wiring = ordaline::wiring::CWiringDlg::Find(*cad, ordaline::wiring::WiringKind::Electric);
            ASSERT_NE(wiring, nullptr);
            wiring->Move(m_mainFrame->GetScreenRect().GetRight() - wiring->GetSize().x,
                         m_mainFrame->GetScreenRect().GetBottom() - wiring->GetSize().y);
            testsupport::RunEventLoopFor(100ms);
            using ordaline::wiring::CWiringDlg;
            testsupport::FindControl<wxComboBox>(wiring, CWiringDlg::IDC_ITEM)->ChangeValue(wxString::FromUTF8("照明配线"));
            ClickAt(box);
            ClickAt(lamps[0]);
            ClickAt(lamps[0], wxMOUSE_BTN_RIGHT);   // the next circuit, from the box again
            testsupport::FindControl<wxComboBox>(wiring, CWiringDlg::IDC_ROOM)->ChangeValue(wxString::FromUTF8("卧室"));
            ClickAt(lamps[1]);
            wxCommandEvent finish(wxEVT_BUTTON, CWiringDlg::IDC_FINISH);
            testsupport::FindControl<wxButton>(wiring, CWiringDlg::IDC_FINISH)->GetEventHandler()->ProcessEvent(finish);
            testsupport::RunEventLoopFor(200ms);
        };
        const auto storedWires = [&] {
            auto q = Db().Prepare("SELECT COUNT(*) FROM Row WHERE strMingcheng = '照明配线'");
            return q.Step() ? q.GetInt(0) : -1;
        };
        const std::size_t before = P().pTable->listRow.size();
        wireTwoCircuits();
        EXPECT_EQ(P().pTable->listRow.size(), before);
        EXPECT_EQ(storedWires(), 0) << "the first circuit was stored alone";
        const std::vector<wxString> said = m_messages.Texts();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(platform::ToUtf8(said[0]).find("2个回路都没有保存"), std::string::npos) << platform::ToUtf8(said[0]);
        m_messages.Clear();
        Db().Prepare("DROP TRIGGER refuse").Run();
        Command(frame, 32936);   // 读取管件 drops what the refused run left measured
        EXPECT_TRUE(CurrentElements().empty());
        ExpectNoMessages("after the refused wiring");

        wireTwoCircuits();
        EXPECT_EQ(P().pTable->listRow.size(), before + 2);
        EXPECT_EQ(storedWires(), 2);
        ExpectNoMessages("wiring two circuits");
        Command(frame, 37436);   // 撤销: one step takes both circuits back
        EXPECT_EQ(P().pTable->listRow.size(), before);
        EXPECT_EQ(storedWires(), 0);
        Command(frame, 37437);   // 重复
        EXPECT_EQ(P().pTable->listRow.size(), before + 2);
        EXPECT_EQ(storedWires(), 2);
        ExpectNoMessages("undo and redo of the wiring");
        Key(WXK_ESCAPE);
    }

    // ---- every row against the plan
    ExpectRows("as added", rows);

    // ---- a stretch of the partition's measured line, undone and redone
    {
        SCOPED_TRACE("stretch, undo, redo");
        RowData* wall = RowNamed("墙面");
        ASSERT_NE(wall, nullptr);
        CCeliangLine* partition = nullptr;
        for (int n : wall->listCL)
            if (auto at = cad->Dissect()->m_mapCeliang.find(n); at != cad->Dissect()->m_mapCeliang.end())
                if (at->second->dbBx == 3600 || at->second->dbEx == 3600)
                    partition = at->second;
        ASSERT_NE(partition, nullptr);
        const auto length = [&] { return FormulaValue(partition->strL).value_or(-1); };
        const auto check = [&](const char* when, double partitionLength) {
            SCOPED_TRACE(when);
            EXPECT_NEAR(length(), partitionLength, 0.005) << "the partition line's length";
            ExpectRows(when, {{"墙面", (4.00 + partitionLength) * 3}});
        };
        check("before the stretch", 2.40);
        Command(frame, 37269);   // 移动测量图元位置
        const bool endAtTop = partition->dbEy == 2400;
        Drag(endAtTop ? CadPoint{partition->dbEx, partition->dbEy} : CadPoint{partition->dbBx, partition->dbBy},
             {3600, 4000});
        check("stretched", 4.00);
        Command(frame, 37436);   // 撤销
        check("undone", 2.40);
        Command(frame, 37437);   // 重复
        check("redone", 4.00);
        ExpectNoMessages("stretch, undo, redo");
        Key(WXK_ESCAPE);
    }
    rows[1].quantity = (4.00 + 4.00) * 3;   // the partition stays stretched

    // ---- the project tree's 重新计算工程量: nothing changes
    {
        SCOPED_TRACE("the tree's recalculation");
        ASSERT_TRUE(ChooseFromMenu(Find({node}), CManageTreeWnd::ID_RECALC_ROWS));
        testsupport::RunEventLoopFor(200ms);
        Command(frame, 32940);   // 刷新: the drawing window shows what the tree stored
        ExpectRows("after the tree's recalculation", rows);
        m_messages.Clear();
    }
    // ---- the drawing window's 重新计算: nothing changes
    {
        SCOPED_TRACE("the window's recalculation");
        Command(frame, 37300);
        testsupport::RunEventLoopFor(200ms);
        ExpectRows("after the window's recalculation", rows);
        m_messages.Clear();
    }
    // ---- X值取长度 in the attribute box on the skirting's bottom wall: a
    // 长度 row reads the length from L and takes X as its factor, so the
    // measured length goes into L and the row still counts metres, not
    // their square
    {
        SCOPED_TRACE("X值取长度 on a 长度 row");
        Command(frame, 32924);   // 鼠标选择测量状态
        ClickAt({3000, 0});
        ASSERT_EQ(cad->SelectionCount(), 1u);
        CCeliangLine* bottom = cad->FirstSelected();
        ASSERT_EQ(bottom->iRowNum, RowNamed("踢脚线")->iCount);
        Command(frame, 32931);   // 属性
        ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(testsupport::PressButton(*box, ordaline::AttributeBox::IDC_MEASURE_X));
        testsupport::RunEventLoopFor(200ms);
        ExpectNoMessages("X值取长度");
        EXPECT_EQ(bottom->strX, "1") << "X stays the factor";
        EXPECT_NEAR(FormulaValue(bottom->strL).value_or(-1), 6.00, 0.005);
        ExpectRows("after X值取长度", rows);
        box->Hide();
        Key(WXK_ESCAPE);
    }

    // ---- Escape on the real delete question keeps the row
    {
        SCOPED_TRACE("Escape on the delete question");
        RowData* floor = RowNamed("地面");
        ASSERT_NE(floor, nullptr);
        const int id = floor->iCount;
        table->Grid().GridSelectRow(table->LineOfRow(floor));
        bool asked = false, stuck = false;
        wxString question;
        wxTimer escape;
        escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(window); box && box->IsModal()) {
                    if (!box->IsShownOnScreen())
                        return;
                    if (asked) {   // the key did not close it: leave without deleting
                        stuck = true;
                        escape.Stop();
                        box->EndModal(wxID_NO);
                        return;
                    }
                    escape.Stop();   // no second look while the key is on its way
                    asked = true;
                    question = box->GetMessage();
                    box->Raise();
                    if (wxWindow* focus = box->FindWindow(wxID_NO))
                        focus->SetFocus();
                    testsupport::RunEventLoopFor(100ms);
                    wxUIActionSimulator().Char(WXK_ESCAPE);
                    escape.StartOnce(2000);
                    return;
                }
        });
        escape.Start(50);
        {
            const platform::MessageHandler recorder = platform::SetMessageHandler({});   // the real message box
            wxCommandEvent remove(wxEVT_MENU, 33000);
            table->GetEventHandler()->ProcessEvent(remove);
            platform::SetMessageHandler(recorder);
        }
        escape.Stop();
        EXPECT_TRUE(asked) << "no question was asked";
        EXPECT_EQ(platform::ToUtf8(question), "是否要删除选中行工程量数据？");
        EXPECT_FALSE(stuck) << "Escape did not close the question";
        EXPECT_NE(RowNamed("地面"), nullptr) << "the row left the table";
        EXPECT_TRUE(StoredRow(id).found) << "the row left the database";
    }

    // ---- the data table exported to Excel and read back
    {
        SCOPED_TRACE("export");
        m_savedWorkbook = m_files.Path() / fs::path(u8"工程量");
        wxCommandEvent exportTable(wxEVT_MENU, 37429);
        table->GetEventHandler()->ProcessEvent(exportTable);
        const fs::path workbook = m_files.Path() / fs::path(u8"工程量.xlsx");
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] { return fs::is_regular_file(workbook); }, 20s));
        testsupport::RunEventLoopFor(200ms);
        EXPECT_EQ(m_messages.Texts(), std::vector<wxString>{wxString::FromUTF8("已导出到：") + platform::PathToWx(workbook)});
        m_messages.Clear();
        const std::vector<std::vector<std::string>> sheet = testsupport::SheetRows(workbook);
        ASSERT_FALSE(sheet.empty());
        const auto column = [&](const char* header) {
            const auto at = std::find(sheet[0].begin(), sheet[0].end(), header);
            return at == sheet[0].end() ? -1L : static_cast<long>(at - sheet[0].begin());
        };
        const long name = column("项目名称"), total = column("合计");
        ASSERT_GE(name, 0);
        ASSERT_GE(total, 0);
        for (const ExpectedRow& want : rows) {
            SCOPED_TRACE(std::string("exported row ") + want.name);
            std::optional<double> exported;
            for (std::size_t r = 1; r < sheet.size(); ++r)
                if (static_cast<long>(sheet[r].size()) > std::max(name, total) && sheet[r][name] == want.name)
                    exported = FormulaValue(sheet[r][total]);
            EXPECT_NEAR(exported.value_or(-1), want.quantity, 0.005);
        }
    }

    // ---- the door swing's measured arc is drawn over the door arc
    {
        SCOPED_TRACE("screenshot");
        RowData* door = RowNamed("门套");
        ASSERT_NE(door, nullptr);
        ASSERT_FALSE(door->listCL.empty());
        const CCeliangLine* arc = cad->Dissect()->m_mapCeliang.at(door->listCL.front());
        const wxColour colour(arc->color.red, arc->color.green, arc->color.blue);
        m_mainFrame->Raise();
        cad->Refresh();
        testsupport::RunEventLoopFor(400ms);
        const double a = std::numbers::pi / 4;
        const wxPoint at = Screen({1000 + 900 * std::cos(a), 900 * std::sin(a)});
        ASSERT_TRUE(cad->GetScreenRect().Contains(at));
        const wxImage picture = testsupport::ScreenPicture(wxRect(at.x - 4, at.y - 4, 9, 9));
        ASSERT_TRUE(picture.IsOk());
        // Where the arc's colour shows nearest above the point instead.
        std::string elsewhere;
        const wxRect canvas = cad->GetScreenRect();
        const wxImage column = testsupport::ScreenPicture(wxRect(at.x - 1, canvas.y, 3, at.y - canvas.y));
        for (int y = column.IsOk() ? column.GetHeight() - 1 : -1; y >= 0 && elsewhere.empty(); --y)
            if (testsupport::CountColour(column.GetSubImage(wxRect(0, y, 3, 1)), colour, 90) > 0)
                elsewhere = " (the nearest such pixel above is " + std::to_string(at.y - canvas.y - y) + " px higher)";
        EXPECT_GT(testsupport::CountColour(picture, colour, 90), 0)
            << "no pixel of the arc's colour " << platform::ToUtf8(colour.GetAsString()) << " at " << at.x << ","
            << at.y << " on the canvas at " << canvas.x << "," << canvas.y << elsewhere;
    }

    // ---- 拆分工程量 of one line of a row with an increment: the increment
    // stays with one row, so the two rows add up to the row split
    {
        SCOPED_TRACE("split quantities");
        PrepareRow("线槽", "长度");
        SetCell(page->m_propIncrement, "0.5");
        Command(frame, 37249);   // 连续画线
        ClickAt({500, 3000});
        ClickAt({2500, 3000});
        ClickAt({2500, 2000});
        ClickAt({2500, 2000}, wxMOUSE_BTN_RIGHT);
        AddRow("线槽");
        SetCell(page->m_propIncrement, "");
        Key(WXK_ESCAPE);
        RowData* duct = RowNamed("线槽");
        ASSERT_NE(duct, nullptr);
        const double whole = GridTotal(duct).value_or(-1);
        ASSERT_NEAR(whole, 2.00 + 1.00 + 0.5, 0.05);
        const std::size_t before = P().pTable->listRow.size();
        Command(frame, 32924);   // 鼠标选择测量状态
        ClickAt({2500, 2500});
        ASSERT_EQ(cad->SelectionCount(), 1u);
        OnModal<CDialogZhantieSet> answer([](CDialogZhantieSet& dialog) {
            wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
            dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(press);
        });
        Command(frame, 37364);   // 拆分工程量
        testsupport::RunEventLoopFor(200ms);
        ExpectNoMessages("split quantities");
        ASSERT_EQ(P().pTable->listRow.size(), before + 1);
        const RowData* part = P().pTable->listRow.back().get();
        EXPECT_NEAR(GridTotal(duct).value_or(-1) + GridTotal(part).value_or(-1), whole, 0.005)
            << "the split changed the total";
        EXPECT_NEAR(GridTotal(part).value_or(-1), FormulaValue(part->strGong).value_or(-2), 0.005)
            << "the split-off part carries no increment";
        EXPECT_NEAR(GridTotal(part).value_or(-1), 1.00, 0.05);
        Key(WXK_ESCAPE);
    }
}

}  // namespace
}  // namespace managertest
