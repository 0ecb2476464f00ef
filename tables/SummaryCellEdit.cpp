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
#include "tables/reconcile/ReconcileState.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TablePanes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
constexpr std::array<KeyColumn, 7> kKeyColumns = {{
    {"项目编码", &RowData::strQingdanCode, CellEditKinds::Bill, ""},
    {"项目特征描述", &RowData::strNeirong, CellEditKinds::Bill, "项目特征"},
    {"计量单位", &RowData::strDanwei, CellEditKinds::Bill, "单位"},
    {"单位", &RowData::strDanwei, CellEditKinds::Quantity, "单位"},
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

// What a line is called where the user reads it: a bill row its item, any
// other line its first row's name, and its location where that tells it
// from the others.
std::string LineName(const HUIZONG_VAL& entry, bool withLocation)
{
    const RowData& first = *entry.listRow.front();
    if (!entry.strName.empty())
        return entry.strName;
    return withLocation && !first.strGuige.empty() ? first.strMingcheng + " " + first.strGuige : first.strMingcheng;
}

// The confirmed quantity stored under the first of `keys` that holds one.
std::string HeldConfirmedQuantity(ManageFile& store, platform::Database& db, const std::vector<QuerenliangKey>& keys)
{
    for (const QuerenliangKey& key : keys)
        if (std::string value = store.Access_Get_Querenliang(db, key); !value.empty())
            return value;
    return {};
}

}  // namespace

void CTableView::ApplySummaryCellEdit(long row, long col, int /*editType*/)
{
    bool regroup = false;
    std::string notCarried;
    if (ApplyCellEdit(row, col, &regroup, &notCarried) && regroup)
        RefreshTableGrid();
    if (!notCarried.empty())
        platform::Inform(platform::ToWx(notCarried), GetFrame());
}

const HUIZONG_VAL* CTableView::JoinedLine(long line, const HUIZONG_VAL& entry, const RowData& renamed) const
{
    const bool bill = TableKind() == kBillSummaryTable;
    const bool withLocation = m_iNameWithLocation == 1;
    const std::string key = SummaryLineKey(bill, m_iSummaryMode, renamed, withLocation);
    for (long other = 1; other < m_Grid.RowGetCount(); ++other)
        if (const auto* shown = other == line ? nullptr : m_Grid.CellGetItemPtr<HUIZONG_VAL>(other, 1);
            shown && shown != &entry && !shown->bNormLine && !shown->listRow.empty() &&
            SummaryLineKey(bill, m_iSummaryMode, *shown->listRow.front(), withLocation) == key)
            return shown;
    return nullptr;
}

std::function<void(platform::Database&)> CTableView::KeyFollows(const HUIZONG_VAL& entry, const RowData& renamed,
                                                               const HUIZONG_VAL* joined, PaixuKind kind,
                                                               std::string* notCarried) const
{
    const int mode = m_iSummaryMode;
    const RowData& first = *entry.listRow.front();
    const std::vector<QuerenliangKey> oldKeys = QuerenliangKeysOf(mode, entry, kind);
    const QuerenliangKey newKey = QuerenliangKeyOf(mode, renamed, kind);
    const PaixuRecord from = PaixuRecordOf(first, kind);
    const PaixuRecord to = PaixuRecordOf(renamed, kind);
    if (!joined) {
        // A line of its own: its confirmed quantity and saved place follow
        // it to its new key, whatever the key held before.
        return [oldKeys, newKey, from, to, kind, mode](platform::Database& db) {
            ManageFile store;
            const std::string value = HeldConfirmedQuantity(store, db, oldKeys);
            store.Access_Del_Querenliang(db, oldKeys.front());
            store.Access_RenamePaixu(db, kind, mode, from, to);
            if (value.empty())
                store.Access_Del_Querenliang(db, newKey);
            else
                store.Access_Add_Querenliang(db, newKey, value);
        };
    }
    // A line that joins another: the joined line keeps what was agreed for
    // it, under the key the joined line is read by from now on (its first
    // row's, which may be one of the rows that join it). What the joining
    // line brings was agreed for a part of the sum: it is not carried over,
    // and the user is told.
    const RowData& other = *joined->listRow.front();
    const std::vector<QuerenliangKey> joinedKeys = QuerenliangKeysOf(mode, *joined, kind);
    const auto at = [this](const RowData& row) { return std::find(m_ScopeRows.begin(), m_ScopeRows.end(), &row); };
    const QuerenliangKey mergedKey = at(first) < at(other) ? newKey : joinedKeys.front();
    const bool withLocation = m_iNameWithLocation == 1 && TableKind() == kSummaryTable;
    const std::string movedName = LineName(entry, withLocation);
    const std::string joinedName = LineName(*joined, withLocation);
    return [=](platform::Database& db) {
        ManageFile store;
        const std::string moved = HeldConfirmedQuantity(store, db, oldKeys);
        const std::string kept = HeldConfirmedQuantity(store, db, joinedKeys);
        store.Access_Del_Querenliang(db, oldKeys.front());
        store.Access_RenamePaixu(db, kind, mode, from, to);
        for (const QuerenliangKey& stale : {joinedKeys.front(), newKey})
            if (!(stale == mergedKey))
                store.Access_Del_Querenliang(db, stale);
        if (kept.empty())
            store.Access_Del_Querenliang(db, mergedKey);
        else
            store.Access_Add_Querenliang(db, mergedKey, kept);
        if (notCarried && !moved.empty() && !(oldKeys.front() == joinedKeys.front())) {
            if (!notCarried->empty())
                *notCarried += "\n";
            *notCarried += "“" + movedName + "”的确认量“" + moved + "”没有带到“" + joinedName + "”：两行已合为一行，" +
                           (kept.empty() ? "这一行没有确认量。" : "这一行保留“" + joinedName + "”原有的确认量“" + kept + "”。");
        }
    };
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

bool CTableView::ApplyCellEdit(long line, long col, bool* regroup, std::string* notCarried)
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

    const KeyColumn* key = KeyColumnOf(title, bill);
    std::string RowData::*field = key ? key->field : nullptr;
    if (!field || first.*field == text)
        return true;

    const std::string oldText = first.*field;
    // The key's confirmed quantity and saved place follow the entry to its
    // new key inside the rows' transaction (a bill code given or taken also
    // changes whether the item name is part of the keys); a line that
    // joins another one shown leaves the joined line its own.
    RowData renamed;
    CopyRowFields(renamed, first, row_fields::kTexts);
    renamed.*field = text;
    const HUIZONG_VAL* joined = JoinedLine(line, *entry, renamed);
    std::string lost;
    std::function<void(platform::Database&)> alongside = KeyFollows(*entry, renamed, joined, kind, &lost);
    // The submitted rows linked to this summary row are linked by the own
    // name and location; in a reconciliation of the shown mode they follow,
    // every one of them, in the store with the rows, so that the table
    // opened again keeps the links; one made on a line of the name's other
    // unit stays with that line.
    std::vector<DUILIANG_ROW*> linked;
    std::string oldLinkKey;  // the line's own key before the edit
    std::string ReconcileRowRecord::*linkField =
        title == "项目名称" ? &ReconcileRowRecord::strGLMingcheng : &ReconcileRowRecord::strGLGuige;
    if (!bill && (title == "项目名称" || title == "项目位置") && mode <= 4 && m_iReconcileSummaryMode == mode) {
        const long linkColumn = FindViewColumnByHeader(wxString::FromUTF8("(送审)名称"));
        if (auto* shown = linkColumn >= 0 ? m_Grid.CellGetItemPtr<DUILIANG_ROW>(line, linkColumn) : nullptr)
            linked.push_back(shown);
        const bool withLocation = m_iNameWithLocation == 1;
        const std::string ownKey = ReconcileOwnKey(first, mode, withLocation);
        oldLinkKey = ownKey;
        for (const auto& submitted : m_listDuiliangRow)
            if (submitted->iFlag == 1 && std::find(linked.begin(), linked.end(), submitted.get()) == linked.end() &&
                ReconcileUnitsMeet(submitted->strDanwei, first.strDanwei) &&
                (submitted->strGLDanwei.empty() || submitted->strGLDanwei == first.strDanwei) &&
                ReconcileLinkedKey(*submitted, mode, withLocation) == ownKey)
                linked.push_back(submitted.get());
    }
    // Against a submitted project the rows are summed again in whichever
    // mode is shown, and a link made in one mode is found in another by
    // the recorded name correspondences, not by the link: each row linked
    // to the line records that it stands for the new name (or location),
    // so that a change of mode, or the table opened again in another mode
    // first, keeps the link as a link made by hand is kept.
    std::vector<std::pair<std::string, BIDUI_MING_GUI>> named;
    if (!linked.empty() && m_iReconcileMode == 1)
        for (const DUILIANG_ROW* submitted : linked) {
            BIDUI_MING_GUI correspondence;
            correspondence.strMing = title == "项目名称" ? text : first.strMingcheng;
            correspondence.strGui = m_iNameWithLocation != 1 ? std::string()
                : title == "项目位置"                      ? text
                                                           : first.strGuige;
            correspondence.strMingS = submitted->strMingcheng;
            correspondence.strGuiS = submitted->strGuige;
            named.emplace_back(submitted->strMingcheng + "￥" + submitted->strGuige, std::move(correspondence));
        }
    if (!linked.empty()) {
        std::vector<ReconcileRowRecord> relinked;
        for (const DUILIANG_ROW* submitted : linked) {
            relinked.push_back(*submitted);
            relinked.back().*linkField = text;
        }
        alongside = [alongside, relinked, named](platform::Database& db) {
            if (alongside)
                alongside(db);
            for (const ReconcileRowRecord& record : relinked)
                ManageFile().Access_UpdateReconcileRow(db, record);
            for (const auto& [key, correspondence] : named)
                ManageFile().Access_SaveNameSpecCorrespondence(db, key, correspondence);
        };
    }
    if (!StoreEntryFields(field, {{entry, text}}, wxString::FromUTF8(key->flag.data(), key->flag.size()),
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
    for (DUILIANG_ROW* submitted : linked)
        submitted->*linkField = text;
    for (auto& [key, correspondence] : named)
        m_mapMingGui[key] = std::make_unique<BIDUI_MING_GUI>(std::move(correspondence));
    if (notCarried && !lost.empty())
        *notCarried += (notCarried->empty() ? "" : "\n") + lost;
    // The bill summary groups its rows by their bill code: rows given one
    // leave 未套清单项目 for their bill row (and rows whose code is taken
    // go there), at once, so that an export writes them there. A line
    // given another line's key is one line with it: the table refills at
    // once rather than show the key twice until 重新汇总 (an export would
    // write both). The caller refills once it is done with the entries.
    // In a reconciled summary a line given another unit, or the name and
    // location of another line (of another unit), refills, so that its
    // links are made again as the table opened again makes them: from the
    // stored links, each submitted row on the line of its unit.
    bool relink = false;
    if (!bill && m_iReconcileMode != 0 && m_iReconcileSummaryMode == mode) {
        relink = field == &RowData::strDanwei;
        const bool withLocation = m_iNameWithLocation == 1;
        const std::string ownKey = ReconcileOwnKey(renamed, mode, withLocation);
        for (long other = 1; !relink && other < m_Grid.RowGetCount(); ++other)
            if (const auto* shown = other == line ? nullptr : m_Grid.CellGetItemPtr<HUIZONG_VAL>(other, 1);
                shown && shown != entry && !shown->listRow.empty())
                relink = ReconcileOwnKey(*shown->listRow.front(), mode, withLocation) == ownKey;
        // A submitted row that meets another line of the old name and
        // location too (one of the two without a unit) may show on that
        // line, and follows the rename all the same: the links show as
        // the table opened again shows them only after a refill.
        for (long other = 1; !relink && !linked.empty() && other < m_Grid.RowGetCount(); ++other)
            if (const auto* shown = other == line ? nullptr : m_Grid.CellGetItemPtr<HUIZONG_VAL>(other, 1);
                shown && shown != entry && !shown->listRow.empty() &&
                ReconcileOwnKey(*shown->listRow.front(), mode, withLocation) == oldLinkKey)
                relink = std::any_of(linked.begin(), linked.end(), [&](const DUILIANG_ROW* submitted) {
                    return ReconcileUnitsMeet(submitted->strDanwei, shown->listRow.front()->strDanwei);
                });
        // A link stays stored under the key its line had when it was made,
        // though the line's rows were renamed in a drawing window since: a
        // line given that key again shows it in the table opened again.
        // Against a submitted project a line without a link is linked by its
        // texts (and the recorded correspondences) at every fill, so a
        // rename that leaves it without one refills while a submitted row
        // of its unit is free.
        for (const auto& submitted : m_listDuiliangRow) {
            if (relink)
                break;
            if (std::find(linked.begin(), linked.end(), submitted.get()) != linked.end() ||
                !ReconcileUnitsMeet(submitted->strDanwei, renamed.strDanwei))
                continue;
            relink = submitted->iFlag == 1 ? ReconcileLinkedKey(*submitted, mode, withLocation) == ownKey
                                           : submitted->iFlag == 0 && m_iReconcileMode == 1 && linked.empty();
        }
    }
    if (regroup && ((bill && field == &RowData::strQingdanCode) || joined || relink))
        *regroup = true;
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
    const std::vector<QuerenliangKey> held = QuerenliangKeysOf(m_iSummaryMode, entry, kind);
    std::string oldText;
    try {
        // Read before the write begins: a database that refuses writes
        // still gives the cell its old text back.
        ManageFile store;
        oldText = HeldConfirmedQuantity(store, project.Db(), held);
    } catch (const std::exception&) {
        oldText = entry.strConfirmed;
    }
    TableChange change;
    change.records = [&key, &held, &text](platform::Database& db) {
        // A quantity stored under the line's earlier key goes too, or it
        // would show again once this one is emptied.
        for (const QuerenliangKey& earlier : held)
            ManageFile().Access_Del_Querenliang(db, earlier);
        if (!text.empty())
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
