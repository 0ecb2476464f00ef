/*
 * Collects the values to set on data rows: seven text lines, each with a use check, a box and a
 * before/after choice, then a multiple, a date and an append option. The constructor ties each
 * text line to the members it fills through the pointers in m_lines, so one set of handlers serves
 * all seven. The use flags and the add/multiply flags are written as soon as a check is clicked,
 * while the texts and the before/after flags are copied only in OnOK. m_bShowAppendOption has to
 * be set before ShowModal, which reads it to lay out the dialog.
 */
#include "drawing/DialogZhantieSet.h"

#include "drawing/panes/RowFieldChecks.h"
#include "platform/DialogPlacement.h"
#include "platform/Message.h"
#include "platform/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>

// Gives the class wxWidgets run-time type information with wxDialog as its base, which IsKindOf
// and wxDynamicCast rely on.
wxIMPLEMENT_CLASS(CDialogZhantieSet, wxDialog);

CSetMonthCalCtrl::CSetMonthCalCtrl(wxWindow* parent, wxWindowID id)
    : wxCalendarCtrl(parent, id, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                     wxCAL_SHOW_HOLIDAYS | wxCAL_SHOW_SURROUNDING_WEEKS)
{
    // The calendar works as a pop-up: it closes itself when the focus leaves it, so whoever shows
    // it must also give it the focus.
    Bind(wxEVT_KILL_FOCUS, &CSetMonthCalCtrl::OnKillFocus, this);
}

void CSetMonthCalCtrl::OnKillFocus(wxFocusEvent& event)
{
    // Skipping lets the native control do its own work on losing the focus.
    event.Skip();
    Hide();
}

CDialogZhantieSet::CDialogZhantieSet(wxWindow* parent)
    : wxDialog(parent, IDD, platform::ToWx("数据设置"))
{
    // The sizer fills its four columns in the order of the Add calls, so every line must add
    // exactly four items or the following lines shift. Column 1 holds the boxes and takes the
    // spare width.
    auto* grid = new wxFlexGridSizer(4, wxSize(8, 4));
    grid->AddGrowableCol(1, 1);
    const wxSize boxSize = ConvertDialogToPixels(wxSize(110, -1));
    const wxSize hiddenSize(1, 1);

    // What differs between the text lines: control ids, caption and the members to fill. oneOfPair
    // means that exactly one of before and after is ticked while the line is in use; without it
    // both may stay off.
    struct LineLayout {
        int use, box, before, after;
        const char* caption;
        int* useFlag;
        int* beforeFlag;
        int* afterFlag;
        wxString* text;
        bool oneOfPair;
        bool shown;
    };
    const LineLayout layouts[7] = {
        {IDC_USE_NAME, IDC_NAME, IDC_BEFORE_NAME, IDC_AFTER_NAME, "项目名称", &m_iUseName, &m_iBeforeName,
         &m_iAfterName, &m_strName, true, true},
        {IDC_USE_LOCATION, IDC_LOCATION, IDC_BEFORE_LOCATION, IDC_AFTER_LOCATION, "项目位置", &m_iUseLocation,
         &m_iBeforeLocation, &m_iAfterLocation, &m_strLocation, true, true},
        {IDC_USE_FLOOR, IDC_FLOOR, IDC_BEFORE_FLOOR, IDC_AFTER_FLOOR, "楼层", &m_iUseFloor, &m_iBeforeFloor,
         &m_iAfterFloor, &m_strFloor, false, true},
        {IDC_USE_ROOM, IDC_ROOM, IDC_BEFORE_ROOM, IDC_AFTER_ROOM, "房号", &m_iUseRoom, &m_iBeforeRoom, &m_iAfterRoom,
         &m_strRoom, false, true},
        {IDC_USE_SYSTEM, IDC_SYSTEM, IDC_BEFORE_SYSTEM, IDC_AFTER_SYSTEM, "系统", &m_iUseSystem, &m_iBeforeSystem,
         &m_iAfterSystem, &m_strSystem, false, false},
        {IDC_USE_BRANCH, IDC_BRANCH, IDC_BEFORE_BRANCH, IDC_AFTER_BRANCH, "支路", &m_iUseBranch, &m_iBeforeBranch,
         &m_iAfterBranch, &m_strBranch, false, false},
        {IDC_USE_DESCRIPTION, IDC_DESCRIPTION, IDC_BEFORE_DESCRIPTION, IDC_AFTER_DESCRIPTION, "描述",
         &m_iUseDescription, &m_iBeforeDescription, &m_iAfterDescription, &m_strDescription, false, true},
    };
    // Lines that are not shown get their controls and pointers as well, because OnOK and OnCancel
    // walk m_lines and follow the pointers without a test.
    for (int i = 0; i < 7; ++i) {
        const LineLayout& layout = layouts[i];
        TextLine& line = m_lines[i];
        // A line never shown is given its size: measuring the best size of
        // its controls is most of their making, and no layout asks for it.
        const wxSize checkSize = layout.shown ? wxDefaultSize : hiddenSize;
        line.use = new wxCheckBox(this, layout.use, platform::ToWx(layout.caption), wxDefaultPosition, checkSize);
        line.box = new wxComboBox(this, layout.box, wxString(), wxDefaultPosition,
                                  layout.shown ? boxSize : hiddenSize);
        line.before = new wxCheckBox(this, layout.before, platform::ToWx("加到原数据前"), wxDefaultPosition, checkSize);
        line.after = new wxCheckBox(this, layout.after, platform::ToWx("加到原数据后"), wxDefaultPosition, checkSize);
        // The pointers are copied into the member because the layout table is gone once the
        // constructor returns, while the handlers run later.
        line.useFlag = layout.useFlag;
        line.beforeFlag = layout.beforeFlag;
        line.afterFlag = layout.afterFlag;
        line.text = layout.text;
        line.oneOfPair = layout.oneOfPair;
        for (wxWindow* w : {static_cast<wxWindow*>(line.use), static_cast<wxWindow*>(line.box),
                            static_cast<wxWindow*>(line.before), static_cast<wxWindow*>(line.after)}) {
            grid->Add(w, 0, wxALIGN_CENTER_VERTICAL | (w == line.box ? wxEXPAND : 0));
            // The use check starts unticked, so the rest of its line starts disabled, as OnUseLine
            // would leave it.
            if (w != line.use)
                w->Disable();
            if (!layout.shown)
                w->Hide();
        }
        // The handlers keep a reference to the entry in m_lines, not to a local, so it stays good
        // as long as the dialog does.
        line.use->Bind(wxEVT_CHECKBOX, [this, &line](wxCommandEvent&) { OnUseLine(line); });
        line.before->Bind(wxEVT_CHECKBOX,
                          [this, &line](wxCommandEvent&) { OnPairChoice(line, *line.before, *line.after); });
        line.after->Bind(wxEVT_CHECKBOX,
                         [this, &line](wxCommandEvent&) { OnPairChoice(line, *line.after, *line.before); });
    }

    // The multiple is kept out of m_lines: its two checks choose between adding and multiplying,
    // and they have flags and handlers of their own.
    m_useMultiple = new wxCheckBox(this, IDC_USE_MULTIPLE, platform::ToWx("倍数"));
    m_multiple = new wxComboBox(this, IDC_MULTIPLE, wxString(), wxDefaultPosition, boxSize);
    m_addMultiple = new wxCheckBox(this, IDC_ADD_MULTIPLE, platform::ToWx("在原倍数上加"));
    m_multiplyMultiple = new wxCheckBox(this, IDC_MULTIPLY_MULTIPLE, platform::ToWx("在原倍数上乘"));
    grid->Add(m_useMultiple, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_multiple, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(m_addMultiple, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_multiplyMultiple, 0, wxALIGN_CENTER_VERTICAL);
    m_multiple->Disable();
    m_addMultiple->Disable();
    m_multiplyMultiple->Disable();
    m_useMultiple->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseMultiple(); });
    m_addMultiple->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAddMultiple(); });
    m_multiplyMultiple->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnMultiplyMultiple(); });

    // The date line is part of the dialog but not offered.
    m_useDate = new wxCheckBox(this, IDC_USE_DATE, platform::ToWx("日期"), wxDefaultPosition, hiddenSize);
    m_date = new wxTextCtrl(this, IDC_DATE, wxString(), wxDefaultPosition, hiddenSize);
    m_pickDate = new wxButton(this, IDC_PICK_DATE, "...", wxDefaultPosition, hiddenSize, wxBU_EXACTFIT);
    grid->Add(m_useDate, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_date, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(m_pickDate, 0, wxALIGN_CENTER_VERTICAL);
    // The date line has only three controls; the spacer fills its fourth cell.
    grid->AddSpacer(0);
    m_date->Disable();
    m_pickDate->Disable();
    for (wxWindow* w : {static_cast<wxWindow*>(m_useDate), static_cast<wxWindow*>(m_date),
                        static_cast<wxWindow*>(m_pickDate)})
        w->Hide();
    m_useDate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseDate(); });
    m_pickDate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickDate(); });

    // Made in every case, since OnOK and OnCancel read it; ShowModal decides whether it is seen.
    m_appendAfter = new wxCheckBox(this, IDC_APPEND_AFTER, platform::ToWx("数据添加到被拆分数据后"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, platform::ToWx("重新设置")), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, platform::ToWx("不进行重新设置")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(m_appendAfter, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);

    // Neither handler skips its event, so wxDialog's own handling of the two buttons does not run
    // and the handlers must call EndModal themselves.
    Bind(wxEVT_BUTTON, &CDialogZhantieSet::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDialogZhantieSet::OnCancel, this, wxID_CANCEL);
}

int CDialogZhantieSet::ShowModal()
{
    // Showing or hiding the option changes the height needed, so the dialog is fitted again after
    // it and centred only when its size is final.
    m_appendAfter->Show(m_bShowAppendOption != 0);
    GetSizer()->SetSizeHints(this);
    platform::CentreOnOwner(*this);
    return wxDialog::ShowModal();
}

// Sets the line back to its starting choice on every click of the use check. Ticking 项目名称 ticks
// "after", while ticking 楼层 leaves both choices off. Unticking clears both choices but keeps the
// text in the box, which OnOK still copies, so the text counts only together with the use flag.
void CDialogZhantieSet::OnUseLine(TextLine& line)
{
    const bool on = line.use->GetValue();
    *line.useFlag = on ? 1 : 0;
    line.box->Enable(on);
    line.before->Enable(on);
    line.after->Enable(on);
    // SetValue sends no check box event, so OnPairChoice does not run from here.
    line.before->SetValue(false);
    line.after->SetValue(line.oneOfPair && on);
}

// Called with the two checks in either order, the clicked one first. For 项目名称, unticking "after"
// ticks "before", so one of them is on; for 楼层, ticking one clears the other, but unticking it
// leaves both off.
void CDialogZhantieSet::OnPairChoice(TextLine& line, wxCheckBox& clicked, wxCheckBox& other)
{
    if (line.oneOfPair)
        other.SetValue(!clicked.GetValue());
    else if (clicked.GetValue())
        other.SetValue(false);
}

// Unlike OnUseLine, this keeps the add and multiply ticks with their flags, so those flags can be
// 1 while m_iUseMultiple is 0.
void CDialogZhantieSet::OnUseMultiple()
{
    const bool on = m_useMultiple->GetValue();
    m_iUseMultiple = on ? 1 : 0;
    m_multiple->Enable(on);
    m_addMultiple->Enable(on);
    m_multiplyMultiple->Enable(on);
}

// Adding and multiplying exclude each other, but both may be off. Both flags are written here
// because OnOK does not read these two checks, and clearing the other check by SetValue does not
// run its handler.
void CDialogZhantieSet::OnAddMultiple()
{
    if (m_addMultiple->GetValue()) {
        m_multiplyMultiple->SetValue(false);
        m_iAddMultiple = 1;
        m_iMultiplyMultiple = 0;
    } else {
        m_iAddMultiple = 0;
    }
}

// The mirror of OnAddMultiple; the two must stay in step so that at most one of the flags is 1.
void CDialogZhantieSet::OnMultiplyMultiple()
{
    if (m_multiplyMultiple->GetValue()) {
        m_addMultiple->SetValue(false);
        m_iMultiplyMultiple = 1;
        m_iAddMultiple = 0;
    } else {
        m_iMultiplyMultiple = 0;
    }
}

// Unticking keeps the text of the date box, and OnOK copies it either way; m_iUseDate tells
// whether the line was in use.
void CDialogZhantieSet::OnUseDate()
{
    const bool on = m_useDate->GetValue();
    m_iUseDate = on ? 1 : 0;
    m_date->Enable(on);
    m_pickDate->Enable(on);
}

void CDialogZhantieSet::OnPickDate()
{
    if (!m_pPicker) {
        // Made at the first pick, not with the dialog (a paste shows the
        // dialog each time, and the date line is seldom used): made last of
        // the dialog's children, it lies above the lines when it pops up.
        m_pPicker = new CSetMonthCalCtrl(this, IDC_CALENDAR);
        m_pPicker->Hide();
        m_pPicker->Bind(wxEVT_CALENDAR_SEL_CHANGED, &CDialogZhantieSet::OnCalendarSelected, this);
        m_pPicker->Bind(wxEVT_CALENDAR_DOUBLECLICKED, &CDialogZhantieSet::OnCalendarSelected, this);
    }
    // Its lower right corner near the button's, kept inside the dialog.
    const wxSize size(222, 160);
    const wxRect button = m_pickDate->GetScreenRect();
    // The calendar is a child of the dialog, so the button's screen position is turned into client
    // coordinates.
    wxPoint at = ScreenToClient(wxPoint(button.GetRight() - 220, button.GetBottom() - 160));
    const wxSize client = GetClientSize();
    // With a client width of 400, a left edge of 300 is pulled back to 178 so that the 222 pixels
    // fit. In a client area narrower than the calendar the inner result is negative, and the outer
    // max puts the left edge at 0.
    at.x = std::max(0, std::min(at.x, client.x - size.x));
    at.y = std::max(0, std::min(at.y, client.y - size.y));
    m_pPicker->SetSize(wxRect(at, size));
    // The date shown at opening is what OnCalendarSelected compares the first selection with.
    m_calendarPage = m_pPicker->GetDate();
    m_pPicker->Show();
    m_pPicker->Raise();
    // The focus comes last, when the calendar is visible and can take it; without it, a click
    // elsewhere would not close the calendar.
    m_pPicker->SetFocus();
}

// Serves both the selection change and the double click. With March shown, moving to April only
// updates the remembered page, and a click on another April day is then taken as the pick. A
// double click is taken whatever the month.
void CDialogZhantieSet::OnCalendarSelected(wxCalendarEvent& event)
{
    const wxDateTime date = event.GetDate();
    if (!date.IsValid())
        return;
    // Paging to another month also moves the selection: that is no pick.
    const bool paged = !m_calendarPage.IsValid() || date.GetYear() != m_calendarPage.GetYear() ||
                       date.GetMonth() != m_calendarPage.GetMonth();
    // Updated before the return below, so that the next selection is compared with the month now
    // shown.
    m_calendarPage = date;
    if (paged && event.GetEventType() != wxEVT_CALENDAR_DOUBLECLICKED)
        return;
    // wxDateTime counts months from 0, so January needs the 1 added to be written as 1月.
    m_date->SetValue(wxString::Format(platform::ToWx("%d年%d月%d日"), date.GetYear(),
                                      static_cast<int>(date.GetMonth()) + 1, static_cast<int>(date.GetDay())));
    m_pPicker->Hide();
}

// Checks the multiple before copying anything, so a refused OK leaves the texts and the
// before/after flags as they were. The use flags are not copied here because the click handlers
// have already set them.
void CDialogZhantieSet::OnOK(wxCommandEvent&)
{
    // An empty multiple has each caller's meaning; any other must count.
    if (m_useMultiple->GetValue() && !m_multiple->GetValue().empty()) {
        // MultipleRefusal returns the message to show, and an empty one means the multiple is
        // accepted. The box is checked only while its line is in use, so m_strMultiple can hold
        // unchecked text when m_iUseMultiple is 0.
        if (const std::string refusal = MultipleRefusal(m_pVariables, platform::ToUtf8(m_multiple->GetValue()));
            !refusal.empty()) {
            platform::Inform(platform::ToWx(refusal), this);
            m_multiple->SetFocus();
            return;
        }
    }
    for (TextLine& line : m_lines) {
        *line.text = line.box->GetValue();
        *line.beforeFlag = line.before->GetValue() ? 1 : 0;
        *line.afterFlag = line.after->GetValue() ? 1 : 0;
    }
    // As typed: each caller knows what an empty multiple means to it (the
    // paste multiplies by 1, the split keeps the old multiple).
    m_strMultiple = m_multiple->GetValue();
    m_strDate = m_date->GetValue();
    m_iAppendAfter = m_appendAfter->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}

void CDialogZhantieSet::OnCancel(wxCommandEvent&)
{
    // The append choice is read on cancel as well, unlike the texts and the before/after flags,
    // which keep the values they had.
    m_iAppendAfter = m_appendAfter->GetValue() ? 1 : 0;
    // The callers take no value after "不进行重新设置"; the checks of the
    // fields from floor to multiple go, name, location and date keep theirs.
    for (TextLine& line : m_lines)
        if (line.useFlag != &m_iUseName && line.useFlag != &m_iUseLocation)
            *line.useFlag = 0;
    // The multiple is not part of m_lines, so the loop above does not reach its flag.
    m_iUseMultiple = 0;
    EndModal(wxID_CANCEL);
}
