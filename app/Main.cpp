#include "app/VeltranoApp.h"
#include "platform/Assertions.h"

wxIMPLEMENT_WX_THEME_SUPPORT;

int main(int argc, char** argv)
{
    // Before the framework starts: its own start-up checks too.
    platform::InstallAssertHandler();
    wxApp::SetInstance(new CVeltranoApp);
    return wxEntry(argc, argv);
}
