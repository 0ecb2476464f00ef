// The attribute box of the selected measurement elements and the control's
// operations that show, hide and move it.
#include "Ordaline/control/AttributeBox.h"
#include "Ordaline/control/ToolWindowOf.h"

#include "Ordaline/ElementEdit.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ordaline {

namespace {

// One value of the box: the element's member (also the property's name and
// the edit record's attribute name), its caption, and for the values the
// view evaluates (509) the name the view knows them by.
struct AttributeField {
    const char* member;
    const char* caption;
    const char* evaluatedAs;                  // null: taken as typed
    std::string CCeliangLine::* text;         // null: iLineCount
};

const AttributeField kAttributeFields[] = {
    {"strX", "X值（系数）", "系数", &CCeliangLine::strX},
    {"strL", "L值（长度）", "长度", &CCeliangLine::strL},
    {"strW", "W值（高度）", "高度", &CCeliangLine::strW},
    {"strR", "R值", nullptr, &CCeliangLine::strR},
    {"strC", "C值", nullptr, &CCeliangLine::strC},
    {"strS", "S值（面积）", "面积", &CCeliangLine::strS},
    {"strV", "V值", nullptr, &CCeliangLine::strV},
    {"strY", "Y值", nullptr, &CCeliangLine::strY},
    {"iLineCount", "线根数", nullptr, nullptr},
    {"strBeizhu", "描述", nullptr, &CCeliangLine::strBeizhu},
};

const AttributeField* AttributeFieldNamed(const std::string& member)
{
    for (const AttributeField& f : kAttributeFields)
        if (member == f.member)
            return &f;
    return nullptr;
}

std::string AttributeValue(const CCeliangLine& e, const AttributeField& f)
{
    return f.text ? e.*f.text : std::to_string(e.iLineCount);
}

// False when `text` is no whole number: the line count is left alone.
bool SetAttributeValue(CCeliangLine& e, const AttributeField& f, const std::string& text)
{
    if (f.text) {
        e.*f.text = text;
        return true;
    }
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    e.iLineCount = n;
    return true;
}

std::vector<CCeliangLine*> SelectionOf(COrdaline& ctl)
{
    return ctl.SelectedElements();
}

// The row's item name and location are shown (read only) when every
// selected element belongs to the same row.
const char* const kRowName = "strMingcheng";
const char* const kRowLocation = "strGuige";

}  // namespace

AttributeBox::AttributeBox(wxWindow* parent, COrdaline& ctl)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8("测量图元属性"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_ctl(ctl)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxPropertyGrid(this, IDC_GRID, wxDefaultPosition, FromDIP(wxSize(240, 300)),
                                wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    for (const AttributeField& f : kAttributeFields) {
        const wxString caption = wxString::FromUTF8(f.caption);
        if (f.text)
            m_grid->Append(new wxStringProperty(caption, f.member));
        else
            m_grid->Append(new wxIntProperty(caption, f.member));
    }
    m_grid->Append(new wxStringProperty(wxString::FromUTF8("项目名称"), kRowName))->ChangeFlag(wxPG_PROP_READONLY, true);
    m_grid->Append(new wxStringProperty(wxString::FromUTF8("项目位置"), kRowLocation))
        ->ChangeFlag(wxPG_PROP_READONLY, true);
    sizer->Add(m_grid, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_autoShow = new wxCheckBox(this, IDC_AUTO_SHOW, wxString::FromUTF8("自动显示"));
    bottom->Add(m_autoShow, 1, wxALIGN_CENTER_VERTICAL);
    auto* measure = new wxButton(this, IDC_MEASURE_X, wxString::FromUTF8("X值取长度"));
    measure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        MeasureIntoX();
        Fill();
    });
    bottom->Add(measure);
    sizer->Add(bottom, 0, wxEXPAND | wxALL, FromDIP(4));
    SetSizerAndFit(sizer);

    m_grid->Bind(wxEVT_PG_CHANGED, &AttributeBox::OnChanged, this);
    // F7 is the drawing window's key for the box; inside the box it asks
    // the view to show it again (161), which refreshes it and gives the
    // drawing back the keys.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F7)
            m_ctl.Send(161);
        else
            e.Skip();
    });
    // Closing only hides: the control owns the box.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (e.CanVeto()) {
            e.Veto();
            Hide();
        } else {
            e.Skip();
        }
    });
}

AttributeBox* AttributeBox::Of(COrdaline& ctl, bool make)
{
    if (!make)
        return FindToolWindow<AttributeBox>(ctl);
    return wxGetTopLevelParent(&ctl) ? &ToolWindowOf<AttributeBox>(ctl) : nullptr;
}

bool AttributeBox::AutoShow() const
{
    return m_autoShow->GetValue();
}

void AttributeBox::Fill()
{
    const std::vector<CCeliangLine*> selected = SelectionOf(m_ctl);
    for (const AttributeField& f : kAttributeFields) {
        wxPGProperty* p = m_grid->GetPropertyByName(f.member);
        const bool same = !selected.empty() &&
                          std::all_of(selected.begin(), selected.end(), [&](const CCeliangLine* e) {
                              return AttributeValue(*e, f) == AttributeValue(*selected.front(), f);
                          });
        if (!same)
            p->SetValueToUnspecified();
        else if (f.text)
            p->SetValue(platform::ToWx(selected.front()->*f.text));
        else
            p->SetValue(static_cast<long>(selected.front()->iLineCount));
    }
    RowQuery query;
    if (!selected.empty() && selected.front()->iRowNum != -1 &&
        std::all_of(selected.begin(), selected.end(),
                    [&](const CCeliangLine* e) { return e->iRowNum == selected.front()->iRowNum; })) {
        query.iCount = selected.front()->iRowNum;
        m_ctl.Send(506, reinterpret_cast<std::intptr_t>(&query));
    }
    m_grid->GetPropertyByName(kRowName)->SetValue(query.pRow ? platform::ToWx(query.pRow->strMingcheng) : wxString());
    m_grid->GetPropertyByName(kRowLocation)->SetValue(query.pRow ? platform::ToWx(query.pRow->strGuige) : wxString());
    m_grid->Refresh();
}

void AttributeBox::OnChanged(wxPropertyGridEvent& e)
{
    wxPGProperty* p = e.GetProperty();
    if (!p)
        return;
    const std::string member = platform::ToUtf8(p->GetName());
    const AttributeField* f = AttributeFieldNamed(member);
    if (!f)
        return;
    Apply(member, f->text ? platform::ToUtf8(p->GetValueAsString()) : std::to_string(p->GetValue().GetLong()));
    // The grid is still in its own event: it shows the result afterwards,
    // unless the box went with its control meanwhile (Destroy hides it).
    CallAfter([this] {
        if (IsShown())
            Fill();
    });
}

void AttributeBox::Apply(const std::string& member, const std::string& text)
{
    const AttributeField* f = AttributeFieldNamed(member);
    const std::vector<CCeliangLine*> selected = SelectionOf(m_ctl);
    if (!f || selected.empty())
        return;
    std::string value = text;
    if (f->evaluatedAs) {
        // The view evaluates the typed text on a copy of the first element,
        // so no element holds the text before the edit is made.
        CCeliangLine probe = *selected.front();
        probe.*f->text = text;
        probe.m_strAttrName = f->evaluatedAs;
        probe.m_strAttrValue.clear();
        m_ctl.Send(509, reinterpret_cast<std::intptr_t>(&probe));
        if (!probe.m_strAttrValue.empty())
            value = probe.m_strAttrValue;
    }
    auto record = std::make_unique<ElementEditRecord>();
    record->strAttribute = member;
    {
        const auto lock = m_ctl.LockData();
        int key = 0;
        for (CCeliangLine* e : selected) {
            const std::string old = AttributeValue(*e, *f);
            if (old != value && SetAttributeValue(*e, *f, value)) {
                auto entry = std::make_unique<ElementEditEntry>();
                entry->strOld = old;
                entry->strNew = value;
                entry->pElement = e;
                record->entries.emplace(key, std::move(entry));
            }
            ++key;
        }
    }
    if (!record->entries.empty() && !f->text && m_ctl.iXiugaiXian == 1)
        m_ctl.ChooseLineCount(record->entries.begin()->second->pElement->iLineCount);
    HandOver(std::move(record));
}

void AttributeBox::MeasureIntoX()
{
    const std::vector<CCeliangLine*> selected = SelectionOf(m_ctl);
    // The view writes the length where the element's rule reads it: X, or L
    // for a row of the keyword form, whose X is the factor. A selection over
    // rows of both forms is still one edit, each entry naming its member.
    auto record = std::make_unique<ElementEditRecord>();
    record->strAttribute = "strX";
    int key = 0;
    for (CCeliangLine* e : selected) {
        if (e->iFlag != element_kind::kLine && e->iFlag != element_kind::kArc)
            continue;
        // The view measures a copy: no element holds a value before the edit is made.
        CCeliangLine probe = *e;
        m_ctl.Send(315, reinterpret_cast<std::intptr_t>(&probe));
        const auto lock = m_ctl.LockData();
        const bool intoL = probe.strL != e->strL;
        const std::string& measured = intoL ? probe.strL : probe.strX;
        std::string& value = intoL ? e->strL : e->strX;
        // An element the scale cannot measure keeps its value.
        if (measured.empty() || measured == value)
            continue;
        auto entry = std::make_unique<ElementEditEntry>();
        if (intoL)
            entry->strAttribute = "strL";
        entry->strOld = value;
        entry->strNew = measured;
        entry->pElement = e;
        value = measured;
        record->entries.emplace(key++, std::move(entry));
    }
    HandOver(std::move(record));
}

void AttributeBox::HandOver(std::unique_ptr<ElementEditRecord> record)
{
    if (!record || record->entries.empty())
        return;
    m_ctl.Refresh(false);
    m_ctl.SendHandOver(30, reinterpret_cast<std::intptr_t>(record.release()), DisposePayload<ElementEditRecord>);
}

}  // namespace ordaline

// ---- the control's operations ----------------------------------------------------

void COrdaline::ShuxingShowBegin()
{
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*this, true);
    if (!box)
        return;
    box->Fill();
    box->Show();
    if (!box->m_bShownBefore) {
        box->m_bShownBefore = true;
        // The view places the box the first time (MoveShuxingWeizhi).
        Send(166);
    }
}

void COrdaline::ShuxingShowBeginCheck()
{
    ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*this, false);
    if (!box)
        return;
    bool any = false;
    {
        std::lock_guard lock(m_csData);
        any = !m_listSelected.empty();
    }
    if (box->AutoShow() && any)
        ShuxingShowBegin();
    else
        box->Hide();
}

void COrdaline::ShuxingHideBegin()
{
    if (ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*this, false))
        box->Hide();
}

void COrdaline::MoveShuxingWeizhi(int x, int y)
{
    if (ordaline::AttributeBox* box = ordaline::AttributeBox::Of(*this, true))
        box->Move(x, y);
}
