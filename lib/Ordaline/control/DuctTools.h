// The duct tool of the drawing control: its floating window (height, item
// name, 完成) and the operation tool that turns two picked parallel base
// lines into a duct centreline. Nothing reaches the view before 完成: the
// centrelines wait in the tool, so a cancelled tool leaves the drawing as
// it was.
#pragma once

#include "Ordaline/control/CadTool.h"

#include <wx/frame.h>

#include <string>
#include <vector>

class COrdaline;
class CCeliangLine;
class wxStaticText;
class wxTextCtrl;

namespace ordaline {

// One duct centreline made from a pair of base lines, with its size in
// drawing units (millimetres).
struct DuctPiece {
    CCeliangLine* element = nullptr;
    double width = 0, height = 0;
};

// "W×H" with the sizes as whole numbers when they are (400×320), else with
// one decimal.
std::string DuctSizeText(double width, double height);

// The centreline of a duct between two base segments a1–a2 and b1–b2 over
// the part where they overlap, and the duct's width (their distance). False
// when they are not parallel within `maxAngleDeg` degrees (≤ 0: parallel
// up to rounding), do not overlap, or lie on one line.
enum class DuctPairResult { Made, NotParallel, NoOverlap, SameLine };
DuctPairResult DuctCentreline(CadPoint a1, CadPoint a2, CadPoint b1, CadPoint b2, double maxAngleDeg, CadPoint& c1,
                              CadPoint& c2, double& width);

class DuctTool;

// "通风管道快速布线": stays open while the user picks line pairs.
class DuctWindow : public wxFrame {
public:
    DuctWindow(wxWindow* parent, COrdaline& ctl);
    // The height typed in the window (mm), or 0 when it is no positive number.
    double DuctHeight() const;
    std::string ItemName() const;
    // Shows how many ducts wait for 完成.
    void ShowCount(std::size_t count);
    wxTextCtrl* HeightBox() { return m_height; }
    wxTextCtrl* ItemBox() { return m_item; }

private:
    void OnFinish();
    void OnCancel();
    COrdaline& m_ctl;
    wxTextCtrl* m_height = nullptr;
    wxTextCtrl* m_item = nullptr;
    wxStaticText* m_count = nullptr;
};

class DuctTool : public CadTool {
public:
    explicit DuctTool(DuctWindow& window) : m_window(window) {}
    void Activate(COrdaline& ctl) override;
    void OnLeftDown(COrdaline& ctl, const ToolPoint& p) override;
    void PaintOverlay(COrdaline& ctl, cairo_t* cr) override;
    void Cancel(COrdaline& ctl) override;
    // 完成: hands the centrelines and their rows to the view and ends the operation.
    void Finish(COrdaline& ctl);
    const std::vector<DuctPiece>& Pieces() const { return m_pieces; }
    std::string Prompt() const override
    {
        return m_bHasFirst ? "通风管道快速布线：请单击风管的另一条边线"
                           : "通风管道快速布线：请单击风管的一条边线；布完单击窗口中的“完成”";
    }

private:
    DuctWindow& m_window;
    bool m_bHasFirst = false;
    CadPoint m_first1, m_first2;
    std::vector<DuctPiece> m_pieces;
};


}  // namespace ordaline
