#include "app/VeltranoApp.h"

wxIMPLEMENT_WX_THEME_SUPPORT;

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CVeltranoApp);
    return wxEntry(argc, argv);
}
