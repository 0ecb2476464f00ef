#include "settings/DialogVtSet.h"

#include "datapanes/OutputWnd.h"
#include "datapanes/PropertiesWnd.h"
#include "drawing/ChildFrame.h"
#include "platform/Message.h"
#include "settings/SettingsPages.h"

#include <wx/statbox.h>
#include <wx/treectrl.h>

#include <exception>

// What the drawing window does after a page's save.
enum class CDialogVtSet::ReapplyStep {
    None,
    PropertyGroups,
    RelatedItemGrid,
    ItemTrees,
    Columns,
    ElementSizes,
    Precision,
    Sync,
    BaseColour,
    Wiring,
    ElementDefaults,
};

// One text of the page tree: its page (none for the group texts that still
// count as a page left) and what the drawing window does after its save.
struct CDialogVtSet::Entry {
    const char* text;
    CSettingsPage* (*page)(const CDialogVtSet&);
    ReapplyStep reapply;
};

namespace {

template <auto Member>
CSettingsPage* PageAt(const CDialogVtSet& window)
{
    return window.*Member;
}

CSettingsPage* NoPage(const CDialogVtSet&)
{
    return nullptr;
}

}  // namespace

const CDialogVtSet::Entry* CDialogVtSet::Find(const wxString& text)
{
    static const Entry kEntries[] = {
        {"设置项", NoPage, ReapplyStep::None},
        {"数据添加页", NoPage, ReapplyStep::None},
        {"数据区", NoPage, ReapplyStep::None},
        {"图形区", NoPage, ReapplyStep::None},
        {"主项数据显示", PageAt<&CDialogVtSet::m_zhuxiang>, ReapplyStep::PropertyGroups},
        {"相关项表格", PageAt<&CDialogVtSet::m_xiangguanxiang>, ReapplyStep::RelatedItemGrid},
        {"倍数", PageAt<&CDialogVtSet::m_beishu>, ReapplyStep::None},
        {"下拉框显示设置", PageAt<&CDialogVtSet::m_xiala>, ReapplyStep::ItemTrees},
        {"计算规则设置", PageAt<&CDialogVtSet::m_guize>, ReapplyStep::None},
        {"数据列显示", PageAt<&CDialogVtSet::m_row>, ReapplyStep::Columns},
        {"提取设置", PageAt<&CDialogVtSet::m_tiqu>, ReapplyStep::None},
        {"数据列显示设置", PageAt<&CDialogVtSet::m_shujulie>, ReapplyStep::None},
        {"排序设置", PageAt<&CDialogVtSet::m_paixu>, ReapplyStep::None},
        {"图元尺寸设置", PageAt<&CDialogVtSet::m_chicun>, ReapplyStep::ElementSizes},
        {"精度", PageAt<&CDialogVtSet::m_jingdu>, ReapplyStep::Precision},
        {"数据同步", PageAt<&CDialogVtSet::m_tongbu>, ReapplyStep::Sync},
        {"底图及测量图元设置", PageAt<&CDialogVtSet::m_dituCeliang>, ReapplyStep::BaseColour},
        {"快速布线参数设置", PageAt<&CDialogVtSet::m_buxian>, ReapplyStep::Wiring},
        {"汇总表设置", PageAt<&CDialogVtSet::m_huizong>, ReapplyStep::None},
        {"统计表设置", PageAt<&CDialogVtSet::m_tongji>, ReapplyStep::None},
        {"明细表设置", PageAt<&CDialogVtSet::m_mingxi>, ReapplyStep::None},
        {"测量图元与数据关联设置", PageAt<&CDialogVtSet::m_celiang>, ReapplyStep::ElementDefaults},
        {"测量图元默认值设置", PageAt<&CDialogVtSet::m_tuyuanMoren>, ReapplyStep::ElementDefaults},
        {"I值对应图元颜色", PageAt<&CDialogVtSet::m_yanseI>, ReapplyStep::None},
        {"汇总表明细统计设置", PageAt<&CDialogVtSet::m_fenzu>, ReapplyStep::None},
        {"备份", PageAt<&CDialogVtSet::m_beifen>, ReapplyStep::None},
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
    m_pageRect = wxRect(areaAt, areaSize);
    SetClientSize(ConvertDialogToPixels(wxSize(460, 263)));
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CDialogVtSet::OnTreeSelChanged, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        OnInitDialog();
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            OnCancel();
            return;
        }
        // Enter ends the window as OK does: nothing is saved.
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && IsModal()) {
            EndModal(wxID_OK);
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

template <class Page>
Page* CDialogVtSet::Place(Page*& slot)
{
    slot = new Page(this);
    slot->SetSize(m_pageRect);
    return slot;
}

void CDialogVtSet::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    const auto text = [](const char* utf8) { return wxString::FromUTF8(utf8); };
    const wxTreeItemId root = m_tree->AddRoot(text("设置项"));
    wxTreeItemId rowItem;
    if (m_iFromDataArea != 0) {
        if (m_iSetMode == 1) {
            const wxTreeItemId area = m_tree->AppendItem(root, text("数据区"));
            rowItem = m_tree->AppendItem(area, text("数据列显示"));
            m_tree->AppendItem(area, text("提取设置"));
            m_tree->AppendItem(area, text("排序设置"));
        }
        Place(m_row);
        Place(m_tiqu);
        Place(m_paixu);
    } else {
        if (m_iSetMode == 1) {
            const wxTreeItemId addPage = m_tree->AppendItem(root, text("数据添加页"));
            for (const char* child : {"主项数据显示", "相关项表格", "倍数"})
                m_tree->AppendItem(addPage, text(child));
            const wxTreeItemId area = m_tree->AppendItem(root, text("数据区"));
            for (const char* child : {"数据列显示", "提取设置"})
                m_tree->AppendItem(area, text(child));
            const wxTreeItemId drawing = m_tree->AppendItem(root, text("图形区"));
            for (const char* child : {"图元尺寸设置", "底图及测量图元设置", "测量图元与数据关联设置"})
                m_tree->AppendItem(drawing, text(child));
            const wxTreeItemId general = m_tree->AppendItem(root, text("综合"));
            m_tree->AppendItem(general, text("备份"));
            for (const wxTreeItemId& item : {root, addPage, area, drawing, general})
                m_tree->Expand(item);
        } else if (m_iSetMode == 2) {
            const wxTreeItemId tables = m_tree->AppendItem(root, text("汇总表、统计表、明细表"));
            m_tree->AppendItem(tables, text("排序设置"));
            m_tree->AppendItem(tables, text("汇总表明细统计设置"));
            m_tree->Expand(root);
            m_tree->Expand(tables);
        }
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
        if (m_strCurPage != text("数据列显示"))
            ChoosePage(text("数据列显示"));
    }
}

CSettingsPage* CDialogVtSet::PageOf(const wxString& text) const
{
    const Entry* entry = Find(text);
    return entry ? entry->page(*this) : nullptr;
}

void CDialogVtSet::HideAllPages()
{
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
    SaveCurrentPage();
    if (CSettingsPage* page = entry->page(*this)) {
        page->Show();
        try {
            if (page == m_chicun) {
                std::array<float, 6> sizes{};
                if (m_pFrame && m_pFrame->m_wndAddPage)
                    m_pFrame->m_wndAddPage->ReadElementSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4],
                                                             sizes[5]);
                m_chicun->LoadPage(sizes);
            } else {
                page->LoadPage();
            }
        } catch (const std::exception& e) {
            platform::ShowFailure(this, wxString::FromUTF8("设置“") + text + wxString::FromUTF8("”无法读取。"), e);
        }
    }
    m_strCurPage = text;
}

void CDialogVtSet::SaveCurrentPage()
{
    const Entry* entry = Find(m_strCurPage);
    if (!entry)
        return;
    CSettingsPage* page = entry->page(*this);
    if (!page)
        return;
    try {
        if (page != m_chicun)
            page->SavePage();
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("设置“") + m_strCurPage + wxString::FromUTF8("”无法保存。"), e);
        return;
    }
    Reapply(m_strCurPage);
}

void CDialogVtSet::Reapply(const wxString& text)
{
    const Entry* entry = Find(text);
    // Without a frame (the quantity table window) nothing is re-applied.
    if (!entry || !m_pFrame)
        return;
    CPropertiesWnd* pane = m_pFrame->m_wndAddPage;
    COutputWnd* table = m_pFrame->m_wndOutput;
    switch (entry->reapply) {
    case ReapplyStep::None:
        break;
    case ReapplyStep::PropertyGroups:
        if (pane)
            pane->RebuildPropertyGroups();
        break;
    case ReapplyStep::RelatedItemGrid:
        if (pane)
            pane->RebuildRelatedItemGrid();
        break;
    case ReapplyStep::ItemTrees:
        if (pane) {
            pane->FillRelatedItemTree();
            pane->FillMainItemTree();
        }
        break;
    case ReapplyStep::Columns:
        if (table)
            table->ResetColumns();
        break;
    case ReapplyStep::ElementSizes:
        if (pane) {
            const std::array<float, 6> s = m_chicun->Sizes();
            try {
                pane->WriteElementSizes(s[0], s[1], s[2], s[3], s[4], s[5]);
            } catch (const std::exception& e) {
                platform::ShowFailure(this, wxString::FromUTF8("设置“") + text + wxString::FromUTF8("”无法保存。"), e);
            }
        }
        break;
    case ReapplyStep::Precision:
        if (pane)
            pane->ApplyPrecisionSettings();
        break;
    case ReapplyStep::Sync:
        if (pane)
            pane->ApplySyncSettings();
        break;
    case ReapplyStep::BaseColour:
        if (pane)
            pane->ApplyBaseDrawingColour();
        break;
    case ReapplyStep::Wiring:
        if (pane)
            pane->ApplyWiringSettings();
        break;
    case ReapplyStep::ElementDefaults:
        if (pane)
            pane->ApplyElementDefaults();
        break;
    }
}

void CDialogVtSet::OnCancel()
{
    SaveCurrentPage();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

int OpenSettingsWindow(wxWindow* parent, CChildFrame* frame, int setMode, int fromDataArea)
{
    CDialogVtSet window(parent);
    window.m_pFrame = frame;
    window.m_iSetMode = setMode;
    window.m_iFromDataArea = fromDataArea;
    return window.ShowModal();
}
