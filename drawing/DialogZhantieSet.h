// 数据设置: before measured elements are pasted with their rows, or the
// quantities of rows are split, the drawing window asks which descriptive
// fields of the new rows get new values. Each line is a check that enables
// it, a box for the new value and, for texts, a choice to put the new value
// before or after the old one instead of replacing it; the multiple can be
// replaced, added to or multiplied.
//
//   CDialogZhantieSet dialog(frame);
//   dialog.m_bShowAppendOption = 1;          // the split asks where its rows go
//   dialog.m_pVariables = &project.m_mapVariables;
//   if (dialog.ShowModal() == wxID_OK) { ... read the members ... }
//
// The dialog only collects the answers; its callers apply them. A multiple
// the rows could not be counted by is refused with the data-add page's
// message and the dialog stays open. A field is
// to be re-set when its m_iUse flag is 1 after OK. Cancel ("不进行重新设置")
// leaves every use flag 0, so nothing is re-set, but m_iAppendAfter is
// taken with either button.
#pragma once

#include "VeltranoMfc/Expression.h"

#include <wx/calctrl.h>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

// The dialog's month calendar: a pop-up that hides itself when it loses the
// focus, so a click anywhere else closes it.
class CSetMonthCalCtrl : public wxCalendarCtrl {
public:
    CSetMonthCalCtrl(wxWindow* parent, wxWindowID id);

private:
    void OnKillFocus(wxFocusEvent& event);
};

class CDialogZhantieSet : public wxDialog {
public:
    enum { IDD = 437 };
    enum ControlId {
        // The lines: check, value box, "加到原数据前", "加到原数据后".
        IDC_USE_NAME = 1258, IDC_NAME = 1006, IDC_BEFORE_NAME = 1048, IDC_AFTER_NAME = 1378,
        IDC_USE_LOCATION = 1047, IDC_LOCATION = 1007, IDC_BEFORE_LOCATION = 1380, IDC_AFTER_LOCATION = 1250,
        IDC_USE_FLOOR = 1257, IDC_FLOOR = 1000, IDC_BEFORE_FLOOR = 1379, IDC_AFTER_FLOOR = 1381,
        IDC_USE_ROOM = 1037, IDC_ROOM = 1001, IDC_BEFORE_ROOM = 1043, IDC_AFTER_ROOM = 1245,
        IDC_USE_SYSTEM = 1038, IDC_SYSTEM = 1002, IDC_BEFORE_SYSTEM = 1044, IDC_AFTER_SYSTEM = 1246,
        IDC_USE_BRANCH = 1039, IDC_BRANCH = 1003, IDC_BEFORE_BRANCH = 1045, IDC_AFTER_BRANCH = 1247,
        IDC_USE_DESCRIPTION = 1040, IDC_DESCRIPTION = 1004, IDC_BEFORE_DESCRIPTION = 1046, IDC_AFTER_DESCRIPTION = 1248,
        // The multiple: "在原倍数上加" and "在原倍数上乘" instead of before/after.
        IDC_USE_MULTIPLE = 1041, IDC_MULTIPLE = 1005, IDC_ADD_MULTIPLE = 1319, IDC_MULTIPLY_MULTIPLE = 1244,
        // The date: an edit with a "..." button that opens the calendar.
        IDC_USE_DATE = 1042, IDC_DATE = 1351, IDC_PICK_DATE = 1352,
        IDC_CALENDAR = 1350,
        IDC_APPEND_AFTER = 1385,
    };

    explicit CDialogZhantieSet(wxWindow* parent = nullptr);

    // Shows or hides 1385 by m_bShowAppendOption, then runs the dialog.
    int ShowModal() override;

    int m_iAppendAfter = 0;        // 1385 "数据添加到被拆分数据后" when the dialog closed
    int m_bShowAppendOption = 0;   // set by the caller: 1 shows 1385
    // Set by the caller: the project's variables a multiple may name.
    const CValueMap* m_pVariables = nullptr;

    int m_iUseName = 0, m_iUseLocation = 0, m_iUseFloor = 0, m_iUseRoom = 0, m_iUseSystem = 0, m_iUseBranch = 0,
        m_iUseDescription = 0, m_iUseMultiple = 0, m_iUseDate = 0;
    int m_iBeforeName = 0, m_iBeforeLocation = 0, m_iBeforeFloor = 0, m_iBeforeRoom = 0, m_iBeforeSystem = 0,
        m_iBeforeBranch = 0, m_iBeforeDescription = 0;
    int m_iAfterName = 0, m_iAfterLocation = 0, m_iAfterFloor = 0, m_iAfterRoom = 0, m_iAfterSystem = 0,
        m_iAfterBranch = 0, m_iAfterDescription = 0;
    int m_iAddMultiple = 0, m_iMultiplyMultiple = 0;
    // The boxes' texts as typed after OK; an empty multiple stays empty.
    wxString m_strName, m_strLocation, m_strFloor, m_strRoom, m_strSystem, m_strBranch, m_strDescription,
        m_strMultiple, m_strDate;

    // The pop-up of the "..." button: the dialog's calendar, which writes the
    // picked date into 1351 as "%d年%d月%d日"; made when first asked for.
    CSetMonthCalCtrl* m_pPicker = nullptr;

private:
    // One text line: its controls and the members they answer into.
    struct TextLine {
        wxCheckBox* use = nullptr;
        wxComboBox* box = nullptr;
        wxCheckBox* before = nullptr;
        wxCheckBox* after = nullptr;
        int* useFlag = nullptr;
        int* beforeFlag = nullptr;
        int* afterFlag = nullptr;
        wxString* text = nullptr;
        // Item name and location: exactly one of before and after is on
        // while the line is.
        bool oneOfPair = false;
    };

    void OnUseLine(TextLine& line);
    void OnPairChoice(TextLine& line, wxCheckBox& clicked, wxCheckBox& other);
    void OnUseMultiple();
    void OnAddMultiple();
    void OnMultiplyMultiple();
    void OnUseDate();
    void OnPickDate();
    void OnCalendarSelected(wxCalendarEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    TextLine m_lines[7];
    wxCheckBox* m_useMultiple = nullptr;
    wxComboBox* m_multiple = nullptr;
    wxCheckBox* m_addMultiple = nullptr;
    wxCheckBox* m_multiplyMultiple = nullptr;
    wxCheckBox* m_useDate = nullptr;
    wxTextCtrl* m_date = nullptr;
    wxButton* m_pickDate = nullptr;
    wxCheckBox* m_appendAfter = nullptr;
    // The calendar's month when it was shown or last paged: a change of day
    // within it is a pick, a change of month is paging.
    wxDateTime m_calendarPage;

    wxDECLARE_CLASS(CDialogZhantieSet);
};
