// The rows of the selected measurement elements (显示选中测量图元工程量):
// one line per row of the project's table that a selected element is linked
// to, in table order.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class COrdaline;
class TableClass;
class wxListCtrl;

class CDialogShowSelectRows : public wxDialog {
public:
    enum { IDD = 415 };
    enum ControlId { IDC_LIST = 1001 };

    explicit CDialogShowSelectRows(wxWindow* parent);

    // Takes the rows of the control's selected added elements from the table.
    void ReadSelectedRows(COrdaline& control, const TableClass& table);
    // Shows the rows read last.
    void RefreshView();

    // One line of the list: 项目名称, 项目位置, 计算式, 单位.
    struct Line {
        std::string strMingcheng, strGuige, strGong, strDanwei;
    };
    const std::vector<Line>& Lines() const { return m_lines; }

private:
    std::vector<Line> m_lines;
    wxListCtrl* m_list = nullptr;
};
