// What the drawing control's whole-drawing scale asks the user, through one
// replaceable routine so that tests can answer without a dialog.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace ordaline {

// Asks for the scale factor of the whole drawing ("放大底图及底图上的测量图元"),
// starting with `text`; on OK puts what was typed into `text` and returns true.
bool AskScaleFactorText(wxWindow* parent, wxString& text);

// Test seam: while alive, AskScaleFactorText calls the given function
// instead of showing the dialog.
class ScopedScaleFactorChooser {
public:
    using Chooser = std::function<bool(wxWindow* parent, wxString& text)>;
    explicit ScopedScaleFactorChooser(Chooser chooser);
    ~ScopedScaleFactorChooser();
    ScopedScaleFactorChooser(const ScopedScaleFactorChooser&) = delete;
    ScopedScaleFactorChooser& operator=(const ScopedScaleFactorChooser&) = delete;

private:
    Chooser m_previous;
};

}  // namespace ordaline
