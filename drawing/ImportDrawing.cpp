#include "drawing/ImportDrawing.h"

#include "ui/DialogJindu.h"
#include "ui/WindowSlots.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/BaseDrawingOps.h"
#include "Ordaline/CadGeometry.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/AtomicFile.h"
#include "platform/Message.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kProgressTotal = 18;

CAD_META UnpickedCopy(const CAD_META& meta)
{
    CAD_META copy{meta.iKind, meta.pEntity ? meta.pEntity->Clone() : nullptr};
    if (copy.pEntity)
        copy.pEntity->m_bPicked = 0;
    return copy;
}

// What the worker needs, taken from the control on the user-interface
// thread: copies of the picked entities (in pick order) and of the whole
// block table, linked to each other and to nothing of the source drawing.
struct Snapshot {
    DissectCadFile part;
    fs::path sourcePicture;   // the source's picture copy, when a picture is picked
    std::vector<fs::path> written;   // the worker's files, removed again when the records are not stored
};

void TakeSnapshot(COrdaline& control, const DissectCadFile& source, Snapshot& snapshot)
{
    DissectCadFile& part = snapshot.part;
    const auto lock = control.LockData();
    for (const CAD_META* meta : control.PickedEntities()) {
        if (!meta || !meta->pEntity)
            continue;
        part.m_arrEntities.push_back(UnpickedCopy(*meta));
        if (meta->iKind == CAD_KIND_PICTURE && !source.m_strPicture.empty())
            snapshot.sourcePicture = platform::Utf8Path(source.m_strPicture);
    }
    for (const auto& [name, block] : source.m_mapBlocks) {
        auto copy = std::make_unique<CAD_BLOCK>();
        copy->strName = block->strName;
        copy->iHeader1 = block->iHeader1;
        copy->iHeader2 = block->iHeader2;
        copy->basePoint = block->basePoint;
        for (const CAD_META& meta : block->listEntities)
            copy->listEntities.push_back(UnpickedCopy(meta));
        part.m_mapBlocks.emplace(name, std::move(copy));
    }
    part.m_mapLayers = source.m_mapLayers;
    part.dbDimTextHeight = source.dbDimTextHeight;
    part.m_iNextId = source.m_iNextId;
    part.LinkBlocks();
}

// The smallest X and Y of the part's lines and polylines; of the extent
// boxes of all its entities when it has neither.
CadPoint PartOrigin(const DissectCadFile& part)
{
    constexpr double kNone = std::numeric_limits<double>::infinity();
    CadPoint fromLines{kNone, kNone}, fromBoxes{kNone, kNone};
    const auto take = [](CadPoint& low, double x, double y) {
        low.x = std::min(low.x, x);
        low.y = std::min(low.y, y);
    };
    for (const CAD_META& meta : part.m_arrEntities) {
        if (!meta.pEntity)
            continue;
        take(fromBoxes, std::min(meta.pEntity->x1, meta.pEntity->x2), std::min(meta.pEntity->y1, meta.pEntity->y2));
        if (meta.iKind == CAD_KIND_LINE) {
            const auto& line = static_cast<const CAD_LINE&>(*meta.pEntity);
            take(fromLines, line.ptBegin.x, line.ptBegin.y);
            take(fromLines, line.ptEnd.x, line.ptEnd.y);
        } else if (meta.iKind == CAD_KIND_LWPOLYLINE) {
            for (const CAD_LPLINE_POS& p : static_cast<const CAD_LWPOLYLINE&>(*meta.pEntity).listPoints)
                take(fromLines, p.x, p.y);
        }
    }
    const CadPoint& origin = fromLines.x != kNone ? fromLines : fromBoxes;
    if (origin.x == kNone)
        return CadPoint{};
    return origin;
}

// Moves the part so that `origin` becomes (0, 0). A dimension's block holds
// its drawn parts in drawing coordinates, so it moves with the dimension;
// blocks that references use keep their own coordinates. A picture lies at
// the origin by definition and stays.
void MoveImportedPart(DissectCadFile& part, const CadPoint& origin)
{
    const ordaline::Affine2 shift = ordaline::Affine2::Translate(-origin.x, -origin.y);
    std::unordered_set<CAD_BLOCK*> referenced, dimensionBlocks;
    const auto note = [&](const std::vector<CAD_META>& list, bool topLevel) {
        for (const CAD_META& meta : list) {
            if (!meta.pEntity)
                continue;
            if (meta.iKind == CAD_KIND_INSERT) {
                if (auto* block = static_cast<const CAD_INSERT&>(*meta.pEntity).pBlock)
                    referenced.insert(block);
            } else if (meta.iKind == CAD_KIND_DIMENSION) {
                if (auto* block = static_cast<const CAD_DIMENSION&>(*meta.pEntity).pBlock)
                    (topLevel ? dimensionBlocks : referenced).insert(block);
            }
        }
    };
    note(part.m_arrEntities, true);
    for (const auto& [name, block] : part.m_mapBlocks)
        note(block->listEntities, false);
    for (CAD_META& meta : part.m_arrEntities)
        if (meta.iKind != CAD_KIND_PICTURE)
            ordaline::TransformEntity(meta, shift);
    for (CAD_BLOCK* block : dimensionBlocks)
        if (!referenced.count(block))
            for (CAD_META& meta : block->listEntities)
                ordaline::TransformEntity(meta, shift);
    part.RebuildIndex();
    part.ComputeExtents();
}

struct ImportJob {
    Drawing* pDrawing = nullptr;   // the new drawing; its extents are set by the worker
    fs::path folder;               // the project folder
};

void RemoveWritten(const Snapshot& snapshot)
{
    for (const fs::path& written : snapshot.written)
        platform::RemoveQuietly(written);
}

// The worker: touches no window and nothing of the source drawing. It
// writes the files; the records are stored afterwards, on the
// user-interface thread, in the view's one transaction.
void ImportWorker(JinduState& progress, const ImportJob& job, Snapshot& snapshot)
{
    DissectCadFile& part = snapshot.part;
    Drawing& drawing = *job.pDrawing;
    const CadPoint origin = PartOrigin(part);
    progress.Step();
    MoveImportedPart(part, origin);
    drawing.dbMinX = part.dbMinX;
    drawing.dbMinY = part.dbMinY;
    drawing.dbMaxX = part.dbMaxX;
    drawing.dbMaxY = part.dbMaxY;
    drawing.dbDimTextHeight = part.dbDimTextHeight;
    progress.Step(2);

    const fs::path file = platform::PathInside(job.folder, drawing.strFileName);
    const fs::path picture = platform::PathInside(job.folder, DrawingPictureName(drawing.strFileName));
    // Only what this split wrote is removed again: a file already there
    // belongs to something else.
    for (const fs::path& taken : {file, picture})
        if (platform::PathExists(taken))
            throw std::runtime_error("项目文件夹中已有文件“" + platform::PathUtf8(taken.filename()) + "”");
    try {
        ordaline::WriteDrawingFile(file, part);
        snapshot.written.push_back(file);
        progress.Step(3);
        if (!snapshot.sourcePicture.empty()) {
            platform::CopyFileAtomically(snapshot.sourcePicture, picture);
            snapshot.written.push_back(picture);
        }
        progress.Step();
    } catch (...) {
        RemoveWritten(snapshot);
        throw;
    }
}

}  // namespace

bool ImportDrawingIntoProject(CVeltranoView& view, Drawing& drawing, int bHideInSource, int fileCount)
{
    COrdaline* control = view.m_wndCad;
    DissectCadFile* source = control ? control->Dissect() : nullptr;
    Project* project = drawing.pProject ? drawing.pProject : view.m_pProject;
    if (!source || !project || project != view.m_pProject || !view.m_pDrawing)
        return false;

    ImportJob job;
    job.pDrawing = &drawing;
    job.folder = platform::Utf8Path(project->strFolder);
    Snapshot snapshot;
    TakeSnapshot(*control, *source, snapshot);

    wxWindow* parent = view.GetFrame();
    // The picks stay after a failure, so the user can try again once the
    // cause is gone.
    const wxString what = wxString::FromUTF8("图纸“") + platform::ToWx(drawing.strName) +
                          wxString::FromUTF8("”没有拆分出来：");
    try {
        RunWithJindu(
            parent, [&](JinduState& progress) { ImportWorker(progress, job, snapshot); }, kProgressTotal);
    } catch (const std::exception& e) {
        openers::ForgetDrawing(*project, drawing);
        platform::ShowFailure(parent, what, e);
        return false;
    }
    const bool stored = view.Commit(
        [&](ReplayContext& ctx) {
            ctx.OnRollback([&snapshot] { RemoveWritten(snapshot); });
            ctx.AddDrawing(drawing, fileCount);
        },
        what, parent);
    if (!stored) {
        openers::ForgetDrawing(*project, drawing);
        return false;
    }

    // Opening the new drawing reads it from its file.
    drawing.pCadManage.reset();
    // The source's own file keeps its saved state: hiding here is what the
    // user sees until the state is saved.
    if (bHideInSource)
        control->DiTu_YinchangSelect();
    control->QuXiaoXuanZe();
    control->Send(318);
    return true;
}
