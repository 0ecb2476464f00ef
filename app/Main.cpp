#include "app/VeltranoApp.h"
#include "app/shell/UpdateCheck.h"
#include "platform/Assertions.h"

#include <cstdio>
#include <cstring>

wxIMPLEMENT_WX_THEME_SUPPORT;

int main(int argc, char** argv)
{
    // The updater starts a newly installed program so before putting it in
    // place: it answers before anything needs a display, and before the
    // start tidies what an update left (the updater is still at work then).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%.*s\n", static_cast<int>(kProgramVersion.size()), kProgramVersion.data());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Before the framework starts: its own start-up checks too.
    platform::InstallAssertHandler();
    wxApp::SetInstance(new CVeltranoApp);
    return wxEntry(argc, argv);
}
