/*
 * Shows the norm library as a tree of volumes, chapters, items and sizes and hands the chosen node
 * to the page. FillLibraryTree takes the library and project type from the page; the filter box
 * then chooses the type and the search box replaces the tree with its hits. Tree nodes carry
 * pointers into the library, and their children are made on first expansion unless a search built
 * them. Rebuilding runs between NewRoot and FinishTree with m_bFilling set, so that selection
 * changes made by the fill pick nothing. ApplySelectedPick is the one way to the page, and
 * m_iChoiceMode decides whether browsing or an explicit pick uses it.
 */
#include "libraries/DialogQingdanDinge.h"

#include "libraries/DataAddPage.h"
#include "Ordaline/Records.h"
#include "libraries/records/NormLibrary.h"
#include "platform/WxText.h"
#include "platform/DialogPlacement.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <map>

namespace {

// A node of the library tree: its level (0 root … 4 size), its records and
// whether its children were made.
class QingdanDingeNode : public wxTreeItemData {
public:
    int level = 0;
    // The records belong to the library, not to the node. Which pointers are set depends on the
    // level: volume at 1, chapter at 2, chapter and item at 3, item and size at 4. The others may
    // be null, so code must go by the level before it follows one.
    FENLEI* volume = nullptr;
    LEIBIE* chapter = nullptr;
    MINGCHENG* item = nullptr;
    GUIGE* size = nullptr;
    bool filled = false;
};

QingdanDingeNode* QingdanDingeNodeOf(wxTreeCtrl& tree, const wxTreeItemId& id)
{
    // The cast holds because the root and the appended nodes alike are given a QingdanDingeNode as
    // their item data.
    return id.IsOk() ? static_cast<QingdanDingeNode*>(tree.GetItemData(id)) : nullptr;
}

wxTreeItemId QingdanDingeAppend(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& text,
                                QingdanDingeNode* node, bool lazyChildren)
{
    // The tree takes ownership of the node and deletes it with the item.
    const wxTreeItemId id = tree.AppendItem(parent, platform::ToWx(text), -1, -1, node);
    // A lazy node shows an expand button although it has no children yet; OnTreeExpanding makes
    // them. Any other node is marked filled, so expanding it later adds nothing.
    if (lazyChildren)
        tree.SetItemHasChildren(id, true);
    else
        node->filled = true;
    return id;
}

bool QingdanDingeHasShownSize(const MINGCHENG& item)
{
    // Sizes without a text get no node. An item that has only such sizes must not show an expand
    // button, since nothing would appear under it.
    for (const auto& size : item.listGuige)
        if (!size->strGuige.empty())
            return true;
    return false;
}

wxTreeItemId QingdanDingeAppendItem(wxTreeCtrl& tree, const wxTreeItemId& parent, LEIBIE* chapter,
                                    MINGCHENG* item)
{
    auto* node = new QingdanDingeNode;
    node->level = 3;
    node->chapter = chapter;
    node->item = item;
    return QingdanDingeAppend(tree, parent, item->strName, node, QingdanDingeHasShownSize(*item));
}

wxTreeItemId QingdanDingeAppendSize(wxTreeCtrl& tree, const wxTreeItemId& parent, MINGCHENG* item, GUIGE* size)
{
    auto* node = new QingdanDingeNode;
    node->level = 4;
    // The item is kept beside the size because a pick is made from both.
    node->item = item;
    node->size = size;
    return QingdanDingeAppend(tree, parent, size->strGuige, node, false);
}

}  // namespace

CDialogQingdanDinge::CDialogQingdanDinge(CDataAddPage* page)
    : wxDialog(page, IDD, platform::ToWx("清单定额选择窗口"), wxDefaultPosition, wxSize(320, 560),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pOwnerPage(page)
{
    new wxStaticText(this, wxID_ANY, platform::ToWx("筛选依据："), wxPoint(4, 6));
    m_comboFilter = new wxComboBox(this, IDC_FILTER, wxString(), wxPoint(0, 24), wxSize(300, -1), 0, nullptr,
                                   wxCB_DROPDOWN | wxCB_SORT);
    // Positions follow from the real height of the control above, which differs between platforms
    // and fonts.
    const int searchTop = m_comboFilter->GetRect().GetBottom() + 6;
    new wxStaticText(this, wxID_ANY, platform::ToWx("查找（输入拼音首字母或汉字）："), wxPoint(4, searchTop));
    m_comboSearch = new wxComboBox(this, IDC_SEARCH, wxString(), wxPoint(0, searchTop + 18), wxSize(200, -1), 0,
                                   nullptr, wxCB_DROPDOWN | wxCB_SORT);
    m_btnShowAll = new wxButton(this, IDC_SHOW_ALL, platform::ToWx("显示所有定额"),
                                wxPoint(202, searchTop + 18), wxSize(100, m_comboSearch->GetSize().GetHeight()));
    m_treeLibrary = new wxTreeCtrl(this, IDC_TREE, wxPoint(0, m_comboSearch->GetRect().GetBottom() + 4),
                                   wxSize(300, 300), wxTR_DEFAULT_STYLE | wxTR_SINGLE);

    m_comboSearch->Bind(wxEVT_TEXT, &CDialogQingdanDinge::OnSearchTextChanged, this);
    m_comboSearch->Bind(wxEVT_COMBOBOX_CLOSEUP, &CDialogQingdanDinge::OnSearchSelEndCancel, this);
    m_comboFilter->Bind(wxEVT_COMBOBOX, &CDialogQingdanDinge::OnFilterSelChanged, this);
    m_btnShowAll->Bind(wxEVT_BUTTON, &CDialogQingdanDinge::OnShowAllNorms, this);
    m_treeLibrary->Bind(wxEVT_TREE_SEL_CHANGED, &CDialogQingdanDinge::OnTreeSelChanged, this);
    m_treeLibrary->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CDialogQingdanDinge::OnTreeDblClk, this);
    m_treeLibrary->Bind(wxEVT_TREE_ITEM_EXPANDING, &CDialogQingdanDinge::OnTreeExpanding, this);
    Bind(wxEVT_SIZE, &CDialogQingdanDinge::OnSize, this);
    // Closing (the close box or Esc) only hides: the page keeps the browser
    // for its next opening.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    platform::CloseOnEscape(*this);
}

void CDialogQingdanDinge::UseLibrary(const LibraryMap* library, const std::string& projectType)
{
    // Only remembers the library and the type; the tree keeps its old nodes until it is filled
    // again. The map is not owned and must outlive the nodes that point into it.
    m_pLibrary = library;
    m_strProjectType = projectType;
}

void CDialogQingdanDinge::FillLibraryTree()
{
    // When the page has no library to give, the one set earlier through UseLibrary stays in use.
    if (LibraryMap* library = m_pOwnerPage ? m_pOwnerPage->ProjectNormLibrary() : nullptr)
        UseLibrary(library, m_pOwnerPage->ProjectType());
    if (m_pLibrary)
        for (const std::string& known : NormLibraryTypes(*m_pLibrary))
            if (m_comboFilter->FindString(platform::ToWx(known), true) == wxNOT_FOUND)
                m_comboFilter->Append(platform::ToWx(known));
    const wxString wanted = platform::ToWx(m_strProjectType);
    // Chooses the first entry that begins with the project's type, so "安装" also finds an entry
    // "安装工程". An empty type would match the first entry whatever it is, hence the test for it. The
    // tree below is still filled for the project's type itself.
    for (unsigned i = 0; i < m_comboFilter->GetCount(); ++i)
        if (!wanted.empty() && m_comboFilter->GetString(i).StartsWith(wanted)) {
            m_comboFilter->SetSelection(static_cast<int>(i));
            break;
        }
    ShowLibraryOfType(m_strProjectType);
}

wxTreeItemId CDialogQingdanDinge::NewRoot(const std::string& type)
{
    // One repaint for the whole fill (FinishTree thaws).
    m_treeLibrary->Freeze();
    m_treeLibrary->DeleteAllItems();
    auto* node = new QingdanDingeNode;
    node->filled = true;
    return m_treeLibrary->AddRoot(platform::ToWx(type), -1, -1, node);
}

void CDialogQingdanDinge::FinishTree(const wxTreeItemId& root)
{
    m_treeLibrary->Expand(root);
    m_treeLibrary->Thaw();
    m_treeLibrary->Refresh();
}

void CDialogQingdanDinge::ShowLibraryOfType(const std::string& type)
{
    // Deleting and adding nodes can change the selection, and OnTreeSelChanged would then write a
    // pick to the page.
    m_bFilling = true;
    const wxTreeItemId root = NewRoot(type);
    if (m_pLibrary)
        for (const auto& [name, volume] : NormVolumesOfType(*m_pLibrary, type)) {
            auto* node = new QingdanDingeNode;
            node->level = 1;
            node->volume = volume;
            QingdanDingeAppend(*m_treeLibrary, root, name, node, !volume->listLeibie.empty());
        }
    FinishTree(root);
    m_bFilling = false;
}

void CDialogQingdanDinge::SearchLibrary(const std::string& typed)
{
    // An empty text leaves the tree as it is; OnSearchTextChanged shows the whole type in that
    // case.
    if (typed.empty())
        return;
    m_bFilling = true;
    const std::string type = ChosenType();
    const wxTreeItemId root = NewRoot(type);
    const bool byCode = IsCodeSearchText(typed);
    // Hits that share a volume or chapter share its node: three hits in one chapter give one
    // volume node, one chapter node and three item nodes.
    std::map<const FENLEI*, wxTreeItemId> volumes;
    std::map<const LEIBIE*, wxTreeItemId> chapters;
    const std::vector<NormSearchHit> hits =
        m_pLibrary ? SearchNormLibrary(*m_pLibrary, type, typed) : std::vector<NormSearchHit>();
    for (const NormSearchHit& hit : hits) {
        // try_emplace enters an empty id at the first hit of the volume and reports it as new; the
        // id is filled in just below, before a chapter is hung under it.
        auto [volume, newVolume] = volumes.try_emplace(hit.volume);
        if (newVolume) {
            auto* node = new QingdanDingeNode;
            node->level = 1;
            node->volume = hit.volume;
            // Not lazy, although the volume has chapters: expanding it must show the hits alone,
            // not the rest of its chapters.
            volume->second = QingdanDingeAppend(*m_treeLibrary, root, hit.volumeName, node, false);
        }
        auto [chapter, newChapter] = chapters.try_emplace(hit.chapter);
        if (newChapter) {
            auto* node = new QingdanDingeNode;
            node->level = 2;
            node->chapter = hit.chapter;
            chapter->second = QingdanDingeAppend(*m_treeLibrary, volume->second, hit.chapter->strName, node, false);
        }
        // A code hit stands for one size, so the item is shown with that size alone and opened. A
        // hit by name stands for the item, whose sizes are made when it is expanded.
        if (byCode) {
            auto* node = new QingdanDingeNode;
            node->level = 3;
            node->chapter = hit.chapter;
            node->item = hit.item;
            const wxTreeItemId item = QingdanDingeAppend(*m_treeLibrary, chapter->second, hit.item->strName, node, false);
            if (!hit.size->strGuige.empty()) {
                QingdanDingeAppendSize(*m_treeLibrary, item, hit.item, hit.size);
                m_treeLibrary->Expand(item);
            }
        } else {
            QingdanDingeAppendItem(*m_treeLibrary, chapter->second, hit.chapter, hit.item);
        }
    }
    // Expanded after the loop, when the nodes have their children. They are marked filled, so
    // OnTreeExpanding adds nothing to them.
    for (const auto& entry : chapters)
        m_treeLibrary->Expand(entry.second);
    for (const auto& entry : volumes)
        m_treeLibrary->Expand(entry.second);
    FinishTree(root);
    m_bFilling = false;
}

void CDialogQingdanDinge::OnTreeExpanding(wxTreeEvent& event)
{
    QingdanDingeNode* node = QingdanDingeNodeOf(*m_treeLibrary, event.GetItem());
    if (!node || node->filled)
        return;
    // Set before the children are made, so collapsing and expanding the node again does not add
    // them twice.
    node->filled = true;
    const wxTreeItemId parent = event.GetItem();
    if (node->level == 1) {
        for (const auto& chapter : node->volume->listLeibie) {
            auto* child = new QingdanDingeNode;
            child->level = 2;
            child->volume = node->volume;
            child->chapter = chapter.get();
            QingdanDingeAppend(*m_treeLibrary, parent, chapter->strName, child, !chapter->listMingcheng.empty());
        }
    } else if (node->level == 2) {
        for (const auto& item : node->chapter->listMingcheng)
            QingdanDingeAppendItem(*m_treeLibrary, parent, node->chapter, item.get());
    } else if (node->level == 3) {
        for (const auto& size : node->item->listGuige)
            if (!size->strGuige.empty())
                QingdanDingeAppendSize(*m_treeLibrary, parent, node->item, size.get());
    }
}

bool CDialogQingdanDinge::ApplySelectedPick()
{
    const QingdanDingeNode* node = QingdanDingeNodeOf(*m_treeLibrary, m_treeLibrary->GetSelection());
    if (!node || node->level == 0 || !m_pOwnerPage)
        return false;
    // A related row is stored in the settings every project shares: a
    // volume or chapter names no item to store there.
    if (m_iChoiceMode == 1 && node->level < 3)
        return false;
    // A volume or chapter reaches the page as an empty pick. An item gives a pick without a size,
    // a size node gives its item together with the size.
    LibraryPick pick;
    if (node->level >= 3 && node->item)
        pick = PickOfItem(*node->item, node->level == 4 ? node->size : nullptr);
    return m_pOwnerPage->ApplyLibraryPick(m_iChoiceMode, pick);
}

void CDialogQingdanDinge::OnSearchTextChanged(wxCommandEvent&)
{
    // Runs at each change of the text, so the tree follows the typing; clearing the box brings
    // back the volumes of the chosen type.
    const std::string typed = platform::ToUtf8(m_comboSearch->GetValue());
    if (!typed.empty())
        SearchLibrary(typed);
    else
        ShowLibraryOfType(ChosenType());
}

void CDialogQingdanDinge::OnSearchSelEndCancel(wxCommandEvent& event)
{
    // Closing the list may have put an earlier search into the box, so the tree is brought in line
    // with the text now there.
    OnSearchTextChanged(event);
    m_treeLibrary->Refresh();
}

void CDialogQingdanDinge::OnFilterSelChanged(wxCommandEvent&)
{
    const int chosen = m_comboFilter->GetSelection();
    // ChosenType() reads the box's text and not its selection, so the chosen entry is written into
    // the text for later searches to use the same type.
    if (chosen != wxNOT_FOUND)
        m_comboFilter->SetValue(m_comboFilter->GetString(static_cast<unsigned>(chosen)));
    ShowLibraryOfType(platform::ToUtf8(m_comboFilter->GetValue()));
}

void CDialogQingdanDinge::OnShowAllNorms(wxCommandEvent&)
{
    // The search text stays in the box; the next change to it searches again.
    ShowLibraryOfType(ChosenType());
}

std::string CDialogQingdanDinge::ChosenType() const
{
    // A library without volumes leaves the filter box empty: the project's
    // type still heads the tree.
    const std::string chosen = platform::ToUtf8(m_comboFilter->GetValue());
    return chosen.empty() ? m_strProjectType : chosen;
}

void CDialogQingdanDinge::OnTreeSelChanged(wxTreeEvent&)
{
    if (m_bFilling)
        return;
    // Browsing fills the main item as it goes; the related row waits for a
    // pick (double click or Enter), as writing it stores it for all projects.
    const QingdanDingeNode* node = QingdanDingeNodeOf(*m_treeLibrary, m_treeLibrary->GetSelection());
    // For the main item, a pick the page refuses ends here, so the search text is not remembered
    // for it. In the other modes nothing is applied and the text is remembered at once.
    if (m_iChoiceMode == 0 && node && node->level > 0 && !ApplySelectedPick())
        return;
    const wxString typed = m_comboSearch->GetValue();
    if (typed.empty())
        return;
    // A text is kept only when no entry begins with it: with "abcd" in the list, "abc" is not
    // added, while "abcde" is.
    for (unsigned i = 0; i < m_comboSearch->GetCount(); ++i)
        if (m_comboSearch->GetString(i).StartsWith(typed))
            return;
    m_comboSearch->Append(typed);
    // Appending may put the text back into the box; the typed text stays.
    m_comboSearch->ChangeValue(typed);
}

void CDialogQingdanDinge::OnTreeDblClk(wxTreeEvent&)
{
    const QingdanDingeNode* node = QingdanDingeNodeOf(*m_treeLibrary, m_treeLibrary->GetSelection());
    if (!node || node->level == 0)
        return;
    // The window stays open when the page refuses the pick or the node cannot be picked, so
    // another can be chosen.
    if (ApplySelectedPick())
        Hide();
}

void CDialogQingdanDinge::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    const int cx = client.GetWidth();
    const int cy = client.GetHeight();
    if (m_comboFilter) {
        const wxRect r = m_comboFilter->GetRect();
        m_comboFilter->SetSize(r.GetLeft(), r.GetTop(), cx, r.GetHeight());
    }
    if (m_comboSearch) {
        const wxRect r = m_comboSearch->GetRect();
        // The 102 pixels are the button's 100 and a gap. In a client width of 320 the box,
        // starting at 0, is 218 wide and ends at 217; the button runs from 219 to 318. The minimum
        // of 10 avoids a negative width in a very narrow window.
        m_comboSearch->SetSize(r.GetLeft(), r.GetTop(), std::max(cx - 102, 10), r.GetHeight());
        if (m_btnShowAll) {
            const wxRect b = m_btnShowAll->GetRect();
            m_btnShowAll->SetSize(m_comboSearch->GetRect().GetRight() + 2, b.GetTop(), 100, b.GetHeight());
        }
    }
    if (m_treeLibrary) {
        const wxRect r = m_treeLibrary->GetRect();
        // The tree takes the full width and what height is left below its top edge, again at least
        // 10.
        m_treeLibrary->SetSize(0, r.GetTop(), cx, std::max(cy - r.GetTop(), 10));
    }
}
