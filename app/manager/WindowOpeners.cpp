#include "app/manager/WindowOpeners.h"

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "ui/VeltranoDoc.h"
#include "ui/CommandIds.h"
#include "ui/MainToolBar.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/TreeNodes.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/PhaseTimes.h"
#include "platform/Worker.h"
#include "platform/WxText.h"
#include "tables/DialogHuizong.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"
#include "tables/TableView.h"

#include <wx/checkbox.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A child frame just made is brought forward, and its menu bar shown in the
// main frame, in the main frame's first and second idle time (wxGTK). The
// menu bar then takes its height from the main frame's client area after
// the child has been laid out, and often painted: for a drawing window
// another layout and another drawing of its whole plan. Done now, the
// child's first size already leaves the bar its room.
void ShowAsActiveChild(wxMDIChildFrame& child)
{
#ifdef __WXGTK__
    if (wxMDIParentFrame* main = child.GetMDIParent()) {
        main->OnInternalIdle();
        main->OnInternalIdle();
    }
#else
    child.Activate();
#endif
}

constexpr const char* kManagerTitle = "工程管理器";
// After the name of every window of a project in review: the estimator sees
// that the changes made there are kept apart as review changes.
constexpr const char* kReviewMark = "（审核状态）";

// A table or drawing window's title and tab: its name, then its project's,
// as two projects open side by side have windows of the same names.
wxString WindowTitle(const std::string& name, const Project* project)
{
    wxString title = platform::ToWx(name);
    if (!project)
        return title;
    if (!project->strName.empty())
        title += wxString::FromUTF8(" - ") + platform::ToWx(project->strName);
    if (project->iShenji == 1)
        title += wxString::FromUTF8(kReviewMark);
    return title;
}

std::vector<CVeltranoDoc*> DocumentsOf(const wxDocTemplate* docTemplate)
{
    std::vector<CVeltranoDoc*> documents;
    wxDocManager* manager = wxGetApp().GetDocManager();
    if (!manager || !docTemplate)
        return documents;
    for (wxDocument* document : manager->GetDocumentsVector())
        if (document->GetDocumentTemplate() == docTemplate)
            if (auto* doc = dynamic_cast<CVeltranoDoc*>(document))
                documents.push_back(doc);
    return documents;
}

template <class View>
View* FirstView(wxDocument* document)
{
    for (wxView* view : document->GetViewsVector())
        if (auto* found = dynamic_cast<View*>(view))
            return found;
    return nullptr;
}

wxMDIChildFrame* FrameOf(const wxView* view)
{
    return view ? dynamic_cast<wxMDIChildFrame*>(view->GetFrame()) : nullptr;
}

// A new document of the template with its window, as the framework's "new"
// makes one, without asking which template.
CVeltranoDoc* NewDocument(wxDocTemplate* docTemplate)
{
    wxDocument* document = docTemplate->CreateDocument(wxString(), wxDOC_NEW);
    if (!document)
        return nullptr;
    document->SetDocumentName(docTemplate->GetDocumentName());
    if (!document->OnNewDocument()) {
        document->DeleteAllViews();
        return nullptr;
    }
    return dynamic_cast<CVeltranoDoc*>(document);
}

void SetDocumentTitle(wxDocument& document, const wxString& title)
{
    document.SetTitle(title);
    for (wxView* view : document.GetViewsVector())
        view->OnChangeFilename();
}

bool IsLiveWindow(const wxWindow* window)
{
    auto holds = [window](const auto& self, const wxWindow* parent) -> bool {
        if (parent == window)
            return true;
        for (const wxWindow* child : parent->GetChildren())
            if (self(self, child))
                return true;
        return false;
    };
    for (const wxWindow* top : wxTopLevelWindows)
        if (holds(holds, top))
            return true;
    return false;
}

// What a new drawing window shows on the main toolbar: the measurement
// colour, the base-drawing colour mode and the lock, as the settings say.
void SetDrawingToolbar(CMainFrame& mainFrame, const SetDituCeliang& settings)
{
    frame::CMainToolBar& bar = mainFrame.GetMainToolBar();
    bar.GetColorButton().SetColor(settings.redCL, settings.greenCL, settings.blueCL);
    bar.GetColorButton().Redraw();
    const int basePosition = bar.CommandToIndex(cmd::ID_BASE_COLOUR);
    if (settings.iDituColor == 0) {
        bar.SetButtonImage(basePosition, cmd::IMAGE_BASE_GREY);
        mainFrame.m_iBaseColourFlag = 0;
    } else if (settings.iDituColor == 1) {
        bar.SetButtonImage(basePosition, cmd::IMAGE_BASE_OWN);
        mainFrame.m_iBaseColourFlag = 1;
    }
    const int lockPosition = bar.CommandToIndex(cmd::ID_LOCK);
    if (settings.iLock == 1) {
        bar.SetButtonImage(lockPosition, cmd::IMAGE_LOCK_CLOSED);
        mainFrame.m_iLockFlag = 1;
    } else if (settings.iLock == 0) {
        bar.SetButtonImage(lockPosition, cmd::IMAGE_LOCK_OPEN);
        mainFrame.m_iLockFlag = 0;
    }
    bar.AdjustLayout();
}

}  // namespace

void FillHeightCombo(CMainFrame& mainFrame, Project& project)
{
    CMFCToolBarLiguan* combo = mainFrame.GetMainToolBar().GetHeightCombo();
    if (!combo)
        return;
    combo->SetDroppedWidth(380);
    combo->RemoveAllItems();
    if (project.database) {
        try {
            for (const std::string& riser : ManageFile().Access_ReadLiguan(project.Db()))
                combo->Append(platform::ToWx(riser));
        } catch (const std::exception&) {
            // An unreadable list leaves the box empty; the window still opens.
        }
    }
    combo->SetValue(wxString());
}

wxDocTemplate* FindDocTemplate(const char* docName)
{
    wxDocManager* manager = wxGetApp().GetDocManager();
    if (!manager)
        return nullptr;
    for (wxList::compatibility_iterator node = manager->GetTemplates().GetFirst(); node; node = node->GetNext()) {
        auto* docTemplate = static_cast<wxDocTemplate*>(node->GetData());
        if (docTemplate->GetDocumentName() == docName)
            return docTemplate;
    }
    return nullptr;
}

wxMDIChildFrame* OpenManagerWindow(CMainFrame* mainFrame)
{
    wxDocTemplate* docTemplate = FindDocTemplate(kManageDocName);
    if (!docTemplate)
        return nullptr;
    wxMDIChildFrame* frame = nullptr;
    const std::vector<CVeltranoDoc*> documents = DocumentsOf(docTemplate);
    if (!documents.empty()) {
        if (mainFrame) {
            wxAuiPaneInfo& toolbar = mainFrame->GetAuiManager().GetPane("382");
            if (toolbar.IsOk()) {
                toolbar.Show();
                mainFrame->GetAuiManager().Update();
            }
            mainFrame->GetMainToolBar().AdjustLayout();
        }
        frame = FrameOf(documents.front()->GetFirstView());
        if (frame)
            frame->Activate();
    } else if (CVeltranoDoc* document = NewDocument(docTemplate)) {
        SetDocumentTitle(*document, wxString::FromUTF8(kManagerTitle));
        frame = FrameOf(document->GetFirstView());
        if (auto* manager = dynamic_cast<CManageFrame*>(frame))
            manager->OnChildActivate();
    }

    // An update has just been installed: its marker goes, and the program
    // closes shortly, so that the next start runs the new version cleanly.
    std::error_code ec;
    const std::filesystem::path marker = platform::ProgramPath(kUpdateMarkerFile);
    if (std::filesystem::exists(marker, ec)) {
        std::filesystem::remove(marker, ec);
        CloseWindowThread5s(mainFrame);
    }
    return frame;
}

wxMDIChildFrame* OpenTableWindow(CMainFrame*, TableClass* table, const std::string& tableName)
{
    if (!table)
        return nullptr;
    CVeltranoApp& app = wxGetApp();
    wxDocTemplate* docTemplate = FindDocTemplate(kHuizongDocName);
    if (!docTemplate)
        return nullptr;
    // The bill summary opens, refreshes and lays out its panes as the
    // quantity summary does.
    const bool summary = tableName == kSummaryTable || tableName == kBillSummaryTable;

    // One table window per row table and kind: a project's summary and its
    // calculation detail stand side by side, each brought forward by its
    // own request. The summary also refreshes when it becomes active.
    for (CVeltranoDoc* document : DocumentsOf(docTemplate)) {
        if (document->m_pTable != table)
            continue;
        for (wxView* view : document->GetViewsVector()) {
            auto* tableView = dynamic_cast<CTableView*>(view);
            if (!tableView || tableView->TableKind() != tableName)
                continue;
            wxMDIChildFrame* frame = FrameOf(view);
            if (summary)
                app.RequestTableRefresh();
            if (frame)
                frame->Activate();
            return frame;
        }
    }

    // The new window's view and frame take their kind from here.
    app.m_strTableName = tableName;
    CVeltranoDoc* document = NewDocument(docTemplate);
    if (!document)
        return nullptr;
    document->m_pTable = table;
    SetDocumentTitle(*document, WindowTitle(tableName, table->pProject));
    CTableView* view = FirstView<CTableView>(document);
    if (!view)
        return nullptr;
    if (table->pProject)
        view->OpenProjectDatabase(*table->pProject);
    view->LoadReconciliationState();
    if (!summary)
        view->m_iSummaryMode = 4;
    // Every key ticked and every value listed: the whole project is shown
    // until the user narrows it. The other kinds start with 家装 (mode 4).
    auto* frame = dynamic_cast<CTableFrame*>(FrameOf(view));
    if (frame && frame->GetFilterPane()) {
        CTableGuolv& pane = *frame->GetFilterPane();
        CDialogHuizong& panel = *pane.GetPanel();
        panel.SetTableKind(tableName);
        if (!summary)
            panel.FloorSwitch()->SetValue(true);
        pane.RebuildFilterKeySets();
        if (summary && table->pProject) {
            if (CTableRow* rows = frame->GetRowPane())
                rows->SetupDetailRowColumns(*table->pProject);
            if (CShenRow* rows = frame->GetReviewRowPane())
                rows->SetupReviewRowColumns(*table->pProject);
            frame->ShowReviewPanes(tableName == kSummaryTable && view->m_iReconcileMode == 1);
        }
        panel.ApplySummaryOptions();
    }
    return FrameOf(view);
}

wxMDIChildFrame* OpenDrawingWindow(CMainFrame* mainFrame, Drawing* drawing, CXTreeCtrl*)
{
    if (!drawing || !drawing->pProject)
        return nullptr;
    Project& project = *drawing->pProject;
    CVeltranoApp& app = wxGetApp();
    wxDocTemplate* docTemplate = FindDocTemplate(kVeltranoDocName);
    if (!docTemplate)
        return nullptr;
    for (CVeltranoDoc* document : DocumentsOf(docTemplate)) {
        if (document->m_pDrawing != drawing)
            continue;
        wxMDIChildFrame* frame = FrameOf(FirstView<CVeltranoView>(document));
        if (frame)
            frame->Activate();
        app.RequestTableRefresh();
        return frame;
    }

    platform::PhaseStart("drawing window opened");
    app.RequestTableRefresh();
    CVeltranoDoc* document = NewDocument(docTemplate);
    platform::PhaseMark("document and frame made");
    if (!document)
        return nullptr;
    document->m_pTable = project.pTable.get();
    document->m_pDrawing = drawing;
    SetDocumentTitle(*document, WindowTitle(drawing->strName, &project));
    CVeltranoView* view = FirstView<CVeltranoView>(document);
    if (!view)
        return nullptr;
    // Before anything the control may send asks for the templates.
    if (CChildFrame* frame = view->GetChildFrame())
        LoadItemTemplateFile(*frame);

    view->m_pProject = &project;
    view->m_strAppFolderA = app.m_strAppFolderA;
    view->m_strProjectFolder = project.strFolder;
    view->m_strFileName = drawing->strFileName;
    view->m_pDrawing = drawing;
    if (mainFrame) {
        mainFrame->m_iBaseColourFlag = 0;
        SetDrawingToolbar(*mainFrame, app.AppSettings.m_setDituCeliang);
        FillHeightCombo(*mainFrame, project);
    }
    view->m_listProject.clear();
    for (const auto& registered : app.m_listProject)
        view->m_listProject.push_back(registered.get());
    view->m_iSelectXian = app.AppSettings.m_setTongbu.iSelectXian;
    view->m_iSelectLiguan = app.AppSettings.m_setTongbu.iSelectLiguan;
    view->m_iXiugaiXian = app.AppSettings.m_setTongbu.iXiugaiXian;
    view->m_iSelect = app.AppSettings.m_setSelectCL.iSelect;
    view->ReadCeliangChicun();
    if (CChildFrame* frame = view->GetChildFrame())
        ShowAsActiveChild(*frame);
    platform::PhaseMark("frame shown");
    // A drawing that cannot be read leaves an empty window behind its message.
    const bool shown = view->ShowDrawing();
    platform::PhaseMark("drawing shown");
    // The page's increment variables and related items, then the data table's columns and
    // rows, once the view has its records.
    if (CChildFrame* frame = view->GetChildFrame(); frame && frame->m_wndOutput && frame->m_wndAddPage) {
        frame->m_wndAddPage->LoadIncrementData();
        frame->m_wndAddPage->FillRelatedItemGrid();
        frame->m_wndOutput->SetupColumns();
    }
    platform::PhaseMark("data pages filled");
    // The formula pane as the user last left it (37492).
    if (CChildFrame* frame = view->GetChildFrame(); frame && frame->m_wndJisuanshi) {
        frame->GetAuiManager().GetPane(frame->m_wndJisuanshi).Show(app.AppSettings.m_setJisuanshiShow.strVal != "0");
        frame->GetAuiManager().LayOut();
    }
    platform::PhaseMark("panes laid out");
    // Once the window shows, what the drawing needs before it can be measured.
    if (CChildFrame* frame = view->GetChildFrame(); frame && shown) {
        wxWeakRef<CChildFrame> opened(frame);
        frame->CallAfter([opened] {
            if (opened)
                AdviseOnOpenedDrawing(*opened);
        });
    }
    return FrameOf(view);
}

void AdviseOnOpenedDrawing(CChildFrame& frame)
{
    COrdaline* cad = frame.GetCadControl();
    const auto* view = dynamic_cast<const CVeltranoView*>(frame.GetView());
    if (!cad || !view || !view->m_pDrawing)
        return;
    bool allLayersOff = false;
    bool pictureWithoutScale = false;
    {
        const auto lock = cad->LockData();
        const DissectCadFile* drawing = cad->Dissect();
        if (!drawing)
            return;
        // A file whose layers are all switched off opens as an empty window,
        // which looks like a drawing that failed to load. Asked only when
        // switching layers on brings something back (frozen layers stay).
        const auto& entities = drawing->m_arrEntities;
        const auto offLayer = [&](const CAD_META& meta) {
            const CAD_LAYER* layer = meta.pEntity ? drawing->FindLayer(meta.pEntity->strLayer) : nullptr;
            return layer && !layer->bOn && !layer->bFrozen;
        };
        allLayersOff = std::none_of(entities.begin(), entities.end(),
                                    [&](const CAD_META& meta) { return drawing->IsShown(meta); }) &&
                       std::any_of(entities.begin(), entities.end(), offLayer);
        // A picture measures in pixels until the set-scale command has
        // given it its two scales. A drawing just added holds the reader's
        // model, without the picture copy's name: the entity tells.
        pictureWithoutScale =
            view->m_pDrawing->strBilichiZ.empty() &&
            std::any_of(entities.begin(), entities.end(),
                        [](const CAD_META& meta) { return meta.iKind == CAD_KIND_PICTURE && meta.pEntity; });
    }
    if (allLayersOff) {
        if (platform::AskYesNo(platform::ToWx("这张图纸的图层在文件中全部是关闭的，所以图形区是空的。\n是否显示所有底图图元？"), &frame)) {
            wxCommandEvent showAll(wxEVT_MENU, cmd::ID_SHOW_ALL_BASE);
            showAll.SetEventObject(&frame);
            frame.GetEventHandler()->ProcessEvent(showAll);
        }
    } else if (pictureWithoutScale) {
        platform::Inform(platform::ToWx("这张图纸是图片，还没有设置比例，测量出的长度和面积不是实际尺寸。\n"
                                        "测量前请先画一条水平和一条垂直测量线并选中，然后点击工具栏上的“设置比例”，"
                                        "输入它们的实际长度。"),
                         &frame);
    }
}

void CloseWindowThread5s(wxWindow* window)
{
    if (!window)
        return;
    // The thread only waits; the window is looked up and closed on the
    // user-interface thread, and only if it still exists by then.
    std::thread([window] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        platform::PostToUi([window] {
            if (IsLiveWindow(window))
                window->Close();
        });
    }).detach();
}

bool ProjectHasOpenWindows(const Project& project)
{
    for (const char* name : {kHuizongDocName, kVeltranoDocName})
        for (const CVeltranoDoc* document : DocumentsOf(FindDocTemplate(name))) {
            if (document->m_pTable && document->m_pTable->pProject == &project)
                return true;
            if (document->m_pDrawing && document->m_pDrawing->pProject == &project)
                return true;
        }
    return false;
}

void RetitleDrawingWindows(const Drawing& drawing)
{
    for (CVeltranoDoc* document : DocumentsOf(FindDocTemplate(kVeltranoDocName)))
        if (document->m_pDrawing == &drawing)
            SetDocumentTitle(*document, WindowTitle(drawing.strName, drawing.pProject));
}

void ShowReviewInProjectTables(const Project& project)
{
    for (CTableFrame* frame : CTableFrame::OpenOver(project.pTable.get()))
        frame->ShowReviewStarted();
}

void RetitleProjectWindows(const Project& project)
{
    for (const char* name : {kHuizongDocName, kVeltranoDocName})
        for (CVeltranoDoc* document : DocumentsOf(FindDocTemplate(name))) {
            if (document->m_pDrawing) {
                if (document->m_pDrawing->pProject == &project)
                    SetDocumentTitle(*document, WindowTitle(document->m_pDrawing->strName, &project));
            } else if (document->m_pTable && document->m_pTable->pProject == &project) {
                if (const CTableView* view = FirstView<CTableView>(document))
                    SetDocumentTitle(*document, WindowTitle(view->TableKind(), &project));
            }
        }
}
