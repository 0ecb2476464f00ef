/*
 * Moves text between the wx clipboard and UTF-8 strings; each function holds the clipboard open
 * through a wxClipboardLocker, which closes it again on return.
 */
#include "platform/Clipboard.h"

#include "platform/WxText.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace platform {

std::string ReadClipboardText()
{
    wxClipboardLocker open;
    if (!open || !(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)))
        return {};
    wxTextDataObject data;
    return wxTheClipboard->GetData(data) ? ToUtf8(data.GetText()) : std::string();
}

bool WriteClipboardText(const std::string& utf8)
{
    wxClipboardLocker open;
    if (!open)
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(ToWx(utf8)));
    wxTheClipboard->Flush();
    return true;
}

void ClearClipboard()
{
    wxClipboardLocker open;
    if (!!open)
        wxTheClipboard->Clear();
}

}  // namespace platform
