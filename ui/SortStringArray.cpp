#include "ui/SortStringArray.h"

void CSortStringArray::SortNoCase()
{
    // Neighbour swaps until a pass swaps nothing: a stable sort, and the
    // lists it orders (backup file names) are short.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < GetCount(); ++i) {
            if (Item(i).CmpNoCase(Item(i + 1)) > 0) {
                wxString first = Item(i);
                Item(i) = Item(i + 1);
                Item(i + 1) = first;
                swapped = true;
            }
        }
    }
}
