// Adding empty rows, deleting ticked or selected rows and, in review mode,
// flagging rows as deleted and restoring them. Every command writes in one
// transaction; rows, elements, grid and undo step change only after its
// commit, so a failing store leaves everything as it was.
#include "drawing/panes/OutputWnd.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/combobox.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

// The element of that number in the drawing's element map, or null.
CCeliangLine* DataTableRowsElement(DissectCadFile& plan, int number)
{
    const auto it = plan.m_mapCeliang.find(number);
    return it == plan.m_mapCeliang.end() ? nullptr : it->second;
}

}  // namespace

void COutputWnd::StoreInteger(ManageFile& store, platform::Database& db, const char* table, const char* column,
                              const char* key, int number, int value, const std::string& drawName)
{
    // A record that is not there would leave memory and store apart: the
    // whole command fails instead.
    if (store.Access_Xiugai(db, table, column, {}, value, 0, 2, key, {}, number, 1, drawName) == 0)
        throw std::runtime_error(std::string("no record ") + table + " " + std::to_string(number));
}

int COutputWnd::RowsToAddFrom(const wxString& text)
{
    const std::string narrow = platform::ToUtf8(text);
    std::size_t at = 0;
    while (at < narrow.size() && narrow[at] == ' ')
        ++at;
    const bool negative = at < narrow.size() && narrow[at] == '-';
    if (negative || (at < narrow.size() && narrow[at] == '+'))
        ++at;
    long long value = 0;
    for (; at < narrow.size() && narrow[at] >= '0' && narrow[at] <= '9' && value < 100000; ++at)
        value = value * 10 + (narrow[at] - '0');
    if (negative || value < 1)
        return 1;
    return static_cast<int>(std::min<long long>(value, 100000));
}

long COutputWnd::SelectedLine() const
{
    long line = -1, column = -1;
    if (m_grid.GridGetSelectedCount() <= 0 || !m_grid.GridGetSelectedCell(0, &line, &column))
        return -1;
    return line;
}

void COutputWnd::EndControlOperation()
{
    CVeltranoView* view = View();
    if (!view || !view->m_wndCad)
        return;
    view->m_wndCad->EndOperation();
    view->m_wndCad->QuXiaoXuanZe();
}

void COutputWnd::OnAddDataRows()
{
    // The box is the pane's own: its window id is not the tool's number,
    // so the tool bar cannot find it by that.
    const int count = m_pRowsToAddBox ? RowsToAddFrom(m_pRowsToAddBox->GetValue()) : 1;
    InsertEmptyRows(count);
}

void COutputWnd::InsertEmptyRows(int count)
{
    CVeltranoView* view = View();
    // A chosen subset shows no groups to insert below.
    if (!view || !view->m_pProject || !view->m_pProject->pTable || !view->m_pDrawing || count < 1 ||
        m_iShowAll != 1)
        return;
    Project& project = *view->m_pProject;
    TableClass& table = *project.pTable;
    const bool review = project.iShenji == 1;

    // The rows go below the whole group of the selected line (or of the
    // last line without a selection).
    const long lastLine = m_grid.RowGetCount() - 1;
    long after = SelectedLine();
    if (after < 0 || after > lastLine)
        after = lastLine;
    if (const RowData* at = RowOfLine(after)) {
        const RowData* main = at->pParent ? at->pParent : at;
        after = LineOfRow(main) + static_cast<long>(main->listChild.size());
    }

    std::vector<std::unique_ptr<RowData>> fresh;
    for (int k = 0; k < count; ++k) {
        auto row = std::make_unique<RowData>();
        row->strXGongshi = "面积";
        row->strDian = "2";
        row->strXishu = "1";
        row->strDrawName = view->m_pDrawing->strName;
        row->iCount = table.iRowCount + 1 + k;
        row->iDelFlag = review ? 2 : 0;
        fresh.push_back(std::move(row));
    }
    // Every main row of the table numbered in grid order, the new ones
    // included, with numbers no row of another drawing holds.
    std::vector<RowData*> ordered;
    std::unordered_set<const RowData*> made;
    for (const auto& row : fresh)
        made.insert(row.get());
    for (long line = 1; line <= lastLine; ++line) {
        if (line == after + 1)
            for (auto& row : fresh)
                ordered.push_back(row.get());
        if (RowData* row = RowOfLine(line); row && !row->IsChild())
            ordered.push_back(row);
    }
    if (after >= lastLine)
        for (auto& row : fresh)
            ordered.push_back(row.get());
    const std::vector<int> numbers = OrdersInNewOrder(ordered);
    std::vector<std::pair<RowData*, int>> orders;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (made.count(ordered[i]))
            ordered[i]->iShunxu = numbers[i];
        else
            orders.emplace_back(ordered[i], numbers[i]);
    }

    try {
        ManageFile store(view->m_strAppFolderA);
        platform::Database& db = project.Db();
        platform::Transaction tx(db);
        store.Access_UpdataProjieRowCount(db, table.iRowCount + count);
        for (const auto& row : fresh)
            store.Access_AddRow(db, *row);
        for (const auto& [row, number] : orders)
            StoreInteger(store, db, "Row", "iShunxu", "iCount", row->iCount, number, {});
        tx.Commit();
    } catch (const std::exception& e) {
        platform::ShowFailure(this, wxString::FromUTF8("数据行没有添加，数据没有改变。"), e);
        return;
    }

    table.iRowCount += count;
    for (const auto& [row, number] : orders)
        row->iShunxu = number;
    auto payload = std::make_unique<UndoAddPayload>();
    payload->iVariant = 3;
    for (auto& row : fresh) {
        payload->rows.push_back(row.get());
        table.listRow.push_back(std::move(row));
    }
    CBu* step = view->BeginUndoStep();
    step->m_iKind = undo_kind::kAdd;
    step->m_pAdd = std::move(payload);

    m_grid.GridSetAllowDraw(0);
    m_grid.RowInsert(after, count, 1);
    for (long k = 0; k < count; ++k)
        RenderDataRow(after + 1 + k, step->m_pAdd->rows[static_cast<std::size_t>(k)], true);
    IndexLines();
    RenumberRows(0);
    m_grid.GridSelectRow(after + 1);
    m_grid.GridSetAllowDraw(1);
    m_grid.GridRefresh();
}

namespace {

// What a delete does: the rows and elements flagged in review, the
// elements the review added that go for real, and the rows that leave
// (related rows first) with their main rows' elements.
struct RowDeletion {
    std::vector<RowData*> flagged;
    std::vector<CCeliangLine*> flaggedElements, droppedElements;
    std::vector<RowData*> children, mains;
    std::vector<std::vector<CCeliangLine*>> mainElements;
};

RowDeletion PlanRowDeletion(DissectCadFile& plan, const std::vector<RowData*>& flag,
                            const std::vector<RowData*>& remove)
{
    // Flagging keeps a live row and its live related rows with their
    // elements; what the review itself added goes for real.
    RowDeletion out;
    std::vector<RowData*>& flagged = out.flagged;
    std::vector<CCeliangLine*>& flaggedElements = out.flaggedElements;
    std::vector<CCeliangLine*>& droppedElements = out.droppedElements;
    std::vector<RowData*> childrenToRemove;
    for (RowData* row : flag) {
        flagged.push_back(row);
        if (row->IsChild())
            continue;
        for (const auto& child : row->listChild) {
            if (child->iDelFlag == 2)
                childrenToRemove.push_back(child.get());
            else if (child->iDelFlag == 0)
                flagged.push_back(child.get());
        }
        for (int number : row->listCL)
            if (CCeliangLine* e = DataTableRowsElement(plan, number))
                (e->iDelFlag == 2 ? droppedElements : flaggedElements).push_back(e);
    }
    // Related rows go before their main rows; a related row whose main
    // row goes too leaves with it, so that an undo finds its main row back.
    const std::set<const RowData*> leaving(remove.begin(), remove.end());
    std::vector<RowData*>& children = out.children;
    std::vector<RowData*>& mains = out.mains;
    for (RowData* row : childrenToRemove)
        children.push_back(row);
    for (RowData* row : remove) {
        if (!row->IsChild())
            mains.push_back(row);
        else if (!leaving.count(row->pParent) &&
                 std::find(children.begin(), children.end(), row) == children.end())
            children.push_back(row);
    }
    std::vector<std::vector<CCeliangLine*>>& mainElements = out.mainElements;
    for (RowData* row : mains) {
        mainElements.emplace_back();
        for (int number : row->listCL)
            if (CCeliangLine* e = DataTableRowsElement(plan, number))
                mainElements.back().push_back(e);
    }
    return out;
}

}  // namespace

bool COutputWnd::DeleteRows(const std::vector<RowData*>& flag, const std::vector<RowData*>& remove)
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view->m_pProject || !view->m_pProject->pTable || !view->m_pDrawing)
        return false;
    const std::string& drawName = view->m_pDrawing->strName;
    std::unique_lock lock(cad->m_csData);

    RowDeletion deletion = PlanRowDeletion(*plan, flag, remove);
    auto& [flagged, flaggedElements, droppedElements, children, mains, mainElements] = deletion;

    try {
        ManageFile store(view->m_strAppFolderA);
        platform::Database& db = view->m_pProject->Db();
        platform::Transaction tx(db);
        for (const RowData* row : flagged)
            StoreInteger(store, db, row->IsChild() ? "RowChild" : "Row", "iDelFlag", "iCount", row->iCount, 1, {});
        for (const CCeliangLine* e : flaggedElements)
            StoreInteger(store, db, "celiangbiao", "iDelFlag", "iNum", e->iNum, 1, drawName);
        for (const CCeliangLine* e : droppedElements)
            store.Access_DelCL(db, *e, drawName);
        for (const RowData* row : children)
            store.Access_DelRow(db, *row, drawName);
        for (std::size_t k = 0; k < mains.size(); ++k) {
            for (const CCeliangLine* e : mainElements[k])
                store.Access_DelCL(db, *e, drawName);
            store.Access_DelRow(db, *mains[k], drawName);
        }
        tx.Commit();
    } catch (const std::exception& e) {
        lock.unlock();
        platform::ShowFailure(this, wxString::FromUTF8("数据行没有删除，数据没有改变。"), e);
        return false;
    }

    for (RowData* row : flagged)
        row->iDelFlag = 1;
    for (CCeliangLine* e : flaggedElements)
        e->iDelFlag = 1;
    for (CCeliangLine* e : droppedElements) {
        plan->m_mapCeliang.erase(e->iNum);
        for (RowData* row : flag)
            std::erase(row->listCL, e->iNum);
    }
    std::vector<RowData*> gone(children.begin(), children.end());
    gone.insert(gone.end(), mains.begin(), mains.end());
    RemoveRowsFromTable(gone);

    if (!gone.empty()) {
        auto payload = std::make_unique<UndoDeletePayload>();
        payload->iVariant = 2;
        std::vector<std::unique_ptr<RowData>> owned;
        for (RowData* row : children) {
            auto record = std::make_unique<CHEXIAO_DEL_ROW>();
            record->pRow = row;
            payload->rowRecords.push_back(std::move(record));
            auto& list = row->pParent->listChild;
            const auto it = std::find_if(list.begin(), list.end(), [row](const auto& c) { return c.get() == row; });
            if (it != list.end()) {
                owned.push_back(std::move(*it));
                list.erase(it);
            }
        }
        for (std::size_t k = 0; k < mains.size(); ++k) {
            auto record = std::make_unique<CHEXIAO_DEL_ROW>();
            record->pRow = mains[k];
            for (CCeliangLine* e : mainElements[k]) {
                plan->m_mapCeliang.erase(e->iNum);
                std::erase(cad->m_listSelected, e);
                record->elements.push_back(e);
            }
            payload->rowRecords.push_back(std::move(record));
        }
        for (auto& row : view->m_pProject->pTable->RemoveRows(mains))
            owned.push_back(std::move(row));
        for (const RowData* row : gone) {
            std::erase_if(m_mapSelectionRows, [row](const auto& entry) {
                return entry.second == row || (entry.second && entry.second->pParent == row);
            });
            if (cad->m_pCurrentRow == row)
                cad->m_pCurrentRow = nullptr;
        }
        CBu* step = view->BeginUndoStep();
        step->m_iKind = undo_kind::kDelete;
        step->m_pDelete = std::move(payload);
        for (auto& row : owned)
            step->m_ownedRows.push_back(std::move(row));
    }
    cad->ElementsChanged();
    lock.unlock();
    RenumberRows(0);
    m_grid.GridRefresh();
    cad->Refresh(false);
    return true;
}

void COutputWnd::OnDeleteTickedRows()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    EndControlOperation();
    if (!platform::AskYesNo(wxString::FromUTF8("是否要删除被勾选的工程量数据（如果数据带变量定义的话，"
                                               "应用变量的工程量数据也会被删除）？"),
                            this))
        return;
    const bool review = view->m_pProject->iShenji == 1;
    std::vector<RowData*> flag, remove, untick;
    for (long line = 1; line < m_grid.RowGetCount(); ++line) {
        RowData* row = RowOfLine(line);
        if (!row || m_grid.CellGetChecked(line, 1) != 1)
            continue;
        if (!review || row->iDelFlag == 2) {
            remove.push_back(row);
            continue;
        }
        untick.push_back(row);
        if (row->iDelFlag == 0)
            flag.push_back(row);
    }
    // A related row of a main row flagged now is flagged with it.
    std::erase_if(flag, [&flag](const RowData* row) {
        return row->IsChild() && std::find(flag.begin(), flag.end(), row->pParent) != flag.end();
    });
    if (!DeleteRows(flag, remove))
        return;
    // Lines moved when rows went: each row's line is looked up again.
    for (const RowData* row : untick)
        if (const long line = LineOfRow(row); line > 0)
            m_grid.CellSetChecked(line, 1, 0);
}

void COutputWnd::OnDeleteSelectedRows()
{
    CVeltranoView* view = View();
    if (!view || !view->m_pProject)
        return;
    EndControlOperation();
    const long line = SelectedLine();
    if (line < 1) {
        platform::Inform(wxString::FromUTF8("请选中您要删除的数据行！"), this);
        return;
    }
    if (!platform::AskYesNo(wxString::FromUTF8("是否要删除选中行工程量数据？"), this))
        return;
    RowData* row = RowOfLine(line);
    if (!row)
        return;
    if (view->m_pProject->iShenji == 1 && row->iDelFlag == 0)
        DeleteRows({row}, {});
    else
        DeleteRows({}, {row});
}

void COutputWnd::RestoreRelatedRow()
{
    CVeltranoView* view = View();
    COrdaline* cad = view ? view->m_wndCad : nullptr;
    DissectCadFile* plan = cad ? cad->Dissect() : nullptr;
    if (!plan || !view->m_pProject || !view->m_pDrawing)
        return;
    EndControlOperation();
    const long line = SelectedLine();
    if (line < 1) {
        platform::Inform(wxString::FromUTF8("请选中您要恢复的数据行！"), this);
        return;
    }
    RowData* row = RowOfLine(line);
    if (!row)
        return;
    if (row->pParent && row->pParent->iDelFlag == 1) {
        platform::Inform(wxString::FromUTF8("主项被删除，不允许直接恢复相关项！"), this);
        return;
    }
    const std::string& drawName = view->m_pDrawing->strName;
    std::unique_lock lock(cad->m_csData);
    std::vector<RowData*> rows{row};
    std::vector<CCeliangLine*> elements;
    if (!row->IsChild()) {
        for (const auto& child : row->listChild)
            rows.push_back(child.get());
        for (int number : row->listCL)
            if (CCeliangLine* e = DataTableRowsElement(*plan, number))
                elements.push_back(e);
    }
    try {
        ManageFile store(view->m_strAppFolderA);
        platform::Database& db = view->m_pProject->Db();
        platform::Transaction tx(db);
        for (const CCeliangLine* e : elements)
            StoreInteger(store, db, "celiangbiao", "iDelFlag", "iNum", e->iNum, 0, drawName);
        for (const RowData* r : rows)
            StoreInteger(store, db, r->IsChild() ? "RowChild" : "Row", "iDelFlag", "iCount", r->iCount, 0, {});
        tx.Commit();
    } catch (const std::exception& e) {
        lock.unlock();
        platform::ShowFailure(this, wxString::FromUTF8("数据行没有恢复，数据没有改变。"), e);
        return;
    }
    for (CCeliangLine* e : elements)
        e->iDelFlag = 0;
    for (RowData* r : rows)
        r->iDelFlag = 0;
    lock.unlock();
    UpdateRowInTable(row, line);
    cad->Refresh(false);
}
