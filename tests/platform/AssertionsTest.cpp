#include "platform/Assertions.h"

#include <gtest/gtest.h>
#include <wx/debug.h>

#include <string>

// The program's answer to a failed framework assertion in the builds users
// get: one line on the standard error saying where and why, and on it goes.
TEST(Assertions, FailedAssertionIsOneLineOfWhereAndWhyAndTheProgramGoesOn)
{
    const wxAssertHandler_t previous = wxTheAssertHandler;
#ifdef NDEBUG
    platform::InstallAssertHandler();  // as the program's start-up does
#else
    wxSetAssertHandler(platform::LogAssertion);
#endif
    testing::internal::CaptureStderr();
    const int line = __LINE__ + 1;
    wxASSERT_MSG(line < 0, wxString::FromUTF8("第 3 行不存在"));
    wxASSERT(line == 0);
    const std::string logged = testing::internal::GetCapturedStderr();
    wxSetAssertHandler(previous);

    const std::string where = std::string(__FILE__) + ":";
    EXPECT_EQ(logged, where + std::to_string(line) + ": assertion \"line < 0\" failed in " + __func__ +
                          "(): 第 3 行不存在\n" + where + std::to_string(line + 1) +
                          ": assertion \"line == 0\" failed in " + __func__ + "()\n");
}
