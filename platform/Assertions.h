// Failed framework assertions.
//
// wxWidgets keeps its checks in every build, and by default answers a failed
// one with a dialog that asks whether to stop. A user can do nothing with
// that question, so builds with NDEBUG write the failure to the standard
// error and go on; other builds keep the dialog, where a developer can stop
// in the debugger. The test binaries install handlers of their own.
#pragma once

#include <wx/string.h>

#include <string>

namespace platform {

// One line: "file:line: assertion "cond" failed in func(): msg".
std::string DescribeAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg);

// The handler of builds with NDEBUG: the line above on the standard error.
void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg);

// Installs LogAssertion in builds with NDEBUG; leaves wxWidgets' own
// handler elsewhere. Called once at start-up, before the first window.
void InstallAssertHandler();

}  // namespace platform
