// The main frame: the multiple-document frame that holds the project
// manager, drawing and table windows.
#pragma once

#include <wx/mdi.h>

class CMainFrame : public wxMDIParentFrame {
public:
    CMainFrame();
};
