// 过滤: the data table's modeless condition filter. Each condition compares
// one field of a calculation row with the values typed or chosen in its
// list box; the pane's three actions (过滤, 勾选, 反向勾选) read the
// controls when their button is pressed and place the drawing's rows.
//
//   m_pFilterDlg = new CDialogGuolv(this);      // hidden, the pane its parent
//   m_pFilterDlg->m_pOutputWnd = this;
//   m_pFilterDlg->FillFilterCombos(DrawingRows());
//   m_pFilterDlg->Show();
//   PlaceRows(m_pFilterDlg->RowMatcher(), RowPlacing::MatchingOnly);
#pragma once

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

class COutputWnd;
class RowData;
class wxCheckBox;
class wxComboBox;
class wxCommandEvent;

class CDialogGuolv : public wxDialog {
public:
    enum { IDD = 391 };
    enum ControlId {
        IDC_FILTER = 1106,      // 过滤
        IDC_TICK = 1102,        // 勾选
        IDC_TICK_OTHERS = 1103, // 反向勾选
        IDC_FUZZY = 1107,       // 模糊查找
        IDC_MULTIPLE = 1293,    // 多项过滤
    };

    static constexpr std::size_t kConditionCount = 11;
    // One condition: its controls and the row value it compares.
    struct Condition {
        const char* label;
        int checkId;
        int comboId;
        int clearId;
        std::string (*value)(const RowData& row);
        bool hidden;
    };
    // In the order the conditions are read and evaluated.
    static const std::array<Condition, kConditionCount>& Conditions();

    explicit CDialogGuolv(wxWindow* parent);

    // Empties every list box and fills it with the distinct values of the
    // rows and their related rows.
    void FillFilterCombos(const std::vector<RowData*>& rows);
    // The first showing centres the dialog on the drawing window.
    bool Show(bool show = true) override;
    // Whether a row (main or related, on its own fields) meets every ticked
    // condition as the controls stand now; with none ticked every row does.
    std::function<bool(const RowData&)> RowMatcher() const;

    // The owning data table; set by the pane right after creating the dialog.
    COutputWnd* m_pOutputWnd = nullptr;
    // 1 while 模糊查找 is ticked: a value matches when it occurs in the
    // row's text instead of equalling it.
    int m_iMohu = 0;
    // Per condition, the joined multi-value entry last added to its list,
    // taken out again before the list next drops down.
    std::array<wxString, kConditionCount> m_strJoinedItem;

private:
    void OnConditionTicked(std::size_t condition);
    void OnListChoice(std::size_t condition);
    void OnListDropDown(std::size_t condition);
    void OnListText(std::size_t condition);
    void OnClear(std::size_t condition);
    void OnAction(wxCommandEvent& event);

    std::array<wxCheckBox*, kConditionCount> m_checks{};
    std::array<wxComboBox*, kConditionCount> m_combos{};
    wxCheckBox* m_multiple = nullptr;
    wxCheckBox* m_fuzzy = nullptr;
    // The edit texts before and after the latest text change of each list
    // box: a choice from the list changes the text before it is announced,
    // and the join needs the text the user had before it.
    std::array<wxString, kConditionCount> m_textBefore;
    std::array<wxString, kConditionCount> m_textNow;
    // Set while the text change just announced is still being handled.
    std::array<bool, kConditionCount> m_textJustChanged{};
    bool m_placed = false;
};
