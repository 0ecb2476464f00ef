// Helpers for window tests: they run the real event loop so that windows
// paint, timers fire and posted calls (CallAfter, PostToUi) are delivered.
#pragma once

#include <wx/window.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

// Supplied by each window-test binary: the application object the framework
// starts with (tests/support/DefaultTestApp.cpp, or the program's own).
class wxApp;
wxApp* CreateTestApp();

namespace testsupport {

// A UTF-8 literal as the windows' text.
inline wxString U(const char* utf8)
{
    return wxString::FromUTF8(utf8);
}

// Runs the event loop for the given time.
void RunEventLoopFor(std::chrono::milliseconds duration);

// Runs the event loop until done() holds or the timeout passes; returns done().
bool RunEventLoopUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The child of parent (at any depth) with the given control id, cast to T;
// null when there is none or it is of another class.
template <class T>
T* FindControl(wxWindow* parent, int id)
{
    return parent ? dynamic_cast<T*>(parent->FindWindow(id)) : nullptr;
}

// A click on a check box as the user makes it: the box flips (or, with
// `ticked`, takes that state), then reports to its handlers. False when
// `parent` holds no check box of that id.
bool ClickCheckBox(wxWindow& parent, int id);
bool ClickCheckBox(wxWindow& parent, int id, bool ticked);
// A press on a button as the user makes it; false when there is none.
bool PressButton(wxWindow& parent, int id);

// Whether a press of the left button on `window` reaches its handlers, as
// the toolkit hands it on.
bool PointerReaches(wxWindow& window);

// A fresh empty folder under the system temp folder, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
