// The floating attribute box of the drawing control ("测量图元属性"): the
// values of the selected measurement elements, editable for all of them at
// once. COrdaline's ShuxingShowBegin, ShuxingShowBeginCheck,
// ShuxingHideBegin and MoveShuxingWeizhi (AttributeBox.cpp) drive it.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>

class COrdaline;
struct ElementEditRecord;
class wxCheckBox;
class wxPropertyGrid;
class wxPropertyGridEvent;

namespace ordaline {

class AttributeBox : public wxFrame {
public:
    enum ControlId { IDC_GRID = 1001, IDC_AUTO_SHOW = 1002, IDC_MEASURE_X = 1003 };

    AttributeBox(wxWindow* parent, COrdaline& ctl);

    // The box of that control, made on first use (registered with the
    // control, which destroys it), or only looked up.
    static AttributeBox* Of(COrdaline& ctl, bool make);

    // Shows the values of the control's selection: a value the selected
    // elements share, blank where they differ.
    void Fill();
    // "自动显示": the box follows the selection (ShuxingShowBeginCheck).
    bool AutoShow() const;
    // Whether the box has been shown in this window before.
    bool m_bShownBefore = false;

private:
    void OnChanged(wxPropertyGridEvent& e);
    // Gives `text` to the member `member` of every selected element: the
    // view evaluates the evaluated values first (509), the elements change
    // and the view gets the edit (30).
    void Apply(const std::string& member, const std::string& text);
    // "X值取长度": each selected line or arc takes its measured length as
    // its X value, or as its L where its rule reads the length from L (the
    // view decides, measuring a copy: 315); the view gets the edit (30).
    void MeasureIntoX();
    // Hands a made edit to the view, unless it changed nothing.
    void HandOver(std::unique_ptr<ElementEditRecord> record);

    COrdaline& m_ctl;
    wxPropertyGrid* m_grid = nullptr;
    wxCheckBox* m_autoShow = nullptr;
};

}  // namespace ordaline
