// The view of a quantity table window: builds and shows one table of a
// project. Creating the view creates its frame, CTableFrame.
#pragma once

#include "platform/Sqlite.h"

#include <wx/docview.h>

#include <optional>

class CTableFrame;
class Project;

class CTableView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}

    CTableFrame* GetTableFrame() const;

    // Opens the view's own connection to the project database, once; false
    // (and no connection) when the database cannot be opened.
    bool OpenProjectDatabase(const Project& project);

    std::optional<platform::Database> m_Database;  // the view's own connection
    int m_iSummaryMode = 0;    // 4 for every table kind but the quantity summary
    int m_iReconcileMode = 0;  // set when the reconciliation state is read

private:
    wxDECLARE_DYNAMIC_CLASS(CTableView);
};
