/*
 * Turns a set of ticked list boxes into a test on rows and passes button presses on to the data
 * table's pane. One table of conditions drives it: the same index picks a condition's controls,
 * its row getter and its text history. FillFilterCombos fills the lists through the same getters
 * RowMatcher later compares with, so a listed value equals the row text it came from. Text and
 * choice events keep a short history of each edit box, from which OnListChoice joins several
 * choices into one text. The buttons act through m_pOutputWnd, so it has to be set before they do
 * anything.
 */
#include "drawing/panes/DialogGuolv.h"

#include "drawing/panes/OutputWnd.h"
#include "Ordaline/Records.h"
#include "platform/DialogPlacement.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include <algorithm>
#include <set>

namespace {

// A field holding a lone line feed reads as empty: such rows come from
// texts pasted with their line end and look empty in the table.
std::string WithoutLoneLineFeed(const std::string& text)
{
    // Only a text that is exactly one line feed is changed; "a\n" keeps its line end.
    return text == "\n" ? std::string() : text;
}

// The item name with its location, as the table's 名称 condition knows a row.
std::string NameKey(const RowData& row)
{
    // "A" with location "B" gives "A B", and without a location just "A", with no trailing space
    // that would spoil an exact comparison.
    return row.strGuige.empty() ? row.strMingcheng : row.strMingcheng + " " + row.strGuige;
}

// The values of a list box's text: the whole text, or with 多项过滤 each
// piece between ";" or "；" (empty pieces too).
std::set<std::string> TypedValues(const wxString& typed, bool multiple)
{
    // With several values allowed, "A；B;" first becomes "A;B;" and then gives "A", "B" and an
    // empty value. Searching the UTF-8 bytes is sound because neither separator can match in the
    // middle of another character.
    std::string text = platform::ToUtf8(typed);
    if (!multiple)
        return {text};
    static const std::string kFullWidth = "\xEF\xBC\x9B";  // "；"
    // Three bytes shrink to one, so the next search starts right behind the new ";".
    for (std::size_t at = text.find(kFullWidth); at != std::string::npos; at = text.find(kFullWidth, at + 1))
        text.replace(at, kFullWidth.size(), ";");
    std::set<std::string> values;
    std::size_t start = 0;
    for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', start)) {
        values.insert(text.substr(start, at - start));
        start = at + 1;
    }
    // The last piece has no separator after it; without any ";" this is the whole text.
    values.insert(text.substr(start));
    return values;
}

}  // namespace

const std::array<CDialogGuolv::Condition, CDialogGuolv::kConditionCount>& CDialogGuolv::Conditions()
{
    // The position here is also the index into m_checks, m_combos and the text history arrays. The
    // count must equal kConditionCount: a missing entry would still compile but leave a null
    // getter, which FillFilterCombos would call. The lambdas capture nothing, so they convert to
    // plain function pointers.
    static const std::array<Condition, kConditionCount> conditions = {{
        {"增量", 1036, 1104, 1294, [](const RowData& r) { return r.strDinge; }, false},
        {"扣减", 1037, 1105, 1281, [](const RowData& r) { return r.strQingdan; }, false},
        {"楼层", 1038, 1002, 1282, [](const RowData& r) { return r.strFenbu; }, false},
        {"房号", 1039, 1003, 1283, [](const RowData& r) { return r.strBuwei; }, false},
        // The system field is not offered: its controls stay hidden.
        {"系统", 1040, 1004, 1284, [](const RowData& r) { return r.strXitong; }, true},
        {"位置", 1041, 1005, 1285, [](const RowData& r) { return r.strGuige; }, false},
        {"描述", 1043, 1007, 1287, [](const RowData& r) { return WithoutLoneLineFeed(r.strBeizhu); }, false},
        {"名称", 1042, 1006, 1286, &NameKey, false},
        {"规则", 1191, 1008, 1288, [](const RowData& r) { return WithoutLoneLineFeed(r.strXGongshi); },
         false},
        {"单位", 1186, 1001, 1290, [](const RowData& r) { return WithoutLoneLineFeed(r.strDanwei); }, false},
        {"倍数", 1044, 1010, 1289, [](const RowData& r) { return WithoutLoneLineFeed(r.strXishu); }, false},
    }};
    return conditions;
}

CDialogGuolv::CDialogGuolv(wxWindow* parent)
    : wxDialog(parent, IDD, wxString::FromUTF8("过滤"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* conditions = new wxFlexGridSizer(3, wxSize(6, 4));
    conditions->AddGrowableCol(1, 1);
    for (std::size_t i = 0; i < kConditionCount; ++i) {
        const Condition& c = Conditions()[i];
        m_checks[i] = new wxCheckBox(this, c.checkId, wxString::FromUTF8(c.label));
        m_combos[i] = new wxComboBox(this, c.comboId, wxString(), wxDefaultPosition, wxSize(FromDIP(240), -1), 0,
                                     nullptr, wxCB_SORT | wxCB_DROPDOWN);
        m_combos[i]->Disable();
        auto* clear = new wxButton(this, c.clearId, wxString::FromUTF8("清空"), wxDefaultPosition, wxDefaultSize,
                                   wxBU_EXACTFIT);
        conditions->Add(m_checks[i], 0, wxALIGN_CENTER_VERTICAL);
        conditions->Add(m_combos[i], 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        conditions->Add(clear, 0, wxALIGN_CENTER_VERTICAL);
        if (c.hidden) {
            m_checks[i]->Hide();
            m_combos[i]->Hide();
            clear->Hide();
        }
        // The handlers capture the index by value, since the loop variable is gone by the time an
        // event arrives.
        m_checks[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) { OnConditionTicked(i); });
        m_combos[i]->Bind(wxEVT_COMBOBOX, [this, i](wxCommandEvent&) { OnListChoice(i); });
        m_combos[i]->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, i](wxCommandEvent& e) {
            OnListDropDown(i);
            e.Skip();
        });
        m_combos[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent& e) {
            OnListText(i);
            e.Skip();
        });
        clear->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnClear(i); });
    }

    auto* actions = new wxBoxSizer(wxVERTICAL);
    // The int casts give all three pairs one type, which the braced list needs.
    for (const auto& [id, label] : {std::pair{int(IDC_FILTER), "过滤"}, std::pair{int(IDC_TICK), "勾选"},
                                    std::pair{int(IDC_TICK_OTHERS), "反向勾选"}}) {
        actions->Add(new wxButton(this, id, wxString::FromUTF8(label)), 0, wxEXPAND | wxBOTTOM, 4);
        // A button's command event travels up to its parent, so binding on the dialog by id is
        // enough.
        Bind(wxEVT_BUTTON, &CDialogGuolv::OnAction, this, id);
    }
    actions->AddStretchSpacer(1);
    m_multiple = new wxCheckBox(this, IDC_MULTIPLE, wxString::FromUTF8("多项过滤"));
    m_fuzzy = new wxCheckBox(this, IDC_FUZZY, wxString::FromUTF8("模糊查找"));
    actions->Add(m_multiple, 0, wxBOTTOM, 4);
    actions->Add(m_fuzzy, 0);
    m_fuzzy->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_iMohu = m_fuzzy->GetValue() ? 1 : 0; });

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(conditions, 1, wxEXPAND | wxALL, 10);
    body->Add(actions, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 10);
    SetSizerAndFit(body);

    // The dialog stays for the next filter.
    platform::HideOnClose(*this);
    // The hook sees keys before the focused control does. Anything but Escape is skipped onward,
    // otherwise typing in the list boxes would stop working.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE)
            Hide();
        else
            e.Skip();
    });
}

void CDialogGuolv::FillFilterCombos(const std::vector<RowData*>& rows)
{
    // Sets drop duplicates, so a value shared by many rows is listed once. A row with an empty
    // field adds an empty entry.
    std::array<std::set<std::string>, kConditionCount> values;
    const auto collect = [&](const RowData& row) {
        for (std::size_t i = 0; i < kConditionCount; ++i)
            values[i].insert(Conditions()[i].value(row));
    };
    for (const RowData* row : rows)
        ForEachRowPart(*row, collect);
    for (std::size_t i = 0; i < kConditionCount; ++i) {
        wxComboBox& combo = *m_combos[i];
        combo.Clear();
        // ChangeValue raises no text event, unlike SetValue, so OnListText does not record this
        // reset as an edit.
        combo.ChangeValue(wxString());
        wxArrayString items;
        for (const std::string& value : values[i])
            items.Add(platform::ToWx(value));
        if (!items.empty())
            combo.Append(items);
        // The history must go with the text; otherwise the next choice could be joined to a value
        // from the previous filling.
        m_textBefore[i].clear();
        m_textNow[i].clear();
        m_textJustChanged[i] = false;
    }
}

bool CDialogGuolv::Show(bool show)
{
    // Centred once; afterwards it opens where the user left it.
    if (show && !m_placed) {
        platform::CentreOnOwner(*this);
        m_placed = true;
    }
    return wxDialog::Show(show);
}

std::function<bool(const RowData&)> CDialogGuolv::RowMatcher() const
{
    struct Test {
        std::string (*value)(const RowData&);
        std::set<std::string> values;
    };
    std::vector<Test> tests;
    // Ticks and texts are copied here, once. The returned function holds no pointer to the dialog,
    // so later edits do not change it and it may outlive the dialog.
    for (std::size_t i = 0; i < kConditionCount; ++i)
        if (!Conditions()[i].hidden && m_checks[i]->GetValue())
            tests.push_back({Conditions()[i].value, TypedValues(m_combos[i]->GetValue(), m_multiple->GetValue())});
    const bool fuzzy = m_iMohu == 1;
    return [tests = std::move(tests), fuzzy](const RowData& row) {
        return std::all_of(tests.begin(), tests.end(), [&](const Test& test) {
            const std::string text = test.value(row);
            if (!fuzzy)
                return test.values.count(text) != 0;
            // One value found anywhere in the text is enough: "12" accepts "A125". An empty value
            // occurs in every text, so a ticked condition with an empty box passes every row here,
            // while the exact comparison above passes only rows whose field is empty.
            return std::any_of(test.values.begin(), test.values.end(),
                               [&](const std::string& value) { return text.find(value) != std::string::npos; });
        });
    };
}

void CDialogGuolv::OnConditionTicked(std::size_t condition)
{
    // Unticking keeps the text for later. RowMatcher goes by the tick, not by whether the box is
    // enabled.
    m_combos[condition]->Enable(m_checks[condition]->GetValue());
}

void CDialogGuolv::OnListText(std::size_t condition)
{
    m_textBefore[condition] = m_textNow[condition];
    m_textNow[condition] = m_combos[condition]->GetValue();
    // A choice from the list announces its new text right before the
    // choice itself, in the same turn of the event loop.
    m_textJustChanged[condition] = true;
    // Runs once the current event has been handled. A choice that follows later then takes
    // m_textNow as the old text instead of m_textBefore.
    CallAfter([this, condition] { m_textJustChanged[condition] = false; });
}

void CDialogGuolv::OnListChoice(std::size_t condition)
{
    wxComboBox& combo = *m_combos[condition];
    const int chosen = combo.GetSelection();
    const wxString now = chosen == wxNOT_FOUND ? combo.GetValue() : combo.GetString(chosen);
    // With "A" in the box and "B" picked, a text event has already moved "A" to m_textBefore, so
    // the flag selects that one. If no text event came first, m_textNow still holds "A".
    const wxString old = m_textJustChanged[condition] ? m_textBefore[condition] : m_textNow[condition];
    m_textBefore[condition] = m_textNow[condition] = now;
    m_textJustChanged[condition] = false;
    // With 多项过滤 off, or with nothing on one side, the choice stands alone and no stray ";"
    // appears.
    if (!m_multiple->GetValue() || old.empty() || now.empty())
        return;
    // Each further choice joins its value to those chosen before.
    const wxString joined = old + ";" + now;
    // The list is sorted, so the new entry's place is known only from the return value. Picking
    // "B" after "A" gives "A;B", and picking "C" next gives "A;B;C".
    const int at = combo.Append(joined);
    combo.SetSelection(at);
    combo.ChangeValue(joined);
    m_textBefore[condition] = m_textNow[condition] = joined;
    m_strJoinedItem[condition] = joined;
}

void CDialogGuolv::OnListDropDown(std::size_t condition)
{
    wxString& joined = m_strJoinedItem[condition];
    if (joined.empty())
        return;
    wxComboBox& combo = *m_combos[condition];
    // The joined entry served only the edit text: it leaves the list, and
    // the text stays.
    for (unsigned n = 0; n < combo.GetCount(); ++n)
        if (combo.GetString(n).StartsWith(joined)) {
            // Deleting the selected entry can clear the edit text too, so the text is saved first
            // and put back after.
            const wxString text = combo.GetValue();
            combo.Delete(n);
            combo.ChangeValue(text);
            m_textBefore[condition] = m_textNow[condition] = text;
            break;
        }
    joined.clear();
}

void CDialogGuolv::OnClear(std::size_t condition)
{
    // Only the text and its history go; the tick and the list stay. With an empty old text the
    // next choice starts a new series instead of joining.
    m_combos[condition]->ChangeValue(wxString());
    m_textBefore[condition].clear();
    m_textNow[condition].clear();
}

void CDialogGuolv::OnAction(wxCommandEvent& event)
{
    // Until the pane has set its pointer, a press does nothing.
    if (!m_pOutputWnd)
        return;
    switch (event.GetId()) {
    case IDC_FILTER:
        m_pOutputWnd->FilterRows();
        m_pOutputWnd->ShowElementsOfShownRows();
        break;
    case IDC_TICK:
        m_pOutputWnd->TickMatchingRows();
        break;
    case IDC_TICK_OTHERS:
        m_pOutputWnd->TickNonMatchingRows();
        break;
    default:
        break;
    }
}
