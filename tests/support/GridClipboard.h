// A grid selection and the clipboard as a user makes them, for window tests.
#pragma once

#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>

namespace testsupport {

// A block selected with the cursor in its top-left cell.
inline void SelectGridBlock(wxGrid& window, long top, long left, long bottom, long right)
{
    window.ClearSelection();
    window.SetGridCursor(static_cast<int>(std::max(top, 0L)), static_cast<int>(left));
    window.SelectBlock(static_cast<int>(top), static_cast<int>(left), static_cast<int>(bottom),
                       static_cast<int>(right));
}

inline void SetClipboardText(const wxString& text)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// The clipboard's text, "" when it cannot be opened.
inline std::string ClipboardText()
{
    wxTextDataObject data;
    if (!wxTheClipboard->Open())
        return {};
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return platform::ToUtf8(data.GetText());
}

}  // namespace testsupport
