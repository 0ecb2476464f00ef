// An edited cell of the quantity summary or the bill summary carried back to
// the calculation rows behind its summary row, the mode's saved order and the
// confirmed quantity of the row's key. Every edit is one transaction on the
// project's database; the rows, the grid, the item names of the project's
// open tables' filters and the submitted row's link change only once it has
// committed, so a failed store leaves the table as it was, the cell showing
// its old text again.
#include "tables/TableView.h"

#include "tables/fill/TableKinds.h"
#include "calc/Formula.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/TrimBlanks.h"
#include "platform/WxText.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

// A column whose text is part of the summary row's key: the row field it
// writes, the kind it serves and the column whose review change flag its
// edits set (codes set none). The saved order records what the key's
// record (PaixuRecordOf) takes of the fields.
enum class CellEditKinds { Quantity, Bill, Both };
struct KeyColumn {
    std::string_view title;
    std::string RowData::*field;
    CellEditKinds kinds;
    std::string_view flag;
};
constexpr std::array<KeyColumn, 6> kKeyColumns = {{
    {"项目编码", &RowData::strQingdanCode, CellEditKinds::Bill, ""},
    {"项目特征描述", &RowData::strNeirong, CellEditKinds::Bill, "项目特征"},
    {"计量单位", &RowData::strDanwei, CellEditKinds::Bill, "单位"},
    {"增量", &RowData::strDinge, CellEditKinds::Quantity, "增量"},
    {"项目名称", &RowData::strMingcheng, CellEditKinds::Both, "项目名称"},
    {"项目位置", &RowData::strGuige, CellEditKinds::Quantity, "项目位置"},
}};

const KeyColumn* KeyColumnOf(std::string_view title, bool bill)
{
    for (const KeyColumn& column : kKeyColumns)
        if (column.title == title &&
            column.kinds != (bill ? CellEditKinds::Quantity : CellEditKinds::Bill))
            return &column;
    return nullptr;
}

}  // namespace

void CTableView::ApplySummaryCellEdit(long row, long col, int /*editType*/)
{
    bool regroup = false;
    if (ApplyCellEdit(row, col, &regroup) && regroup)
        RefreshTableGrid();
}

void CTableView::ApplyPickerSettingsText(long row, long col, const wxString& text)
{
    const TableClass* table = GetTable();
    if (!table || TableKind() != kBillSummaryTable || row < 1 || col < 0 || row >= m_Grid.RowGetCount() ||
        col >= m_Grid.ColumnGetCount())
        return;
    m_Grid.CellSetValue(row, col, text);
    ApplySummaryCellEdit(row, col, 1);
    m_Grid.GridAutoSizeRow(row);
}

bool CTableView::ApplyCellEdit(long line, long col, bool* regroup)
{
    const TableClass* table = GetTable();
    if (line < 1 || col < 0 || line >= m_Grid.RowGetCount() || col >= m_Grid.ColumnGetCount() || !table ||
        !table->pProject)
        return true;
    const bool bill = TableKind() == kBillSummaryTable;
    if (!bill && TableKind() != kSummaryTable)
        return true;
    const int mode = m_iSummaryMode;
    auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
    if (mode < 1 || mode > 6 || !entry || entry->listRow.empty() || entry->bNormLine)
        return true;
    const wxString header = m_Grid.CellGetValue(0, col);
    const std::string title = platform::ToUtf8(header);
    const std::string text = platform::ToUtf8(m_Grid.CellGetValue(line, col));
    RowData& first = *entry->listRow.front();
    const PaixuKind kind = bill ? PaixuKind::Bill : PaixuKind::Quantity;

    // A column the mode groups by cannot change from here: the cell shows
    // the entry's value again.
    if (std::string RowData::*grouping = GroupingField(mode, title)) {
        if (first.*grouping != text) {
            m_Grid.CellSetText(line, col, first.*grouping);
            m_Grid.GridRefresh();
        }
        return true;
    }
    if (title == "确认量")
        return StoreConfirmedQuantity(line, col, *entry, kind);
    // A bill row shows its bill item's name, which is no row's to rename:
    // the cell shows it again.
    if (bill && title == "项目名称" && !first.strQingdanCode.empty()) {
        if (text != entry->strName) {
            m_Grid.CellSetText(line, col, entry->strName);
            m_Grid.GridRefresh();
        }
        return true;
    }

    // A name of blanks (full-width ones included) names nothing: refused
    // as everywhere else a name is given, the cell shows the name again.
    if (title == "项目名称" && platform::IsBlank(text)) {
        m_Grid.CellSetText(line, col, first.strMingcheng);
        m_Grid.GridRefresh();
        platform::Inform(wxString::FromUTF8("项目名称不能为空！"), GetFrame());
        return false;
    }

    std::string RowData::*field = nullptr;
    const KeyColumn* key = KeyColumnOf(title, bill);
    if (key)
        field = key->field;
    else if (title == "单位" && !bill)
        field = &RowData::strDanwei;
    if (!field || first.*field == text)
        return true;

    const std::string oldText = first.*field;
    // The key's confirmed quantity and saved place follow the entry to its
    // new key inside the rows' transaction.
    std::function<void(platform::Database&)> alongside;
    if (key) {
        RowData renamed;
        CopyRowFields(renamed, first, row_fields::kTexts);
        renamed.*field = text;
        const QuerenliangKey oldKey = QuerenliangKeyOf(mode, first, kind);
        // A bill code given or taken also changes whether the item name is
        // part of the keys.
        const QuerenliangKey newKey = QuerenliangKeyOf(mode, renamed, kind);
        const PaixuRecord from = PaixuRecordOf(first, kind);
        const PaixuRecord to = PaixuRecordOf(renamed, kind);
        alongside = [oldKey, newKey, from, to, kind, mode](platform::Database& db) {
            ManageFile store;
            const std::string value = store.Access_Get_Querenliang(db, oldKey);
            store.Access_Del_Querenliang(db, oldKey);
            store.Access_RenamePaixu(db, kind, mode, from, to);
            if (value.empty())
                store.Access_Del_Querenliang(db, newKey);
            else
                store.Access_Add_Querenliang(db, newKey, value);
        };
    }
    // The submitted row linked to this summary row is linked by the own name
    // and location; in a reconciliation of the shown mode they follow, in
    // the store with the rows, so that the table opened again keeps the link.
    DUILIANG_ROW* linked = nullptr;
    if (!bill && (title == "项目名称" || title == "项目位置") && mode <= 4 && m_iReconcileSummaryMode == mode) {
        const long linkColumn = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
        linked = linkColumn >= 0 ? m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, linkColumn) : nullptr;
    }
    std::string ReconcileRowRecord::*linkField =
        title == "项目名称" ? &ReconcileRowRecord::strGLMingcheng : &ReconcileRowRecord::strGLGuige;
    if (linked) {
        ReconcileRowRecord relinked = *linked;
        relinked.*linkField = text;
        alongside = [alongside, relinked](platform::Database& db) {
            if (alongside)
                alongside(db);
            ManageFile().Access_UpdateReconcileRow(db, relinked);
        };
    }
    if (!StoreEntryFields(field, {{entry, text}}, key ? wxString::FromUTF8(key->flag.data(), key->flag.size()) : header,
                          header + wxString::FromUTF8("没有保存。"), alongside)) {
        m_Grid.CellSetText(line, col, oldText);
        m_Grid.GridRefresh();
        return false;
    }

    // Every open table of the project filters by item names: each keeps
    // the renamed rows where it kept them under their old name.
    if (title == "项目名称")
        for (CTableFrame* frame : CTableFrame::OpenOver(table))
            if (frame->GetFilterPane())
                frame->GetFilterPane()->RenameFilterKey(oldText, text);
    if (linked)
        linked->*linkField = text;
    // The bill summary groups its rows by their bill code: rows given one
    // leave 未套清单项目 for their bill row (and rows whose code is taken
    // go there), at once, so that an export writes them there. The caller
    // refills once it is done with the entries.
    if (bill && field == &RowData::strQingdanCode && regroup)
        *regroup = true;
    // A line renamed onto another line's key is one line with it once
    // filled: the quantity summary refills at once rather than show the key
    // twice until 重新汇总 (an export would write both).
    if (!bill && key && regroup && !*regroup) {
        const bool withLocation = m_iNameWithLocation == 1;
        const std::string renamedKey = SummaryKey(mode, PaixuRecordOf(first), withLocation);
        for (long other = 1; other < m_Grid.RowGetCount() && !*regroup; ++other)
            if (const auto* shown = other == line ? nullptr : m_Grid.CellGetItemPtr<HUIZONG_VAL>(other, 1);
                shown && shown != entry && !shown->listRow.empty() &&
                SummaryKey(mode, PaixuRecordOf(*shown->listRow.front()), withLocation) == renamedKey)
                *regroup = true;
    }
    RelistEntryRows(entry, line);
    m_Grid.GridRefresh();
    return true;
}

bool CTableView::StoreConfirmedQuantity(long line, long col, HUIZONG_VAL& entry, PaixuKind kind)
{
    const TableClass* table = GetTable();
    Project& project = *table->pProject;
    const QuerenliangKey key = QuerenliangKeyOf(m_iSummaryMode, *entry.listRow.front(), kind);
    // Stored as typed: blanks and texts that are no number too.
    const std::string text = platform::ToUtf8(m_Grid.CellGetValue(line, col));
    // The cell shows the stored quantity with its line's decimals: an edit
    // that leaves that figure as it was keeps what was typed (10.004 is not
    // made the 10.00 shown).
    if (text == ConfirmedQuantityText(entry.strConfirmed))
        return true;
    std::string oldText;
    try {
        // Read before the write begins: a database that refuses writes
        // still gives the cell its old text back.
        oldText = ManageFile().Access_Get_Querenliang(project.Db(), key);
    } catch (const std::exception&) {
        oldText = entry.strConfirmed;
    }
    TableChange change;
    change.records = [&key, &text](platform::Database& db) {
        if (text.empty())
            ManageFile().Access_Del_Querenliang(db, key);
        else
            ManageFile().Access_Add_Querenliang(db, key, text);
    };
    if (!MakeTableChange(&project, change, GetTableFrame(), GetFrame(), wxString::FromUTF8("确认量没有保存。"))) {
        m_Grid.CellSetText(line, col, ConfirmedQuantityText(oldText));
        m_Grid.GridRefresh();
        return false;
    }
    entry.strConfirmed = text;
    m_Grid.CellSetText(line, col, ConfirmedQuantityText(text));
    // The reconciliation compares the agreed quantity when there is one;
    // the review's change (改动增减量) compares the 工程量, which a
    // confirmed quantity leaves as it was.
    if (kind == PaixuKind::Quantity && m_iSummaryMode <= 4 && m_iReconcileSummaryMode == m_iSummaryMode)
        ShowReconcileLinks();
    m_Grid.GridRefresh();
    return true;
}

bool CTableView::StoreEntryFields(std::string RowData::*field, const std::vector<EntryFieldEdit>& edits,
                                  const wxString& header, const wxString& failure,
                                  const std::function<void(platform::Database&)>& alongside)
{
    const TableClass* table = GetTable();
    TableChange change;
    change.records = alongside;
    std::vector<RowData*> rows;
    try {
        const std::string_view column = RowColumnOf(field);
        for (const EntryFieldEdit& edit : edits)
            for (RowData* row : edit.entry->listRow) {
                change.rows.push_back({row, column, edit.text});
                rows.push_back(row);
            }
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), failure, e);
        return false;
    }
    AddDetailEditFlags(change, rows, header);
    // The drawing windows list these same rows: they show the new texts
    // now, not after the user's next 刷新; the other table windows refill.
    if (!MakeTableChange(table ? table->pProject : nullptr, change, GetTableFrame(), GetFrame(), failure))
        return false;
    GiveFlagsTheirPlaces(rows);
    return true;
}

bool CTableView::RelistEntryRows(const HUIZONG_VAL* entry, long line)
{
    // A detail pane listing these rows lists them again, so that it shows
    // their new texts and changed-cell colours at once.
    CTableFrame* frame = GetTableFrame();
    CTableRow* pane = frame ? frame->GetRowPane() : nullptr;
    if (!pane || pane->m_Grid.RowGetCount() < 2 || pane->m_Grid.CellGetItemPtr<HUIZONG_VAL>(1, 0) != entry)
        return false;
    ListClickedSummaryRow(line);
    pane->m_Grid.GridSetAllowDraw(1);
    return true;
}
