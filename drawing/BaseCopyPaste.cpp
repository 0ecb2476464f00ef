// Copying picked base-drawing entities (322, 底图 复制) and placing the copy
// in this or another drawing window (323, 底图 粘贴, then 321 once the
// control has the picked point).
//
// The paste puts the copies into the drawing, then stores the drawing
// record and writes the entity file in one transaction; when either fails
// the copies leave the drawing again, the record keeps its extents, the old
// entity file stays (it is written whole or not at all) and the buffer still
// holds the copy, so the user can paste again.
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "settings/store/ProgramState.h"
#include "Ordaline/BaseCopy.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The picks again after the entity array changed: its entries may have
// moved, so they are found by id.
void Repick(COrdaline& cad, DissectCadFile& d, const std::vector<std::uint64_t>& ids)
{
    std::vector<CAD_META*> picked;
    for (std::uint64_t id : ids)
        if (auto it = d.m_mapIndex.find(id); it != d.m_mapIndex.end())
            picked.push_back(it->second);
    cad.RepickAfterMove(std::move(picked));
}

}  // namespace

void CVeltranoView::CopyBaseElements()
{
    if (!m_wndCad)
        return;
    ordaline::CopyBaseEntities(Program().BaseCopy(), m_wndCad->PickedEntities());
}

void CVeltranoView::BeginBasePaste()
{
    if (!m_wndCad)
        return;
    const ordaline::BaseCopyBuffer& buffer = Program().BaseCopy();
    if (buffer.m_iBaseCopied != 1) {
        platform::Inform(wxString::FromUTF8("没有复制过任何底图图元！"), GetChildFrame());
        return;
    }
    COrdaline& cad = *m_wndCad;
    cad.ArmBasePaste({static_cast<float>(buffer.m_fCopyMinX), static_cast<float>(buffer.m_fCopyMaxX),
                      static_cast<float>(buffer.m_fCopyMinY), static_cast<float>(buffer.m_fCopyMaxY)});
    cad.SetFocus();
}

void CVeltranoView::PasteBaseElements()
{
    ordaline::BaseCopyBuffer& buffer = Program().BaseCopy();
    COrdaline* cad = m_wndCad;
    DissectCadFile* d = cad ? cad->Dissect() : nullptr;
    if (!d || !m_pProject || !m_pDrawing || buffer.m_iBaseCopied != 1)
        return;
    if (m_pDrawing->strFileName.empty()) {
        // Without an entity file the copies would be gone when the drawing opens again.
        platform::Inform(wxString::FromUTF8("这张图纸没有底图文件，不能粘贴底图图元。"), GetChildFrame());
        return;
    }
    Drawing& record = *m_pDrawing;
    const bool pasted = Commit(
        [&](ReplayContext& ctx) {
            std::vector<std::uint64_t> picked;
            for (const CAD_META* meta : cad->PickedEntities())
                if (meta && meta->pEntity)
                    picked.push_back(meta->pEntity->id);
            const std::filesystem::path file =
                platform::PathInside(platform::Utf8Path(m_strProjectFolder), record.strFileName);
            // Undone last: once the copies have left the drawing again, the
            // old state is written back over a file already replaced, and
            // the picks and the index follow the entity array as it is.
            auto fileWritten = std::make_shared<bool>(false);
            ctx.OnRollback([cad, d, file, fileWritten, picked] {
                if (*fileWritten) {
                    try {
                        ordaline::WriteDrawingFile(file, *d);
                    } catch (const std::exception&) {
                        // The message of the failure is all the user can be told.
                    }
                }
                Repick(*cad, *d, picked);
                cad->BaseIndex().Build(*d);
            });
            const ordaline::BasePastePlacement placement =
                ordaline::PlaceCopiedBase(buffer, *d, cad->PickedPoint().x, cad->PickedPoint().y);
            ctx.OnRollback([d, placement] { ordaline::UndoBasePlacement(*d, placement); });
            ctx.StoreDrawingExtents(false);
            ordaline::WriteDrawingFile(file, *d);
            *fileWritten = true;
            Repick(*cad, *d, picked);
            cad->BaseIndex().Build(*d);
        },
        wxString::FromUTF8("底图图元没有粘贴。"));
    if (!pasted)
        return;
    // The copies are the drawing's now; another paste needs another copy.
    buffer.Clear();
    buffer.m_iBaseCopied = 0;
    cad->ReSetBitmap();
}

void RegisterBaseCopyEvents(DrawingEventTable& table)
{
    table.Add(321, [](CVeltranoView& view, std::intptr_t) { view.PasteBaseElements(); });
    table.Add(322, [](CVeltranoView& view, std::intptr_t) { view.CopyBaseElements(); });
    table.Add(323, [](CVeltranoView& view, std::intptr_t) { view.BeginBasePaste(); });
}
