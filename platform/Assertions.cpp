#include "platform/Assertions.h"

#include "platform/WxText.h"

#include <wx/debug.h>

#include <cstdio>

namespace platform {

std::string DescribeAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg)
{
    std::string text =
        ToUtf8(file) + ":" + std::to_string(line) + ": assertion \"" + ToUtf8(cond) + "\" failed";
    if (!func.empty())
        text += " in " + ToUtf8(func) + "()";
    if (!msg.empty())
        text += ": " + ToUtf8(msg);
    return text;
}

void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    // Straight to the stream: a log target of the framework might show a
    // dialog again, and the failure may have come from any thread.
    const std::string text = DescribeAssertion(file, line, func, cond, msg);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void InstallAssertHandler()
{
#ifdef NDEBUG
    wxSetAssertHandler(LogAssertion);
#endif
}

}  // namespace platform
