/*
 * Shows one related item as nine captioned property cells and carries picks from the page's pop-up
 * into the matching row of the page's grid. Captions are the link between the two sides: cells are
 * found by their label, and values for the grid are named by column caption. m_iRow must be set to
 * the shown row before a pick is applied, since both pick methods write to that row.
 */
#include "libraries/XiangguanxiangDlg.h"
#include "libraries/DataAddPage.h"
#include "libraries/records/LibraryRecords.h"
#include "platform/WxText.h"
#include "ui/ProGridButton.h"

#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

CXiangguanxiangDlg::CXiangguanxiangDlg(CDataAddPage* page)
    : wxDialog(page, IDD, wxString::FromUTF8("相关项"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_pOwnerPage(page)
{
    SetSize(ConvertDialogToPixels(wxSize(444, 174)));
    // The name column keeps its 90 pixels when the page sizes the dialog
    // beside a row (a centred splitter would follow the width); the font is
    // the page's.
    m_wndPropList = new wxPropertyGrid(this, IDC_PROPERTY_GRID);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndPropList, 1, wxEXPAND);
    SetSizer(sizer);
    if (page)
        m_wndPropList->SetFont(page->PropertyGrid()->GetFont());
    m_wndPropList->SetSplitterPosition(90);
    m_groupData = new wxPropertyCategory(wxString::FromUTF8("项目数据"), "data");
    m_groupSecond = new wxPropertyCategory(wxString(), "second");
    m_wndPropList->Append(m_groupData);
    m_wndPropList->Append(m_groupSecond);
    const char* captions[] = {"项目名称", "项目位置", "计算规则", "项目特征", "增量", "扣减", "单位", "倍数", "描述"};
    // The caption order fixes both the index in m_cells and the internal property name, which has
    // to be unique within the grid. The caption 单位, for example, is m_cells[6] with the name
    // "cell6".
    for (int i = 0; i < 9; ++i) {
        m_cells[i] = new CMFCPropertyGridTongyong(wxString::FromUTF8(captions[i]), wxString::Format("cell%d", i));
        m_cells[i]->m_bInRelatedItemDialog = 1;
        m_cells[i]->m_pOwner = this;
        m_wndPropList->AppendIn(m_groupData, m_cells[i]);
    }
    BindPageCellEvents(*m_wndPropList);
}

CMFCPropertyGridTongyong* CXiangguanxiangDlg::Cell(const wxString& caption) const
{
    // The comparison is exact, so callers must use the same caption text as the constructor. The
    // null test covers slots that are not filled yet.
    for (CMFCPropertyGridTongyong* cell : m_cells)
        if (cell && cell->GetLabel() == caption)
            return cell;
    return nullptr;
}

void CXiangguanxiangDlg::SetCellText(const wxString& caption, const wxString& text)
{
    if (CMFCPropertyGridTongyong* cell = Cell(caption))
        m_wndPropList->SetPropertyValue(cell, text);
}

void CXiangguanxiangDlg::ApplyPickedItem(MINGCHENG* item, GUIGE* size)
{
    if (!item || !m_pOwnerPage)
        return;
    // Collects the column texts so that the row is written in one call: four pairs for an item
    // with a category, three without.
    std::vector<std::pair<wxString, std::string>> texts;
    // An added item has no category: its location stays.
    if (item->pLeibie)
        texts.emplace_back(platform::ToWx("项目位置"), item->pLeibie->strName);
    texts.emplace_back(platform::ToWx("项目名称"),
                       CDataAddPage::PickedItemName(*item, size ? &size->strGuige : nullptr));
    texts.emplace_back(platform::ToWx("单位"), item->strDanwei);
    texts.emplace_back(platform::ToWx("计算规则"), item->strXiangGuize);
    // When the row is not written, the pop-up stays open for another pick.
    if (!m_pOwnerPage->WriteRelatedRow(m_iRow, texts, true))
        return;
    // A bare item of several sizes leaves the tree open for the size.
    if ((size || item->listGuige.size() == 1) && m_pOwnerPage->FindColumnByHeader(platform::ToWx("项目名称")) >= 0 &&
        m_pOwnerPage->m_pPicker)
        m_pOwnerPage->m_pPicker->HideAllControls();
}

// The grid row takes UTF-8 while the property cell takes the wxString itself. Without an owner
// page the cell is still updated.
void CXiangguanxiangDlg::ApplyPickedLocation(const wxString& text)
{
    if (m_pOwnerPage)
        m_pOwnerPage->WriteRelatedRow(m_iRow, {{wxString::FromUTF8("项目位置"), platform::ToUtf8(text)}}, false);
    SetCellText(wxString::FromUTF8("项目位置"), text);
}
