// What a failure means, in the program's words.
//
// Library failures carry texts meant for programmers ("UNIQUE constraint
// failed: …", "attempt to write a readonly database", "text length … is out
// of range"). Every message that reports a caught exception words it here:
// the first line says what happened as the user sees it, the library's text
// follows on the next line for the one who has to look into it. The
// program's own exceptions already speak the user's language and pass as
// they are.
//
//   platform::ShowMessage(wxString::FromUTF8("保存失败：" + platform::FailureText(e)));
#pragma once

#include <exception>
#include <string>

namespace platform {

std::string FailureText(const std::exception& e);

// The first line of FailureText only: what happened, without the library's
// text. For a failure met on a scratch copy (a file checked before it takes
// another's place), whose name the library's text would show.
std::string FailureReason(const std::exception& e);

}  // namespace platform
