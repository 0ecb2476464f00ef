/*
 * Two members that do nothing and one that returns an empty string.
 */
#include "datapanes/PropertiesWnd.h"

void CPropertiesWnd::OnAddDataToProject()
{
}

void CPropertiesWnd::AddRelatedItemRows(RowData*, CBu*)
{
}

std::string CPropertiesWnd::FindLibraryCode(const std::string&, const std::string&, const std::string&) const
{
    return {};
}
