// The data table of a drawing window (pane 149 "数据窗口"): the drawing's
// calculation rows in a grid.
#pragma once

#include <wx/panel.h>

class COutputWnd : public wxPanel {
public:
    explicit COutputWnd(wxWindow* parent);
    ~COutputWnd() override;
};
