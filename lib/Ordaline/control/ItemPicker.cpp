// The item boxes of the count and length tool windows.
#include "Ordaline/control/ItemPicker.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <cstdint>

namespace ordaline {

// Fills the item, location and room boxes from lists the control holds and completes them as the
// user chooses. Fill comes first and empties the locations; choosing an item then brings its
// locations and unit, and choosing a location may change the unit again. Each request passes a
// query that also carries the reply.
void SetChoices(wxComboBox& box, const std::vector<std::string>& choices)
{
    const wxString typed = box.GetValue();
    box.Clear();
    for (const std::string& choice : choices)
        box.Append(platform::ToWx(choice));
    // ChangeValue, unlike SetValue, sends no text event.
    box.ChangeValue(typed);
}

ItemPicker::ItemPicker(COrdaline& ctl, wxComboBox& item, wxComboBox& location, wxComboBox* room, wxTextCtrl* unit)
    : m_ctl(ctl), m_item(item), m_location(location), m_room(room), m_unit(unit)
{
    m_item.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnItemChosen(); });
    m_location.Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnLocationChosen(); });
}

void ItemPicker::Fill(int code)
{
    m_ctl.FillItemLists(code);
    SetChoices(m_item, m_ctl.m_arrItemNames);
    SetChoices(m_location, {});
    if (m_room)
        SetChoices(*m_room, m_ctl.m_arrBuwei);
}

void ItemPicker::OnItemChosen()
{
    ItemTemplateQuery query;
    query.strItemName = platform::ToUtf8(m_item.GetValue());
    query.strLocation = platform::ToUtf8(m_location.GetValue());
    // The query lives on the stack and is read right after the call, so the answer must be in it
    // when Send returns.
    m_ctl.Send(306, reinterpret_cast<std::intptr_t>(&query));
    SetChoices(m_location, m_ctl.m_arrLocations);
    // SetChoices has put the old location back; the one in the query replaces it.
    m_location.ChangeValue(platform::ToWx(query.strLocation));
    if (m_unit && !query.strUnit.empty())
        m_unit->ChangeValue(platform::ToWx(query.strUnit));
}

void ItemPicker::OnLocationChosen()
{
    ItemTemplateQuery query;
    query.strItemName = platform::ToUtf8(m_item.GetValue());
    query.strLocation = platform::ToUtf8(m_location.GetValue());
    m_ctl.Send(307, reinterpret_cast<std::intptr_t>(&query));
    // An empty unit in the reply leaves the box's text alone.
    if (m_unit && !query.strUnit.empty())
        m_unit->ChangeValue(platform::ToWx(query.strUnit));
}

}  // namespace ordaline
