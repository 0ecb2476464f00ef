/*
 * Creates the page's picker button and related-item dialog; the fill, apply and pick handlers here
 * have empty bodies.
 */
#include "datapanes/PropertiesWnd.h"
#include "libraries/XiangguanxiangDlg.h"
#include "tableview/ProGridButton.h"

void CPropertiesWnd::CreatePagePopups()
{
    // Meant to run once per window: each call makes new objects and overwrites both pointers.
    m_pPicker = new CProGridButton(this);
    m_pPicker->m_pOwner = this;
    m_pRelatedItemDlg = new CXiangguanxiangDlg(this);
}

void CPropertiesWnd::OnRelatedCellButton(long, long) {}

void CPropertiesWnd::FillRelatedItemTree() {}
void CPropertiesWnd::FillMainItemTree() {}
void CPropertiesWnd::FillIncrementTree() {}
void CPropertiesWnd::ApplyPickedMainItem(MINGCHENG*, const std::string*) {}
void CPropertiesWnd::ApplyPickedSpecification(const std::string&) {}
void CPropertiesWnd::ApplyPickedRelatedItem(MINGCHENG*, const std::string*) {}
void CPropertiesWnd::ApplyPickedRelatedSpecification(const std::string&) {}
// Both lookups ignore their arguments and return null, so a caller must handle having no record.
GUIGE* CPropertiesWnd::FindMainItemSpecRecord(const std::string&, const std::string&) const { return nullptr; }
GUIGE* CPropertiesWnd::FindRelatedItemSpecRecord(const std::string&, const std::string&) const { return nullptr; }
void CPropertiesWnd::PickDrawingTextIntoProperty(const wxString&) {}
