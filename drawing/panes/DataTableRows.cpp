// Adding empty rows, deleting ticked or selected rows and, in review mode,
// flagging rows as deleted and restoring them. Adding and deleting build
// their undo step and make it (CVeltranoView::MakeStep): its redo is the
// change, in one transaction, so a failing store leaves everything as it
// was. The review's flags keep no step and are made by the commit object
// alone (CVeltranoView::Commit).
#include "drawing/panes/OutputWnd.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/PropertiesWnd.h"
#include "drawing/Chexiao.h"
#include "drawing/UndoReplay.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/combobox.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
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

std::vector<const RowData*> COutputWnd::TickedRows() const
{
    std::vector<const RowData*> rows;
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        if (const RowData* row = RowOfLine(line); row && m_grid.CellGetChecked(line, 1) == 1)
            rows.push_back(row);
    return rows;
}

void COutputWnd::TickRows(const std::vector<const RowData*>& rows)
{
    const std::unordered_set<const RowData*> ticked(rows.begin(), rows.end());
    for (long line = 1; line < m_grid.RowGetCount(); ++line)
        m_grid.CellSetChecked(line, 1, ticked.count(RowOfLine(line)) ? 1 : 0);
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
        const RowData* main = &at->MainRow();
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

    // The step's redo stores the rows, their orders and the row counter:
    // the first inserting and every redo are one piece of code.
    auto payload = std::make_unique<UndoAddPayload>();
    payload->iVariant = add_variant::kEmptyRows;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (made.count(ordered[i]))
            ordered[i]->iShunxu = numbers[i];
        else if (ordered[i]->iShunxu != numbers[i])
            payload->orders.push_back(CHEXIAO_SHUNXU_ROW{ordered[i], ordered[i]->iShunxu, numbers[i]});
    }
    std::unique_ptr<CBu> step = view->NewUndoStep();
    for (auto& row : fresh) {
        payload->rows.push_back(row.get());
        step->m_ownedRows.push_back(std::move(row));
    }
    const RowData* first = payload->rows.front();
    step->m_iKind = undo_kind::kAdd;
    step->m_payload = std::move(payload);
    // The table is laid out afresh, its lines' tick boxes staying where
    // they are: each tick goes back to its row.
    const std::vector<const RowData*> ticked = TickedRows();
    if (!view->MakeStep(std::move(step), wxString::FromUTF8("数据行没有添加，数据没有改变。")))
        return;
    TickRows(ticked);
    m_grid.GridSelectRow(LineOfRow(first));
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
        // An element flagged already stays out of the lists: the undo
        // takes off only the flags this deletion set.
        for (int number : row->listCL)
            if (CCeliangLine* e = DataTableRowsElement(plan, number); e && e->iDelFlag == 2)
                droppedElements.push_back(e);
            else if (e && e->iDelFlag == 0)
                flaggedElements.push_back(e);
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
    // The row in change stays the project's until its change is added: its
    // elements are the page's measurement meanwhile.
    const CChildFrame* frame = view->GetChildFrame();
    if (const RowData* held = frame && frame->m_wndAddPage ? frame->m_wndAddPage->m_pRowBeingModified : nullptr;
        held && (std::ranges::find(flag, held) != flag.end() || std::ranges::find(remove, held) != remove.end())) {
        platform::Inform(wxString::FromUTF8("数据行" + CPropertiesWnd::NameOfRowInChange(*held) +
                                            "正在修改，请先把它添加到工程，再删除。"),
                         this);
        return false;
    }
    RowDeletion deletion;
    {
        const auto lock = cad->LockData();
        deletion = PlanRowDeletion(*plan, flag, remove);
    }

    // The step's redo flags and removes: the first deleting and every redo
    // are one piece of code.
    auto payload = std::make_unique<UndoDeletePayload>();
    payload->iVariant = delete_variant::kRows;
    payload->flaggedRows = std::move(deletion.flagged);
    payload->flaggedElements = std::move(deletion.flaggedElements);
    payload->droppedElements = std::move(deletion.droppedElements);
    for (RowData* row : deletion.children) {
        auto record = std::make_unique<CHEXIAO_DEL_ROW>();
        record->pRow = row;
        payload->rowRecords.push_back(std::move(record));
    }
    for (std::size_t k = 0; k < deletion.mains.size(); ++k) {
        auto record = std::make_unique<CHEXIAO_DEL_ROW>();
        record->pRow = deletion.mains[k];
        record->elements = std::move(deletion.mainElements[k]);
        payload->rowRecords.push_back(std::move(record));
    }
    // The table is laid out afresh when rows go, its lines' tick boxes
    // staying where they are: each tick goes back to its row.
    const std::vector<const RowData*> ticked = TickedRows();
    const wxString failure = wxString::FromUTF8("数据行没有删除，数据没有改变。");
    if (payload->rowRecords.empty()) {
        // Only flagged in review: nothing to take back, so no step.
        if (!view->Commit([&payload](ReplayContext& ctx) { FlagRowsDeletedInReview(ctx, *payload); }, failure,
                          this))
            return false;
        // The flagged lines turn grey.
        RenumberRows(0);
    } else {
        std::unique_ptr<CBu> step = view->NewUndoStep();
        step->m_iKind = undo_kind::kDelete;
        step->m_payload = std::move(payload);
        if (!view->MakeStep(std::move(step), failure))
            return false;
        TickRows(ticked);
    }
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
    std::vector<RowData*> rows{row};
    std::vector<CCeliangLine*> elements;
    if (!row->IsChild()) {
        for (const auto& child : row->listChild)
            rows.push_back(child.get());
        const auto lock = cad->LockData();
        for (int number : row->listCL)
            if (CCeliangLine* e = DataTableRowsElement(*plan, number))
                elements.push_back(e);
    }
    // Restoring is the review's own: no undo step, like the flagging.
    if (view->Commit(
            [&](ReplayContext& ctx) {
                for (CCeliangLine* e : elements)
                    ctx.SetDeleteFlag(*e, 0);
                for (RowData* r : rows)
                    ctx.SetDeleteFlag(*r, 0);
            },
            wxString::FromUTF8("数据行没有恢复，数据没有改变。"), this))
        cad->Refresh(false);
}
