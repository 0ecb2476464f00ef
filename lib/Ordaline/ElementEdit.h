// What the attribute box of the drawing control hands to the view when the
// user changed a value of the selected elements (code 30), the query with
// which it asks the view for an element's row (code 506), and the one with
// which the control's tool windows ask what the item templates hold (306,
// 307).
#pragma once

#include "Ordaline/Records.h"

#include <map>
#include <memory>
#include <string>

// One element's value before and after the edit.
struct ElementEditEntry {
    std::string strTag;            // free for the sender; the view does not read it
    // The member this entry changes when not the record's: X值取长度 over
    // rows of both forms writes L of some elements and X of others in one edit.
    std::string strAttribute;
    std::string strOld, strNew;
    CCeliangLine* pElement = nullptr;   // in its drawing's pool, not owned
};

// One edit of the attribute box: the member name of the value that changed
// ("strX", "iLineCount", "strBeizhu" …; an entry may name its own) and one
// entry per element, keyed by the element's place in the selection. The view takes the record over
// with the event and frees it.
struct ElementEditRecord {
    std::string strAttribute;
    std::map<int, std::unique_ptr<ElementEditEntry>> entries;
};

// Code 506: the view puts the row with id iCount into pRow (left null when
// no row has that id).
struct RowQuery {
    int iCount = -1;
    RowData* pRow = nullptr;
};

// Codes 306 and 307: a count or length tool window chose an item name (306)
// or a location of it (307); the view fills in what the item templates
// give for it, in place. The sender keeps the record.
struct ItemTemplateQuery {
    std::string strItemName;
    std::string strLocation;
    std::string strUnit;
    std::string strItemText;   // the template item's third text
    std::string strSizeText;   // the chosen size's increment text
};
