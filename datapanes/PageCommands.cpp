/*
 * Gives two related-row handlers empty bodies, so calling them changes nothing.
 */
#include "datapanes/PropertiesWnd.h"

void CPropertiesWnd::AddRelatedRowFromRow(long)
{
}

void CPropertiesWnd::DeleteRelatedRow(long)
{
}
