/*
 * Runs the settings dialog: the text of a tree item picks a page, and Find maps that text to the
 * page and to what the drawing window has to re-apply. Choosing another known text saves the page
 * being left and then loads the new one. Pages may write into AppSettings on each click, so
 * m_stored keeps the block as last saved and is copied back on a failed save or a discard.
 * ChangeWatch sets m_unsaved, which decides whether closing asks. The caller fills in m_pFrame,
 * m_iSetMode and m_iFromDataArea before showing the window, since OnInitDialog builds the tree and
 * pages from them.
 */
#include "settings/DialogVtSet.h"

#include "VeltranoMfc/GridCtrl.h"
#include "settings/store/ProgramState.h"
#include "platform/Message.h"
#include "platform/vuravo/VuRaVO.h"
#include "settings/SettingsPages.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/statbox.h>
#include <wx/treectrl.h>

#include <array>
#include <exception>
#include <initializer_list>
#include <vector>

// One text of the page tree: its page (none for the group texts that still
// count as a page left) and what the drawing window does after its save.
struct CDialogVtSet::Entry {
    const char* text;
    // A function and not a pointer to a page, because the table is static while the pages belong
    // to one window and are made later.
    CSettingsPage* (*page)(const CDialogVtSet&);
    SettingsChange reapply;
};

namespace {

// Each member pointer given as template argument yields a plain function, which fits the table's
// function pointer and converts the page's own type to CSettingsPage.
template <auto Member>
CSettingsPage* PageAt(const CDialogVtSet& window)
{
    return window.*Member;
}

CSettingsPage* NoPage(const CDialogVtSet&)
{
    return nullptr;
}

// The grid whose cell editor holds the focus, if any.
wxGrid* EditingGrid()
{
    // While a cell is edited the focus lies on the editor control inside the grid, so the search
    // climbs the parents until it meets a grid. The nearest grid decides; one without an open
    // editor gives null.
    for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent())
        if (auto* grid = dynamic_cast<wxGrid*>(window))
            return grid->IsCellEditControlShown() ? grid : nullptr;
    return nullptr;
}

}  // namespace

// Notes that the page shown was changed: any edit, tick, choice or button of
// a control inside it. Seen before the page's own handlers, so a handler
// that keeps the event to itself still counts.
class CDialogVtSet::ChangeWatch : public wxEventFilter {
public:
    // An event filter is called for the events of the whole application. wxWidgets keeps a bare
    // pointer to it, so the destructor has to take it off the list before the object goes.
    explicit ChangeWatch(CDialogVtSet& window) : m_window(window) { wxEvtHandler::AddFilter(this); }
    ~ChangeWatch() override { wxEvtHandler::RemoveFilter(this); }

    // Climbs from the control to the dialog and marks a change only if the current page lies on
    // the way. The dialog's own two buttons also raise wxEVT_BUTTON, but their parent is the
    // dialog, so they do not count. Event_Skip lets normal handling go on in each case. Once
    // m_unsaved is set, the first test ends the work.
    int FilterEvent(wxEvent& event) override
    {
        if (!m_window.m_unsaved && IsChange(event.GetEventType()))
            if (auto* control = dynamic_cast<wxWindow*>(event.GetEventObject()))
                if (const Entry* entry = Find(m_window.m_strCurPage))
                    if (CSettingsPage* page = entry->page(m_window))
                        for (wxWindow* w = control; w && w != &m_window; w = w->GetParent())
                            if (w == page) {
                                m_window.m_unsaved = true;
                                break;
                            }
        return Event_Skip;
    }

private:
    // wxEVT_TEXT also comes when a program sets a field's text, as loading a page may do;
    // ChoosePage clears m_unsaved after loading for that reason.
    static bool IsChange(wxEventType type)
    {
        return type == wxEVT_CHECKBOX || type == wxEVT_RADIOBUTTON || type == wxEVT_TEXT ||
               type == wxEVT_COMBOBOX || type == wxEVT_CHOICE || type == wxEVT_BUTTON || type == wxEVT_TOOL ||
               type == wxEVT_GRID_CELL_CHANGED || type == EVT_GRID_ROW_CLICKED || type == EVT_GRID_ROWDRAGGED ||
               type == EVT_VURAVO_CELL_END_EDIT || type == EVT_VURAVO_CELL_CHECKBOX_CHECKED ||
               type == EVT_VURAVO_CELL_COMBO_SEL_CHANGE;
    }

    CDialogVtSet& m_window;
};

// Texts are compared whole, so a tree label must match its table text character for character, or
// the item finds no page. 综合 and 汇总表、统计表、明细表 are not in the table and give null, unlike 数据区, which
// has an entry without a page.
const CDialogVtSet::Entry* CDialogVtSet::Find(const wxString& text)
{
    static const Entry kEntries[] = {
        {"设置项", NoPage, SettingsChange::None},
        {"数据添加页", NoPage, SettingsChange::None},
        {"数据区", NoPage, SettingsChange::None},
        {"图形区", NoPage, SettingsChange::None},
        {"主项数据显示", PageAt<&CDialogVtSet::m_zhuxiang>, SettingsChange::PropertyGroups},
        {"相关项表格", PageAt<&CDialogVtSet::m_xiangguanxiang>, SettingsChange::RelatedItemGrid},
        {"倍数", PageAt<&CDialogVtSet::m_beishu>, SettingsChange::None},
        {"下拉框显示设置", PageAt<&CDialogVtSet::m_xiala>, SettingsChange::ItemTrees},
        {"计算规则设置", PageAt<&CDialogVtSet::m_guize>, SettingsChange::None},
        {"数据列显示", PageAt<&CDialogVtSet::m_row>, SettingsChange::Columns},
        {"提取设置", PageAt<&CDialogVtSet::m_tiqu>, SettingsChange::None},
        {"数据列显示设置", PageAt<&CDialogVtSet::m_shujulie>, SettingsChange::None},
        {"排序设置", PageAt<&CDialogVtSet::m_paixu>, SettingsChange::None},
        {"图元尺寸设置", PageAt<&CDialogVtSet::m_chicun>, SettingsChange::ElementSizes},
        {"精度", PageAt<&CDialogVtSet::m_jingdu>, SettingsChange::Precision},
        {"数据同步", PageAt<&CDialogVtSet::m_tongbu>, SettingsChange::Sync},
        {"底图及测量图元设置", PageAt<&CDialogVtSet::m_dituCeliang>, SettingsChange::BaseColour},
        {"快速布线参数设置", PageAt<&CDialogVtSet::m_buxian>, SettingsChange::Wiring},
        {"汇总表设置", PageAt<&CDialogVtSet::m_huizong>, SettingsChange::None},
        {"统计表设置", PageAt<&CDialogVtSet::m_tongji>, SettingsChange::None},
        {"明细表设置", PageAt<&CDialogVtSet::m_mingxi>, SettingsChange::None},
        {"测量图元与数据关联设置", PageAt<&CDialogVtSet::m_celiang>, SettingsChange::ElementDefaults},
        {"测量图元默认值设置", PageAt<&CDialogVtSet::m_tuyuanMoren>, SettingsChange::ElementDefaults},
        {"I值对应图元颜色", PageAt<&CDialogVtSet::m_yanseI>, SettingsChange::None},
        {"汇总表明细统计设置", PageAt<&CDialogVtSet::m_fenzu>, SettingsChange::None},
        {"备份", PageAt<&CDialogVtSet::m_beifen>, SettingsChange::None},
    };
    for (const Entry& entry : kEntries)
        if (text == wxString::FromUTF8(entry.text))
            return &entry;
    return nullptr;
}

CDialogVtSet::CDialogVtSet(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("设置对话框"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    const wxPoint treeAt = ConvertDialogToPixels(wxPoint(7, 7));
    const wxSize treeSize = ConvertDialogToPixels(wxSize(134, 249));
    m_tree = new wxTreeCtrl(this, IDC_TREE, treeAt, treeSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
    const wxPoint areaAt = ConvertDialogToPixels(wxPoint(148, 7));
    const wxSize areaSize = ConvertDialogToPixels(wxSize(305, 249));
    m_pageArea = new wxStaticBox(this, IDC_PAGE_AREA, wxString(), areaAt, areaSize);
    m_pageArea->Hide();
    // The one rectangle that Place gives to each page, converted once from dialog units.
    m_pageRect = wxRect(areaAt, areaSize);
    // Own ids rather than wxID_OK / wxID_CANCEL, and no default button: Enter
    // in a field or a cell must end the edit, never the window.
    const wxSize buttonSize = ConvertDialogToPixels(wxSize(60, 14));
    // Both buttons are placed from the right edge of the page area, 148 + 305 = 453 units. This
    // one spans 393 to 453; the save button spans 329 to 389, which leaves a gap of 4.
    auto* discard = new wxButton(this, IDC_DISCARD_CLOSE, wxString::FromUTF8("不保存关闭"),
                                 ConvertDialogToPixels(wxPoint(453 - 60, 262)), buttonSize);
    auto* save = new wxButton(this, IDC_SAVE_CLOSE, wxString::FromUTF8("保存并关闭"),
                              ConvertDialogToPixels(wxPoint(453 - 124, 262)), buttonSize);
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseSaving(); });
    discard->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDiscarding(); });
    SetClientSize(ConvertDialogToPixels(wxSize(460, 283)));
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CDialogVtSet::OnTreeSelChanged, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        OnInitDialog();
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Esc in a cell being edited gives the cell its old text back.
        if (event.GetKeyCode() == WXK_ESCAPE && !EditingGrid()) {
            OnCancel();
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // True means the window is already closed. Otherwise the user cancelled or the save
        // failed, and the close is refused where that is allowed; where it is not, the changes are
        // dropped.
        if (OnCancel())
            return;
        if (event.CanVeto())
            event.Veto();
        else
            CloseDiscarding();
    });
    // Taken before any page exists, so no click can have reached AppSettings yet.
    m_stored = Program().AppSettings;
    m_watch = std::make_unique<ChangeWatch>(*this);
}

CDialogVtSet::~CDialogVtSet() = default;

// Makes the page as a child of the dialog, which then deletes it, and returns its own type so that
// the caller can set further members, as for m_guize. Pages hide themselves on creation, so they
// can share the rectangle.
template <class Page>
Page* CDialogVtSet::Place(Page*& slot)
{
    slot = new Page(this);
    slot->SetSize(m_pageRect);
    return slot;
}

void CDialogVtSet::OnInitDialog()
{
    // A second init event would add a second root and a second set of pages.
    if (m_initialised)
        return;
    m_initialised = true;
    const wxTreeItemId root = m_tree->AddRoot(platform::ToWx("设置项"));
    wxTreeItemId rowItem;
    // Opened from the data area, the window makes just three pages, and the tree names them in
    // mode 1 only.
    if (m_iFromDataArea != 0) {
        if (m_iSetMode == 1) {
            const wxTreeItemId area = m_tree->AppendItem(root, platform::ToWx("数据区"));
            rowItem = m_tree->AppendItem(area, platform::ToWx("数据列显示"));
            m_tree->AppendItem(area, platform::ToWx("提取设置"));
            m_tree->AppendItem(area, platform::ToWx("排序设置"));
        }
        Place(m_row);
        Place(m_tiqu);
        Place(m_paixu);
    } else {
        // Every page has its item: a page without one could never be changed.
        const auto group = [&](const char* name, std::initializer_list<const char*> children) {
            const wxTreeItemId item = m_tree->AppendItem(root, platform::ToWx(name));
            for (const char* child : children)
                m_tree->AppendItem(item, platform::ToWx(child));
            return item;
        };
        std::vector<wxTreeItemId> opened{root};
        if (m_iSetMode == 1) {
            opened.push_back(group("数据添加页", {"主项数据显示", "相关项表格", "倍数", "下拉框显示设置", "计算规则设置"}));
            opened.push_back(group("数据区", {"数据列显示", "数据列显示设置", "提取设置", "排序设置"}));
            opened.push_back(group("图形区", {"图元尺寸设置", "精度", "底图及测量图元设置", "测量图元与数据关联设置",
                                              "测量图元默认值设置", "I值对应图元颜色", "快速布线参数设置"}));
            opened.push_back(group("汇总表、统计表、明细表",
                                   {"汇总表设置", "统计表设置", "明细表设置", "汇总表明细统计设置"}));
            opened.push_back(group("综合", {"数据同步", "备份"}));
        } else if (m_iSetMode == 2) {
            opened.push_back(group("汇总表、统计表、明细表", {"汇总表设置", "统计表设置", "明细表设置", "排序设置",
                                                               "汇总表明细统计设置"}));
        }
        // Expanding waits until the children are in place, since an item without children has
        // nothing to open.
        for (const wxTreeItemId& item : opened)
            m_tree->Expand(item);
        Place(m_beishu);
        Place(m_zhuxiang);
        Place(m_xiangguanxiang);
        Place(m_xiala);
        Place(m_guize)->m_pFrame = m_pFrame;
        Place(m_tuyuanMoren);
        Place(m_row);
        Place(m_tiqu);
        Place(m_shujulie);
        Place(m_chicun);
        Place(m_jingdu);
        Place(m_tongbu);
        Place(m_dituCeliang);
        Place(m_buxian);
        Place(m_huizong);
        Place(m_tongji);
        Place(m_mingxi);
        Place(m_paixu);
        Place(m_celiang);
        Place(m_yanseI);
        Place(m_fenzu);
        Place(m_beifen);
    }
    if (m_iFromDataArea == 1 && rowItem.IsOk()) {
        m_tree->SelectItem(rowItem);
        // Selecting the item normally leads to ChoosePage through the tree's event. If that has
        // not happened by now the page is chosen by hand; the comparison keeps it from being saved
        // and loaded twice.
        if (m_strCurPage != platform::ToWx("数据列显示"))
            ChoosePage(platform::ToWx("数据列显示"));
    }
}

CSettingsPage* CDialogVtSet::PageOf(const wxString& text) const
{
    const Entry* entry = Find(text);
    return entry ? entry->page(*this) : nullptr;
}

void CDialogVtSet::HideAllPages()
{
    // Goes by type over the dialog's children, so a newly placed page is covered without being
    // listed here.
    for (wxWindow* child : GetChildren())
        if (auto* page = dynamic_cast<CSettingsPage*>(child))
            page->Hide();
}

void CDialogVtSet::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) {
        HideAllPages();
        return;
    }
    ChoosePage(m_tree->GetItemText(item));
}

void CDialogVtSet::ChoosePage(const wxString& text)
{
    HideAllPages();
    const Entry* entry = Find(text);
    // Other group texts leave the page unsaved until a known text is chosen.
    if (!entry)
        return;
    // Must run while m_strCurPage still names the page being left. The result is not used: after a
    // failed save the new page is shown all the same, with AppSettings back at m_stored.
    SaveCurrentPage();
    if (CSettingsPage* page = entry->page(*this)) {
        page->Show();
        try {
            if (page == m_chicun) {
                // This page takes its numbers from the drawing window rather than from the
                // settings; without a window it gets six zeros.
                std::array<float, 6> sizes{};
                if (m_pFrame)
                    m_pFrame->ReadSettingsElementSizes(sizes);
                m_chicun->LoadPage(sizes);
            } else {
                page->LoadPage();
            }
        } catch (const std::exception& e) {
            platform::ShowFailure(this, wxString::FromUTF8("设置“") + text + wxString::FromUTF8("”无法读取。"), e);
        }
    }
    m_strCurPage = text;
    // What loading put into the controls is no change of the user's.
    m_unsaved = false;
}

// Does not look at m_unsaved, so leaving a page saves it even when untouched. A text without a
// page counts as saved. On failure m_unsaved keeps its value.
bool CDialogVtSet::SaveCurrentPage()
{
    const Entry* entry = Find(m_strCurPage);
    CSettingsPage* page = entry ? entry->page(*this) : nullptr;
    if (!page) {
        m_unsaved = false;
        return true;
    }
    try {
        // The element sizes are not saved by their page; Reapply hands them to the drawing window.
        if (page != m_chicun)
            page->SavePage();
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("设置“") + m_strCurPage + wxString::FromUTF8("”无法保存。"), e);
        // Switch clicks already wrote memory: it goes back to what is stored.
        Program().AppSettings = m_stored;
        return false;
    }
    Reapply(m_strCurPage);
    // Copied after Reapply, so m_stored also takes in whatever AppSettings holds once the window
    // has been told.
    m_stored = Program().AppSettings;
    m_unsaved = false;
    return true;
}

void CDialogVtSet::Reapply(const wxString& text)
{
    const Entry* entry = Find(text);
    // Without a window to tell (the quantity table window) nothing is re-applied.
    if (!entry || !m_pFrame || entry->reapply == SettingsChange::None)
        return;
    if (entry->reapply != SettingsChange::ElementSizes) {
        m_pFrame->SettingsChanged(entry->reapply, {});
        return;
    }
    try {
        m_pFrame->SettingsChanged(entry->reapply, m_chicun->Sizes());
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("设置“") + text + wxString::FromUTF8("”无法保存。"), e);
    }
}

// Returns whether the window was closed: false after Cancel, and also after Yes when the save
// failed.
bool CDialogVtSet::OnCancel()
{
    if (!m_unsaved) {
        CloseDiscarding();
        return true;
    }
    const platform::MessageAnswer answer = platform::ShowMessage(
        wxString::FromUTF8("设置“") + m_strCurPage + wxString::FromUTF8("”已修改，是否保存？"),
        platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question, this);
    if (answer == platform::MessageAnswer::Yes)
        return CloseSaving();
    if (answer == platform::MessageAnswer::No) {
        CloseDiscarding();
        return true;
    }
    return false;
}

bool CDialogVtSet::CloseSaving()
{
    // A failed save keeps the window open: the user still decides.
    if (!SaveCurrentPage())
        return false;
    End(wxID_OK);
    return true;
}

// Takes back only what came after the last save. If the user ticks a box on one page, moves to a
// second, which saves the first, and ticks there, discarding undoes the second tick and keeps the
// first.
void CDialogVtSet::CloseDiscarding()
{
    Program().AppSettings = m_stored;
    m_unsaved = false;
    End(wxID_CANCEL);
}

void CDialogVtSet::End(int code)
{
    // EndModal is allowed only while the dialog runs modally; its code becomes the result of
    // ShowModal.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

// The members are set between construction and ShowModal, because ShowModal sends the init event
// that reads them. frame may be null, and then nothing is re-applied. The result is wxID_OK after
// a save and wxID_CANCEL after a discard.
int OpenSettingsWindow(wxWindow* parent, CSettingsListener* frame, int setMode, int fromDataArea)
{
    CDialogVtSet window(parent);
    window.m_pFrame = frame;
    window.m_iSetMode = setMode;
    window.m_iFromDataArea = fromDataArea;
    return window.ShowModal();
}
