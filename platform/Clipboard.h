// The system clipboard as text (Unicode, so Chinese texts pass whole).
#pragma once

#include <string>

namespace platform {

// The clipboard's text, UTF-8; empty when it holds none or cannot be opened.
std::string ReadClipboardText();
// Puts the text on the clipboard in place of what was there, and keeps it
// there after the program ends; false when the clipboard cannot be opened.
bool WriteClipboardText(const std::string& utf8);
// Empties the clipboard.
void ClearClipboard();

}  // namespace platform
