// Tests of the drawing window: a project "A" with the drawing "一层" whose
// base drawing is a few lines, opened as a double click in the tree does,
// and commands run the way a menu or toolbar click reaches the frame.
#pragma once

#include "app/manager/ManagerFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/CountingTools.h"
#include "Ordaline/control/Ordaline.h"

#include "Ordaline/CadEntities.h"
#include "Ordaline/ManageFile.h"
#include "platform/Sqlite.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "support/DataTableInput.h"
#include "support/WxTestUtil.h"
#include "Ordaline/Records.h"
#include "ui/CommandIds.h"
#include "ui/DialogJindu.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <sys/fsuid.h>
#include <unistd.h>

namespace managertest {

// Runs act on the modal dialog of that class once the command shows it.
template <class Dialog>
void WhenModalShown(std::function<void(Dialog&)> act)
{
    wxTheApp->CallAfter([act] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsModal()) {
                act(*dialog);
                return;
            }
        ADD_FAILURE() << "the dialog did not show";
    });
}

// Text typed into a dialog's text box, and its OK pressed.
inline void TypeInto(wxDialog& dialog, int id, const char* text)
{
    testsupport::FindControl<wxTextCtrl>(&dialog, id)->SetValue(wxString::FromUTF8(text));
}

using testsupport::EndCellEdit;

inline void PressOk(wxDialog& dialog)
{
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    testsupport::FindControl<wxButton>(&dialog, wxID_OK)->GetEventHandler()->ProcessEvent(click);
}

// Who finds the folder read-only: the workers of the progress dialog, or
// also the calling thread, for commands that write without a worker.
enum class ReadOnlyTo { Workers, AlsoThisThread };

// Runs `act` with `folder` read-only (the superuser writes into any folder:
// the threads concerned give that up meanwhile).
inline void WithReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& act,
                               ReadOnlyTo who = ReadOnlyTo::Workers)
{
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto previousHook = SetJinduWorkerHook([] {
        if (::geteuid() == 0)
            ::setfsuid(65534);
    });
    const bool here = who == ReadOnlyTo::AlsoThisThread && ::geteuid() == 0;
    const int previousUser = here ? ::setfsuid(65534) : 0;
    act();
    if (here)
        ::setfsuid(previousUser);
    SetJinduWorkerHook(previousHook);
    fs::permissions(folder, fs::perms::owner_all);
}

class DrawingWindowTest : public ManagerTest {
protected:
    struct PlanLine {
        const char* layer;
        CadPoint from, to;
    };
    struct PlanText {
        const char* text;
        CadPoint at;   // the insertion point; 100 units high, on layer "0"
    };

    // Registers project "A" with the drawing "一层" whose base drawing holds
    // these lines (their layers in its layer table), a reference of block
    // "LAMP" (a small circle) at each of `lamps` and the texts.
    void MakePlan(std::initializer_list<PlanLine> lines, std::initializer_list<CadPoint> lamps = {},
                  std::initializer_list<PlanText> texts = {})
    {
        a = MakeProject("A", {"一层"});
        WriteRegister([&](platform::Database& db) { AddRoot(db, a); });
        DissectCadFile plan;
        for (const PlanLine& l : lines) {
            CAD_LAYER layer;
            layer.strName = l.layer;
            plan.m_mapLayers[l.layer] = layer;
            auto e = std::make_unique<CAD_LINE>();
            e->id = plan.NewId();
            e->strLayer = l.layer;
            e->ptBegin = l.from;
            e->ptEnd = l.to;
            plan.m_arrEntities.push_back(CAD_META{CAD_KIND_LINE, std::move(e)});
        }
        if (lamps.size() != 0) {
            CAD_LAYER layer;
            layer.strName = "0";
            plan.m_mapLayers["0"] = layer;
            auto lamp = std::make_unique<CAD_BLOCK>();
            lamp->strName = "LAMP";
            auto circle = std::make_unique<CAD_CIRCLE>();
            circle->id = plan.NewId();
            circle->strLayer = "0";
            circle->dbRadius = 50;
            lamp->listEntities.push_back(CAD_META{CAD_KIND_CIRCLE, std::move(circle)});
            plan.m_mapBlocks["LAMP"] = std::move(lamp);
            for (const CadPoint& at : lamps) {
                auto insert = std::make_unique<CAD_INSERT>();
                insert->id = plan.NewId();
                insert->strLayer = "0";
                insert->strBlockName = "LAMP";
                insert->ptInsert = at;
                plan.m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(insert)});
            }
            plan.LinkBlocks();
        }
        for (const PlanText& t : texts) {
            plan.m_mapLayers["0"].strName = "0";
            auto text = std::make_unique<CAD_TEXT>();
            text->id = plan.NewId();
            text->strLayer = "0";
            text->strText = t.text;
            text->ptInsert = t.at;
            text->dbHeight = 100;
            plan.m_arrEntities.push_back(CAD_META{CAD_KIND_TEXT, std::move(text)});
        }
        plan.RebuildIndex();
        plan.ComputeExtents();
        ManageFile(Folder().string()).WriteDrawingFile(fs::path(a) / "YZN1", plan);
    }

    // Writes into the plan's project database through the store.
    void WriteToPlan(const std::function<void(ManageFile&, platform::Database&)>& write)
    {
        Project project;
        project.strFolder = a;
        ManageFile store(Folder().string());
        store.Access_Open(project);
        write(store, project.Db());
        store.Access_Close(project);
    }

    // Opens the plan's drawing window as a double click in the tree does;
    // null when none opened.
    CChildFrame* OpenPlan()
    {
        DoubleClick(Find({"A", "一层"}));
        testsupport::RunEventLoopFor(100ms);
        return FindFrame();
    }

    // The drawing's scale set to 1:1 as 设置比例 stores it (the plan's
    // millimetres measured as drawn) and the window told of it.
    static void ScaleOneToOne(CVeltranoView& view)
    {
        view.m_pDrawing->strBilichi = "1:1";
        view.m_pDrawing->strBilichiZ.clear();
        view.OnDrawingEvent(196, 0);
    }

    // The window of the plan with its view and control.
    struct PlanWindow {
        CChildFrame* frame = nullptr;
        CVeltranoView* view = nullptr;
        COrdaline* cad = nullptr;
    };

    // Loads project "A" as a click in the tree does, waits until `loaded`
    // says its rows are there, and opens the plan's window; each part of the
    // window checked (use with ASSERT_NO_FATAL_FAILURE).
    void OpenLoadedPlan(const std::function<bool(const Project&)>& loaded, PlanWindow& window)
    {
        Click(Find({"A"}));
        ASSERT_TRUE(testsupport::RunEventLoopUntil([&] {
            const Project* project = FindProject("A");
            return project && project->database && loaded(*project);
        }, 10s));
        window.frame = OpenPlan();
        ASSERT_NE(window.frame, nullptr);
        window.view = dynamic_cast<CVeltranoView*>(window.frame->GetView());
        ASSERT_NE(window.view, nullptr);
        window.cad = window.frame->GetCadControl();
        ASSERT_NE(window.cad, nullptr);
        ASSERT_NE(window.cad->Dissect(), nullptr);
    }

    // The control's dispose of a payload nobody took, counted, so a test sees
    // whether the view took the payload over.
    inline static int s_disposed = 0;
    template <class Payload>
    static void CountingDispose(std::intptr_t payload)
    {
        ++s_disposed;
        delete reinterpret_cast<Payload*>(payload);
    }

    // The drawing window that is open and not on its way out.
    CChildFrame* FindFrame() const
    {
        for (wxMDIChildFrame* child : m_mainFrame->ChildFrames())
            if (auto* f = dynamic_cast<CChildFrame*>(child); f && !wxTheApp->IsScheduledForDestruction(f))
                return f;
        return nullptr;
    }

    // Runs a command the way a menu or toolbar click reaches the frame.
    static void Command(CChildFrame* frame, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // Where a point of the drawing is on the screen.
    static wxPoint ScreenOver(COrdaline& control, double x, double y)
    {
        double sx = 0, sy = 0;
        control.Transform().WorldToScreen(x, y, sx, sy);
        return control.ClientToScreen(wxPoint(int(std::lround(sx)), int(std::lround(sy))));
    }

    // The pointer moved over a point of the drawing, and a left click
    // there, as the user does.
    void MoveOver(COrdaline& control, double x, double y)
    {
        m_mouse.MouseMove(ScreenOver(control, x, y));
        testsupport::RunEventLoopFor(50ms);
    }
    void ClickOver(COrdaline& control, double x, double y)
    {
        MoveOver(control, x, y);
        m_mouse.MouseClick();
        testsupport::RunEventLoopFor(50ms);
    }
    // A left drag on the drawing in steps, as a hand makes it; both ends
    // are in sight.
    void DragOver(COrdaline& control, CadPoint from, CadPoint to)
    {
        const wxRect sight = control.GetScreenRect();
        EXPECT_TRUE(sight.Contains(ScreenOver(control, from.x, from.y))) << from.x << ',' << from.y;
        EXPECT_TRUE(sight.Contains(ScreenOver(control, to.x, to.y))) << to.x << ',' << to.y;
        MoveOver(control, from.x, from.y);
        m_mouse.MouseDown();
        testsupport::RunEventLoopFor(50ms);
        for (int step = 1; step <= 4; ++step) {
            m_mouse.MouseMove(ScreenOver(control, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
            testsupport::RunEventLoopFor(30ms);
        }
        m_mouse.MouseUp();
        testsupport::RunEventLoopFor(200ms);
    }

    std::string a;   // the project's folder
    wxUIActionSimulator m_mouse;
};

// The plan's window open on a loaded project, its scale 1:1 and its
// data-add page at hand: where the tests that measure and add start.
class PlanOnScreenTest : public DrawingWindowTest {
protected:
    // Use with ASSERT_NO_FATAL_FAILURE.
    void OpenScaledPlan()
    {
        Start();
        PlanWindow window;
        ASSERT_NO_FATAL_FAILURE(OpenLoadedPlan([](const Project&) { return true; }, window));
        frame = window.frame;
        view = window.view;
        cad = window.cad;
        page = frame->m_wndAddPage;
        ASSERT_NE(page, nullptr);
        ScaleOneToOne(*view);
    }

    // A line measured with the ruler (F4) between two points of the plan,
    // then the select mode chosen again. Returns the new element.
    CCeliangLine* Measure(CadPoint from, CadPoint to)
    {
        const std::size_t before = cad->CurrentElements().size();
        cad->SetFocus();
        m_mouse.Char(WXK_F4);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->MouseMode() == 4; }, 3s));
        ClickOver(*cad, from.x, from.y);
        ClickOver(*cad, to.x, to.y);
        EXPECT_TRUE(testsupport::RunEventLoopUntil([&] { return cad->CurrentElements().size() == before + 1; }, 3s));
        Command(frame, cmd::ID_SELECT_MODE);
        testsupport::RunEventLoopFor(50ms);
        CCeliangLine* made = nullptr;
        for (CCeliangLine* e : cad->CurrentElements())
            if (!made || e->iNum > made->iNum)
                made = e;
        return made;
    }

    // The first main row of that name in the project's table, or null.
    const RowData* RowNamed(const std::string& name) const
    {
        for (const auto& row : view->m_pProject->pTable->listRow)
            if (row->strMingcheng == name)
                return row.get();
        return nullptr;
    }
    // The first column of the first answer of a query of the project's
    // database, as a count; -1 without an answer.
    int StoredCount(const char* sql) const
    {
        auto q = view->m_pProject->Db().Prepare(sql);
        return q.Step() ? q.GetInt(0) : -1;
    }
    // The first lamp (block reference) picked on the base drawing.
    void PickTheFirstLamp()
    {
        const auto lock = cad->LockData();
        for (CAD_META& meta : cad->Dissect()->m_arrEntities)
            if (meta.iKind == CAD_KIND_INSERT) {
                cad->PickEntities({&meta}, COrdaline::SelectHow::Replace);
                break;
            }
    }
    // A lamp picked on the base drawing and 批量数数量 in the select mode,
    // the page naming the item.
    void BatchCountTheLamps(const std::string& item)
    {
        Command(frame, 32924);
        testsupport::RunEventLoopFor(50ms);
        page->SetPropertyText(page->m_propName, wxString::FromUTF8(item));
        PickTheFirstLamp();
        Command(frame, 32934);
        testsupport::RunEventLoopFor(50ms);
    }
    // 根据输入文字数数量 with the text and item typed into its dialog.
    void CountTheTexts(const char* text, const char* item)
    {
        using ordaline::counting::CDialogCountText;
        WhenModalShown<CDialogCountText>([text, item](CDialogCountText& dialog) {
            TypeInto(dialog, CDialogCountText::IDC_TEXT, text);
            testsupport::FindControl<wxComboBox>(&dialog, CDialogCountText::IDC_ITEM)->SetValue(wxString::FromUTF8(item));
            PressOk(dialog);
        });
        Command(frame, 37351);
        testsupport::RunEventLoopFor(50ms);
    }
    // X值取长度 of the attribute box with the line selected.
    void MeasureIntoXInTheBox(CCeliangLine* line)
    {
        cad->SelectElements({line}, COrdaline::SelectHow::Replace);
        Command(frame, cmd::ID_ELEMENT_PROPERTIES);
        ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*cad, false);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(testsupport::PressButton(*box, ordaline::AttributeBox::IDC_MEASURE_X));
        box->Hide();
    }

    // The row's rule cell typed in the data table, as the grid reports the
    // end of an edit. Use with ASSERT_NO_FATAL_FAILURE.
    void TypeRowRule(const RowData* row, const char* rule)
    {
        COutputWnd* table = frame->m_wndOutput;
        ASSERT_NE(table, nullptr);
        const long line = table->LineOfRow(row);
        ASSERT_GE(line, 1);
        const long column = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("计算规则"), 4);
        ASSERT_GE(column, 4);
        EndCellEdit(*table, line, column, rule);
    }

    CChildFrame* frame = nullptr;
    CVeltranoView* view = nullptr;
    COrdaline* cad = nullptr;
    CPropertiesWnd* page = nullptr;
};

// An empty step planted at the head of the view's undo list, as no command
// makes one: the test sets its kind and payload at once.
inline CBu* PlantUndoStep(CVeltranoView& view)
{
    return view.PushUndoStep(view.NewUndoStep());
}

// Stores a row a test changed behind the window's back, then recomputes and
// stores each of its related rows, as one commit of the window.
inline void StoreRowWithChildren(CVeltranoView& view, RowData& row)
{
    EXPECT_TRUE(view.Commit([&row](ReplayContext& ctx) { ctx.StoreRowWithChildren(row); }, wxString()));
}

}  // namespace managertest
