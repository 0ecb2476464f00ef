// The view's small drawing events: the attribute box, the control's copies
// of application state, of the project's value lists and of the item
// templates, and the attribute text the box asks to have evaluated.
#include "drawing/DrawingEvents.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "calc/Formula.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogCeng.h"
#include "drawing/VeltranoView.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/TemplateFile.h"
#include "settings/store/ProgramState.h"

#include <string>
#include <utility>

namespace {

// The value of an element the attribute box edits, by the name the box
// gives it; any other name stands for an empty text.
const std::string* AttributeText(const CCeliangLine& element)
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
void AppendValueLists(CVeltranoView& view)
{
    COrdaline* control = view.m_wndCad;
    if (!control || !view.m_pProject || !view.m_pProject->database)
        return;
    ProjectReads file;
    platform::Database& db = *view.m_pProject->database;
    control->AddPlaceLists(file.Access_ReadValues(db, ValueList::Fenbu), file.Access_ReadValues(db, ValueList::Buwei),
                           file.Access_ReadValues(db, ValueList::Xitong), file.Access_ReadValues(db, ValueList::Zhilu));
}

// The window's templates of the type "装修", the only type the tool
// windows offer; null when the window has none.
const FENLEI* DecorationTemplates(const CVeltranoView& view)
{
    const CChildFrame* frame = view.GetChildFrame();
    if (!frame || !frame->m_pTemplateLibrary)
        return nullptr;
    const auto found = frame->m_pTemplateLibrary->find(std::string(kDecorationTemplate));
    return found == frame->m_pTemplateLibrary->end() ? nullptr : found->second.get();
}

// The first item of that name, over the categories in their order.
const MINGCHENG* TemplateItem(const CVeltranoView& view, const std::string& name)
{
    if (const FENLEI* templates = DecorationTemplates(view))
        for (const auto& category : templates->listLeibie)
            for (const auto& item : category->listMingcheng)
                if (item->strName == name)
                    return item.get();
    return nullptr;
}

bool IsLengthUnit(const std::string& unit)
{
    return unit == "m" || unit == "米";
}

bool IsCountUnit(const std::string& unit)
{
    return !IsLengthUnit(unit) && unit != "m2" && unit != "m3" && unit != "kg";
}

// Appends the names of the common main items whose unit suits the tool
// window (counting or length) to the control's item names; nothing is
// emptied first.
void AppendTemplateNames(CVeltranoView& view, bool (*suits)(const std::string& unit))
{
    COrdaline* control = view.m_wndCad;
    const FENLEI* templates = DecorationTemplates(view);
    if (!control || !templates)
        return;
    for (const auto& category : templates->listLeibie)
        for (const auto& item : category->listMingcheng)
            if (!item->strName.empty() && item->strChangyongZhu == "1" && suits(item->strDanwei))
                control->AddItemName(item->strName);
}

// 306: an item name was chosen. Its sizes with a text become the locations
// to choose from; a size without one stands for the item as a whole, whose
// increment text is taken at once and which has no location.
void ItemChosen(CVeltranoView& view, ItemTemplateQuery& query)
{
    COrdaline* control = view.m_wndCad;
    if (!control)
        return;
    control->SetLocations({});
    const MINGCHENG* item = TemplateItem(view, query.strItemName);
    if (!item)
        return;
    query.strUnit = item->strDanwei;
    query.strItemText = item->strNum;
    for (const auto& size : item->listGuige) {
        if (!size->strGuige.empty()) {
            control->AddLocation(size->strGuige);
        } else {
            query.strSizeText = size->strZengjia;
            query.strLocation.clear();
        }
    }
}

// 307: a location was chosen; its size's increment text goes with it.
void LocationChosen(CVeltranoView& view, ItemTemplateQuery& query)
{
    const MINGCHENG* item = TemplateItem(view, query.strItemName);
    if (!item)
        return;
    query.strUnit = item->strDanwei;
    query.strItemText = item->strNum;
    for (const auto& size : item->listGuige)
        if (size->strGuige == query.strLocation)
            query.strSizeText = size->strZengjia;
}

}  // namespace

void RegisterViewEvents(DrawingEventTable& table)
{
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
            view.m_wndCad->SetElementsCopied(ProgramState::m_iElementsCopied);
    });

    // A counting (305) or length (501) tool window opens: the project's
    // lists and the template items it can count or measure.
    table.Add(305, [](CVeltranoView& view, std::intptr_t) {
        AppendValueLists(view);
        AppendTemplateNames(view, IsCountUnit);
    });
    table.Add(501, [](CVeltranoView& view, std::intptr_t) {
        AppendValueLists(view);
        AppendTemplateNames(view, IsLengthUnit);
    });
    table.Add(306, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* query = reinterpret_cast<ItemTemplateQuery*>(lParam))
            ItemChosen(view, *query);
    });
    table.Add(307, [](CVeltranoView& view, std::intptr_t lParam) {
        if (auto* query = reinterpret_cast<ItemTemplateQuery*>(lParam))
            LocationChosen(view, *query);
    });

    // The box hands a probe element whose attribute name says which value
    // is being edited; an empty text or one that does not evaluate leaves
    // the value text empty, and the box then keeps what was typed.
    table.Add(509, [](CVeltranoView& view, std::intptr_t lParam) {
        auto* element = reinterpret_cast<CCeliangLine*>(lParam);
        if (!element)
            return;
        const std::string* text = AttributeText(*element);
        std::string result;
        const CValueMap* variables = view.m_pProject ? &view.m_pProject->m_mapVariables : nullptr;
        EvaluateExpression(variables, text ? *text : std::string(), 1.0, result, 2);
        element->m_strAttrValue = result;
    });

    // 恢复删除 of the control's menu in review mode.
    table.Add(653, [](CVeltranoView& view, std::intptr_t) { view.RestoreDeletedData(); });

    // The layer window follows the picks while it is shown.
    table.Add(525, [](CVeltranoView& view, std::intptr_t) {
        CChildFrame* frame = view.GetChildFrame();
        CDialogCeng* dialog = frame ? frame->LayerDialog() : nullptr;
        if (dialog && dialog->IsShown() && view.m_wndCad)
            dialog->RefreshLayerSelection(*view.m_wndCad);
    });
}
