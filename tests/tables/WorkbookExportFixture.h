// Table window tests that export workbooks: each export goes to a file of
// its own under a scratch folder, with the output question answered.
#pragma once

#include "tables/ReconcileFixture.h"
#include "export/DialogShuchuXunwen.h"
#include "support/WxTestUtil.h"
#include "tables/TableView.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <string>

namespace reconciletest {

class WorkbookExportTest : public ReconcileTest {
protected:
    // Runs an export command of `view` into a new workbook; `paged` answers
    // the output question where it is asked. The workbook's path, empty
    // when the command wrote none (a failure is recorded).
    std::filesystem::path ExportWorkbook(CTableView* view, int id, bool paged = false)
    {
        chosen = out.Path() / ("book" + std::to_string(++m_books) + ".xlsx");
        wxTheApp->CallAfter([paged] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<CDialogShuchuXunwen*>(window); dialog && dialog->IsModal()) {
                    testsupport::ClickCheckBox(
                        *dialog, paged ? CDialogShuchuXunwen::IDC_PAGED : CDialogShuchuXunwen::IDC_SHOWN, true);
                    testsupport::PressButton(*dialog, wxID_OK);
                }
        });
        Command(view, id);
        testsupport::RunEventLoopFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(std::filesystem::exists(chosen)) << "command " << id << " wrote no workbook";
        return std::filesystem::exists(chosen) ? chosen : std::filesystem::path();
    }

    testsupport::TempFolder out;
    std::filesystem::path chosen;  // what the save chooser answers
    int m_books = 0;
};

}  // namespace reconciletest
