// The view of a drawing window: shows one drawing of a project in its CAD
// control, which fills the frame's centre pane. Creating the view creates
// its frame, CChildFrame, and the control.
#pragma once

#include <wx/docview.h>

#include <array>
#include <string>
#include <vector>

class CChildFrame;
class COrdaline;
class Drawing;
class Project;

class CVeltranoView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}

    CChildFrame* GetChildFrame() const;
    // Shows m_pDrawing in the control (once the opener has set the records);
    // false, after a message, when the drawing cannot be read.
    bool ShowDrawing();

    // The CAD control; its window belongs to the frame's centre pane.
    COrdaline* m_wndCad = nullptr;

    // The records the window opener gives the view.
    Project* m_pProject = nullptr;
    std::string m_strAppFolderA;      // the program folder (UTF-8)
    std::string m_strProjectFolder;
    std::string m_strFileName;        // the drawing's entity file
    Drawing* m_pDrawing = nullptr;
    std::vector<Project*> m_listProject;  // the registered projects when the window opened
    // Synchronisation settings (Set_Tongbu) and the selection setting (Set_SelectCL).
    int m_iSelectXian = 0;
    int m_iSelectLiguan = 0;
    int m_iXiugaiXian = 0;
    int m_iSelect = 0;
    // The drawing's six measurement sizes, in store order.
    std::array<float, 6> m_fCeliangChicun{};

private:
    wxDECLARE_DYNAMIC_CLASS(CVeltranoView);
};
