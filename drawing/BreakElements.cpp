// The view's handler of the break (510): the control has made the cutting
// element its current element; every highlighted line and tray of the
// drawing that it cuts leaves the store, the element map and its row, and
// the pieces take its place there. The rows concerned (with their related
// rows) get their formulas again, and the whole break is one undo step.
//
// The pieces are written and the rows recomputed in one transaction; the
// map and the rows change while it is open (a row's formula is built from
// the map) and go back as they were when it fails. The selection, the grid
// and the undo history change only after the commit.
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/DrawingEvents.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/RowUpdates.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr const char* kBreakElementsFailed = "图元未能打断，图纸和数据没有改变。";

// The row's work: the numbers it loses and the pieces it gains.
struct BreakElementsRow {
    RowData* row = nullptr;
    std::vector<int> lost, gained;
};

BreakElementsRow& BreakElementsWorkOf(std::vector<BreakElementsRow>& rows, RowData* row)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [row](const BreakElementsRow& w) { return w.row == row; });
    if (it != rows.end())
        return *it;
    rows.push_back({row, {}, {}});
    return rows.back();
}

// Stores a break in the caller's store: the cut elements go, the pieces
// come with their lengths, the rows take the pieces for the cut elements;
// the element map (`map`) follows. Throws when the store refused.
void StoreBreak(CVeltranoView& view, ManageFile& store, platform::Database& db, const std::string& drawName,
                const DissectCadFile& plan, std::map<int, CCeliangLine*>& map, const std::vector<CCeliangLine*>& cut,
                const std::vector<CCeliangLine*>& pieces, std::vector<BreakElementsRow>& rows)
{
    platform::Transaction tx(db);
    // The pieces have taken new numbers.
    store.Access_UpdataCLCount(db, drawName, plan.m_iCeliangNum);
    for (CCeliangLine* e : cut) {
        store.Access_DelCL(db, *e, drawName);
        map.erase(e->iNum);
    }
    for (CCeliangLine* piece : pieces) {
        view.ComputeElementLength(*piece);
        store.Access_AddCL(db, *piece, drawName);
        map[piece->iNum] = piece;
    }
    for (BreakElementsRow& work : rows) {
        RowData& row = *work.row;
        for (int number : work.lost)
            if (const auto it = std::find(row.listCL.begin(), row.listCL.end(), number); it != row.listCL.end())
                row.listCL.erase(it);
        row.listCL.insert(row.listCL.end(), work.gained.begin(), work.gained.end());
        RecomputeRow(view, row);
        StoreRowWithChildren(view, db, row);
    }
    tx.Commit();
}

}  // namespace

void CVeltranoView::BreakByCurrentElement()
{
    if (!m_wndCad || !m_pProject || !m_pDrawing)
        return;
    COrdaline& cad = *m_wndCad;
    DissectCadFile* plan = cad.Dissect();
    if (!plan)
        return;
    const std::string& drawName = m_pDrawing->strName;
    CChildFrame* frame = GetChildFrame();
    COutputWnd* table = frame ? frame->m_wndOutput : nullptr;
    std::unique_lock lock(cad.m_csData);

    // Pieces an earlier break left in the control's list are not this
    // break's: they are never linked, stored or mapped again.
    cad.m_listBreakPieces.clear();
    std::vector<CCeliangLine*> cut;
    for (const auto& [number, e] : plan->m_mapCeliang)
        if ((e->iFlag == element_kind::kLine || e->iFlag == element_kind::kTray) && e->m_bHighlight == 1 &&
            cad.DaduanWidthNowCeliang(e) == 1)
            cut.push_back(e);
    const std::vector<CCeliangLine*> pieces(cad.m_listBreakPieces.begin(), cad.m_listBreakPieces.end());
    cad.m_listBreakPieces.clear();

    // Every piece is recorded, linked or not, so that taking the step back
    // leaves none of them stored beside the element it came from.
    auto payload = std::make_unique<UndoBreakPayload>();
    payload->before = cut;
    payload->after = pieces;
    std::vector<BreakElementsRow> rows;
    const auto record = [&payload, &rows, this](CCeliangLine* e, bool leaves) {
        if (RowData* row = FindRowOfElement(*e)) {
            BreakElementsRow& work = BreakElementsWorkOf(rows, row);
            (leaves ? work.lost : work.gained).push_back(e->iNum);
            payload->rows[row->iCount] = row;
        }
    };
    for (CCeliangLine* e : cut)
        record(e, true);
    for (CCeliangLine* piece : pieces)
        record(piece, false);

    RowRollback keep;
    for (const BreakElementsRow& work : rows)
        keep.Keep(*work.row);
    std::map<int, CCeliangLine*>& map = plan->m_mapCeliang;
    const auto putMapBack = [&map, &cut, &pieces] {
        for (const CCeliangLine* piece : pieces)
            if (const auto it = map.find(piece->iNum); it != map.end() && it->second == piece)
                map.erase(it);
        for (CCeliangLine* e : cut)
            map[e->iNum] = e;
    };
    try {
        platform::Database& db = m_pProject->Db();
        ManageFile store(m_strAppFolderA);
        StoreBreak(*this, store, db, drawName, *plan, map, cut, pieces, rows);
    } catch (const std::exception& e) {
        putMapBack();
        keep.Restore();
        lock.unlock();
        platform::ShowFailure(frame, wxString::FromUTF8(kBreakElementsFailed), e);
        return;
    }

    // A cut element belongs to the step from now on: it leaves the selection,
    // so that discarding the step never frees a selected element.
    std::vector<CCeliangLine*> selectedCut;
    for (CCeliangLine* e : cut)
        if (std::find(cad.m_listSelected.begin(), cad.m_listSelected.end(), e) != cad.m_listSelected.end())
            selectedCut.push_back(e);
    if (!selectedCut.empty())
        cad.SelectElements(selectedCut, COrdaline::SelectHow::Toggle);
    cad.ElementsChanged();
    lock.unlock();

    if (!cut.empty()) {
        CBu* step = BeginUndoStep();
        step->m_iKind = undo_kind::kBreak;
        step->m_pBreak = std::move(payload);
    }
    if (table && !rows.empty()) {
        std::vector<RowData*> changed;
        for (const BreakElementsRow& work : rows)
            changed.push_back(work.row);
        table->UpdateRowsInTable(changed);
        table->RenumberRows(1);
    }
}

void RegisterBreakEvents(DrawingEventTable& table)
{
    table.Add(510, [](CVeltranoView& view, std::intptr_t) { view.BreakByCurrentElement(); });
}
