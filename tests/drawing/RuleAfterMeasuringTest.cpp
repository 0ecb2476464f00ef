// A rule chosen after measuring: a user measures a line with the ruler,
// has its length written by one of the commands that write lengths
// (通风管道延伸, 设置比例, X值取长度, 重新计算) while the rule reads lengths
// from X (or is empty), and only then chooses a keyword rule (长度), on the
// data-add page or in the row's rule cell. The quantity is the length, never
// the length times itself: the length moves back into L with X 1, stored,
// and an undo of the rule's change takes it back. And decimals emptied after
// measuring: on the page or in the row's 小数点 cell they are the rows'
// default of 2, for the formula stored and for 重新计算 alike.
#include "drawing/DrawingWindowFixture.h"
#include "support/DataTableInput.h"
#include "support/GridClipboard.h"
#include "app/VeltranoApp.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogBilichi.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PLXiugaiDlg.h"
#include "drawing/panes/PropertiesWnd.h"
#include "libraries/PropertyGridCells.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/NumberFormat.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "settings/store/AppSettings.h"
#include "support/WxTestUtil.h"
#include "ui/CommandIds.h"

#include <wx/event.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

// Whether a dialog shows a text holding `part`.
bool DialogSays(const wxWindow& dialog, const char* part)
{
    for (const wxWindow* child : dialog.GetChildren())
        if (const auto* text = dynamic_cast<const wxStaticText*>(child);
            text && text->GetLabel().Contains(wxString::FromUTF8(part)))
            return true;
    return false;
}

class RuleAfterMeasuringTest : public PlanOnScreenTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // A wall with a point every 5000 units, and a guide 5000 units
        // long standing 500 above it: a duct drawn on the guide reaches
        // the wall when it is extended.
        MakePlan({{"0", {0, 0}, {5000, 0}}, {"0", {5000, 0}, {10000, 0}}, {"0", {2000, 500}, {2000, 5500}}});
        ASSERT_NO_FATAL_FAILURE(OpenScaledPlan());
        table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
        wxGetApp().AppSettings.m_setRow.iGuize = 60;
        table->SetupColumns();
        SetPageCell(page->m_propDecimals, "2");
    }

    void SetPageCell(wxPGProperty* cell, const std::string& text)
    {
        page->SetPropertyText(cell, wxString::FromUTF8(text));
    }
    // The page's rule typed and the edit ended, as the user does.
    void TypePageRule(const std::string& rule)
    {
        SetPageCell(page->m_propRule, rule);
        page->m_propRule->OnEndEdit();
    }
    std::string PageFormula() const { return platform::ToUtf8(page->FormulaText()->GetValue()); }

    // 添加工程量 of the current measurement under `name`; the new row.
    RowData* AddRow(const std::string& name)
    {
        SetPageCell(page->m_propName, name);
        Command(frame, cmd::ID_ADD_DATA);
        RowData* row = view->m_pProject->pTable->listRow.empty() ? nullptr
                                                                  : view->m_pProject->pTable->listRow.back().get();
        EXPECT_TRUE(row && row->strMingcheng == name) << name;
        return row;
    }

    // 设置比例 with the line selected: its real length typed. The dialog
    // says before OK that the undo history goes with the old scale.
    void SetScaleBy(CCeliangLine* line, const char* real)
    {
        cad->SelectElements({line}, COrdaline::SelectHow::Replace);
        bool warned = false;
        WhenModalShown<CDialogBilichi>([real, &warned](CDialogBilichi& dialog) {
            warned = DialogSays(dialog, "撤销记录将清空");
            TypeInto(dialog, CDialogBilichi::IDC_SHIJI_X, real);
            PressOk(dialog);
        });
        Command(frame, cmd::ID_SET_SCALE);
        EXPECT_TRUE(warned) << "the dialog tells the undo history goes";
    }

    // The page's rule "X", a 5 m line measured, then X值取长度 over it (X 5).
    void MeasureIntoXUnderRuleX(CCeliangLine*& line)
    {
        view->m_pDrawing->strBilichi = "1:1";
        TypePageRule("X");
        line = Measure({0, 0}, {5000, 0});
        ASSERT_NE(line, nullptr);
        MeasureIntoXInTheBox(line);
        ASSERT_EQ(line->strX.substr(0, 1), "5");
    }

    std::string Stored(const char* sql, int key) const
    {
        auto q = view->m_pProject->Db().Prepare(sql);
        q.BindAll(key);
        return q.Step() ? q.GetText(0) : "(none)";
    }
    std::string StoredFormula(int row) const { return Stored("SELECT strGong FROM Row WHERE iCount=?", row); }
    // A formula's expression, before its "=".
    static std::string Expression(const std::string& formula) { return formula.substr(0, formula.find('=')); }
    std::pair<std::string, std::string> StoredLX(const CCeliangLine* e) const
    {
        return {Stored("SELECT strL FROM celiangbiao WHERE iNum=?", e->iNum),
                Stored("SELECT strX FROM celiangbiao WHERE iNum=?", e->iNum)};
    }

    // 批量修改 from the row's line: the rows of its name looked at, then
    // given the rule.
    void BatchModifyRule(const RowData* row, const char* rule)
    {
        table->Grid().GridSelectRow(table->LineOfRow(row));
        wxCommandEvent command(wxEVT_MENU, cmd::ID_TABLE_BATCH_MODIFY);
        table->GetEventHandler()->ProcessEvent(command);
        CPLXiugaiDlg* dialog = table->m_pBatchModifyDlg;
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_IF_MINGCHENG, true));
        ASSERT_TRUE(testsupport::PressButton(*dialog, CPLXiugaiDlg::IDC_PREVIEW));
        ASSERT_TRUE(testsupport::ClickCheckBox(*dialog, CPLXiugaiDlg::IDC_SET_GUIZE, true));
        testsupport::FindControl<wxTextCtrl>(dialog, CPLXiugaiDlg::IDC_SET_GUIZE_TEXT)
            ->ChangeValue(wxString::FromUTF8(rule));
        ASSERT_TRUE(testsupport::PressButton(*dialog, CPLXiugaiDlg::IDC_MODIFY));
        if (table->m_pBatchModifyDlg && table->m_pBatchModifyDlg->IsShown())
            testsupport::PressButton(*table->m_pBatchModifyDlg, CPLXiugaiDlg::IDC_CANCEL);
    }

    // The newest step of the history, null when it has none.
    const CBu* NewestStep() const
    {
        const auto& steps = view->m_pChexiao->UndoList(0);
        return steps.empty() ? nullptr : steps.front().get();
    }
    std::string Status() const { return platform::ToUtf8(m_mainFrame->GetStatusBar()->GetStatusText(0)); }

    COutputWnd* table = nullptr;
};

// The page: a length written while the page's rule was empty or one of
// variables, then 长度 chosen on the page. The page's formula and the row
// added from it count the length once.
TEST_F(RuleAfterMeasuringTest, APageRuleChosenAfterALengthWasWrittenCountsTheLengthOnce)
{
    struct Writer {
        const char* name;
        std::function<CCeliangLine*()> measureAndWrite;   // the element whose length counts
        const char* formula;
    };
    const std::vector<Writer> writers = {
        // The duct on the guide reaches the wall: 5.5 m, its copy takes its place.
        {"通风管道延伸",
         [this]() -> CCeliangLine* {
             CCeliangLine* duct = Measure({2000, 500}, {2000, 5500});
             cad->SelectElements({duct}, COrdaline::SelectHow::Replace);
             Command(frame, cmd::ID_EXTEND_DUCT);
             const std::vector<CCeliangLine*> current = cad->CurrentElements();
             return current.size() == 1 && current.front() != duct ? current.front() : nullptr;
         },
         "5.50=5.50"},
        {"X值取长度",
         [this] {
             CCeliangLine* line = Measure({0, 0}, {5000, 0});
             MeasureIntoXInTheBox(line);
             return line;
         },
         "5.00=5.00"},
        // Last: the drawing's scale changes, the 5 m line measures 10.
        {"设置比例",
         [this] {
             CCeliangLine* line = Measure({0, 0}, {5000, 0});
             SetScaleBy(line, "10");
             return line;
         },
         "10.00=10.00"},
    };
    for (const Writer& w : writers)
        for (const char* ruleWhenWritten : {"", "X"}) {
            SCOPED_TRACE(std::string(w.name) + " under the rule \"" + ruleWhenWritten + "\"");
            if (std::string(w.name) == "设置比例" && *ruleWhenWritten == 'X')
                view->m_pDrawing->strBilichi = "1:1";   // measured as 5 m again
            TypePageRule(ruleWhenWritten);
            CCeliangLine* e = w.measureAndWrite();
            ASSERT_NE(e, nullptr);
            // The new scale's dialog said that the undo history goes: no
            // message after it.
            EXPECT_TRUE(m_messages.Texts().empty());
            m_messages.Clear();

            TypePageRule("长度");
            EXPECT_EQ(PageFormula(), w.formula);
            EXPECT_EQ(e->strX, "1");
            RowData* row = AddRow(std::string(w.name) + ruleWhenWritten);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(StoredFormula(row->iCount), w.formula);
            EXPECT_EQ(StoredLX(e).second, "1");
            m_messages.Clear();
        }
}

// A row: made under 长度, its rule typed into one of variables, a length
// written into X by a command, then 长度 typed back into its rule cell. The
// stored formula counts the length once, and undoing the rule's change puts
// the length back into X with the formula as it was.
TEST_F(RuleAfterMeasuringTest, ARowsRuleChosenAfterALengthWasWrittenCountsTheLengthOnce)
{
    struct Writer {
        const char* name;
        const char* ruleWhenWritten;
        std::function<void(CCeliangLine*)> write;
        const char* expression;
    };
    const std::vector<Writer> writers = {
        {"重新计算", "2", [this](CCeliangLine*) { Command(frame, cmd::ID_RECALCULATE); }, "5.00"},
        {"X值取长度", "X", [this](CCeliangLine* line) { MeasureIntoXInTheBox(line); }, "5.00"},
        {"设置比例", "X", [this](CCeliangLine* line) { SetScaleBy(line, "10"); }, "10.00"},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        view->m_pDrawing->strBilichi = "1:1";
        TypePageRule("长度");
        CCeliangLine* line = Measure({0, 0}, {5000, 0});
        RowData* row = AddRow(w.name);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(Expression(StoredFormula(row->iCount)), "5.00");

        TypeRowRule(row, w.ruleWhenWritten);
        w.write(line);
        // The new scale's dialog said that the undo history goes: no
        // message after it.
        EXPECT_TRUE(m_messages.Texts().empty());
        m_messages.Clear();
        const std::pair<std::string, std::string> written = StoredLX(line);
        ASSERT_NE(written.second, "1") << "the rule of variables reads the length from X";
        const std::string formulaWritten = StoredFormula(row->iCount);

        TypeRowRule(row, "长度");
        EXPECT_EQ(Expression(StoredFormula(row->iCount)), w.expression);
        EXPECT_EQ(Expression(row->strGong), w.expression);
        EXPECT_EQ(StoredLX(line), std::make_pair(written.second, std::string("1")));

        Command(frame, cmd::ID_UNDO);
        EXPECT_EQ(StoredLX(line), written);
        EXPECT_EQ(StoredFormula(row->iCount), formulaWritten);
        Command(frame, cmd::ID_REDO);
        EXPECT_EQ(Expression(StoredFormula(row->iCount)), w.expression);
        EXPECT_EQ(StoredLX(line), std::make_pair(written.second, std::string("1")));
        m_messages.Clear();
    }
}

// Two lines measured under 长度, the page's rule then "X" (as 提取 of a
// row of that rule puts it: the lines' lengths go into X, which the rule
// reads), and 通风管道延伸 of one of them: the copy's length goes into X,
// and the line left as it was keeps its values, so that 撤销 gives back
// the measurement exactly as it was and 重复 the extension.
TEST_F(RuleAfterMeasuringTest, ExtendingADuctLeavesTheOtherLinesOfTheMeasurementAlone)
{
    view->m_pDrawing->strBilichi = "1:1";
    TypePageRule("长度");
    CCeliangLine* line = Measure({0, 0}, {5000, 0});
    CCeliangLine* duct = Measure({2000, 500}, {2000, 5500});
    ASSERT_TRUE(line && duct);
    TypePageRule("X");
    const auto values = [](const CCeliangLine* e) { return std::make_pair(e->strL, e->strX); };
    const std::pair<std::string, std::string> lineBefore = values(line), ductBefore = values(duct);
    ASSERT_EQ(lineBefore, std::make_pair(std::string("5.000000"), std::string("5.000000")));

    cad->SelectElements({duct}, COrdaline::SelectHow::Replace);
    Command(frame, cmd::ID_EXTEND_DUCT);
    const std::vector<CCeliangLine*> extended = cad->CurrentElements();
    ASSERT_EQ(extended.size(), 2u);
    CCeliangLine* copy = extended.front() == line ? extended.back() : extended.front();
    ASSERT_NE(copy, duct);
    EXPECT_EQ(copy->strX, "5.500000") << "the page's rule reads the copy's length from X";
    EXPECT_EQ(values(line), lineBefore);

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(cad->CurrentElements(), (std::vector<CCeliangLine*>{line, duct}));
    EXPECT_EQ(values(line), lineBefore);
    EXPECT_EQ(values(duct), ductBefore);
    Command(frame, cmd::ID_REDO);
    EXPECT_EQ(cad->CurrentElements(), (std::vector<CCeliangLine*>{line, copy}));
    EXPECT_EQ(copy->strX, "5.500000");
    EXPECT_EQ(values(line), lineBefore);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// The page's rule "X", a 5 m line, X值取长度 (X 5), then the page's rule
// 长度 (the length moves into L, X 1), 撤销 and 重复: the length is counted
// once, in the page's formula and in the row 添加 stores. The move of the
// length is a step of its own, and a replay that finds an element value it
// did not leave refuses as stale instead of putting X 5 back beside L 5.
TEST_F(RuleAfterMeasuringTest, AnUndoneAndRedoneRuleCountsTheLengthOnce)
{
    CCeliangLine* line = nullptr;
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXUnderRuleX(line));
    const std::pair<std::string, std::string> intoX{line->strL, line->strX};
    TypePageRule("长度");
    ASSERT_EQ(PageFormula(), "5.00=5.00");

    Command(frame, cmd::ID_UNDO);
    Command(frame, cmd::ID_REDO);
    EXPECT_EQ(line->strX, "1");
    EXPECT_EQ(PageFormula(), "5.00=5.00");
    RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(StoredFormula(row->iCount), "5.00=5.00");
    EXPECT_EQ(StoredLX(line).second, "1");
    // 添加 and the rule taken back: the length in X again, as X值取长度
    // left it.
    m_messages.Clear();
    Command(frame, cmd::ID_UNDO);
    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(std::pair(line->strL, line->strX), intoX);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// The page's rule "X", a 5 m line, X值取长度 (X 5), then the page's rule
// 个数 (the length moves into L, X 1): 撤销 gives back the page as it was
// before the rule was typed, its rule "X" over the line's X 5 and its
// formula built from them, and 添加 then stores that formula (where a 个数
// row of a length in X was stored); 重复 gives 个数 again with the length
// out of X.
TEST_F(RuleAfterMeasuringTest, UndoOfARuleThatMovedTheLengthGivesThePageItsRuleBack)
{
    CCeliangLine* line = nullptr;
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXUnderRuleX(line));
    const std::pair<std::string, std::string> intoX{line->strL, line->strX};
    const std::string formulaOfX = PageFormula();
    // 添加 and what it says, with the rows it leaves.
    const auto add = [this] {
        m_messages.Clear();
        SetPageCell(page->m_propName, "墙");
        Command(frame, cmd::ID_ADD_DATA);
        std::string outcome = std::to_string(view->m_pProject->pTable->listRow.size()) + " rows";
        for (const wxString& said : m_messages.Texts())
            outcome += " \"" + platform::ToUtf8(said) + '"';
        m_messages.Clear();
        return outcome;
    };
    ASSERT_EQ(formulaOfX, "5.00=5.00");
    TypePageRule("个数");
    ASSERT_EQ(line->strX, "1");
    const std::pair<std::string, std::string> outOfX{line->strL, line->strX};
    const std::string formulaOfCount = PageFormula();
    const auto rule = [this] { return page->PropertyText(page->m_propRule); };

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(rule(), "X");
    EXPECT_EQ(std::pair(line->strL, line->strX), intoX);
    EXPECT_EQ(PageFormula(), formulaOfX);
    Command(frame, cmd::ID_REDO);
    EXPECT_EQ(rule(), "个数");
    EXPECT_EQ(std::pair(line->strL, line->strX), outOfX);
    EXPECT_EQ(PageFormula(), formulaOfCount);
    EXPECT_TRUE(m_messages.Shown().empty());

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(rule(), "X");
    EXPECT_EQ(std::pair(line->strL, line->strX), intoX);
    EXPECT_EQ(add(), "1 rows");
    ASSERT_FALSE(view->m_pProject->pTable->listRow.empty());
    EXPECT_EQ(view->m_pProject->pTable->listRow.back()->strGong, formulaOfX);
}

// The page's rule "X", a 5 m line, X值取长度 (X 5), 添加; then 长度 typed
// into the page with nothing measured, and 撤销 of the add: the line comes
// back with the rule it was measured by, "X", its formula 5, and 添加
// stores 5 (the page had read the line under 长度, its X 5 a factor of
// its L 5, and stored 25).
TEST_F(RuleAfterMeasuringTest, AnUndoneAddGivesThePageTheRuleItsLineWasMeasuredBy)
{
    CCeliangLine* line = nullptr;
    ASSERT_NO_FATAL_FAILURE(MeasureIntoXUnderRuleX(line));
    const std::string formulaOfX = PageFormula();
    ASSERT_EQ(formulaOfX, "5.00=5.00");
    ASSERT_NE(AddRow("墙"), nullptr);
    TypePageRule("长度");

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(page->PropertyText(page->m_propRule), "X");
    EXPECT_EQ(PageFormula(), formulaOfX);
    RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->strXGongshi, "X");
    EXPECT_EQ(StoredFormula(row->iCount), formulaOfX);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// One drawing, one scale. A wall's bottom edge measured and added (墙线
// 1.20), its equal top edge added, an equal skirting line measured and
// left pending; then 设置比例 on the top edge with its real 12 m: both
// edges' rows read 12.00 at once, in memory and stored, with no word after
// the dialog (no 重新计算 needed, and one changes no row), and the
// pending line, added after, stores its length at the new scale. On a plan
// and on a photo (whose lengths go by each axis' scale).
TEST_F(RuleAfterMeasuringTest, SettingTheScaleBringsEveryRowAndThePendingLineToIt)
{
    for (const bool photo : {false, true}) {
        SCOPED_TRACE(photo ? "a photo" : "a plan");
        const std::string suffix = photo ? "（相片）" : "";
        cad->Dissect()->m_strPicture = photo ? "相片.jpg" : "";
        view->m_pDrawing->strBilichi = "1:1";
        view->m_pDrawing->strBilichiZ = "1:1";
        TypePageRule("长度");
        // The three lines span the same clicks across: equal lengths, about
        // 1.20 m (a click lands on its pixel).
        const double y = photo ? 4000 : 3000;
        CCeliangLine* bottom = Measure({3000, y}, {4200, y});
        RowData* bottomRow = AddRow("墙线" + suffix);
        CCeliangLine* top = Measure({3000, y + 1200}, {4200, y + 1200});
        RowData* topRow = AddRow("墙线上" + suffix);
        ASSERT_TRUE(bottom && top && bottomRow && topRow);
        const std::string before = StoredFormula(bottomRow->iCount);
        ASSERT_EQ(before.substr(0, 2), "1.") << before;
        CCeliangLine* pending = Measure({3000, y + 600}, {4200, y + 600});
        ASSERT_NE(pending, nullptr);
        ASSERT_EQ(PageFormula(), before);
        m_messages.Clear();

        SetScaleBy(top, "12");
        EXPECT_EQ(view->m_pDrawing->strBilichi.substr(0, 2), "1.");
        EXPECT_TRUE(m_messages.Texts().empty());
        EXPECT_EQ(frame->m_iUndoEnabled, 0);
        for (const RowData* row : {bottomRow, topRow}) {
            SCOPED_TRACE(row->strMingcheng);
            EXPECT_EQ(StoredFormula(row->iCount), "12.00=12.00");
            EXPECT_EQ(row->strGong, "12.00=12.00");
        }
        EXPECT_NEAR(calc::ReadNumber(Stored("SELECT strL FROM celiangbiao WHERE iNum=?", bottom->iNum)), 12, 1e-4);
        EXPECT_EQ(PageFormula(), "12.00=12.00");
        RowData* skirting = AddRow("踢脚线" + suffix);
        ASSERT_NE(skirting, nullptr);
        EXPECT_EQ(StoredFormula(skirting->iCount), "12.00=12.00");

        // A recalculation finds no row left at the old scale.
        const auto formulas = [&] {
            return StoredFormula(bottomRow->iCount) + StoredFormula(topRow->iCount) + StoredFormula(skirting->iCount);
        };
        const std::string stored = formulas();
        Command(frame, cmd::ID_RECALCULATE);
        EXPECT_EQ(formulas(), stored);
        EXPECT_TRUE(m_messages.Shown().empty());
    }
}

// A 长度 row, its rule typed "X", then 设置比例 (the line's real length 10
// into X): an undo of the rule would bring back the formula of the line's
// 5 m under 长度 beside X 10 (5.00 shown, 50 at the next recompute). Every
// step recorded values at the old scale, so the history goes with it, as
// the scale dialog says before OK: the row keeps its rule, and 长度 typed back counts the
// new length once.
TEST_F(RuleAfterMeasuringTest, NoStepOfTheOldScaleIsTakenBackOverTheNewOne)
{
    view->m_pDrawing->strBilichi = "1:1";
    TypePageRule("长度");
    CCeliangLine* line = Measure({0, 0}, {5000, 0});
    RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(Expression(StoredFormula(row->iCount)), "5.00");
    TypeRowRule(row, "X");
    SetScaleBy(line, "10");
    EXPECT_TRUE(m_messages.Texts().empty()) << "the dialog said it before OK";
    EXPECT_EQ(frame->m_iUndoEnabled, 0);
    const std::string scaled = StoredFormula(row->iCount);

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(row->strXGongshi, "X");
    EXPECT_EQ(StoredFormula(row->iCount), scaled);
    EXPECT_EQ(row->strGong, scaled);
    // 长度 typed back counts the new length once, and a recompute keeps it.
    TypeRowRule(row, "长度");
    EXPECT_EQ(Expression(StoredFormula(row->iCount)), "10.00");
    Command(frame, cmd::ID_RECALCULATE);
    EXPECT_EQ(Expression(StoredFormula(row->iCount)), "10.00");
    EXPECT_EQ(Expression(row->strGong), "10.00");
}

// 提取 of a 长度 row after X值取长度 wrote a 5 m line's length into X: the
// page takes the row's rule as a typed one, the length moves into L and the
// page's formula is built from it; 添加 stores the length once.
TEST_F(RuleAfterMeasuringTest, ARuleTakenFromARowIsFollowedAsATypedOne)
{
    view->m_pDrawing->strBilichi = "1:1";
    TypePageRule("长度");
    Measure({0, 0}, {5000, 0});
    RowData* wall = AddRow("墙");
    ASSERT_NE(wall, nullptr);
    TypePageRule("X");
    CCeliangLine* line = Measure({5000, 0}, {10000, 0});
    MeasureIntoXInTheBox(line);
    ASSERT_EQ(line->strX.substr(0, 1), "5");

    // 提取 set to take the rule (the program's settings, 提取设置).
    SetTiqu& take = wxGetApp().AppSettings.m_setTiqu;
    const SetTiqu before = take;
    take.iGuize = 1;
    table->Grid().GridSelectRow(table->LineOfRow(wall));
    wxCommandEvent extract(wxEVT_MENU, cmd::ID_TABLE_EXTRACT);
    table->GetEventHandler()->ProcessEvent(extract);
    EXPECT_EQ(page->PropertyText(page->m_propRule), "长度");
    EXPECT_EQ(PageFormula(), "5.00=5.00");
    EXPECT_EQ(line->strX, "1");
    RowData* row = AddRow("踢脚线");
    take = before;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(StoredFormula(row->iCount), "5.00=5.00");
    EXPECT_TRUE(m_messages.Shown().empty());
}

// An empty rule is 面积 to the drawing window, as its formula builder reads
// it: a length written under it goes into L, and 重新计算 of a row whose
// rule is empty builds the same formula as every other change of the row.
TEST_F(RuleAfterMeasuringTest, AnEmptyRuleIsReadAsAreaByEveryWriter)
{
    TypePageRule("长度");
    CCeliangLine* line = Measure({0, 0}, {5000, 0});
    RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    TypeRowRule(row, "X");
    Command(frame, cmd::ID_RECALCULATE);
    ASSERT_EQ(StoredLX(line).second, "5.000000");
    // The rule emptied with the Delete key's way round the typed one (a
    // typed empty rule becomes 面积): stored as it is, then recalculated.
    row->strXGongshi.clear();
    ManageFile(view->m_strAppFolderA).Access_UpdataRow(view->m_pProject->Db(), *row);
    view->m_pDrawing->strBilichi = "1:2";
    Command(frame, cmd::ID_RECALCULATE);
    EXPECT_EQ(StoredLX(line), std::make_pair(std::string("10.000000"), std::string("1")));
    TypeRowRule(row, "长度");
    EXPECT_EQ(Expression(StoredFormula(row->iCount)), "10.00");
}

// A 长度 row given a rule that reads the length from X ("X", "2"; in its
// rule cell or by 批量修改), which measures the length into X at once; the
// drawing's scale then changes, and 重新计算 writes the new length into X
// and the row's formula from it: 撤销 takes the recalculation back, not the
// rule under it (memory and store as before it), and 重复 makes it again.
// A recalculation that changes nothing is no step, and still says that it
// ran.
TEST_F(RuleAfterMeasuringTest, ARecalculationIsOneStepOfItsOwn)
{
    struct Case {
        const char* how;
        const char* rule;
        bool batch;
    };
    const Case cases[] = {{"计算规则 X", "X", false}, {"计算规则 2", "2", false}, {"批量修改 2", "2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        view->m_pDrawing->strBilichi = "1:1";
        TypePageRule("长度");
        CCeliangLine* line = Measure({0, 0}, {5000, 0});
        RowData* row = AddRow(std::string("墙") + c.rule + (c.batch ? "批" : ""));
        ASSERT_NE(row, nullptr);
        if (c.batch)
            ASSERT_NO_FATAL_FAILURE(BatchModifyRule(row, c.rule));
        else
            TypeRowRule(row, c.rule);
        ASSERT_EQ(row->strXGongshi, c.rule);
        EXPECT_EQ(line->strX.substr(0, 1), "5") << "the rule reads the length from X";
        view->m_pDrawing->strBilichi = "1:2";
        // The row and its line as memory and the store hold them.
        const auto state = [&] {
            const std::pair<std::string, std::string> stored = StoredLX(line);
            return row->strXGongshi + "|" + row->strGong + "|" + StoredFormula(row->iCount) + "|L " + line->strL +
                   " X " + line->strX + "|stored L " + stored.first + " X " + stored.second;
        };
        const std::string before = state();
        const CBu* ruleStep = NewestStep();

        Command(frame, cmd::ID_RECALCULATE);
        const std::string recalculated = state();
        ASSERT_NE(recalculated, before) << "the new length goes into X";
        EXPECT_EQ(line->strX.substr(0, 2), "10");
        const CBu* recalculation = NewestStep();
        EXPECT_NE(recalculation, ruleStep);

        Command(frame, cmd::ID_UNDO);
        EXPECT_EQ(state(), before);
        Command(frame, cmd::ID_REDO);
        EXPECT_EQ(state(), recalculated);
        EXPECT_TRUE(m_messages.Shown().empty());

        // Nothing left to change: no step, and the status bar says it ran.
        Command(frame, cmd::ID_RECALCULATE);
        EXPECT_EQ(NewestStep(), recalculation);
        EXPECT_EQ(state(), recalculated);
        EXPECT_NE(Status().find("重新计算：已重新计算"), std::string::npos) << Status();
        m_messages.Clear();
    }
}

// A 长度 row over two lines, about 2.88 m and 4.70 m, given a rule without a
// quantity keyword (typed into its rule cell, or by 批量修改): the row counts
// the lengths at once, the figure 重新计算 gives (the lengths measured into
// X in the same step), never the lines' factors (1.00*2=2.00). A
// recalculation then changes nothing; 撤销 gives back the rule, the
// lengths in L and the formula, memory and store alike.
TEST_F(RuleAfterMeasuringTest, ARuleWithoutAKeywordCountsTheMeasuredLengthsAtOnce)
{
    // The quantity is a times the lines' sum, plus b (each line counted at
    // two decimals, as 长度 counts it).
    struct Case {
        const char* rule;
        bool batch;
        double a, b;
    };
    const Case cases[] = {{"X", false, 1, 0}, {"X*2", false, 2, 0}, {"2+X", false, 1, 4}, {"X", true, 1, 0}};
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << (c.batch ? " 批量修改" : ""));
        view->m_pDrawing->strBilichi = "1:1";
        TypePageRule("长度");
        const double y = 1000 + 600 * at++;
        CCeliangLine* first = Measure({200, y}, {3080, y});
        CCeliangLine* second = Measure({200, y + 300}, {4900, y + 300});
        RowData* row = AddRow(std::string("墙线") + std::to_string(at));
        ASSERT_TRUE(first && second && row);
        // About 2.88 + 4.70 (a click lands on its pixel).
        const std::string measured = StoredFormula(row->iCount);
        const double sum = calc::ReadNumber(measured.substr(measured.rfind('=') + 1));
        ASSERT_NEAR(sum, 7.58, 0.05) << measured;
        const std::string expected = platform::FormatFixed(c.a * sum + c.b, 2);
        const auto quantity = [&] {
            const std::string stored = StoredFormula(row->iCount);
            EXPECT_EQ(stored, row->strGong);
            return stored.substr(stored.rfind('=') + 1);
        };

        if (c.batch)
            ASSERT_NO_FATAL_FAILURE(BatchModifyRule(row, c.rule));
        else
            ASSERT_NO_FATAL_FAILURE(TypeRowRule(row, c.rule));
        ASSERT_EQ(row->strXGongshi, c.rule);
        EXPECT_EQ(quantity(), expected);
        EXPECT_EQ(StoredLX(first).second, first->strL) << "the length measured into X";
        EXPECT_EQ(StoredLX(second).second, second->strL);
        const std::string typed = row->strGong;
        const CBu* ruleStep = NewestStep();
        Command(frame, cmd::ID_RECALCULATE);
        EXPECT_EQ(row->strGong, typed);
        EXPECT_EQ(NewestStep(), ruleStep) << "nothing left for 重新计算 to change";

        Command(frame, cmd::ID_UNDO);
        EXPECT_EQ(row->strXGongshi, "长度");
        EXPECT_EQ(StoredFormula(row->iCount), measured);
        EXPECT_EQ(StoredLX(first).second, "1");
        EXPECT_EQ(first->strX, "1");
        EXPECT_TRUE(m_messages.Shown().empty());
    }
}

// The same rule without a quantity keyword over the same two lines (2.88 m
// and 4.70 m, measured under 长度) gives the same figure on the data-add
// page and in the data table: the page's rule typed moves the lengths into
// X and the page shows, and 添加 stores, the formula the table stores for a
// 长度 row of equal lines given that rule; 重新计算 changes neither.
TEST_F(RuleAfterMeasuringTest, ThePageAndTheDataTableGiveTheSameFigureForARuleWithoutAKeyword)
{
    // The quantity is a times the lines' sum, plus b.
    const struct {
        const char* rule;
        double a, b;
    } cases[] = {{"X", 1, 0}, {"X*2", 2, 0}, {"2+X", 1, 4}};
    int at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        view->m_pDrawing->strBilichi = "1:1";
        const double y = 1000 + 1200 * at++;
        // The data table's row.
        TypePageRule("长度");
        Measure({200, y}, {3080, y});
        Measure({200, y + 300}, {4900, y + 300});
        RowData* tableRow = AddRow("表" + std::to_string(at));
        ASSERT_NE(tableRow, nullptr);
        const std::string measured = StoredFormula(tableRow->iCount);
        const double sum = calc::ReadNumber(measured.substr(measured.rfind('=') + 1));
        ASSERT_NO_FATAL_FAILURE(TypeRowRule(tableRow, c.rule));
        const std::string tableFormula = StoredFormula(tableRow->iCount);
        EXPECT_EQ(tableFormula.substr(tableFormula.rfind('=') + 1), platform::FormatFixed(c.a * sum + c.b, 2))
            << tableFormula;

        // The page's, over equal lines measured under 长度.
        CCeliangLine* first = Measure({200, y + 600}, {3080, y + 600});
        CCeliangLine* second = Measure({200, y + 900}, {4900, y + 900});
        ASSERT_TRUE(first && second);
        TypePageRule(c.rule);
        EXPECT_EQ(first->strX, first->strL) << "the rule reads the length from X";
        EXPECT_EQ(PageFormula(), tableFormula);
        RowData* pageRow = AddRow("页" + std::to_string(at));
        ASSERT_NE(pageRow, nullptr);
        EXPECT_EQ(StoredFormula(pageRow->iCount), tableFormula);
        EXPECT_EQ(StoredLX(second).second.substr(0, 3), "4.7");

        Command(frame, cmd::ID_RECALCULATE);
        EXPECT_EQ(StoredFormula(tableRow->iCount), tableFormula);
        EXPECT_EQ(StoredFormula(pageRow->iCount), tableFormula);
        EXPECT_TRUE(m_messages.Shown().empty());
    }
}

// X值取长度 over two lines of rows of both forms, a 长度 row's (the length
// into L) and an "X" row's (into X), after the drawing's scale changed: one
// action of the user's, one step, which 撤销 takes back whole and 重复
// makes again.
TEST_F(RuleAfterMeasuringTest, MeasuringIntoXOverRowsOfBothFormsIsOneStep)
{
    view->m_pDrawing->strBilichi = "1:1";
    TypePageRule("长度");
    CCeliangLine* wall = Measure({0, 0}, {5000, 0});
    RowData* walls = AddRow("墙");
    CCeliangLine* skirting = Measure({5000, 0}, {10000, 0});
    RowData* skirtings = AddRow("踢脚线");
    ASSERT_TRUE(walls && skirtings);
    TypeRowRule(skirtings, "X");
    const auto state = [&] {
        return "L " + wall->strL + " X " + wall->strX + " " + Expression(StoredFormula(walls->iCount)) + " | L " +
               skirting->strL + " X " + skirting->strX + " " + Expression(StoredFormula(skirtings->iCount));
    };
    const std::string before = state();
    const CBu* added = NewestStep();

    view->m_pDrawing->strBilichi = "1:2";
    cad->SelectElements({wall, skirting}, COrdaline::SelectHow::Replace);
    Command(frame, cmd::ID_ELEMENT_PROPERTIES);
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(testsupport::PressButton(*box, ordaline::AttributeBox::IDC_MEASURE_X));
    box->Hide();
    const std::string measured = state();
    EXPECT_EQ(wall->strL.substr(0, 2), "10");
    EXPECT_EQ(skirting->strX.substr(0, 2), "10");
    EXPECT_EQ(Expression(StoredFormula(walls->iCount)), "10.00");

    Command(frame, cmd::ID_UNDO);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(NewestStep(), added) << "one step took both lines back";
    Command(frame, cmd::ID_REDO);
    EXPECT_EQ(state(), measured);
    EXPECT_TRUE(m_messages.Shown().empty());
}

// 设置比例 over a line of the current measurement: the page's formula
// follows its new length at once, and 添加 stores that, not the length the
// line had before.
TEST_F(RuleAfterMeasuringTest, ThePagesFormulaFollowsTheScaleOfItsLine)
{
    view->m_pDrawing->strBilichi = "1:1";
    TypePageRule("长度*2");
    CCeliangLine* line = Measure({0, 0}, {5000, 0});
    ASSERT_EQ(PageFormula(), "5.00*2=10.00");
    SetScaleBy(line, "10");
    EXPECT_EQ(PageFormula(), "10.00*2=20.00");
    RowData* row = AddRow("墙");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(StoredFormula(row->iCount), "10.00*2=20.00");
}

// A 长度 row over two lines, given a rule without a quantity keyword in its
// rule cell and recalculated (each line's length now in its X), then given
// another such rule: it stores the formula 重新计算 builds from the rule and
// its lines (a 重新计算 then changes no number), deleting one of its lines
// leaves the formula built from the other, and 撤销 of a table paste over
// the row gives that formula back. Memory and the store agree throughout.
TEST_F(RuleAfterMeasuringTest, ARuleWithoutAKeywordKeepsTheFormulaARecalculationBuilds)
{
    struct Case {
        const char* rule;
        const char* twoLines;   // the quantity over both lines
        const char* oneLine;    // over the line left
    };
    const Case cases[] = {{"X", "10.00", "5.00"}, {"2", "2.00", "2.00"}, {"X*2", "20.00", "10.00"}};
    view->m_pDrawing->strBilichi = "1:1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TypePageRule("长度");
        CCeliangLine* first = Measure({0, 0}, {5000, 0});
        CCeliangLine* second = Measure({5000, 0}, {10000, 0});
        ASSERT_TRUE(first && second);
        RowData* wall = AddRow(std::string("墙") + c.rule);
        Measure({2000, 500}, {2000, 5500});
        RowData* skirting = AddRow(std::string("踢脚线") + c.rule);
        ASSERT_TRUE(wall && skirting);
        ASSERT_EQ(wall->listCL.size(), 2u);
        ASSERT_NO_FATAL_FAILURE(TypeRowRule(wall, "3"));
        Command(frame, cmd::ID_RECALCULATE);
        ASSERT_EQ(first->strX + " " + second->strX, "5.000000 5.000000");
        // The wall's quantity, stored as memory holds it.
        const auto quantity = [&] {
            const std::string stored = StoredFormula(wall->iCount);
            EXPECT_EQ(stored, wall->strGong);
            const std::size_t equals = stored.rfind('=');
            return equals == std::string::npos ? "(none: \"" + stored + "\")" : stored.substr(equals + 1);
        };

        ASSERT_NO_FATAL_FAILURE(TypeRowRule(wall, c.rule));
        ASSERT_EQ(wall->strXGongshi, c.rule);
        EXPECT_EQ(quantity(), c.twoLines);
        const std::string typed = wall->strGong;
        Command(frame, cmd::ID_RECALCULATE);
        EXPECT_EQ(quantity(), c.twoLines);
        EXPECT_EQ(wall->strGong, typed);

        cad->SelectElements({second}, COrdaline::SelectHow::Replace);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_DELETE;
        key.SetEventObject(cad);
        cad->GetEventHandler()->ProcessEvent(key);
        ASSERT_EQ(wall->listCL, std::vector<int>{first->iNum});
        EXPECT_EQ(quantity(), c.oneLine);

        // 踢脚线's line copied and pasted over the wall's in the editable
        // table: the wall takes its cells, and 撤销 gives the wall its own
        // back.
        if (!table->IsEditable())
            table->ToggleEditable();
        const auto tableKey = [&](const RowData* row, char pressed) {
            table->Grid().GridSelectRow(table->LineOfRow(row));
            CVuRaVOEvent event(EVT_VURAVO_KEY_PRESS, COutputWnd::kGridId);
            event.nChar = pressed;
            event.nFlags = CVuRaVOEvent::kKeyControl;
            table->GetEventHandler()->ProcessEvent(event);
        };
        tableKey(skirting, 'C');
        tableKey(wall, 'V');
        ASSERT_EQ(wall->strXGongshi, "长度");
        Command(frame, cmd::ID_UNDO);
        ASSERT_EQ(wall->strXGongshi, c.rule);
        EXPECT_EQ(quantity(), c.oneLine);
        EXPECT_TRUE(m_messages.Shown().empty());
        m_messages.Clear();
    }
}

// 长度*2 over a 5 m and a 1.5 m line, with the page's 小数点 emptied before
// 添加工程量, or with "2" and the row's 小数点 cell emptied afterwards by
// Delete, by typing it empty or by pasting an empty cell: each row stores
// and shows what 2 decimals give, (5.00+1.50)*2=13.00, and 重新计算 keeps it
// so, never cutting the lengths to (5+1)*2=12.
TEST_F(RuleAfterMeasuringTest, AnEmptiedDecimalsCellCountsWithTwoDecimals)
{
    view->m_pDrawing->strBilichi = "1:1";
    SetRow& widths = wxGetApp().AppSettings.m_setRow;
    widths.iDian = widths.iGong = widths.iXiaoji = widths.iBeishu = 60;
    table->SetupColumns();
    table->ToggleEditable();
    const auto column = [this](const char* header) {
        return platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header));
    };
    const auto cell = [&](const RowData* row, const char* header) {
        return platform::ToUtf8(table->Grid().CellGetValue(table->LineOfRow(row), column(header)));
    };
    const auto selectDecimals = [&](const RowData* row) {
        const long line = table->LineOfRow(row);
        testsupport::SelectGridBlock(*table->Grid().GetWindow(), line, column("小数点"), line, column("小数点"));
    };
    const auto key = [this](long code, bool ctrl) {
        for (const wxEventType type : {EVT_VURAVO_KEY_PRESS, EVT_VURAVO_KEY_UP}) {
            CVuRaVOEvent event(type, COutputWnd::kGridId);
            event.nChar = code;
            event.nFlags = ctrl ? CVuRaVOEvent::kKeyControl : 0;
            table->GetEventHandler()->ProcessEvent(event);
        }
    };
    struct Case {
        const char* name;  // of the case and its row
        const char* pageDecimals;
        std::function<void(RowData*)> empty;  // the row's 小数点 emptied after it was added
    };
    const Case cases[] = {
        {"页面小数点为空", "", nullptr},
        {"小数点按Delete", "2",
         [&](RowData* row) {
             selectDecimals(row);
             key(46, false);
         }},
        {"小数点输入为空", "2",
         [&](RowData* row) { testsupport::EndCellEdit(*table, table->LineOfRow(row), column("小数点"), ""); }},
        {"小数点粘贴空", "2",
         [&](RowData* row) {
             testsupport::SetClipboardText("\r\n");
             selectDecimals(row);
             key('V', true);
         }},
    };
    // Before its "=": a row recomputed in the data table keeps no value there.
    const std::string twoDecimals = "(5.00+1.50)*2";
    std::vector<RowData*> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPageCell(page->m_propDecimals, c.pageDecimals);
        TypePageRule("长度*2");
        ASSERT_NE(Measure({0, 0}, {5000, 0}), nullptr);
        ASSERT_NE(Measure({5000, 0}, {6500, 0}), nullptr);
        RowData* row = AddRow(c.name);
        ASSERT_NE(row, nullptr) << (m_messages.Texts().empty() ? "" : m_messages.Texts().front());
        if (c.empty)
            c.empty(row);
        EXPECT_EQ(Stored("SELECT strDian FROM Row WHERE iCount=?", row->iCount), "");
        EXPECT_EQ(Expression(StoredFormula(row->iCount)), twoDecimals);
        EXPECT_EQ(cell(row, "计算式"), twoDecimals);
        EXPECT_EQ(cell(row, "小计"), "13.00");
        EXPECT_EQ(cell(row, "合计"), "13.00");
        rows.push_back(row);
    }
    EXPECT_TRUE(m_messages.Texts().empty());

    Command(frame, cmd::ID_RECALCULATE);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string("重新计算 after ") + cases[i].name);
        EXPECT_EQ(Expression(StoredFormula(rows[i]->iCount)), twoDecimals);
        EXPECT_EQ(cell(rows[i], "小计"), "13.00");
        EXPECT_EQ(cell(rows[i], "合计"), "13.00");
    }
}

}  // namespace
