// The view's small drawing events: the attribute box, the control's copies
// of application state and of the project's value lists, and the attribute
// text the box asks to have evaluated.
#include "drawing/DrawingEvents.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "app/VeltranoApp.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogCeng.h"
#include "drawing/VeltranoView.h"

#include <string>
#include <utility>

namespace {

// The value of an element the attribute box edits, by the name the box
// gives it; any other name stands for an empty text.
const std::string* ViewEventsAttributeText(const CCeliangLine& element)
{
    const std::pair<const char*, const std::string CCeliangLine::*> kFields[] = {
        {"系数", &CCeliangLine::strX}, {"长度", &CCeliangLine::strL},
        {"高度", &CCeliangLine::strW}, {"面积", &CCeliangLine::strS},
    };
    for (const auto& [name, member] : kFields)
        if (element.m_strAttrName == name)
            return &(element.*member);
    return nullptr;
}

// Appends the project's floors, rooms, systems and branches to the
// control's lists (each event appends; nothing is emptied first).
void ViewEventsAppendValueLists(CVeltranoView& view)
{
    COrdaline* control = view.m_wndCad;
    if (!control || !view.m_pProject || !view.m_pProject->database)
        return;
    ManageFile file(view.m_strAppFolderA);
    platform::Database& db = *view.m_pProject->database;
    const std::pair<ValueList, std::vector<std::string> COrdaline::*> kLists[] = {
        {ValueList::Fenbu, &COrdaline::m_arrFenbu},
        {ValueList::Buwei, &COrdaline::m_arrBuwei},
        {ValueList::Xitong, &COrdaline::m_arrXitong},
        {ValueList::Zhilu, &COrdaline::m_arrZhilu},
    };
    for (const auto& [list, member] : kLists) {
        const std::vector<std::string> values = file.Access_ReadValues(db, list);
        (control->*member).insert((control->*member).end(), values.begin(), values.end());
    }
}

}  // namespace

void RegisterViewEvents(DrawingEventTable& table)
{
    // Codes the control sends that ask nothing of the view.
    for (int code : {0, 200, 201, 206, 304, 502, 888})
        table.Add(code, [](CVeltranoView&, std::intptr_t) {});

    // The attribute box; the keys go back to the drawing afterwards.
    const auto attributeBox = [](void (COrdaline::*operation)()) {
        return [operation](CVeltranoView& view, std::intptr_t) {
            if (COrdaline* control = view.m_wndCad) {
                (control->*operation)();
                control->SetFocus();
            }
        };
    };
    table.Add(149, attributeBox(&COrdaline::ShuxingShowBegin));
    table.Add(161, attributeBox(&COrdaline::ShuxingShowBegin));
    table.Add(150, attributeBox(&COrdaline::ShuxingShowBeginCheck));
    table.Add(151, attributeBox(&COrdaline::ShuxingHideBegin));

    // Whether elements were ever copied in this run decides what the
    // control's paste offers.
    table.Add(303, [](CVeltranoView& view, std::intptr_t) {
        if (view.m_wndCad)
            view.m_wndCad->m_iElementsCopied = CVeltranoApp::m_iElementsCopied;
    });

    table.Add(305, [](CVeltranoView& view, std::intptr_t) { ViewEventsAppendValueLists(view); });
    table.Add(501, [](CVeltranoView& view, std::intptr_t) { ViewEventsAppendValueLists(view); });

    // The box hands a probe element whose attribute name says which value
    // is being edited; an empty text or one that does not evaluate leaves
    // the value text empty, and the box then keeps what was typed.
    table.Add(509, [](CVeltranoView& view, std::intptr_t lParam) {
        auto* element = reinterpret_cast<CCeliangLine*>(lParam);
        if (!element)
            return;
        const std::string* text = ViewEventsAttributeText(*element);
        std::string result;
        const CValueMap* variables = view.m_pProject ? &view.m_pProject->m_mapVariables : nullptr;
        EvaluateExpression(variables, text ? *text : std::string(), 1.0, result, 2);
        element->m_strAttrValue = result;
    });

    // The layer window follows the picks while it is shown.
    table.Add(525, [](CVeltranoView& view, std::intptr_t) {
        CChildFrame* frame = view.GetChildFrame();
        CDialogCeng* dialog = frame ? frame->LayerDialog() : nullptr;
        if (dialog && dialog->IsShown() && view.m_wndCad)
            dialog->RefreshLayerSelection(*view.m_wndCad);
    });
}
