// The view of the project manager window: the report list of information
// rows about the tree node clicked last. Creating the view creates its
// frame, CManageFrame, with the tree and notice panes around the list.
#pragma once

#include <wx/docview.h>

class wxListCtrl;
class CManageFrame;

class CManageView : public wxView {
public:
    enum { IDC_LIST = 328 };

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}

    CManageFrame* GetManageFrame() const;
    wxListCtrl* GetList() const { return m_wndList; }

    // The information rows: all removed, one appended (number, item, value).
    void ClearRows();
    void AddRow(const wxString& number, const wxString& item, const wxString& value);
    // The value of the row at that place (from 0) changed; a place beyond
    // the rows is none.
    void SetRowValue(long index, const wxString& value);

    wxListCtrl* m_wndList = nullptr;

private:
    wxDECLARE_DYNAMIC_CLASS(CManageView);
};
