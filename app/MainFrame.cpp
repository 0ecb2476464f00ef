#include "app/MainFrame.h"

#include "app/VeltranoApp.h"
#include "ui/AppLook.h"
#include "ui/ColourPresets.h"
#include "ui/DeferredPaintToolBar.h"
#include "ui/CommandIds.h"
#include "ui/Icons.h"
#include "ui/MainToolBar.h"
#include "ui/MenuResources.h"
#include "ui/PendingMeasurement.h"
#include "ui/TabCloseBox.h"
#include "app/manager/ManageFrame.h"
#include "app/manager/ManageTreeWnd.h"
#include "app/manager/WindowOpeners.h"
#include "app/project/DialogGengxin.h"
#include "app/project/DialogGongju.h"
#include "app/project/DialogLianxi.h"
#include "app/project/DialogSetting.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/AppHelpers.h"
#include "ui/DialogJindu.h"
#include "app/shell/SiteAddresses.h"
#include "updater/IniFile.h"
#include "app/shell/UpdateCheck.h"
#include "platform/AtomicFile.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/app.h>
#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kPendingQuestion = "图形区还存在当前测量图元没有添加到工程，是否继续退出图形窗口？";

// What closing the child window asks first, in order: a row in change,
// named (the project keeps it as stored, the change is lost), then a
// pending measurement, which is lost.
std::vector<wxString> CloseQuestions(const wxMDIChildFrame* child)
{
    std::vector<wxString> questions;
    const auto* holder = dynamic_cast<const CPendingMeasurementHolder*>(child);
    if (!holder)
        return questions;
    if (const std::string row = holder->RowInChangeName(); !row.empty())
        questions.push_back(wxString::FromUTF8(RowInChangeQuestion(row, "退出图形窗口")));
    if (holder->HoldsPendingMeasurement())
        questions.push_back(wxString::FromUTF8(kPendingQuestion));
    return questions;
}

// Every question of the child answered 是; Escape and the close box are 否.
bool ConfirmClose(const std::vector<wxString>& questions, wxWindow* parent)
{
    return std::ranges::all_of(questions, [parent](const wxString& q) { return platform::AskYesNo(q, parent); });
}

// The profile value that holds the look beside "窗口样式.ini".
constexpr const char* kLookProfileKey = "vt_20140701";

// The tutorial opened by 帮助 > 打开教程, in the program folder.
constexpr const char* kTutorialFile = "教程.pdf";

// Calculators tried in order; the first one on the search path is started.
constexpr const char* kCalculators[] = {"gnome-calculator", "kcalc",         "galculator",
                                        "mate-calc",        "qalculate-gtk", "xcalc"};

void CollectMenuIds(const wxMenu* menu, std::unordered_set<int>& ids)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu())
            CollectMenuIds(item->GetSubMenu(), ids);
        else if (!item->IsSeparator())
            ids.insert(cmd::CommandOfMenuId(item->GetId()));
    }
}

// Every command that the program's menus and toolbars carry.
const std::unordered_set<int>& KnownCommands()
{
    static const std::unordered_set<int> known = [] {
        std::unordered_set<int> ids;
        for (int bar : {cmd::IDR_MAINFRAME, cmd::IDR_MANAGE, cmd::IDR_DRAWING, cmd::IDR_TABLE}) {
            std::unique_ptr<wxMenuBar> menuBar(frame::CreateMenuBar(bar));
            for (std::size_t i = 0; i < menuBar->GetMenuCount(); ++i)
                CollectMenuIds(menuBar->GetMenu(i), ids);
        }
        for (int popup : {403, 404, 405, 406, 407, 414, 430, 431, 433, 451, 367, 452}) {
            std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(popup));
            CollectMenuIds(menu.get(), ids);
        }
        for (const auto& button : frame::MainToolbarButtons())
            ids.insert(button.id);
        ids.insert(cmd::ID_OPEN_TUTORIAL_MANAGER);
        return ids;
    }();
    return known;
}

std::filesystem::path FindOnSearchPath(std::string_view program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

wxString SupportNotSetText()
{
    return AddressNotSetMessage(wxString::FromUTF8("在线支持页面"));
}

}  // namespace

CMainFrame::CMainFrame()
    : wxMDIParentFrame(nullptr, wxID_ANY, wxTheApp->GetAppDisplayName(), wxDefaultPosition,
                       wxSize(1280, 800))
{
    LookRef() = static_cast<int>(wxConfigBase::Get()->ReadLong(kLookProfileKey, cmd::kDefaultLook));
    m_iLockFlag = 0;
    m_iBaseColourFlag = 0;

    // A missing icon file is no reason to stop or to bother the user.
    const auto iconFile = platform::ProgramPath("brevanta.svg");
    if (std::error_code ec; std::filesystem::is_regular_file(iconFile, ec)) {
        const wxBitmapBundle icon =
            wxBitmapBundle::FromSVGFile(platform::PathToWx(iconFile), wxSize(32, 32));
        if (icon.IsOk())
            SetIcon(icon.GetIcon(wxSize(32, 32)));
    }

    m_aui.SetManagedWindow(this);
    CreateBars();
    ApplyStoredLook();

    for (int look = cmd::kFirstLook; look <= cmd::kLastLook; ++look)
        Bind(wxEVT_MENU, &CMainFrame::OnLookCommand, this, look);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolbar, this, cmd::ID_VIEW_TOOLBAR);
    Bind(wxEVT_MENU, &CMainFrame::OnViewToolbar, this, cmd::ID_VIEW_COLOR_TOOLBAR);
    Bind(wxEVT_MENU, &CMainFrame::OnViewStatusBar, this, cmd::ID_VIEW_STATUS_BAR);
    Bind(wxEVT_MENU, &CMainFrame::OnCustomize, this, cmd::ID_CUSTOMIZE);
    Bind(wxEVT_MENU, &CMainFrame::OnWindowManager, this, cmd::ID_WINDOW_MANAGER);
    Bind(wxEVT_MENU, &CMainFrame::OnOpenTutorial, this, cmd::ID_OPEN_TUTORIAL);
    Bind(wxEVT_MENU, &CMainFrame::OnOpenTutorial, this, cmd::ID_OPEN_TUTORIAL_MANAGER);
    Bind(wxEVT_MENU, &CMainFrame::OnPathSettings, this, cmd::ID_PATH_SETTINGS);
    Bind(wxEVT_MENU, &CMainFrame::OnNewProject, this, cmd::ID_NEW_PROJECT);
    Bind(wxEVT_MENU, &CMainFrame::OnMyDocuments, this, cmd::ID_MY_DOCUMENTS);
    Bind(wxEVT_MENU, &CMainFrame::OnContact, this, cmd::ID_CONTACT);
    for (int id : {cmd::ID_CLOSE_CHILD, cmd::ID_CLOSE_DRAWING}) {
        Bind(wxEVT_MENU, &CMainFrame::OnCloseChild, this, id);
        Bind(wxEVT_UPDATE_UI,
             [this](wxUpdateUIEvent& event) { event.Enable(IsClosableChild(GetActiveChild())); }, id);
    }
    // A title change gives a tab its plain label back: the boxes are seen
    // to whenever the program is idle.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        GiveTabsCloseBoxes();
        event.Skip();
    });
    wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, WXK_F4, cmd::ID_CLOSE_CHILD},
                                 {wxACCEL_CTRL, 'W', cmd::ID_CLOSE_CHILD}};
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    Bind(wxEVT_MENU, &CMainFrame::OnCalculator, this, cmd::ID_CALCULATOR);
    Bind(wxEVT_MENU, &CMainFrame::OnOnlineSupport, this, cmd::ID_ONLINE_SUPPORT);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, cmd::ID_APP_ABOUT);
    Bind(wxEVT_MENU, &CMainFrame::OnVersionUpgrade, this, cmd::ID_VERSION_UPGRADE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, cmd::ID_APP_EXIT);
    // The frame shows no context menu of its own.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});

    wxEvtHandler::AddFilter(&m_rightButtonFilter);
    StartUpdateCheck();
}

void CMainFrame::Update()
{
    if (!m_aui.IsLayingOut())
        wxMDIParentFrame::Update();
}

CMainFrame::~CMainFrame()
{
    // The child windows go after this frame's members: whatever they ask
    // of the main frame as they go finds none.
    if (GetAppFrame() == this)
        SetAppFrame(nullptr);
    wxEvtHandler::RemoveFilter(&m_rightButtonFilter);
    m_aui.UnInit();
}

bool CMainFrame::TryBefore(wxEvent& event)
{
    // Menu items carry aliases of their commands; hand their events on under
    // the command's own id, to the active child first as for any command.
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_MENU || type == wxEVT_UPDATE_UI) &&
        dynamic_cast<wxMenu*>(event.GetEventObject()) && cmd::IsMenuAlias(event.GetId())) {
        const int command = cmd::CommandOfMenuId(event.GetId());
        if (type == wxEVT_MENU) {
            const auto& original = static_cast<wxCommandEvent&>(event);
            wxCommandEvent translated(wxEVT_MENU, command);
            translated.SetEventObject(original.GetEventObject());
            translated.SetInt(original.GetInt());
            translated.SetString(original.GetString());
            GetEventHandler()->ProcessEvent(translated);
        } else {
            auto& original = static_cast<wxUpdateUIEvent&>(event);
            wxUpdateUIEvent translated(command);
            translated.SetEventObject(original.GetEventObject());
            GetEventHandler()->ProcessEvent(translated);
            if (translated.GetSetEnabled())
                original.Enable(translated.GetEnabled());
            if (translated.GetSetChecked())
                original.Check(translated.GetChecked());
            if (translated.GetSetText())
                original.SetText(translated.GetText());
        }
        return true;
    }
    return wxMDIParentFrame::TryBefore(event);
}

void CMainFrame::CreateBars()
{
    SetMenuBar(frame::CreateMenuBar(cmd::IDR_MAINFRAME));

    m_wndToolBar = std::make_unique<frame::CMainToolBar>(this, cmd::IDR_MAIN_TOOLBAR);
    auto& bar = *m_wndToolBar;
    // Until a child window is active, only the project manager's first
    // buttons and the tutorial are offered.
    for (int i = 3; i < 72; ++i)
        bar.SetButtonVisible(i, false);
    bar.SetButtonChecked(bar.CommandToIndex(cmd::ID_LOCK), false);
    bar.SetButtonIndeterminate(bar.CommandToIndex(cmd::ID_REFRESH), true);
    bar.GetHeightCombo()->SetDroppedWidth(300);
    bar.AdjustLayout();
    bar.GetBar()->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CMainFrame::OnToolDropDown, this);
    // A drawing chosen in the drawing box is the active window's command,
    // with the chosen name as its text.
    bar.GetDrawingCombo()->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
        wxCommandEvent command(wxEVT_MENU, cmd::ID_DRAWING_COMBO);
        command.SetEventObject(event.GetEventObject());
        command.SetString(event.GetString());
        GetEventHandler()->ProcessEvent(command);
    });
    // The function keys are the active window's (its tools: F4 the ruler,
    // F5 the area ...), wherever the focus is: the toolkit offers a key to
    // the accelerators of the focused window's parents only, and a box of
    // the bar has the main frame for its parent, not that window. Typing
    // in the boxes keeps every other key.
    for (wxWindow* box : {static_cast<wxWindow*>(bar.GetHeightCombo()), static_cast<wxWindow*>(bar.GetDrawingCombo())})
        box->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            const int key = event.GetKeyCode();
            wxMDIChildFrame* child = GetActiveChild();
            const int command = child && key >= WXK_F1 && key <= WXK_F24 && child->GetAcceleratorTable()->IsOk()
                                    ? child->GetAcceleratorTable()->GetCommand(event)
                                    : -1;
            if (command == -1) {
                event.Skip();
                return;
            }
            wxCommandEvent run(wxEVT_MENU, command);
            run.SetEventObject(child);
            child->GetEventHandler()->ProcessEvent(run);
        });
    m_aui.AddPane(bar.GetBar(), wxAuiPaneInfo()
                                    .Name("382")
                                    .Caption(wxString::FromUTF8("标准"))
                                    .ToolbarPane()
                                    .Top()
                                    .Row(0)
                                    .Gripper(true));

    // The colour toolbar only lends its images to the colour menu; it stays
    // hidden unless the user shows it.
    m_wndColorBar = new CDeferredPaintToolBar(this, cmd::IDR_COLOR_TOOLBAR,
                                              wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
    m_wndColorBar->SetToolBitmapSize(frame::kIconSize);
    for (const auto& preset : frame::kColourPresets) {
        const wxString text = wxString::FromUTF8(preset.text);
        m_wndColorBar->AddTool(preset.elementCommand, text,
                               frame::ColourSwatch(wxColour(preset.red, preset.green, preset.blue)),
                               text);
    }
    m_wndColorBar->AddTool(cmd::ID_ELEMENT_COLOUR_MORE, wxString::FromUTF8(frame::kMoreColourText),
                           frame::MoreColoursSwatch(), wxString::FromUTF8(frame::kMoreColourText));
    m_wndColorBar->Realize();
    m_aui.AddPane(m_wndColorBar, wxAuiPaneInfo()
                                     .Name("368")
                                     .Caption(wxString::FromUTF8("颜色"))
                                     .ToolbarPane()
                                     .Top()
                                     .Row(1)
                                     .Gripper(true)
                                     .Hide());

    CreateStatusBar(2);
    const int widths[] = {-1, 160};
    SetStatusWidths(2, widths);

    m_aui.Update();
}

int& CMainFrame::LookRef()
{
    if (auto* app = dynamic_cast<CVeltranoApp*>(wxTheApp))
        return app->m_iAppLook;
    return m_iOwnLook;
}

int CMainFrame::GetAppLook() const
{
    return const_cast<CMainFrame*>(this)->LookRef();
}

void CMainFrame::ApplyStoredLook()
{
    const auto file = frame::LookFilePath();
    if (const auto stored = frame::ReadLookFile(file)) {
        LookRef() = *stored;
    } else {
        // First start, or a file too short to hold a look: start over with
        // the default one.
        LookRef() = cmd::kDefaultLook;
        frame::WriteLookFile(file, cmd::kDefaultLook);
    }
    ApplyLook(LookRef());
}

void CMainFrame::OnApplicationLook(int look)
{
    LookRef() = look;
    // A program folder that cannot be written keeps the look for this run
    // and in the profile; there is nothing the user could do about it here.
    frame::WriteLookFile(frame::LookFilePath(), look);
    ApplyLook(look);
}

void CMainFrame::ApplyLook(int look)
{
    wxBusyCursor wait;
    frame::ApplyLookTo(m_aui, look);
    m_wndToolBar->GetBar()->SetArtProvider(new frame::CLookToolBarArt(look));
    m_wndColorBar->SetArtProvider(new frame::CLookToolBarArt(look));
    m_wndToolBar->AdjustLayout();
    m_wndColorBar->Realize();
    if (wxStatusBar* status = GetStatusBar())
        frame::ApplyLookTo(*status, look);
    // Child windows with panes of their own follow the look too.
    for (wxMDIChildFrame* child : ChildFrames())
        if (wxAuiManager* manager = wxAuiManager::GetManager(child);
            manager && manager != &m_aui && manager->GetManagedWindow() == child)
            frame::ApplyLookTo(*manager, look);
    m_aui.Update();
    Refresh(true);
    Update();

    wxConfigBase* profile = wxConfigBase::Get();
    profile->Write(kLookProfileKey, static_cast<long>(look));
    profile->Flush();
}

void CMainFrame::OnLookCommand(wxCommandEvent& event)
{
    OnApplicationLook(event.GetId());
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    if (id >= cmd::kFirstLook && id <= cmd::kLastLook) {
        event.Check(id == GetAppLook());
        return;
    }
    switch (id) {
    case cmd::ID_VIEW_TOOLBAR:
        event.Check(m_aui.GetPane("382").IsShown());
        return;
    case cmd::ID_VIEW_COLOR_TOOLBAR:
        event.Check(m_aui.GetPane("368").IsShown());
        return;
    case cmd::ID_VIEW_STATUS_BAR:
        event.Check(GetStatusBar() && GetStatusBar()->IsShown());
        return;
    default:
        break;
    }
    if (!IsCommandBuilt(id) && KnownCommands().count(id) != 0) {
        event.Enable(false);
        return;
    }
    event.Skip();
}

void CMainFrame::OnToolDropDown(wxAuiToolBarEvent& event)
{
    if (!event.IsDropDownClicked()) {
        event.Skip();
        return;
    }
    wxAuiToolBar* bar = m_wndToolBar->GetBar();
    const int position = m_wndToolBar->CommandToIndex(event.GetId());
    if (position < 0)
        return;
    const int menuId = frame::MainToolbarButtons()[static_cast<std::size_t>(position)].menu;
    std::unique_ptr<wxMenu> menu(frame::CreatePopupMenu(menuId));
    if (!menu)
        return;
    bar->SetToolSticky(event.GetId(), true);
    const wxRect rect = bar->GetToolRect(event.GetId());
    bar->PopupMenu(menu.get(), rect.GetBottomLeft());
    bar->SetToolSticky(event.GetId(), false);
}

std::vector<wxMDIChildFrame*> CMainFrame::ChildFrames() const
{
    std::vector<wxMDIChildFrame*> children;
    auto collect = [&children](const wxWindowList& windows) {
        for (wxWindow* window : windows)
            if (auto* child = dynamic_cast<wxMDIChildFrame*>(window))
                children.push_back(child);
    };
    if (wxMDIClientWindowBase* client = GetClientWindow())
        collect(client->GetChildren());
    collect(GetChildren());
    return children;
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        // Each question once, at the first window it concerns.
        std::set<wxString> asked;
        for (wxMDIChildFrame* child : ChildFrames())
            for (const wxString& question : CloseQuestions(child)) {
                if (!asked.insert(question).second)
                    continue;
                if (!platform::AskYesNo(question, this)) {
                    event.Veto();
                    return;
                }
            }
    }
    // The child windows go without a close of their own: a row in change
    // ends its change first.
    for (wxMDIChildFrame* child : ChildFrames())
        if (auto* holder = dynamic_cast<CPendingMeasurementHolder*>(child))
            holder->EndRowChange();
    event.Skip();
}

void CMainFrame::OnViewToolbar(wxCommandEvent& event)
{
    wxAuiPaneInfo& pane =
        m_aui.GetPane(event.GetId() == cmd::ID_VIEW_TOOLBAR ? wxString("382") : wxString("368"));
    if (!pane.IsOk())
        return;
    pane.Show(!pane.IsShown());
    m_aui.Update();
}

void CMainFrame::OnViewStatusBar(wxCommandEvent&)
{
    if (wxStatusBar* status = GetStatusBar()) {
        status->Show(!status->IsShown());
        SendSizeEvent();
    }
}

void CMainFrame::OnCustomize(wxCommandEvent&)
{
    // Customising is choosing which toolbars the frame shows.
    const wxString names[] = {wxString::FromUTF8("标准"), wxString::FromUTF8("颜色")};
    const wxString panes[] = {"382", "368"};
    wxMultiChoiceDialog dialog(this, wxString::FromUTF8("显示的工具栏："),
                               wxString::FromUTF8("自定义"), 2, names);
    wxArrayInt shown;
    for (int i = 0; i < 2; ++i)
        if (m_aui.GetPane(panes[i]).IsShown())
            shown.Add(i);
    dialog.SetSelections(shown);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxArrayInt chosen = dialog.GetSelections();
    for (int i = 0; i < 2; ++i)
        m_aui.GetPane(panes[i]).Show(chosen.Index(i) != wxNOT_FOUND);
    m_aui.Update();
}

void CMainFrame::OnWindowManager(wxCommandEvent&)
{
    const auto children = ChildFrames();
    if (children.empty())
        return;
    wxArrayString titles;
    for (wxMDIChildFrame* child : children)
        titles.Add(child->GetTitle());
    wxSingleChoiceDialog dialog(this, wxString::FromUTF8("选择要激活的窗口："),
                                wxString::FromUTF8("窗口"), titles);
    if (dialog.ShowModal() == wxID_OK)
        children[static_cast<std::size_t>(dialog.GetSelection())]->Activate();
}

void CMainFrame::OnOpenTutorial(wxCommandEvent&)
{
    const auto file = platform::ProgramPath(kTutorialFile);
    if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) {
        platform::Inform(wxString::FromUTF8("教程文件不存在！"), this);
        return;
    }
    if (!wxLaunchDefaultApplication(platform::PathToWx(file)))
        platform::Inform(wxString::FromUTF8("打开教程失败，系统中没有可以打开教程文件的程序！"), this);
}

void CMainFrame::OnPathSettings(wxCommandEvent&)
{
    CDialogSetting dialog(this);
    dialog.ShowModal();
}

// The menu and the button send the tree's own command number.
static_assert(static_cast<int>(cmd::ID_NEW_PROJECT) == static_cast<int>(CManageTreeWnd::ID_NEW_PROJECT));

void CMainFrame::OnNewProject(wxCommandEvent&)
{
    auto* manager = dynamic_cast<CManageFrame*>(OpenManagerWindow(this));
    if (manager && manager->GetTreePane())
        manager->GetTreePane()->RunCommandHandler(CManageTreeWnd::ID_NEW_PROJECT);
}

void CMainFrame::OnMyDocuments(wxCommandEvent&)
{
    CDialogGongju dialog(this, platform::PathToWx(platform::ProgramFolder()), wxString::FromUTF8("我的资料"));
    dialog.ShowModal();
}

void CMainFrame::OnContact(wxCommandEvent&)
{
    CDialogLianxi dialog(this);
    dialog.ShowModal();
}

bool CMainFrame::IsClosableChild(const wxMDIChildFrame* child)
{
    return child && !dynamic_cast<const CManageFrame*>(child);
}

bool CMainFrame::CloseChildWindow(wxMDIChildFrame* child)
{
    if (!IsClosableChild(child))
        return false;
    if (!ConfirmClose(CloseQuestions(child), this))
        return false;
    // The view and its document go at once (whatever they held open on the
    // project is free when this returns); the frame itself is deleted when
    // the program is idle.
    return child->Close();
}

void CMainFrame::GiveTabsCloseBoxes()
{
    for (wxMDIChildFrame* child : ChildFrames()) {
        if (!IsClosableChild(child) || wxTheApp->IsScheduledForDestruction(child))
            continue;
        frame::EnsureTabCloseBox(*child, [frame = wxWeakRef<CMainFrame>(this), window = wxWeakRef<wxMDIChildFrame>(child)] {
            if (frame && window)
                frame->CloseChildWindow(window.get());
        });
    }
}

void CMainFrame::OnCloseChild(wxCommandEvent&)
{
    CloseChildWindow(GetActiveChild());
}

void CMainFrame::OnCalculator(wxCommandEvent&)
{
    for (const char* name : kCalculators) {
        const auto program = FindOnSearchPath(name);
        if (program.empty())
            continue;
        if (wxExecute(platform::PathToWx(program), wxEXEC_ASYNC) != 0)
            return;
    }
    platform::Inform(wxString::FromUTF8("打开计算器失败！"), this);
}

void CMainFrame::OnOnlineSupport(wxCommandEvent&)
{
    // The page's address is fetched from the support server, which can take
    // seconds; a second request while one runs is not needed.
    if (m_supportWorker.IsRunning())
        return;
    const SiteAddresses sites = ReadSiteAddresses();
    if (sites.tooLarge) {
        platform::Inform(wxString::FromUTF8(novaltic::IniTooLargeText(std::string(kSiteAddressesFileName))), this);
        return;
    }
    if (sites.supportFolder.empty() && sites.supportGroup.empty()) {
        platform::Inform(SupportNotSetText(), this);
        return;
    }
    wxString region;
    if (auto* app = dynamic_cast<CVeltranoApp*>(wxTheApp))
        region = app->m_strRegion;
    m_supportWorker.Start([this, region, sites](platform::Worker& self) {
        const wxString url = GetSupportUrlByRegion(region, sites);
        self.CallAfter([this, url] {
            if (url.empty())
                platform::Inform(SupportNotSetText(), this);
            else
                wxLaunchDefaultBrowser(url);
        });
    });
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    ShowAboutBox(this);
}

void CMainFrame::StartUpdateCheck()
{
    // An update that just ran leaves its marker: the program it installed is
    // the newest, and the manager's start removes the marker.
    if (platform::PathExists(platform::ProgramPath(kUpdateMarkerFile)))
        return;
    UpdateSettings settings = ReadUpdateSettings();
    if (const wxString refused = UpdateSettingsRefusedMessage(settings); !refused.empty()) {
        // Said once the frame is up, not over an empty screen.
        CallAfter([this, refused] { platform::Inform(refused, this); });
        return;
    }
    if (settings.svrIndex.empty())
        return;
    m_updateWorker.Start([this, settings = std::move(settings)](platform::Worker& self) {
        WriteHandOverFile(settings.svrIndex);
        const std::string reply = AskUpdateInfo(settings, [&self] { return self.StopRequested(); });
        if (OffersUpdate(reply))
            self.CallAfter([this] { OfferUpdate(); });
    });
}

void CMainFrame::OfferUpdate()
{
    // A task under the progress dialog owns its records and the windows are
    // disabled meanwhile; the offer is not pressed on the user then (the
    // upgrade command remains).
    if (IsJinduRunning())
        return;
    CDialogGengxin offer(this);
    if (offer.ShowModal() == wxID_OK)
        HandOverToUpdater();
}

void CMainFrame::OnVersionUpgrade(wxCommandEvent&)
{
    const UpdateSettings settings = ReadUpdateSettings();
    if (const wxString refused = UpdateSettingsRefusedMessage(settings); !refused.empty()) {
        platform::Inform(refused, this);
        return;
    }
    if (settings.svrIndex.empty()) {
        platform::Inform(UpdateAddressNotSetMessage(), this);
        return;
    }
    WriteHandOverFile(settings.svrIndex);
    HandOverToUpdater();
}

void CMainFrame::HandOverToUpdater()
{
    if (!StartUpdater()) {
        platform::Inform(wxString::FromUTF8("无法启动更新程序Novaltic！"), this);
        return;
    }
    // Closed from the event loop, as the user closing it: the questions
    // about unsaved measurements still come.
    CallAfter([this] { Close(); });
}

void CMainFrame::AllowRightButtonIn(wxWindow* window)
{
    // A destroyed window's entry has gone null: windows come and go with
    // their child frames, and the list keeps only the living.
    std::erase_if(m_rightButtonWindows, [](const wxWeakRef<wxWindow>& allowed) { return !allowed.get(); });
    if (window)
        m_rightButtonWindows.emplace_back(window);
}

bool CMainFrame::PassesRightButton(const wxWindow* target) const
{
    const wxWindow* parent = target ? target->GetParent() : nullptr;
    if (!parent)
        return false;
    for (const auto& allowed : m_rightButtonWindows)
        if (allowed.get() == parent)
            return true;
    return false;
}

wxMDIChildFrame* CMainFrame::StatusOwner(const wxWindow* from) const
{
    for (const wxWindow* window = from; window; window = window->GetParent())
        if (auto* child = dynamic_cast<wxMDIChildFrame*>(const_cast<wxWindow*>(window)))
            return child;
    return from ? nullptr : m_statusShown.get();
}

void CMainFrame::SetStatusPaneText(const wxString& text, const wxWindow* from)
{
    wxMDIChildFrame* owner = StatusOwner(from);
    if (owner) {
        EraseStatusText(owner);
        if (!text.empty())
            m_statusTexts.emplace_back(owner, text);
    }
    // Another window's text waits until that window is active again.
    if (owner && m_statusShown && owner != m_statusShown.get())
        return;
    ShowStatusText(text, 0);
}

wxString CMainFrame::StatusPaneTextOf(const wxWindow* from) const
{
    const wxMDIChildFrame* owner = StatusOwner(from);
    for (const auto& [child, text] : m_statusTexts)
        if (owner && child.get() == owner)
            return text;
    return wxString();
}

void CMainFrame::ShowStatusOf(wxMDIChildFrame* child)
{
    m_statusShown = child;
    ShowStatusText(StatusPaneTextOf(child), 0);
}

void CMainFrame::EraseStatusText(const wxMDIChildFrame* child)
{
    std::erase_if(m_statusTexts, [child](const auto& kept) { return !kept.first || kept.first.get() == child; });
}

void CMainFrame::ForgetStatusOf(const wxWindow* from)
{
    const wxMDIChildFrame* child = StatusOwner(from);
    if (!child)
        return;
    EraseStatusText(child);
    if (m_statusShown.get() != child)
        return;
    m_statusShown = nullptr;
    ShowStatusText(wxString(), 0);
}

void CMainFrame::SetPointerText(const wxString& text)
{
    ShowStatusText(text, 1);
}

void CMainFrame::ShowStatusText(const wxString& text, int pane)
{
    wxStatusBar* status = GetStatusBar();
    if (!status || pane >= status->GetFieldsCount() || status->GetStatusText(pane) == text)
        return;
    status->SetStatusText(text, pane);
    // The bar repaints only the pane's inner rectangle, but a font taller
    // than the bar was sized for (Chinese glyphs from a fallback font, a
    // desktop font enlarged while the program runs) draws past it onto the
    // bar's edges: a shorter text would leave those parts of the longer one
    // there. The pane is repainted over the bar's whole height.
    wxRect rect;
    if (status->GetFieldRect(pane, rect))
        status->RefreshRect(wxRect(rect.x, 0, rect.width, status->GetClientSize().y));
    status->Update();
}

int CMainFrame::RightButtonFilter::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_RIGHT_UP && type != wxEVT_CONTEXT_MENU)
        return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window || wxGetTopLevelParent(window) != &m_frame)
        return Event_Skip;
    return m_frame.PassesRightButton(window) ? Event_Skip : Event_Processed;
}
