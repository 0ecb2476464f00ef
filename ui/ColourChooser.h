// The one way the program asks the user for a colour, so that tests can
// answer without the system's colour dialog.
#pragma once

#include <wx/colour.h>

#include <functional>

class wxWindow;

namespace frame {

// Runs the colour chooser, starting at colour; on OK puts the choice into
// colour and returns true.
bool ChooseColour(wxWindow* parent, wxColour& colour);

// Test seam: while alive, ChooseColour calls the given function instead of
// showing the dialog.
class ScopedColourChooser {
public:
    using Chooser = std::function<bool(wxWindow* parent, wxColour& colour)>;
    explicit ScopedColourChooser(Chooser chooser);
    ~ScopedColourChooser();
    ScopedColourChooser(const ScopedColourChooser&) = delete;
    ScopedColourChooser& operator=(const ScopedColourChooser&) = delete;

private:
    Chooser m_previous;
};

}  // namespace frame
