// The two reconciliation imports of the quantity summary: a submitted project
// folder (37504) and a summary sheet of a workbook (37502), with the
// automatic matching of the imported rows to the summary rows.
#include "tables/reconcile/ReconcileState.h"

#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "ui/FileChoosers.h"
#include "calc/Formula.h"
#include "calc/IncrementVariables.h"
#include "Ordaline/ProjectDatabase.h"
#include "Ordaline/Records.h"
#include "platform/AtomicFile.h"
#include "platform/FailureText.h"
#include "platform/Message.h"
#include "platform/NumberFormat.h"
#include "platform/ProgramFolder.h"
#include "platform/SideBySide.h"
#include "platform/WxText.h"
#include "tables/reconcile/DuiliangDaoru.h"
#include "workbook/WorkbookReader.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "platform/vuravo/VuRaVO.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A reason that names a file of the scratch copy names it in the folder it
// was copied from.
std::string WithChosenFolder(std::string reason, const fs::path& scratch, const fs::path& chosen)
{
    const std::string from = platform::PathUtf8(scratch);
    const std::string to = platform::PathUtf8(chosen);
    if (from.empty())
        return reason;
    for (size_t at = reason.find(from); at != std::string::npos; at = reason.find(from, at + to.size()))
        reason.replace(at, from.size(), to);
    return reason;
}

// A folder name beside `target` that nothing uses yet.
fs::path ReconcileFreeNameBeside(const fs::path& target, const char* suffix)
{
    const auto nameOf = [&](int i) {
        fs::path candidate = target;
        candidate += suffix + (i ? std::to_string(i) : std::string());
        return candidate;
    };
    return nameOf(*platform::FirstFreeNumber(0, [&](int i) { return platform::PathExists(nameOf(i)); }));
}

// The regular files directly in `from` copied into the new folder `to`.
void ReconcileCopyFiles(const fs::path& from, const fs::path& to)
{
    fs::create_directory(to);
    // The submitter's lock says who has their folder open, not the copy.
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_regular_file() && !entry.is_symlink() &&
            entry.path().filename() != fs::path(ordaline::kProjectLockName))
            fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
}

// `fresh` takes the place of `target` by rename; the old folder is removed
// once the new one stands. On failure `target` is as it was.
void ReconcileReplaceFolder(const fs::path& fresh, const fs::path& target)
{
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        fs::rename(fresh, target);
        return;
    }
    const fs::path old = ReconcileFreeNameBeside(target, ".old");
    fs::rename(target, old);
    try {
        fs::rename(fresh, target);
    } catch (...) {
        fs::rename(old, target, ec);
        throw;
    }
    fs::remove_all(old, ec);
}

// What the automatic matching of imported rows knows besides the rows: for
// each own key the keys of the rows linked to it before the import, and the
// correspondences the user recorded (own name and location to submitted
// name and 规格; own group value to submitted ones). Keys are the summary's
// of the mode, with the location only `withLocation`.
struct SubmittedRowIndex {
    SubmittedRowIndex(int mode, bool withLocation) : mode(mode), withLocation(withLocation) {}

    // The rows linked before, whose links carry over, and those the user
    // unlinked, which stay unlinked.
    void Carry(const std::vector<std::unique_ptr<DUILIANG_ROW>>& previous)
    {
        for (const auto& before : previous)
            if (before->iFlag == 1) {
                const std::string key = ReconcileSubmittedKey(*before, mode, withLocation);
                carried[ReconcileLinkedKey(*before, mode, withLocation)].push_back(key);
                if (!before->strGLDanwei.empty())
                    lineUnits[{key, before->strDanwei}] = before->strGLDanwei;
            } else if (before->iFlag == 2)
                unlinked.insert(ReconcileSubmittedKey(*before, mode, withLocation));
    }

    int mode;
    bool withLocation;
    std::unordered_map<std::string, std::vector<std::string>> carried;
    // The unit of the line a carried link was made on, by the row's key and
    // unit: of a name's lines apart by unit it goes back to that one.
    std::map<std::pair<std::string, std::string>, std::string> lineUnits;
    std::unordered_set<std::string> unlinked;
    std::multimap<std::pair<std::string, std::string>, std::pair<std::string, std::string>> names;
    std::unordered_map<std::string, std::vector<std::string>> groups;
};

// The keys of submitted rows an own row may be linked to: those of the rows
// linked to it before the import (`carried`), those that texts the user
// recorded as corresponding to its own give (`corresponded`), and the one
// its own name, location and group give (`matched`).
struct CandidateKeys {
    std::vector<std::string> carried;
    std::vector<std::string> corresponded;
    std::vector<std::string> matched;
};
CandidateKeys OwnRowCandidateKeys(const RowData& own, const SubmittedRowIndex& index)
{
    CandidateKeys keys;
    const std::string key = ReconcileOwnKey(own, index.mode, index.withLocation);
    if (const auto carried = index.carried.find(key); carried != index.carried.end())
        keys.carried = carried->second;
    keys.matched.push_back(key);
    // A correspondence was recorded with the location the table showed.
    static const std::string kNoLocation;
    const std::string& ownLocation = index.withLocation ? own.strGuige : kNoLocation;
    std::vector<std::pair<std::string, std::string>> texts{{own.strMingcheng, ownLocation}};
    const auto [firstName, lastName] = index.names.equal_range({own.strMingcheng, ownLocation});
    for (auto it = firstName; it != lastName; ++it)
        texts.push_back(it->second);
    const std::string ownGroup = ReconcileOwnGroup(own, index.mode);
    std::vector<std::string> groups{ownGroup};
    if (const auto found = index.groups.find(ownGroup); found != index.groups.end())
        groups.insert(groups.end(), found->second.begin(), found->second.end());
    for (const auto& [name, location] : texts)
        for (const std::string& group : groups)
            if (std::string corresponding = ReconcileKeyOf(index.mode, index.withLocation, name, location, group);
                corresponding != key)
                keys.corresponded.push_back(std::move(corresponding));
    return keys;
}

// Links the submitted rows (`count` of them, `rowAt(i)` each, in list
// order) to the own rows. A link made before stays: an own row takes every
// row of the keys linked to it before (two lines joined into one compare
// with what both were linked to). An own row with none takes, of its other
// candidate keys, the one whose first row not linked yet comes first in
// list order, and every row of that key not linked yet, since the own row
// sums all that its key holds (several rows of a sheet under one name when
// the location takes no part); a row is linked to one own row only. What
// the user recorded comes before a name that merely meets: the keys of
// corresponding texts are taken first, by every own row, and only then
// the own rows' own keys, so that a line linked by hand, or renamed with
// its link, keeps its rows in another mode (where the link itself is not
// found) against a line that has the submitted name. A row's key never
// changes with its link, so only the rows under some own row's candidate
// key are sorted by key at all.
template <class RowAt>
void MatchSubmittedRowsByKey(const std::vector<const RowData*>& ownRows, std::size_t count, RowAt rowAt,
                             const SubmittedRowIndex& index)
{
    std::vector<CandidateKeys> candidates;
    candidates.reserve(ownRows.size());
    std::unordered_map<std::string, std::vector<std::size_t>> rowsOfKey;  // in list order
    for (const RowData* own : ownRows) {
        candidates.push_back(OwnRowCandidateKeys(*own, index));
        for (const auto* keys :
             {&candidates.back().carried, &candidates.back().corresponded, &candidates.back().matched})
            for (const std::string& key : *keys)
                rowsOfKey.try_emplace(key);
    }
    // A row the user unlinked stays so, whatever its texts meet.
    std::vector<char> taken(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = ReconcileSubmittedKey(rowAt(i), index.mode, index.withLocation);
        if (index.unlinked.count(key)) {
            rowAt(i).iFlag = 2;
            taken[i] = 1;
            continue;
        }
        if (const auto found = rowsOfKey.find(key); found != rowsOfKey.end())
            found->second.push_back(i);
    }
    const auto link = [&](const RowData& own, std::size_t i, const std::string& lineUnit) {
        taken[i] = 1;
        ReconcileRowRecord& linked = rowAt(i);
        const std::string ownGroup = ReconcileOwnGroup(own, index.mode);
        if (index.mode == 2)
            linked.strGLBuwei = ownGroup;
        else if (index.mode == 3)
            linked.strGLXitong = ownGroup;
        else if (index.mode == 4)
            linked.strGLFenbu = ownGroup;
        linked.strGLMingcheng = own.strMingcheng;
        // Linked by name alone, a row's 规格 stands for the location it
        // meets once the location takes part again.
        linked.strGLGuige = index.withLocation ? own.strGuige : linked.strGuige;
        linked.strGLDanwei = lineUnit;
        linked.iFlag = 1;
    };
    // A row of another unit is no candidate of the line.
    const auto free = [&](std::size_t o, std::size_t i) {
        return !taken[i] && ReconcileUnitsMeet(rowAt(i).strDanwei, ownRows[o]->strDanwei);
    };
    // A link made before goes back to the line of the unit it was made on
    // (lines of one name stand apart by unit), else to the line of its
    // row's very unit, then to one its unit meets: which line of the name
    // comes first does not decide it.
    static const std::string kNoUnit;
    const auto lineUnitOf = [&](const std::string& key, std::size_t i) -> const std::string& {
        const auto found = index.lineUnits.find({key, rowAt(i).strDanwei});
        return found == index.lineUnits.end() ? kNoUnit : found->second;
    };
    enum class Carried { OntoItsLine, OfItsUnit, Meeting };
    std::vector<char> hasLink(ownRows.size(), 0);
    for (const Carried pass : {Carried::OntoItsLine, Carried::OfItsUnit, Carried::Meeting})
        for (std::size_t o = 0; o < ownRows.size(); ++o)
            for (const std::string& key : candidates[o].carried)
                for (const std::size_t i : rowsOfKey.at(key)) {
                    if (!free(o, i))
                        continue;
                    const std::string& lineUnit = lineUnitOf(key, i);
                    const std::string& unit = ownRows[o]->strDanwei;
                    if ((pass == Carried::OntoItsLine && (lineUnit.empty() || lineUnit != unit)) ||
                        (pass == Carried::OfItsUnit && rowAt(i).strDanwei != unit))
                        continue;
                    link(*ownRows[o], i, lineUnit);
                    hasLink[o] = 1;
                }
    const auto firstFree = [&](std::size_t o, const std::vector<std::size_t>& rows) -> std::optional<std::size_t> {
        for (const std::size_t i : rows)
            if (free(o, i))
                return i;
        return std::nullopt;
    };
    for (std::vector<std::string> CandidateKeys::*keys : {&CandidateKeys::corresponded, &CandidateKeys::matched})
        for (std::size_t o = 0; o < ownRows.size(); ++o) {
            if (hasLink[o])
                continue;
            const std::vector<std::size_t>* best = nullptr;
            std::optional<std::size_t> bestFirst;
            for (const std::string& key : candidates[o].*keys)
                if (const std::vector<std::size_t>& rows = rowsOfKey.at(key); const auto first = firstFree(o, rows))
                    if (!bestFirst || *first < *bestFirst) {
                        best = &rows;
                        bestFirst = first;
                    }
            if (!best)
                continue;
            for (const std::size_t i : *best)
                if (free(o, i))
                    link(*ownRows[o], i, kNoUnit);
            hasLink[o] = 1;
        }
}

// The stored records of submitted rows, in their order (not copied).
std::vector<const ReconcileRowRecord*> StoredRecords(const std::vector<std::unique_ptr<DUILIANG_ROW>>& rows)
{
    std::vector<const ReconcileRowRecord*> records;
    records.reserve(rows.size());
    for (const auto& row : rows)
        records.push_back(row.get());
    return records;
}

// The own rows behind the summary lines, in line order.
std::vector<const RowData*> SummaryOwnRows(const CVuRaVO& grid)
{
    std::vector<const RowData*> ownRows;
    for (long line = 1; line < grid.RowGetCount(); ++line)
        if (const auto* entry = grid.CellGetItemPtr<HUIZONG_VAL>(line, 1); entry && !entry->listRow.empty())
            ownRows.push_back(entry->listRow.front());
    return ownRows;
}

}  // namespace

void ForEachSubmittedProjectRow(Project& project, const std::function<void(RowData&)>& visit)
{
    if (!project.pTable)
        return;
    for (const auto& row : project.pTable->listRow)
        ForEachRowPart(*row, visit);
}

std::vector<std::unique_ptr<DUILIANG_ROW>> SummarizeSubmittedProject(Project& project, int summaryMode,
                                                                     bool withLocation)
{
    IncrementVariables increments;
    if (project.database)
        LoadIncrementVariables(increments, project);
    const bool review = project.iShenji == 1;
    // Grouped as the own summary groups its rows: an own row that sums
    // three locations is compared with the submitted rows of the three.
    SummaryMaps maps;
    ForEachSubmittedProjectRow(project, [&](RowData& row) {
        HUIZONG_VAL& entry = maps.EntryFor(summaryMode, row, withLocation);
        entry.listRow.push_back(&row);
        entry.dbQuantity += SummaryRowQuantity(row, &project.m_mapVariables, increments, review).value_or(0.0);
    });
    std::vector<std::unique_ptr<DUILIANG_ROW>> rows;
    for (const auto& [levels, entry] : maps.Of(summaryMode)) {
        const RowData& first = *entry->listRow.front();
        auto row = std::make_unique<DUILIANG_ROW>();
        row->strMingcheng = first.strMingcheng;
        if (withLocation)
            row->strGuige = first.strGuige;
        row->strDanwei = first.strDanwei;
        if (summaryMode == 2)
            row->strBuwei = first.strBuwei;
        else if (summaryMode == 3)
            row->strXitong = first.strXitong;
        else if (summaryMode == 4)
            row->strFenbu = first.strFenbu;
        // Three places hold every row's quantity as the summary rounds it.
        std::string quantity = platform::FormatFixed(entry->dbQuantity, 3);
        while (quantity.find('.') != std::string::npos && (quantity.back() == '0' || quantity.back() == '.'))
            quantity.pop_back();
        if (quantity == "-0")
            quantity = "0";
        row->strGongchengliang = quantity;
        row->fGong = entry->dbQuantity;
        row->iNum = static_cast<int>(rows.size()) + 1;
        row->listRow = entry->listRow;
        rows.push_back(std::move(row));
    }
    return rows;
}

void CTableView::SummarizeReviewedProject()
{
    const int mode = m_iReconcileSummaryMode;
    if (m_iReconcileMode != 1 || !m_pReviewedProject || mode < 1 || mode > 4)
        return;
    m_bSummarizeSubmitted = false;
    wxWindow* parent = GetFrame();
    const bool withLocation = m_iNameWithLocation == 1;
    std::vector<std::unique_ptr<DUILIANG_ROW>> rows;
    try {
        rows = SummarizeSubmittedProject(*m_pReviewedProject, mode, withLocation);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, wxString::FromUTF8("无法读取被审工程："), e);
        return;
    }
    // Links carry over from the rows summed before, and follow what the
    // user recorded by hand, in this mode or another.
    SubmittedRowIndex index(mode, withLocation);
    index.Carry(m_listDuiliangRow);
    for (const auto& [key, correspondence] : m_mapMingGui)
        index.names.emplace(std::make_pair(correspondence->strMing, correspondence->strGui),
                            std::make_pair(correspondence->strMingS, correspondence->strGuiS));
    if (const std::map<std::string, std::string>* groups = mode == 2 ? &m_mapBuwei
                                                           : mode == 3 ? &m_mapXitong
                                                           : mode == 4 ? &m_mapFenbu
                                                                       : nullptr)
        for (const auto& [submitted, own] : *groups)
            index.groups[own].push_back(submitted);
    MatchSubmittedRowsByKey(SummaryOwnRows(m_Grid), rows.size(),
                            [&rows](std::size_t i) -> ReconcileRowRecord& { return *rows[i]; }, index);

    try {
        ManageFile().Access_ReplaceReconcileRows(ReconcileDatabase(), StoredRecords(rows), 1, mode);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, wxString::FromUTF8("无法保存对量数据："), e);
        return;
    }
    // The tree points at the rows replaced here.
    DropMatchTree();
    m_listDuiliangRow = std::move(rows);
    m_iSubmittedWithLocation = withLocation ? 1 : 0;
}

void CTableView::OnImportReviewedProject()
{
    TableClass* table = GetTable();
    wxWindow* parent = GetFrame();
    if (!table || TableKind() != kSummaryTable || !table->pProject) {
        platform::Inform(wxString::FromUTF8("只支持汇总表里面执行此功能！"), parent);
        return;
    }
    if (m_iReconcileMode == 2) {
        platform::Inform(wxString::FromUTF8("工程之前已经导入过Excel汇总表！"), parent);
        return;
    }
    const fs::path chosen = ChooseFolderToOpen(parent, "选择送审工程文件夹");
    if (chosen.empty())
        return;
    std::error_code ec;
    if (!fs::is_regular_file(chosen / platform::Utf8Path(ordaline::kProjectDatabaseName), ec)) {
        platform::Inform(wxString::FromUTF8("您导入的不是Veltrano的工程文件夹！"), parent);
        return;
    }
    // The copy is read in a scratch folder beside the work folder and takes
    // its place only once it reads, so a bad folder leaves the last import.
    const fs::path work = ReconcileWorkFolder(*table->pProject);
    const fs::path scratch = ReconcileFreeNameBeside(work, ".part");
    std::unique_ptr<Project> copy;
    std::string reason;
    const int previousMode = m_iReconcileMode;
    const int previousSummaryMode = m_iReconcileSummaryMode;
    try {
        RunWithJindu(parent, [&](JinduState&) {
            ReconcileCopyFiles(chosen, scratch);
            copy = ReadSubmittedProjectCopy(scratch, reason);
            if (copy)
                ManageFile().Access_Close(*copy);
        });
        if (copy) {
            m_iReconcileMode = 1;
            m_iReconcileSummaryMode = m_iSummaryMode;
            SaveReconcileFlags();
            ReconcileReplaceFolder(scratch, work);
            copy->strFolder = platform::PathUtf8(work);
            ManageFile().Access_Open(*copy);
        }
    } catch (const std::exception& e) {
        reason = e.what();
        copy.reset();
    }
    fs::remove_all(scratch, ec);
    if (!copy) {
        // The copy is ours; the user knows the folder chosen, where the
        // damaged file is.
        reason = WithChosenFolder(std::move(reason), scratch, chosen);
        if (m_iReconcileMode != previousMode || m_iReconcileSummaryMode != previousSummaryMode) {
            m_iReconcileMode = previousMode;
            m_iReconcileSummaryMode = previousSummaryMode;
            try {
                SaveReconcileFlags();
            } catch (const std::exception&) {
            }
        }
        wxString text = wxString::FromUTF8("读取被审工程出错！");
        if (!reason.empty())
            text += "\n" + platform::ToWx(reason);
        platform::Inform(text, parent);
        return;
    }
    m_listSubmittedValue.clear();
    AdoptReviewedProject(std::move(copy));
    m_bSummarizeSubmitted = true;
    if (CTableFrame* frame = GetTableFrame())
        frame->ShowReviewPanes(true);
    RefreshTableGrid();
}

void CTableView::OnImportExcelForReconcile()
{
    TableClass* table = GetTable();
    wxWindow* parent = GetFrame();
    if (!table || TableKind() != kSummaryTable) {
        platform::Inform(wxString::FromUTF8("只支持汇总表里面执行此功能！"), parent);
        return;
    }
    if (m_iReconcileMode == 1) {
        platform::Inform(wxString::FromUTF8("工程之前已经导入过Veltrano工程！"), parent);
        return;
    }
    if (m_iSummaryMode >= 5) {
        platform::Inform(wxString::FromUTF8("不支持现有汇总方式进行对量！请切换到按名称、按分部、按楼层或按系统方式汇总！"),
                         parent);
        return;
    }
    const fs::path path = ChooseFileToOpen(parent, "选择送审Excel汇总表", wxString::FromUTF8("Excel文件|*.xls;*.xlsx"));
    if (!path.empty())
        ImportExcelSummary(path);
}

namespace {

// The rows the import dialog mapped as submitted rows, in sheet order,
// each keeping its sheet row's number; a row without name and 规格 is not
// taken. `values` gets the group values of the mode in order of first
// appearance, of taken rows or not.
void TakeSubmittedRows(std::vector<std::unique_ptr<DUILIANG_ROW>>& rows, int mode, std::vector<std::string>& values)
{
    const auto bySheetRow = [](const std::unique_ptr<DUILIANG_ROW>& a, const std::unique_ptr<DUILIANG_ROW>& b) {
        return a->iNum < b->iNum;
    };
    if (!std::is_sorted(rows.begin(), rows.end(), bySheetRow))
        std::stable_sort(rows.begin(), rows.end(), bySheetRow);
    std::unordered_set<std::string_view> seen;
    for (const auto& row : rows)
        if (const std::string* group = ModeGroupField(*row, mode); group && !group->empty() && seen.insert(*group).second)
            values.push_back(*group);
    std::erase_if(rows, [](const auto& row) { return row->strMingcheng.empty() && row->strGuige.empty(); });
    for (const auto& row : rows)
        row->fGong = calc::ReadNumber(row->strGongchengliang);
}

// Why an import took no row, as the user is told: a row comes in by its
// 项目名称 or 规格型号, found under a header row of the sheet's first row or
// chosen in the import dialog's kind row.
std::string NothingImportedText(bool nameColumns)
{
    if (!nameColumns)
        return "没有导入任何数据：没有一列是“项目名称”或“规格型号”。\n"
               "表格的第一行应是写有“项目名称”“规格型号”“单位”“工程量”等的表头行，"
               "也可以在导入窗口的第一行为各列选择类别。原有的对量数据没有改变。";
    return "没有导入任何数据：“项目名称”“规格型号”列中没有一行有文字。原有的对量数据没有改变。";
}

// Submitted rows made ahead, side by side on threads of their own, while
// the rows dialog is built and shown: a row is some 440 bytes, and a sheet's
// hundred thousand rows made only once the dialog closes cost more in fresh
// pages than in their texts. The rows are plain memory; no thread but the
// caller's sees the dialog. Going out of scope it waits for the threads.
class SubmittedRowsMadeAhead {
public:
    explicit SubmittedRowsMadeAhead(std::size_t count)
        : m_rows(count), m_made([this] {
              constexpr std::size_t kRowsAPart = 8192;
              constexpr std::size_t kMostParts = 8;
              platform::ForEachSideBySide(m_rows.size(), kRowsAPart, kMostParts,
                                          [this](std::size_t i) { m_rows[i] = std::make_unique<DUILIANG_ROW>(); });
          })
    {
    }

    // The rows (once): as many as asked, each as new.
    std::vector<std::unique_ptr<DUILIANG_ROW>> Take()
    {
        m_made.Wait();
        return std::move(m_rows);
    }

private:
    std::vector<std::unique_ptr<DUILIANG_ROW>> m_rows;
    platform::WorkBeside m_made;
};

}  // namespace

bool CTableView::ImportExcelSummary(const fs::path& path)
{
    wxWindow* parent = GetFrame();
    const int mode = m_iSummaryMode;
    // The workbook is read on a worker: a large sheet takes a while, and the
    // user may stop it.
    AppJinduState reading;
    reading.AllowCancel();
    std::unique_ptr<reconcile::Workbook> book;
    reconcile::SheetRange sheet;
    try {
        RunWithJindu(parent, reading, [&](JinduState& progress) {
            progress.SetCaption("正在打开Excel文件");
            book = std::make_unique<reconcile::Workbook>(
                path, reconcile::WorkbookLimits{},
                [&progress](std::uint64_t, std::uint64_t) { return !progress.CancelRequested(); });
        });
        if (reading.CancelRequested())
            return false;
        CDuiliangDaoruSelect select(parent, book->SheetNames());
        if (select.ShowModal() != wxID_OK)
            return false;
        RunWithJindu(parent, reading, [&](JinduState& progress) {
            constexpr int kSteps = 1000;
            progress.SetCaption("正在读取工作表“" + select.m_strSheet + "”");
            progress.SetTotal(kSteps);
            sheet = book->ReadSheet(select.m_strSheet, [&progress](std::uint64_t done, std::uint64_t total) {
                if (total > 0)
                    progress.Pos().store(static_cast<int>(std::min(done, total) * kSteps / total));
                return !progress.CancelRequested();
            });
        });
        if (reading.CancelRequested())
            return false;
    } catch (const reconcile::WorkbookCancelled&) {
        return false;
    } catch (const std::exception& e) {
        platform::Inform(platform::ToWx(platform::FailureText(e)), parent);
        return false;
    }
    book.reset();
    if (sheet.valuelessFormulas > 0) {
        // Such a cell would come in as an empty quantity, that is 0.
        std::string cells;
        for (const std::string& cell : sheet.valuelessFormulaCells)
            cells += (cells.empty() ? "" : "、") + cell;
        if (sheet.valuelessFormulas > static_cast<int>(sheet.valuelessFormulaCells.size()))
            cells += "等";
        const std::string text = "表格中有" + std::to_string(sheet.valuelessFormulas) + "个公式单元格（" + cells +
                                 "）读不到计算结果：.xls文件中公式的结果无法读取，这些单元格将按空白导入。\n"
                                 "建议在Excel中将文件另存为.xlsx后再导入。\n\n仍然导入吗？";
        if (!platform::AskYesNo(wxString::FromUTF8(text), parent))
            return false;
    }
    if (sheet.Rows() == 0) {
        platform::Inform(wxString::FromUTF8("表格中没有数据：") + platform::PathToWx(path), parent);
        return false;
    }
    std::vector<std::unique_ptr<DUILIANG_ROW>> rows;
    bool nameColumns = false;
    {
        // No more rows than the sheet's can be kept.
        SubmittedRowsMadeAhead madeAhead(static_cast<std::size_t>(sheet.Rows()));
        CDuiliangDaoru dialog(parent, std::move(sheet), mode);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        rows = madeAhead.Take();
        std::size_t used = 0;
        dialog.MapRows([&rows, &used]() -> ReconcileRowRecord& {
            if (used == rows.size())
                rows.push_back(std::make_unique<DUILIANG_ROW>());
            return *rows[used++];
        });
        rows.resize(used);
        nameColumns = dialog.MapsKind("项目名称") || dialog.MapsKind("规格型号");
    }

    // Built beside the state, stored, and only then put in its place. The
    // own rows behind the summary lines and the links made before are
    // gathered here: the worker reads neither the grid nor the state.
    const std::vector<const RowData*> ownRows = SummaryOwnRows(m_Grid);
    const bool withLocation = m_iNameWithLocation == 1;
    SubmittedRowIndex index(mode, withLocation);
    index.Carry(m_listDuiliangRow);
    std::vector<std::string> values;
    int newMode = m_iReconcileMode;
    int newSummaryMode = m_iReconcileSummaryMode;
    try {
        RunWithJindu(parent, [&](JinduState& progress) {
            progress.SetCaption("正在导入对量数据");
            TakeSubmittedRows(rows, mode, values);
            // A sheet whose rows all went would replace the earlier import
            // with nothing.
            if (rows.empty())
                return;
            MatchSubmittedRowsByKey(ownRows, rows.size(),
                                    [&rows](std::size_t i) -> ReconcileRowRecord& { return *rows[i]; }, index);
            newMode = 2;
            newSummaryMode = mode;
            if (!m_Database)
                throw std::runtime_error("无法打开工程数据库。");
            ManageFile().Access_ReplaceReconcileRows(*m_Database, StoredRecords(rows), newMode, newSummaryMode);
        });
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, wxString::FromUTF8("无法导入对量数据："), e);
        return false;
    }
    if (rows.empty()) {
        platform::Inform(wxString::FromUTF8(NothingImportedText(nameColumns)), parent);
        return false;
    }
    // The grid's link cells and the tree point at the rows replaced here.
    DropMatchTree();
    m_Grid.RowSetCount(1);
    m_listDuiliangRow = std::move(rows);
    m_listSubmittedValue = std::move(values);
    m_iReconcileMode = newMode;
    m_iReconcileSummaryMode = newSummaryMode;
    RefreshTableGrid();
    return true;
}
