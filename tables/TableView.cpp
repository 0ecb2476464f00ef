#include "tables/TableView.h"

#include "app/MainFrame.h"
#include "app/VeltranoApp.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/ProgramFolder.h"
#include "tables/TableFrame.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTableView, wxView);

bool CTableView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    CMainFrame* mainFrame = wxGetApp().GetMainFrame();
    if (!mainFrame)
        return false;
    auto* frame = new CTableFrame(doc, this, mainFrame);
    frame->Show(true);
    return true;
}

CTableFrame* CTableView::GetTableFrame() const
{
    return dynamic_cast<CTableFrame*>(GetFrame());
}

bool CTableView::OpenProjectDatabase(const Project& project)
{
    if (m_Database)
        return true;
    try {
        m_Database = ordaline::OpenProjectDatabase(
            platform::PathInside(std::filesystem::path(project.strFolder), ordaline::kProjectDatabaseName));
    } catch (const std::exception&) {
        // The table window then shows what the project's own connection
        // gives; the failure is not the user's to handle here.
        m_Database.reset();
        return false;
    }
    return true;
}
