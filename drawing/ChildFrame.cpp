#include "drawing/ChildFrame.h"
#include "ui/AppFrame.h"
#include "settings/store/ProgramState.h"
#include "ui/CommandIds.h"
#include "ui/DialogJindu.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "tables/fill/TableKinds.h"
#include "ui/PaneFrame.h"
#include "ui/WindowSlots.h"
#include "Ordaline/DrawingEvent.h"
#include "Ordaline/Records.h"
#include "drawing/JisuanshiShow.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "settings/DialogVtSet.h"
#include "libraries/records/ItemTemplates.h"
#include "libraries/records/NormLibrary.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// The main toolbar's buttons that a drawing window shows; every other
// button up to the tutorial is hidden.
constexpr int kDrawingButtons[] = {
    cmd::ID_CLOSE_DRAWING, cmd::ID_REFRESH, cmd::ID_FULL_VIEW, cmd::ID_UNDO, cmd::ID_REDO,
    cmd::ID_BASE_SELECT_MODE, cmd::ID_SELECT_MODE, cmd::ID_RULER_MODE, cmd::ID_DRAW_ARC, cmd::ID_COUNT_MARK,
    cmd::ID_MEASURE_AREA, cmd::ID_HEIGHT_COMBO, cmd::ID_LOCK, cmd::ID_BASE_COLOUR, cmd::ID_ELEMENT_COLOUR,
    cmd::ID_FIND, cmd::ID_ELEMENT_PROPERTIES, cmd::ID_NOTEPAD, cmd::ID_SET_SCALE, cmd::ID_SETTINGS_WINDOW,
    cmd::ID_SUMMARY_VIEW,
    // The drawing combo box: the way to another drawing of the project.
    cmd::ID_DRAWING_COMBO,
    // 输出工程量到Excel表: the only way to the data export.
    cmd::ID_EXPORT_QUANTITIES,
};
// The installation tools (risers, trays, wiring, counting, ducts, fittings,
// with their drop-down menus): shown for installation projects, which have
// no other way to them; a decoration project does without.
constexpr int kInstallationButtons[] = {cmd::ID_PLACE_RISER, cmd::ID_TRAY_MODE,   cmd::ID_ELECTRIC_WIRING,
                                        cmd::ID_FIRE_WIRING, cmd::ID_VENT_WIRING, cmd::ID_TRAY_WIRING,
                                        cmd::ID_COUNT_ALL,   cmd::ID_QUICK_RISER, cmd::ID_READ_FITTINGS};
constexpr const char* kDecorationProject = "装修";
constexpr int kAddDataCommand = cmd::ID_ADD_DATA;             // 添加数据到工程
constexpr int kBaseSelectCommand = cmd::ID_BASE_SELECT_MODE;  // 底图选择状态
constexpr int kSummaryViewCommand = cmd::ID_SUMMARY_VIEW;     // 切换到汇总表视图
constexpr int kTutorialPosition = 72;

bool Holds(const int* first, const int* last, int id)
{
    return std::find(first, last, id) != last;
}

}  // namespace

CCadHost::CCadHost(wxWindow* parent) : wxWindow(parent, wxID_ANY)
{
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitChildren();
        event.Skip();
    });
    // Synchronously: the view reads the control as it is when the event is sent.
    Bind(EVT_DRAWING_EVENT, [this](DrawingEvent& event) {
        // Unhandled, the event goes back unhandled: the control then frees
        // a payload that was meant to be taken over.
        if (!m_pTarget || !m_pTarget->ProcessEvent(event))
            event.Skip();
    });
}

void CCadHost::FitChildren()
{
    const wxSize size = GetClientSize();
    for (wxWindow* child : GetChildren())
        child->SetSize(0, 0, size.x, size.y);
}

CChildFrame* FrameOfPane(const wxWindow* pane)
{
    return ui::OwningFrame<CChildFrame>(pane);
}

void CChildFrame::ShowOnlyRows(const std::function<bool(const RowData&)>& shown)
{
    if (!m_wndOutput)
        return;
    m_wndOutput->PlaceRows(shown, COutputWnd::RowPlacing::MatchingOnly);
    m_wndOutput->m_iShowAll = 0;
    // The drawing shows the elements of exactly these rows.
    m_wndOutput->ShowElementsOfShownRows();
}

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName())
{
    // The menu bar of this window kind shows while it is the active child.
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_DRAWING));
    m_aui.SetManagedWindow(this);
    m_wndCanvas = new CCadHost(this);
    m_aui.AddPane(m_wndCanvas, wxAuiPaneInfo().Name("view").CenterPane());
    // The data-add page on the right, the data table at the bottom and the
    // formula pane beside the data table, on its right.
    m_wndAddPage = new CPropertiesWnd(this, 150);
    m_aui.AddPane(m_wndAddPage, wxAuiPaneInfo()
                                    .Name("150")
                                    .Caption(wxString::FromUTF8("数据添加页"))
                                    .Right()
                                    .BestSize(260, 260)
                                    .CloseButton(false)
                                    .Icon(wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_MENU)));
    m_wndOutput = new COutputWnd(this, 149);
    m_aui.AddPane(m_wndOutput, wxAuiPaneInfo()
                                   .Name("149")
                                   .Caption(wxString::FromUTF8("数据窗口"))
                                   .Bottom()
                                   .Row(0)
                                   .Position(0)
                                   .BestSize(100, 260)
                                   .CloseButton(false)
                                   .Icon(wxArtProvider::GetBitmap(wxART_REPORT_VIEW, wxART_MENU)));
    m_wndJisuanshi = new CJisuanshiShow(this, 220);
    m_aui.AddPane(m_wndJisuanshi, wxAuiPaneInfo()
                                      .Name("220")
                                      .Caption(wxString::FromUTF8("选中行计算式显示窗口"))
                                      .Bottom()
                                      .Row(0)
                                      .Position(1)
                                      .BestSize(180, 260)
                                      .CloseButton(true));
    // The data-add page and the data table cannot be closed, for nothing
    // shows them again: they have no close box, and a floating one refuses
    // the close its own frame is asked for.
    Bind(wxEVT_AUI_PANE_CLOSE, [this](wxAuiManagerEvent& event) {
        const wxAuiPaneInfo* pane = event.GetPane();
        if (!pane || (pane->window != m_wndAddPage && pane->window != m_wndOutput)) {
            event.Skip();
            return;
        }
        // The event answers CanVeto() only once vetoed; a close that cannot
        // be refused is let through.
        event.Veto();
        if (!event.CanVeto())
            event.Veto(false);
    });
    // The data table takes three quarters of the bottom row, the formula pane the rest.
    m_aui.GetPane(m_wndOutput).dock_proportion = 300000;
    m_aui.GetPane(m_wndJisuanshi).dock_proportion = 100000;
    m_aui.LayOut();
    m_aui.RememberPlaces();
    // The plan is drawn once, at the size the docks' last layout leaves it:
    // a paint between the two layouts shows the background only.
    m_aui.SizeDocksWhenSized(
        [this] {
            if (COrdaline* control = GetCadControl())
                control->HoldPlan(false);
        },
        [this] {
            if (COrdaline* control = GetCadControl())
                control->HoldPlan(true);
        });
    BindCadCommands();
    BindSelectionCommands();
    BindFrameCommands();
    BindScaleColourCommands();
    BindUndoCommands();
    BindElementEditCommands();
    BindSplitCommands();
    BindDrawingSwitchCommands();
    BindKeys();
    Bind(wxEVT_ACTIVATE, &CChildFrame::OnChildActivate, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        FollowChangedRows();
    });
}

void CChildFrame::RowsChanged()
{
    m_bRowsChanged = true;
    if (m_bFollowQueued)
        return;
    m_bFollowQueued = true;
    CallAfter([this] {
        m_bFollowQueued = false;
        FollowChangedRows();
    });
}

void CChildFrame::FollowChangedRows()
{
    // A worker started after the change owns the rows until it ends; the
    // first idle time after it serves the change. A closing window shows
    // nothing more.
    if (!m_bRowsChanged || IsJinduRunning() || IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this))
        return;
    m_bRowsChanged = false;
    if (m_wndOutput)
        m_wndOutput->FollowSelectedRowFormula();
    if (const CVeltranoView* view = DrawingView(); view && view->m_pProject)
        openers::ShowRowCounts(*view->m_pProject);
}

void CChildFrame::OnChildActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    ProgramState& app = Program();
    app.RequestTableRefresh();
    AppFrame* mainFrame = GetAppFrame();
    if (!mainFrame)
        return;
    mainFrame->ShowStatusOf(this);
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    const bool installation =
        view && view->m_pProject && view->m_pProject->strProjectType != kDecorationProject;
    frame::CMainToolBar& bar = mainFrame->GetMainToolBar();
    const auto& buttons = frame::MainToolbarButtons();
    for (int position = 0; position < bar.GetCount() && position < kTutorialPosition; ++position) {
        const int id = buttons[static_cast<std::size_t>(position)].id;
        bar.SetButtonVisible(position, Holds(std::begin(kDrawingButtons), std::end(kDrawingButtons), id) ||
                                           (installation && Holds(std::begin(kInstallationButtons),
                                                                  std::end(kInstallationButtons), id)));
    }
    mainFrame->m_iBaseColourFlag = 0;
    FillDrawingBox();
    bar.AdjustLayout();
}

bool CChildFrame::HoldsPendingMeasurement() const
{
    COrdaline* control = GetCadControl();
    if (!control)
        return false;
    const auto lock = control->LockData();
    return std::ranges::any_of(control->CurrentElements(),
                               [control](const CCeliangLine* e) { return e && !control->OfRowInChange(*e); });
}

std::string CChildFrame::RowInChangeName() const
{
    const RowData* row = m_wndAddPage ? m_wndAddPage->m_pRowBeingModified : nullptr;
    return row ? CPropertiesWnd::NameOfRowInChange(*row) : std::string();
}

void CChildFrame::EndRowChange()
{
    if (CVeltranoView* view = DrawingView())
        view->EndRowChange();
}

void CChildFrame::OnCloseWindow(wxCommandEvent&)
{
    // The main frame's close asks about a pending measurement or a row
    // taken out for change.
    if (AppFrame* mainFrame = GetAppFrame())
        mainFrame->CloseChildWindow(this);
}

void CChildFrame::BindFrameCommands()
{
    Bind(wxEVT_MENU, &CChildFrame::OnCloseWindow, this, cmd::ID_CLOSE_DRAWING);
    // 恢复属性窗口位置: every pane docked at its place as the window opened,
    // a floating one too.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_aui.DockEveryPaneInPlace(); },
         cmd::ID_RESTORE_PANE_POSITIONS);
    // 记事本: the project's notebook, made empty the first time so that the
    // system's editor has a file to open.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        auto* view = dynamic_cast<CVeltranoView*>(GetView());
        if (!view || !view->m_pProject)
            return;
        const std::filesystem::path file = platform::Utf8Path(view->m_pProject->strFolder) / platform::Utf8Path("记事本.ini");
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            std::ofstream(file, std::ios::binary).close();
        wxLaunchDefaultApplication(platform::PathToWx(file));
    }, cmd::ID_NOTEPAD);
    // 刷新: the data table reloads, the selection clears, every element shows.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        COrdaline* control = GetCadControl();
        if (m_wndOutput)
            m_wndOutput->OnRefresh();
        if (control)
            control->SetFocus();
    }, cmd::ID_REFRESH);
    // 取消选择: a frame command leaves nothing pending in the control, so
    // there is nothing to end; bound so the item is the window's own.
    Bind(wxEVT_MENU, [](wxCommandEvent&) {}, cmd::ID_CANCEL_SELECTION);
    // 备份: a backup of the project, made by the view.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (auto* view = dynamic_cast<CVeltranoView*>(GetView()))
            view->BackupProject();
    }, cmd::ID_BACKUP);
    // A key that reaches the frame is the drawing's.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (COrdaline* control = GetCadControl())
            control->OnKeyDown(static_cast<unsigned>(event.GetKeyCode()), 1, 0);
        event.Skip();
    });
    // 功能 > 添加数据到工程: what the data-add page's button does.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (m_wndAddPage)
            m_wndAddPage->OnAddDataToProject();
    }, kAddDataCommand);
    // 设置功能: the settings window with the drawing window's pages.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenSettingsWindow(this, this); }, cmd::ID_SETTINGS_WINDOW);
    // 切换到汇总表视图: the project's summary window, opened or brought forward.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (COrdaline* control = GetCadControl()) {
            if (control->PasteState() == 1)
                return;
        }
        CVeltranoView* view = DrawingView();
        if (!view || !view->m_pProject || !view->m_pProject->pTable)
            return;
        // The window made now is filled as it opens; one brought forward
        // asks for its refresh itself.
        ProgramState& app = Program();
        app.m_iTableRefreshFlag = 0;
        openers::OpenTable(view->m_pProject->pTable.get(), kSummaryTable);
    }, kSummaryViewCommand);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
        const CVeltranoView* view = DrawingView();
        event.Enable(view && view->m_pProject && view->m_pProject->pTable);
    }, kSummaryViewCommand);
    AppFrame::MarkCommandsBuilt({cmd::ID_CLOSE_DRAWING, cmd::ID_RESTORE_PANE_POSITIONS, cmd::ID_NOTEPAD,
                                 cmd::ID_CANCEL_SELECTION, cmd::ID_REFRESH, cmd::ID_BACKUP, cmd::ID_ADD_DATA,
                                 cmd::ID_SETTINGS_WINDOW, kSummaryViewCommand});
}

bool CChildFrame::FocusKeepsEnter() const
{
    // A cell of the data table being edited takes Enter to end the edit,
    // whatever the toolkit says has the focus: a floating pane's frame may
    // hold the keyboard while the focus it last told of is elsewhere.
    if (const wxGrid* table = m_wndOutput ? m_wndOutput->Grid().GetWindow() : nullptr;
        table && table->IsCellEditControlShown())
        return true;
    // A floating pane's frame passes its keys to this window's too.
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus || FrameOfPane(focus) != this)
        return false;
    // The data table never adds the measurement: a selected cell there
    // takes Enter as the grid does, whatever is measured meanwhile.
    if (m_wndOutput && (focus == m_wndOutput || m_wndOutput->IsDescendant(const_cast<wxWindow*>(focus))))
        return true;
    // A one-line box takes Enter as its own end: a cell's editor, a find box.
    if (dynamic_cast<const wxTextEntry*>(focus)) {
        const auto* text = dynamic_cast<const wxTextCtrl*>(focus);
        if (!text || !text->IsMultiLine())
            return true;
    }
    for (const wxWindow* window = focus; window && window != this; window = window->GetParent())
        if (const auto* grid = dynamic_cast<const wxGrid*>(window); grid && grid->IsCellEditControlShown())
            return true;
    // On the canvas Enter first finishes the element being drawn.
    COrdaline* control = GetCadControl();
    if (control && (focus == control || control->IsDescendant(const_cast<wxWindow*>(focus))))
        return control->IsDrawingElement();
    return false;
}

bool CChildFrame::FocusKeepsF2() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus || FrameOfPane(focus) != this)
        return false;
    // F2 opens a grid's current cell for typing wherever the cell takes a
    // text, as in every window of the program; an open editor keeps it.
    for (const wxWindow* window = focus; window && window != this; window = window->GetParent())
        if (const auto* grid = dynamic_cast<const wxGrid*>(window))
            return grid->IsCellEditControlShown() || grid->CanEnableCellControl();
    return false;
}

void CChildFrame::BindKeys()
{
    // Enter is 添加数据到工程 wherever the window with the focus does not
    // use it itself; there the key goes on to that window.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (FocusKeepsEnter()) {
            event.Skip();
            return;
        }
        wxCommandEvent add(wxEVT_MENU, kAddDataCommand);
        add.SetEventObject(this);
        GetEventHandler()->ProcessEvent(add);
    }, m_iEnterKeyCommand);
    // F2 is 底图选择状态 unless the focused grid opens its cell with it.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (FocusKeepsF2()) {
            event.Skip();
            return;
        }
        wxCommandEvent select(wxEVT_MENU, kBaseSelectCommand);
        select.SetEventObject(this);
        GetEventHandler()->ProcessEvent(select);
    }, m_iF2KeyCommand);
    wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_F3, cmd::ID_SELECT_MODE},
                                 {wxACCEL_NORMAL, WXK_F4, cmd::ID_RULER_MODE},
                                 {wxACCEL_NORMAL, WXK_F5, cmd::ID_MEASURE_AREA},
                                 {wxACCEL_NORMAL, WXK_F6, cmd::ID_COUNT_MARK},
                                 {wxACCEL_NORMAL, WXK_F7, cmd::ID_ELEMENT_PROPERTIES},
                                 {wxACCEL_CTRL, 'F', cmd::ID_FIND},
                                 {wxACCEL_ALT, 'X', cmd::ID_EXPLODE_BLOCK},
                                 {wxACCEL_CTRL, 'E', cmd::ID_SHOW_ELEMENT_QUANTITIES},
                                 {wxACCEL_CTRL, 'B', cmd::ID_SPLIT_QUANTITIES},
                                 {wxACCEL_NORMAL, WXK_F2, m_iF2KeyCommand},
                                 {wxACCEL_NORMAL, WXK_RETURN, m_iEnterKeyCommand},
                                 {wxACCEL_NORMAL, WXK_NUMPAD_ENTER, m_iEnterKeyCommand}};
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

void CChildFrame::Update()
{
    if (!m_aui.IsLayingOut())
        wxDocMDIChildFrame::Update();
}

CChildFrame::~CChildFrame()
{
    if (m_iTemplatesListener != 0)
        Program().ItemTemplates().Forget(m_iTemplatesListener);
    m_aui.UnInit();
    wxWindow::UnreserveControlId(m_iEnterKeyCommand);
    wxWindow::UnreserveControlId(m_iF2KeyCommand);
}

void LoadItemTemplateFile(CChildFrame& frame)
{
    ItemTemplateOwner& owner = Program().ItemTemplates();
    frame.m_templatesRead = owner.Read();
    frame.m_pTemplateLibrary = std::make_unique<LibraryMap>(CopyLibrary(frame.m_templatesRead));
    if (frame.m_iTemplatesListener == 0)
        frame.m_iTemplatesListener = owner.Listen([&frame] { frame.ItemTemplatesChanged(); });
}

void CChildFrame::SaveItemTemplates()
{
    if (!m_pTemplateLibrary)
        return;
    // Told of its own save, the window has nothing of its own left to make
    // on the new content.
    m_bSavingTemplates = true;
    try {
        Program().ItemTemplates().Write(m_templatesRead, *m_pTemplateLibrary);
    } catch (...) {
        m_bSavingTemplates = false;
        throw;
    }
    m_bSavingTemplates = false;
}

void CChildFrame::ItemTemplatesChanged()
{
    if (!m_pTemplateLibrary)
        return;
    LibraryMap now = Program().ItemTemplates().Read();
    auto rebased = std::make_unique<LibraryMap>(CopyLibrary(now));
    if (!m_bSavingTemplates)
        ApplyItemTemplateChange(*rebased, m_templatesRead, *m_pTemplateLibrary);
    m_templatesRead = std::move(now);
    // A copy that reads as before keeps its records, so the editor and the
    // pickers keep their places in it.
    if (AdoptOrigins(*m_pTemplateLibrary, *rebased))
        return;
    const std::unique_ptr<LibraryMap> old = std::exchange(m_pTemplateLibrary, std::move(rebased));
    if (m_wndAddPage)
        m_wndAddPage->ItemTemplatesReplaced();
}

LibraryMap* CChildFrame::NormLibrary()
{
    if (m_mapNormLibrary)
        return m_mapNormLibrary.get();
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    return view && view->m_pProject ? &CachedNormLibrary(m_mapNormLibrary, view->m_pProject) : nullptr;
}

bool CChildFrame::SettingsProjectType(std::string& type) const
{
    auto* view = dynamic_cast<CVeltranoView*>(GetView());
    if (!view || !view->m_pProject)
        return false;
    type = view->m_pProject->strProjectType;
    return true;
}

void CChildFrame::ReadSettingsElementSizes(std::array<float, 6>& sizes)
{
    if (m_wndAddPage)
        m_wndAddPage->ReadElementSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
}

void CChildFrame::SettingsChanged(SettingsChange change, const std::array<float, 6>& sizes)
{
    CPropertiesWnd* pane = m_wndAddPage;
    COutputWnd* table = m_wndOutput;
    switch (change) {
    case SettingsChange::None:
        break;
    case SettingsChange::PropertyGroups:
        if (pane)
            pane->RebuildPropertyGroups();
        break;
    case SettingsChange::RelatedItemGrid:
        if (pane)
            pane->RebuildRelatedItemGrid();
        break;
    case SettingsChange::ItemTrees:
        if (pane) {
            pane->FillRelatedItemTree();
            pane->FillMainItemTree();
        }
        break;
    case SettingsChange::Columns:
        if (table)
            table->ResetColumns();
        break;
    case SettingsChange::ElementSizes:
        if (pane)
            pane->WriteElementSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]);
        break;
    case SettingsChange::Precision:
        if (pane)
            pane->ApplyPrecisionSettings();
        break;
    case SettingsChange::Sync:
        if (pane)
            pane->ApplySyncSettings();
        break;
    case SettingsChange::BaseColour:
        if (pane)
            pane->ApplyBaseDrawingColour();
        break;
    case SettingsChange::Wiring:
        if (pane)
            pane->ApplyWiringSettings();
        break;
    case SettingsChange::ElementDefaults:
        if (pane)
            pane->ApplyElementDefaults();
        break;
    }
}
