/*
 * Joins a picked item's name and size with one space.
 */
#include "libraries/DataAddPage.h"

std::string CDataAddPage::PickedItemName(const MINGCHENG& item, const std::string* size)
{
    // A non-null but empty size returns here, so the only-size fallback below is skipped.
    if (size)
        return size->empty() ? item.strName : item.strName + " " + *size;
    if (item.listGuige.size() == 1 && !item.listGuige.front()->strGuige.empty())
        return item.strName + " " + item.listGuige.front()->strGuige;
    return item.strName;
}
