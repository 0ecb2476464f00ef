// The application looks 210 to 218: colour sets for toolbars, docking panes
// and the status bar, and how docking hints are shown; the look is kept in
// "窗口样式.ini" of the program folder.
//
// The nine looks stand for desktop themes of another system; here each one
// is a colour scheme painted by our own toolbar art and the docking
// manager's art: toolbar gradient, hot and pressed colours, pane caption
// colours and gradient direction, sash and status bar colours. The modern
// looks show docking hints as a fading transparent preview, which reads
// better over a busy drawing; the classic ones show a plain rectangle, as
// their users expect.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/colour.h>

#include <filesystem>
#include <optional>

class wxAuiManager;
class wxStatusBar;

namespace frame {

struct LookColours {
    wxColour barTop, barBottom;       // toolbar background gradient
    wxColour barBorder;               // line under a toolbar
    wxColour hot;                     // hot and pressed tool
    wxColour captionActive, captionActiveEnd;
    wxColour captionInactive, captionInactiveEnd;
    wxColour captionText;
    wxColour paneBackground;          // docking background and sashes
    wxColour statusBackground, statusText;
    int captionGradient = 0;          // wxAUI_GRADIENT_*
    bool smartDocking = false;
};

// The colours of a look id. An id outside 210 to 218 gets the 立体样式
// look in the colour last applied (blue before any).
LookColours ColoursOfLook(int look);

// Applies a look to a docking manager (art colours and hint style) and
// updates it. Frames with panes of their own call it so they follow the look.
void ApplyLookTo(wxAuiManager& manager, int look);

// Applies a look's colours to a status bar.
void ApplyLookTo(wxStatusBar& statusBar, int look);

// Toolbar art that paints a look's gradient and hot colour.
class CLookToolBarArt : public wxAuiDefaultToolBarArt {
public:
    explicit CLookToolBarArt(int look);

    wxAuiToolBarArt* Clone() override;
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void DrawPlainBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;

    int GetLook() const { return m_look; }

private:
    int m_look;
    LookColours m_colours;
};

// "窗口样式.ini" in the program folder.
std::filesystem::path LookFilePath();

// The look stored in the file: its first four bytes as a little-endian int32;
// nothing when the file is missing or shorter than four bytes.
std::optional<int> ReadLookFile(const std::filesystem::path& file);

// Rewrites the file with exactly the four bytes of look; false when it cannot
// be written.
bool WriteLookFile(const std::filesystem::path& file, int look);

}  // namespace frame
