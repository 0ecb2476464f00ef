// The view's guards of a project's data: taking back what was deleted
// during the review (drawing event 653) and the project backup of the
// window's 文件 > 备份 (command 37498), which the split of quantities runs
// first as well.
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "settings/store/ProgramState.h"
#include "project/ProjectFolders.h"
#include "project/ProjectLoading.h"
#include "ui/DialogJindu.h"
#include "ui/WindowSlots.h"
#include "platform/AtomicFile.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

void CVeltranoView::RestoreDeletedData()
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    CChildFrame* frame = GetChildFrame();
    // Asked before the control's lock is taken: nothing waits on the dialog.
    if (!openers::ConfirmReviewPassword(frame, *m_pProject))
        return;
    COrdaline& cad = *m_wndCad;
    if (!cad.Dissect())
        return;
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;

    // Only linked measurements carry a review deletion to take back: a
    // description or an element of no row has no row to come back to.
    std::vector<CCeliangLine*> elements;
    std::vector<RowData*> rows;
    std::unordered_set<const RowData*> seen;
    for (CCeliangLine* e : cad.SelectedElements()) {
        if (e->iRowNum == -1 || e->iFlag == element_kind::kDescription || e->iDelFlag != 1)
            continue;
        elements.push_back(e);
        if (RowData* row = FindRowOfElement(*e); row && seen.insert(row).second)
            rows.push_back(row);
    }
    if (elements.empty())
        return;

    const bool restored = Commit(
        [&](ReplayContext& ctx) {
            for (CCeliangLine* e : elements)
                ctx.SetDeleteFlag(*e, 0);
            for (RowData* row : rows) {
                // The row's formula counts the element again; a row deleted
                // with it comes back with the related rows deleted with it,
                // while a related row the review added keeps that mark.
                ctx.Keep(*row);
                if (row->iDelFlag == 1) {
                    row->iDelFlag = 0;
                    for (const auto& child : row->listChild)
                        if (child->iDelFlag == 1)
                            child->iDelFlag = 0;
                }
                ctx.RecomputeAndStore(*row);
            }
        },
        wxString::FromUTF8("删除的数据未能恢复，图纸和数据没有改变。"));
    if (restored && table && !rows.empty())
        table->RenumberRows(0);
}

bool CVeltranoView::BackupProject()
{
    if (!m_pProject)
        return false;
    CChildFrame* frame = GetChildFrame();
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const fs::path folder = platform::Utf8Path(m_pProject->strFolder);
        // A backup of this second already made holds a state of its own (two
        // splits within a second each back the project up first): the new
        // one takes the second's name numbered " (2)", " (3)", ...
        const std::string limit = Program().AppSettings.m_setBeifen.strVal;
        // The database stays open: the copy is SQLite's online backup,
        // checked before it takes its name, and old backups go only once the
        // new one is in place.
        RunWithJindu(frame, [&](JinduState& progress) {
            progress.SetCaption("正在备份工程");
            const fs::path backup = WriteProjectBackup(*m_pProject, local);
            PruneBackupFiles(folder, limit, backup);
        });
    } catch (const std::exception& e) {
        platform::ShowFailure(frame, wxString::FromUTF8("本工程未能备份，工程文件没有改变。"), e,
                              platform::MessageIcon::Error);
        return false;
    }
    return true;
}
