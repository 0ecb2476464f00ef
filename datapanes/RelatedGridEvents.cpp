/*
 * The handler for storing a related row's cells does nothing.
 */
#include "datapanes/PropertiesWnd.h"

void CPropertiesWnd::StoreRelatedRowCells(long, long)
{
}
