// The window tests of the program run with its own application object,
// which each test starts (CallOnInit) and ends itself.
#include "app/VeltranoApp.h"
#include "support/WxTestUtil.h"

wxApp* CreateTestApp()
{
    return new CVeltranoApp;
}
