// Main of the window-test binaries: starts the framework with the binary's
// application object (CreateTestApp), without running its OnInit, so each
// test decides what to open; then runs the tests.
#include "support/BuildPaths.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/Assertions.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A failed framework assertion would open a dialog that nobody answers;
// report it and stop the binary instead, so the fault shows in the log.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    platform::LogAssertion(file, line, func, cond, msg);
    std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(CreateTestApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The framework could not start: is DISPLAY set (run under xvfb-run)?\n");
        return 1;
    }
    platform::UseUtf8CharacterLocale();
    wxInitAllImageHandlers();
    // The framework's own log would pop up a modal box that nobody answers.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The profile goes to a file of the test run, never the tester's own.
    testsupport::TempFolder profileFolder;
    delete wxConfigBase::Set(new wxFileConfig("Brevanta", "", (profileFolder.Path() / "profile.ini").string(), "",
                                              wxCONFIG_USE_LOCAL_FILE));
    // Tests see the program folder the build filled, as the program does.
    platform::ScopedProgramFolder programFolder(BREVANTA_TEST_PROGRAM_DIR);
    const int result = RUN_ALL_TESTS();
    delete wxConfigBase::Set(nullptr);
    wxEntryCleanup();
    return result;
}
