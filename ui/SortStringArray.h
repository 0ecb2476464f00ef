// A list of texts that sorts itself without regard to case.
#pragma once

#include <wx/arrstr.h>

class CSortStringArray : public wxArrayString {
public:
    using wxArrayString::wxArrayString;

    // Sorts ascending by case-insensitive comparison; texts that compare
    // equal keep their order.
    void SortNoCase();
};
