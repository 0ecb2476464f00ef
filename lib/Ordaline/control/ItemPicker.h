// The item boxes of the control's count and length tool windows: the item
// names the tool counts or measures (asked from the view with 305 or 501
// when the window opens), the project's rooms, the locations the item
// templates give for a chosen item (306), and the unit of a chosen item or
// location (306, 307).
#pragma once

#include <string>
#include <vector>

class COrdaline;
class wxComboBox;
class wxTextCtrl;

namespace ordaline {

// Replaces the box's list; the text typed in it stays.
void SetChoices(wxComboBox& box, const std::vector<std::string>& choices);

class ItemPicker {
public:
    // `room` and `unit` may be null (a window without them).
    ItemPicker(COrdaline& ctl, wxComboBox& item, wxComboBox& location, wxComboBox* room, wxTextCtrl* unit);

    // The lists anew for a count (305) or length (501) tool; the
    // locations wait for an item to be chosen.
    void Fill(int code);

private:
    void OnItemChosen();
    void OnLocationChosen();

    COrdaline& m_ctl;
    wxComboBox& m_item;
    wxComboBox& m_location;
    wxComboBox* m_room;
    wxTextCtrl* m_unit;
};

}  // namespace ordaline
