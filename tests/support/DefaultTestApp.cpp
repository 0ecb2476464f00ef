/*
 * Builds a bare wxApp for tests, whose start-up succeeds without opening windows.
 */
#include "support/WxTestUtil.h"

#include <wx/app.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

wxApp* CreateTestApp()
{
    auto* app = new TestApp;
    app->SetAppName("Brevanta");
    return app;
}
