// The data-add page of a drawing window (pane 150 "数据添加页").
#pragma once

#include <wx/panel.h>

class RowData;

class CPropertiesWnd : public wxPanel {
public:
    explicit CPropertiesWnd(wxWindow* parent);
    ~CPropertiesWnd() override;

    // The row that 修改选中行 took out of the table into the page; null when none.
    RowData* m_pModifyRow = nullptr;
};
