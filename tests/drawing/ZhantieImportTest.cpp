// The paste and split options dialog (数据设置) driven through its own
// controls, and splitting picked base entities of an open drawing window
// into a new drawing of the project: its entity file, its record, the
// source's picks and hidden marks, and a store that refuses the new drawing.
#include "drawing/DrawingWindowFixture.h"
#include "app/manager/TreeNodes.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogZhantieSet.h"
#include "drawing/ImportDrawing.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

using namespace managertest;

namespace zhantietest {

using D = CDialogZhantieSet;

// Looks a control up by id and type. A miss is reported with the id but does not stop the test, so
// a caller that dereferences the result directly relies on the control being there.
template <class T>
T* Ctl(D& dialog, int id)
{
    T* control = testsupport::FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// Flips the box's current state rather than setting it, so what a call means depends on the clicks
// before it.
void Toggle(D& dialog, int id)
{
    EXPECT_TRUE(testsupport::ClickCheckBox(dialog, id)) << "control " << id;
}

void Press(D& dialog, int id)
{
    EXPECT_TRUE(testsupport::PressButton(dialog, id)) << "control " << id;
}

// A missing box reads as unchecked, but Ctl has already failed the test by then, so an expected
// "off" cannot hide it.
bool Checked(D& dialog, int id)
{
    auto* box = Ctl<wxCheckBox>(dialog, id);
    return box && box->GetValue();
}

// Runs the dialog modally: `act` inside its loop, then a press on `button`.
int RunDialog(D& dialog, const std::function<void()>& act, int button)
{
    // ShowModal blocks, so the work is queued first and runs once the modal loop handles pending
    // events. Capturing by reference is fine because this function does not return before the
    // dialog has closed. An ASSERT that fails inside `act` leaves only that lambda; the button is
    // still pressed.
    wxTheApp->CallAfter([&] {
        act();
        Press(dialog, button);
        // If the press did not end the modal loop, the test would hang here. Ending it with -1
        // lets the test finish with a result that is neither wxID_OK nor wxID_CANCEL.
        if (dialog.IsModal())
            dialog.EndModal(-1);
    });
    return dialog.ShowModal();
}

// The controls of one text line: the check that turns it on, the box with the text, and the two
// checks that put the text before or after the existing one.
struct TextLineIds {
    int use, box, before, after;
    bool oneOfPair;   // item name and location: exactly one choice is on
};
// The order matters beyond this table: the enabling test copies it row by row and then refers to
// the floor line as index 2.
const TextLineIds kTextLines[] = {
    {D::IDC_USE_NAME, D::IDC_NAME, D::IDC_BEFORE_NAME, D::IDC_AFTER_NAME, true},
    {D::IDC_USE_LOCATION, D::IDC_LOCATION, D::IDC_BEFORE_LOCATION, D::IDC_AFTER_LOCATION, true},
    {D::IDC_USE_FLOOR, D::IDC_FLOOR, D::IDC_BEFORE_FLOOR, D::IDC_AFTER_FLOOR, false},
    {D::IDC_USE_ROOM, D::IDC_ROOM, D::IDC_BEFORE_ROOM, D::IDC_AFTER_ROOM, false},
    {D::IDC_USE_SYSTEM, D::IDC_SYSTEM, D::IDC_BEFORE_SYSTEM, D::IDC_AFTER_SYSTEM, false},
    {D::IDC_USE_BRANCH, D::IDC_BRANCH, D::IDC_BEFORE_BRANCH, D::IDC_AFTER_BRANCH, false},
    {D::IDC_USE_DESCRIPTION, D::IDC_DESCRIPTION, D::IDC_BEFORE_DESCRIPTION, D::IDC_AFTER_DESCRIPTION, false},
};

class ZhantieSetTest : public DrawingWindowTest {};

// All checks are made inside the modal loop, on the state right after each click, so the dialog
// can be closed with Cancel.
TEST_F(ZhantieSetTest, BeforeAndAfterAndAddAndMultiplyExcludeEachOther)
{
    D dialog;
    RunDialog(
        dialog,
        [&] {
            for (const TextLineIds& line : kTextLines) {
                SCOPED_TRACE(line.use);
                Toggle(dialog, line.use);
                // Turning a line on: replaced, or after the old text for the pairs.
                EXPECT_FALSE(Checked(dialog, line.before));
                // With neither check on, the new text replaces the old one. Name and location
                // therefore start with "after" on, while floor, for example, starts with both off.
                EXPECT_EQ(Checked(dialog, line.after), line.oneOfPair);
                if (line.oneOfPair) {
                    Toggle(dialog, line.before);
                    EXPECT_TRUE(Checked(dialog, line.before));
                    EXPECT_FALSE(Checked(dialog, line.after));
                    // Clicking the active choice of a pair does not leave it empty: turning
                    // "before" off moves the choice back to "after".
                    Toggle(dialog, line.before);
                    EXPECT_FALSE(Checked(dialog, line.before));
                    EXPECT_TRUE(Checked(dialog, line.after));
                } else {
                    Toggle(dialog, line.before);
                    Toggle(dialog, line.after);
                    EXPECT_FALSE(Checked(dialog, line.before));
                    EXPECT_TRUE(Checked(dialog, line.after));
                    // The other lines may return to no choice at all, so a second click on "after"
                    // leaves both off, which means replace.
                    Toggle(dialog, line.after);
                    EXPECT_FALSE(Checked(dialog, line.before));
                    EXPECT_FALSE(Checked(dialog, line.after));
                }
                // Off and on again starts the line afresh.
                Toggle(dialog, line.before);
                // "Before" is on at this point for both kinds of line, so the checks below see it
                // really being cleared. "After" must stay off too: for a pair, clearing "before"
                // this way must not fall back to "after" as a direct click does.
                Toggle(dialog, line.use);
                EXPECT_FALSE(Checked(dialog, line.before));
                EXPECT_FALSE(Checked(dialog, line.after));
            }

            Toggle(dialog, D::IDC_USE_MULTIPLE);
            Toggle(dialog, D::IDC_ADD_MULTIPLE);
            // The add and multiply members are read while the dialog is still open: they follow
            // each click and do not wait for OK.
            EXPECT_EQ(dialog.m_iAddMultiple, 1);
            EXPECT_EQ(dialog.m_iMultiplyMultiple, 0);
            Toggle(dialog, D::IDC_MULTIPLY_MULTIPLE);
            EXPECT_FALSE(Checked(dialog, D::IDC_ADD_MULTIPLE));
            EXPECT_EQ(dialog.m_iAddMultiple, 0);
            EXPECT_EQ(dialog.m_iMultiplyMultiple, 1);
            Toggle(dialog, D::IDC_ADD_MULTIPLE);
            EXPECT_FALSE(Checked(dialog, D::IDC_MULTIPLY_MULTIPLE));
            EXPECT_EQ(dialog.m_iAddMultiple, 1);
            EXPECT_EQ(dialog.m_iMultiplyMultiple, 0);
            // Unlike name and location, this pair has no fallback: turning the active choice off
            // leaves both members at 0.
            Toggle(dialog, D::IDC_ADD_MULTIPLE);
            EXPECT_EQ(dialog.m_iAddMultiple, 0);
            EXPECT_EQ(dialog.m_iMultiplyMultiple, 0);
        },
        wxID_CANCEL);
}

TEST_F(ZhantieSetTest, ALinesBoxIsEnabledOnlyWithItsCheck)
{
    D dialog;
    // Each entry holds the line's own check first, then the three controls that depend on it.
    std::vector<std::array<int, 4>> lines;
    for (const TextLineIds& line : kTextLines)
        lines.push_back({line.use, line.box, line.before, line.after});
    lines.push_back({D::IDC_USE_MULTIPLE, D::IDC_MULTIPLE, D::IDC_ADD_MULTIPLE, D::IDC_MULTIPLY_MULTIPLE});
    // The date line has a single button besides its box. Listing it twice fills the fourth place,
    // so the same three-state comparison works for every line.
    lines.push_back({D::IDC_USE_DATE, D::IDC_DATE, D::IDC_PICK_DATE, D::IDC_PICK_DATE});
    // Starts at 1 to skip the check itself, which has to stay usable. A control that is not found
    // adds no state, so the vector comes out shorter than three and the comparison fails.
    const auto enabled = [&](const std::array<int, 4>& line) {
        std::vector<bool> states;
        for (int i = 1; i < 4; ++i)
            if (wxWindow* w = dialog.FindWindow(line[i]))
                states.push_back(w->IsEnabled());
        return states;
    };
    RunDialog(
        dialog,
        [&] {
            for (const auto& line : lines) {
                SCOPED_TRACE(line[0]);
                EXPECT_EQ(enabled(line), std::vector<bool>(3, false));
                Toggle(dialog, line[0]);
                EXPECT_EQ(enabled(line), std::vector<bool>(3, true));
            }
            // Off again: disabled, and the typed text stays in the box.
            Ctl<wxComboBox>(dialog, D::IDC_FLOOR)->SetValue(wxString::FromUTF8("三层"));
            Toggle(dialog, D::IDC_USE_FLOOR);
            // Index 2 is the floor line, the third row of kTextLines.
            EXPECT_EQ(enabled(lines[2]), std::vector<bool>(3, false));
            EXPECT_EQ(dialog.m_iUseFloor, 0);
        },
        wxID_OK);
    // OK copies the text even though the line is off. A caller therefore has to look at
    // m_iUseFloor, not at whether m_strFloor is empty, to know if the floor applies.
    EXPECT_EQ(dialog.m_strFloor, wxString::FromUTF8("三层"));
    EXPECT_EQ(dialog.m_iUseFloor, 0);
    EXPECT_EQ(dialog.m_iUseName, 1);
    EXPECT_EQ(dialog.m_iUseDate, 1);
}

// Covers one line of each kind: name as a pair switched to "before", room with "after" chosen,
// description with neither, and location and floor left untouched.
TEST_F(ZhantieSetTest, OkFillsTheMembers)
{
    D dialog;
    const int result = RunDialog(
        dialog,
        [&] {
            Toggle(dialog, D::IDC_USE_NAME);
            Ctl<wxComboBox>(dialog, D::IDC_NAME)->SetValue(wxString::FromUTF8("灯具"));
            // Turning the name on selected "after"; this click moves the choice to "before", hence
            // 1 in the before list and 0 in the after list further down.
            Toggle(dialog, D::IDC_BEFORE_NAME);
            Toggle(dialog, D::IDC_USE_ROOM);
            Ctl<wxComboBox>(dialog, D::IDC_ROOM)->SetValue(wxString::FromUTF8("101"));
            Toggle(dialog, D::IDC_AFTER_ROOM);
            Toggle(dialog, D::IDC_USE_DESCRIPTION);
            Ctl<wxComboBox>(dialog, D::IDC_DESCRIPTION)->SetValue(wxString::FromUTF8("吊顶内"));
            Toggle(dialog, D::IDC_USE_MULTIPLE);
            Toggle(dialog, D::IDC_MULTIPLY_MULTIPLE);
        },
        wxID_OK);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.m_strName, wxString::FromUTF8("灯具"));
    EXPECT_EQ(dialog.m_strRoom, "101");
    EXPECT_EQ(dialog.m_strDescription, wxString::FromUTF8("吊顶内"));
    EXPECT_EQ(dialog.m_strLocation, "");
    EXPECT_EQ(dialog.m_strMultiple, "");   // left empty: the caller decides what that means
    const std::vector<int> use{dialog.m_iUseName, dialog.m_iUseLocation, dialog.m_iUseFloor, dialog.m_iUseRoom,
                               dialog.m_iUseDescription, dialog.m_iUseMultiple};
    // In the order of the list above: name, room, description and multiple are on, location and
    // floor are off.
    EXPECT_EQ(use, (std::vector<int>{1, 0, 0, 1, 1, 1}));
    const std::vector<int> before{dialog.m_iBeforeName, dialog.m_iBeforeRoom, dialog.m_iBeforeDescription};
    const std::vector<int> after{dialog.m_iAfterName, dialog.m_iAfterRoom, dialog.m_iAfterDescription};
    // Description is the last entry in both lists and is 0 in both although its line is on: its
    // text replaces the old one.
    EXPECT_EQ(before, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(after, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(dialog.m_iMultiplyMultiple, 1);
    EXPECT_EQ(dialog.m_iAddMultiple, 0);
    EXPECT_EQ(dialog.m_iAppendAfter, 0);
}

TEST_F(ZhantieSetTest, TheAppendOptionIsShownOnlyWhenAskedAndReachesTheCallerWithEitherButton)
{
    for (int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        D dialog;
        // Set before the dialog runs, because the visibility is read at the start of the modal
        // loop.
        dialog.m_bShowAppendOption = shown;
        bool visible = false;
        const int result = RunDialog(
            dialog,
            [&] {
                visible = Ctl<wxCheckBox>(dialog, D::IDC_APPEND_AFTER)->IsShown();
                // The hidden box is left alone, so in the first pass m_iAppendAfter must come out
                // as 0, and in the second as 1.
                if (shown)
                    Toggle(dialog, D::IDC_APPEND_AFTER);
                Toggle(dialog, D::IDC_USE_NAME);
                Toggle(dialog, D::IDC_USE_FLOOR);
                Toggle(dialog, D::IDC_USE_MULTIPLE);
            },
            wxID_CANCEL);
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(visible, shown == 1);
        // The append choice survives Cancel, so the caller can read it whichever button closed the
        // dialog.
        EXPECT_EQ(dialog.m_iAppendAfter, shown);
        // "不进行重新设置": the checks from floor to multiple go, the name's stays.
        EXPECT_EQ(dialog.m_iUseFloor + dialog.m_iUseMultiple, 0);
        EXPECT_EQ(dialog.m_iUseName, 1);
    }
}

// Follows the calendar through its whole cycle: opened by the button, paged, picked from, opened
// again and closed by losing the focus.
TEST_F(ZhantieSetTest, TheCalendarWritesThePickedDateAndHidesItself)
{
    D dialog;
    RunDialog(
        dialog,
        [&] {
            Toggle(dialog, D::IDC_USE_DATE);
            Press(dialog, D::IDC_PICK_DATE);
            CSetMonthCalCtrl* calendar = Ctl<CSetMonthCalCtrl>(dialog, D::IDC_CALENDAR);
            // This ASSERT returns from the lambda only; RunDialog still presses OK afterwards, so
            // the dialog closes even when the calendar is missing.
            ASSERT_NE(calendar, nullptr);
            ASSERT_EQ(dialog.m_pPicker, calendar);
            EXPECT_TRUE(calendar->IsShown());
            // Opened again on January, the page it then shows.
            calendar->SetDate(wxDateTime(20, wxDateTime::Jan, 2026));
            // A press while the calendar is already open keeps it open instead of hiding it.
            Press(dialog, D::IDC_PICK_DATE);
            EXPECT_TRUE(calendar->IsShown());
            // Setting the date from code sends no event, so the selection event a user's click
            // would cause is built and delivered by hand.
            const auto select = [&](const wxDateTime& date) {
                calendar->SetDate(date);
                wxCalendarEvent event(calendar, date, wxEVT_CALENDAR_SEL_CHANGED);
                calendar->GetEventHandler()->ProcessEvent(event);
            };
            // Paging to March moves the selection: no pick yet.
            select(wxDateTime(20, wxDateTime::Mar, 2026));
            EXPECT_TRUE(calendar->IsShown());
            EXPECT_EQ(Ctl<wxTextCtrl>(dialog, D::IDC_DATE)->GetValue(), "");
            // The page is on March since the previous selection, so a date in the same month
            // counts as a pick: the text is written and the calendar hides.
            select(wxDateTime(5, wxDateTime::Mar, 2026));
            EXPECT_FALSE(calendar->IsShown());
            // Month and day are written without leading zeros: 3月5日, not 03月05日.
            EXPECT_EQ(Ctl<wxTextCtrl>(dialog, D::IDC_DATE)->GetValue(), wxString::FromUTF8("2026年3月5日"));

            // Shown again, it goes when the focus goes elsewhere.
            Press(dialog, D::IDC_PICK_DATE);
            EXPECT_TRUE(calendar->IsShown());
            // The event is delivered directly, so the check does not depend on the desktop really
            // moving the focus.
            wxFocusEvent lost(wxEVT_KILL_FOCUS, calendar->GetId());
            lost.SetEventObject(calendar);
            calendar->GetEventHandler()->ProcessEvent(lost);
            EXPECT_FALSE(calendar->IsShown());
        },
        wxID_OK);
    EXPECT_EQ(dialog.m_strDate, wxString::FromUTF8("2026年3月5日"));
}

// ---- splitting a drawing ---------------------------------------------------------------

class ImportDrawingTest : public DrawingWindowTest {
protected:
    // Builds the base drawing in memory, writes it over the plan's file, and only then opens the
    // window, since the window gets its entities from that file. The tests address the entities by
    // position: 0 line, 1 polyline, 2 arc, 3 spline, 4 block reference, 5 the far line.
    void SetUp() override
    {
        ManagerTest::SetUp();
        MakePlan({{"0", {0, 0}, {1, 0}}});
        // The base drawing: what gets picked, lying partly at negative
        // coordinates, and a line far off that stays unpicked.
        DissectCadFile plan;
        // Gives each top-level entity an id and a layer and takes ownership of it. The order of
        // the calls is the order of the indexes used by the tests.
        auto add = [&](std::unique_ptr<CAD_ENTITY> e, int kind) {
            e->id = plan.NewId();
            e->strLayer = "0";
            plan.m_arrEntities.push_back(CAD_META{kind, std::move(e)});
        };
        // Its begin (-500, -300) is the smallest point among the line and the polyline, so it
        // decides the move when all five are picked.
        auto line = std::make_unique<CAD_LINE>();
        line->ptBegin = {-500, -300};
        line->ptEnd = {100, -300};
        add(std::move(line), CAD_KIND_LINE);
        auto poly = std::make_unique<CAD_LWPOLYLINE>();
        poly->listPoints = {{-200, -100}, {300, -100}, {300, 400}};
        add(std::move(poly), CAD_KIND_LWPOLYLINE);
        auto arc = std::make_unique<CAD_ARC>();
        arc->ptCenter = {0, 0};
        arc->dbRadius = 100;
        arc->dbStartAngle = 0;
        arc->dbEndAngle = 90;
        add(std::move(arc), CAD_KIND_ARC);
        auto spline = std::make_unique<CAD_SPLINE>();
        spline->listControlPoints = {{-100, 50}, {0, 150}, {100, 50}, {200, 150}};
        // Four control points with eight knots form a clamped cubic (4 + 3 + 1 = 8), so the curve
        // starts exactly at its first control point.
        spline->listKnots = {0, 0, 0, 0, 1, 1, 1, 1};
        add(std::move(spline), CAD_KIND_SPLINE);
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = "灯";
        auto part = std::make_unique<CAD_LINE>();
        // Block parts do not go through `add`, so the id is taken here, from the same counter as
        // the other entities.
        part->id = plan.NewId();
        part->ptBegin = {-10, -10};
        part->ptEnd = {10, 10};
        block->listEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(part)});
        plan.m_mapBlocks.emplace("灯", std::move(block));
        auto insert = std::make_unique<CAD_INSERT>();
        insert->strBlockName = "灯";
        // The block's line runs from (-10, -10) to (10, 10), so placed here it covers (40, 50) to
        // (60, 70).
        insert->ptInsert = {50, 60};
        add(std::move(insert), CAD_KIND_INSERT);
        auto far = std::make_unique<CAD_LINE>();
        far->ptBegin = {5000, 5000};
        far->ptEnd = {6000, 5000};
        add(std::move(far), CAD_KIND_LINE);
        // The reference knows its block only by name so far. Linking comes after both are in the
        // plan, and the extents are computed last, on the finished set.
        plan.LinkBlocks();
        plan.RebuildIndex();
        plan.ComputeExtents();
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / "YZN1", plan);

        Start();
        frame = OpenPlan();
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CVeltranoView*>(frame->GetView());
        ASSERT_NE(view, nullptr);
        cad = frame->GetCadControl();
        ASSERT_NE(cad, nullptr);
        ASSERT_NE(cad->Dissect(), nullptr);
        // Guards the fixed indexes the tests use; a plan that read back with fewer entities would
        // otherwise be accessed out of range.
        ASSERT_EQ(cad->Dissect()->m_arrEntities.size(), 6u);
        project = view->m_pProject;
        ASSERT_NE(project, nullptr);
        // Changes the counter in memory only. The stored value moves when a split is saved, which
        // lets the tests tell the two apart. The first prepared drawing becomes YZN7 and leaves
        // the counter at 8.
        project->iFileCount = 7;
    }

    // Picks the first five entities, as clicks in mode 8 would.
    void PickAllButTheFarLine()
    {
        // The pointers refer to elements of the drawing's own array, so they hold only as long as
        // that array is not resized.
        std::vector<CAD_META*> picks;
        for (std::size_t i = 0; i < 5; ++i)
            picks.push_back(&cad->Dissect()->m_arrEntities[i]);
        cad->PickEntities(picks, COrdaline::SelectHow::Replace);
        // Leaves this helper only, not the calling test, which goes on with the failure recorded.
        ASSERT_EQ(cad->PickCount(), 5u);
    }

    // The new drawing as the split's starter leaves it: named, its file
    // number taken from the counter, unit and scale of the source, an empty
    // model, in the project's list and under the project's node.
    Drawing& PrepareDrawing(const std::string& name)
    {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = name;
        // The name takes the old value and the counter then moves on, so the count passed to the
        // split afterwards is already the raised one.
        drawing->strFileName = "YZN" + std::to_string(project->iFileCount++);
        drawing->strDanwei = view->m_pDrawing->strDanwei;
        drawing->strBilichi = view->m_pDrawing->strBilichi;
        drawing->pCadManage = std::make_unique<CCadManage>(view->m_strAppFolderA);
        // The project's list owns the drawing from here on and `drawing` is empty. The returned
        // reference is good only while the project keeps it, which a refused split ends.
        Drawing& added = project->AddDrawing(std::move(drawing));
        Tree()->AppendItem(Find({"A"}), platform::ToWx(name), IMAGE_DRAWING, IMAGE_DRAWING,
                           new CManageNodeData(TreeNodeKind::Drawing, project, &added));
        return added;
    }

    // Parses the bytes on disk into a fresh drawing, so the checks see what was really written and
    // not objects left in memory. The file is read in binary mode to keep the bytes unchanged.
    std::unique_ptr<Drawing> ReadBack(const std::string& fileName)
    {
        std::ifstream in(fs::path(a) / fileName, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto drawing = std::make_unique<Drawing>();
        ManageFile(Folder().string())
            .ReadDrawing({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, *drawing, "");
        return drawing;
    }

    bool ProjectLists(const std::string& name) const
    {
        return std::any_of(project->listDrawing.begin(), project->listDrawing.end(),
                           [&](const auto& d) { return d->strName == name; });
    }

    // One mark per entity in array order, so the last one belongs to the far line.
    std::vector<int> HiddenMarks()
    {
        std::vector<int> marks;
        for (const CAD_META& meta : cad->Dissect()->m_arrEntities)
            marks.push_back(meta.pEntity->m_bHidden);
        return marks;
    }

    // The first column of the first row as text. "(none)" marks a query without rows, so a missing
    // record differs from one with an empty value.
    std::string Stored(const std::string& sql)
    {
        auto query = project->Db().Prepare(sql);
        return query.Step() ? query.GetText(0) : std::string("(none)");
    }

    // Looked up by SetUp once the window is open. The fixture does not own them and never deletes
    // them.
    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    Project* project = nullptr;
};

// Both passes split the same open drawing. The one that keeps the source visible comes first,
// because the second leaves its entities hidden. They use different names and take YZN7 and YZN8.
TEST_F(ImportDrawingTest, WritesThePickedEntitiesMovedToTheOriginAndHidesThemOnlyWhenAsked)
{
    for (int hide : {0, 1}) {
        SCOPED_TRACE(hide);
        const std::string name = hide ? "一层-隐藏" : "一层-保留";
        PickAllButTheFarLine();
        Drawing& drawing = PrepareDrawing(name);
        const std::string fileName = drawing.strFileName;
        ASSERT_TRUE(ImportDrawingIntoProject(*view, drawing, hide, project->iFileCount));
        EXPECT_TRUE(m_messages.Texts().empty());

        // The source: unpicked; hidden only when asked, the far line never.
        EXPECT_TRUE(cad->PickedEntities().empty());
        EXPECT_EQ(HiddenMarks(), (std::vector<int>{hide, hide, hide, hide, hide, 0}));
        for (const CAD_META& meta : cad->Dissect()->m_arrEntities)
            EXPECT_EQ(meta.pEntity->m_bPicked, 0);
        // The source keeps its coordinates: the move is applied to the new drawing's entities, not
        // to the picked ones.
        EXPECT_EQ(static_cast<const CAD_LINE&>(*cad->Dissect()->m_arrEntities[0].pEntity).ptBegin.x, -500);

        // The new drawing: unloaded, its file read back with the picks moved
        // by (500, 300), the smallest point of the line and the polyline.
        EXPECT_EQ(drawing.pCadManage, nullptr);
        std::unique_ptr<Drawing> read = ReadBack(fileName);
        const DissectCadFile& part = read->pCadManage->Dissect();
        ASSERT_EQ(part.m_arrEntities.size(), 5u);
        std::vector<int> kinds;
        for (const CAD_META& meta : part.m_arrEntities) {
            kinds.push_back(meta.iKind);
            // The new drawing's entities are visible in the second pass too; the hidden mark set
            // on the source must not travel into the file.
            EXPECT_EQ(meta.pEntity->m_bHidden, 0);
        }
        EXPECT_EQ(kinds, (std::vector<int>{CAD_KIND_LINE, CAD_KIND_LWPOLYLINE, CAD_KIND_ARC, CAD_KIND_SPLINE,
                                           CAD_KIND_INSERT}));
        const auto& line = static_cast<const CAD_LINE&>(*part.m_arrEntities[0].pEntity);
        // Begin (-500 + 500, -300 + 300) gives (0, 0), and end (100 + 500, -300 + 300) gives (600,
        // 0).
        EXPECT_EQ(std::vector<double>({line.ptBegin.x, line.ptBegin.y, line.ptEnd.x, line.ptEnd.y}),
                  std::vector<double>({0, 0, 600, 0}));
        const auto& poly = static_cast<const CAD_LWPOLYLINE&>(*part.m_arrEntities[1].pEntity);
        ASSERT_EQ(poly.listPoints.size(), 3u);
        // The first point (-200, -100) becomes (300, 200) and the last (300, 400) becomes (800,
        // 700).
        EXPECT_EQ(std::vector<double>({poly.listPoints[0].x, poly.listPoints[0].y, poly.listPoints[2].x,
                                       poly.listPoints[2].y}),
                  std::vector<double>({300, 200, 800, 700}));
        const auto& arc = static_cast<const CAD_ARC&>(*part.m_arrEntities[2].pEntity);
        // Only the centre moves, from (0, 0) to (500, 300); the radius stays 100.
        EXPECT_EQ(std::vector<double>({arc.ptCenter.x, arc.ptCenter.y, arc.dbRadius}),
                  std::vector<double>({500, 300, 100}));
        const auto& spline = static_cast<const CAD_SPLINE&>(*part.m_arrEntities[3].pEntity);
        ASSERT_EQ(spline.listControlPoints.size(), 4u);
        // The first control point (-100, 50) plus (500, 300) gives (400, 350).
        EXPECT_EQ(std::vector<double>({spline.listControlPoints[0].x, spline.listControlPoints[0].y}),
                  std::vector<double>({400, 350}));
        const auto& insert = static_cast<const CAD_INSERT&>(*part.m_arrEntities[4].pEntity);
        // The insertion point (50, 60) becomes (550, 360).
        EXPECT_EQ(std::vector<double>({insert.ptInsert.x, insert.ptInsert.y}), std::vector<double>({550, 360}));
        // Its block comes along unmoved, and the reference finds it.
        ASSERT_NE(insert.pBlock, nullptr);
        ASSERT_EQ(insert.pBlock->listEntities.size(), 1u);
        // Block coordinates are relative to the insertion point, which has already moved; moving
        // them as well would shift the lamp twice.
        EXPECT_EQ(static_cast<const CAD_LINE&>(*insert.pBlock->listEntities[0].pEntity).ptBegin.x, -10);

        // Stored: the record with its file name and the extents of the moved
        // part, and the counter as the starter raised it.
        EXPECT_EQ(Stored("SELECT strFileName FROM Drawing WHERE strName='" + name + "'"), fileName);
        // The comparison is done in SQL and yields 1 when both minimums are 0. A missing record
        // gives "(none)" and fails as well.
        EXPECT_EQ(Stored("SELECT dbMinX = 0 AND dbMinY = 0 FROM Drawing WHERE strName='" + name + "'"), "1");
        EXPECT_EQ(Stored("SELECT iFileCount FROM Project"), std::to_string(project->iFileCount));
        EXPECT_TRUE(ProjectLists(name));
    }
}

// With no line or polyline picked, the smallest point over the spline and the reference is (-100,
// 50), so everything moves by (100, -50).
TEST_F(ImportDrawingTest, WithoutLinesOrPolylinesTheOriginComesFromEveryPickedEntity)
{
    // The spline starts at (-100, 50); the block reference's box begins at (40, 50).
    cad->PickEntities({&cad->Dissect()->m_arrEntities[3], &cad->Dissect()->m_arrEntities[4]},
                      COrdaline::SelectHow::Replace);
    Drawing& drawing = PrepareDrawing("一层-图块");
    const std::string fileName = drawing.strFileName;
    ASSERT_TRUE(ImportDrawingIntoProject(*view, drawing, 0, project->iFileCount));

    std::unique_ptr<Drawing> read = ReadBack(fileName);
    const DissectCadFile& part = read->pCadManage->Dissect();
    ASSERT_EQ(part.m_arrEntities.size(), 2u);
    const auto& spline = static_cast<const CAD_SPLINE&>(*part.m_arrEntities[0].pEntity);
    ASSERT_FALSE(spline.listControlPoints.empty());
    EXPECT_EQ(std::vector<double>({spline.listControlPoints[0].x, spline.listControlPoints[0].y}),
              std::vector<double>({0, 0}));
    const auto& insert = static_cast<const CAD_INSERT&>(*part.m_arrEntities[1].pEntity);
    // (50 + 100, 60 - 50) gives (150, 10).
    EXPECT_EQ(std::vector<double>({insert.ptInsert.x, insert.ptInsert.y}), std::vector<double>({150, 10}));
}

// The refusal comes from the database itself, at the insert of the record, so everything the split
// did up to then has to be undone: file, list entry, tree node and counter.
TEST_F(ImportDrawingTest, AStoreThatRefusesTheDrawingLeavesNoFileAndNoDrawing)
{
    // RAISE(ABORT) makes the insert fail with an error and undoes that statement; the rest of the
    // store stays usable, so the queries below still work.
    project->Db().Execute("CREATE TRIGGER refuse_drawing BEFORE INSERT ON Drawing "
                          "BEGIN SELECT RAISE(ABORT, 'no new drawings'); END");
    // Taken from the store, not from project->iFileCount, which PrepareDrawing raises in memory.
    const std::string counterBefore = Stored("SELECT iFileCount FROM Project");
    PickAllButTheFarLine();
    // Read before PrepareDrawing adds the new node, so the later comparison shows that this node
    // was removed again.
    const std::vector<std::string> nodesBefore = Labels(Find({"A"}));
    Drawing& drawing = PrepareDrawing("一层-拆分");
    // A copy, because the refused drawing leaves the project's list that owns it; `drawing` must
    // not be used after the call.
    const std::string fileName = drawing.strFileName;

    // Hiding is asked for here, so that the unchanged marks below show it was not carried out on
    // failure.
    EXPECT_FALSE(ImportDrawingIntoProject(*view, drawing, 1, project->iFileCount));

    EXPECT_EQ(m_messages.Texts().size(), 1u);
    EXPECT_FALSE(fs::exists(fs::path(a) / fileName));
    EXPECT_FALSE(ProjectLists("一层-拆分"));
    EXPECT_EQ(Labels(Find({"A"})), nodesBefore);
    EXPECT_EQ(Stored("SELECT count(*) FROM Drawing WHERE strName='一层-拆分'"), "0");
    EXPECT_EQ(Stored("SELECT iFileCount FROM Project"), counterBefore);
    // The source is as it was: nothing hidden, the picks still there.
    EXPECT_EQ(HiddenMarks(), std::vector<int>(6, 0));
    // A successful split clears the picks; after a refusal they remain, so the user can try again
    // without picking anew.
    EXPECT_EQ(cad->PickCount(), 5u);
}

}  // namespace zhantietest
