// The table window's commands over the assignment templates: 37449 applies
// them, 37450 edits them, 37452 and 37454 copy the template file out and in.
#include "ui/AppFrame.h"
#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "ui/FileChoosers.h"
#include "libraries/DialogZidongDinge.h"
#include "libraries/records/LibraryRecords.h"
#include "libraries/records/NormLibrary.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/DatabaseFile.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"
#include "tables/fill/AutoAssign.h"
#include "tables/fill/TableFill.h"
#include "tables/TableChange.h"
#include "tables/TableFrame.h"
#include "tables/TableView.h"
#include "ui/CommandIds.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool AutoAssignFileExists()
{
    std::error_code ec;
    return fs::is_regular_file(AutoAssignDatabasePath(), ec);
}

// The check of a template file taken in or given out, on the worker of
// ReplaceFileUnderJindu.
void CheckAutoAssignCopy(const fs::path& copy, JinduState& progress)
{
    CheckAutoAssignFile(copy, &progress);
}

// The last column from 1 on headed `title`, or 0 (the number column, which
// nothing writes).
long LastColumnHeaded(const CVuRaVO& grid, const char* title)
{
    const wxString wanted = platform::ToWx(title);
    long found = 0;
    for (long col = 1; col < grid.ColumnGetCount(); ++col)
        if (grid.CellGetValue(0, col) == wanted)
            found = col;
    return found;
}

// What a run gave, told once it is stored: a run that changes less than
// the estimator expected says which rule came to nothing and why.
std::string AssignmentReport(const autoassign::AssignmentOutcome& outcome)
{
    std::string text = "自动套清单定额完毕：" + std::to_string(outcome.normCodes) + "行套上定额编码，" +
                       std::to_string(outcome.billCodes) + "行套上清单编码。";
    for (const autoassign::MissedRule& missed : outcome.missed) {
        text += "\n规则“" + missed.rule->strData + "”没有套上定额：";
        switch (missed.why) {
        case autoassign::RuleMiss::NoRow:
            text += "没有与关键字相符的行";
            break;
        case autoassign::RuleMiss::NoScope:
            text += "没有唯一数据对应，也没有查找范围";
            break;
        case autoassign::RuleMiss::NoMatch:
            text += "查找范围“" + missed.rule->strFenwei + "”中没有" +
                    (missed.rule->strTiaojian.empty() ? std::string("相符") : "符合条件“" + missed.rule->strTiaojian + "”") +
                    "的定额";
            break;
        }
    }
    return text;
}

}  // namespace

void CTableView::OnAutoApplyNorms()
{
    wxWindow* parent = GetFrame();
    if (!AutoAssignFileExists()) {
        platform::Inform(platform::ToWx("没有找到自动套定额模板文件，请导入自动套定额模板文件！"), parent);
        return;
    }
    const TableClass* table = GetTable();
    if (!table || (TableKind() != kSummaryTable && TableKind() != kBillSummaryTable))
        return;
    std::vector<ZIDONG_QD_DE> rules;
    try {
        platform::Database db = OpenAutoAssignDatabase(AutoAssignDatabasePath());
        std::vector<std::string> categories = ReadAutoAssignCategories(db);
        if (categories.empty()) {
            platform::Inform(platform::ToWx("清单定额自动套用模板内容是空的！"), parent);
            return;
        }
        CDialogZDSelect chooser(parent);
        chooser.m_listLeibie = std::move(categories);
        if (chooser.ShowModal() != wxID_OK)
            return;
        rules = ReadAutoAssignRules(db, chooser.m_listLeibie);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, platform::ToWx("自动套定额模板文件无法读取："), e);
        return;
    }
    autoassign::AssignmentOutcome outcome;
    if (ApplyAutoAssignRules(rules, &outcome) >= 0)
        platform::Inform(platform::ToWx(AssignmentReport(outcome).c_str()), parent);
}

int CTableView::ApplyAutoAssignRules(const std::vector<ZIDONG_QD_DE>& rules, autoassign::AssignmentOutcome* outcome)
{
    const TableClass* table = GetTable();
    const Project* project = table ? table->pProject : nullptr;
    if (!project)
        return 0;
    const bool billSummary = TableKind() == kBillSummaryTable;
    const long quantityColumn = LastColumnHeaded(m_Grid, "工程量");

    // The summary rows with their entries, and each one's name ￥ location.
    // A norm line lists rows of its bill row, which the run takes once.
    std::vector<long> lines;
    std::vector<HUIZONG_VAL*> entries;
    std::vector<std::string> texts;
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
        if (!entry || entry->listRow.empty() || entry->bNormLine)
            continue;
        const RowData& first = *entry->listRow.front();
        lines.push_back(line);
        entries.push_back(entry);
        texts.push_back(first.strMingcheng + "￥" + first.strGuige);
    }
    auto normCodeOf = [](const autoassign::RowAssignment& a, const RowData& row) -> const std::string& {
        return a.kind == autoassign::AssignCase::NoCandidate ? row.strDingeCode : a.normCode;
    };
    // The plan and its store run on a worker under the progress dialog (a
    // large project takes a second or more); the rows in memory and the
    // grid change here once it has handed back. 取消 is heeded up to the
    // commit: a run stopped stores nothing.
    LibraryMap& library = NormLibrary();
    std::vector<autoassign::RowAssignment> plan;
    std::vector<std::string> billCodes;
    // The rows whose codes change, each beside its new codes: found once on
    // the worker, stored there and taken into memory here.
    std::vector<RowCodes> codes;
    std::vector<RowData*> changed;
    AppJinduState progress;
    progress.AllowCancel();
    bool stopped = false;
    try {
        RunWithJindu(GetFrame(), progress, [&](JinduState& state) {
            state.SetCaption("正在自动套清单定额");
            plan = autoassign::PlanAssignments(texts, rules, library, project->strProjectType, &project->m_mapVariables);
            if (plan.empty())
                return;
            stopped = state.CancelRequested();
            if (stopped)
                return;
            // A template's bill item picked from 清单库 holds its 9 digits:
            // each summary row takes the 12-digit code the project's rows of
            // the item hold with its unit and feature, the run's own rows
            // counted with the codes given before them in this run rather
            // than with what they held.
            std::vector<RowData*> runRows;
            for (const autoassign::RowAssignment& a : plan)
                runRows.insert(runRows.end(), entries[a.row]->listRow.begin(), entries[a.row]->listRow.end());
            billCodes.assign(plan.size(), std::string());
            if (project->pTable) {
                ProjectBillCodes given(*project->pTable, runRows);
                for (std::size_t i = 0; i < plan.size(); ++i)
                    billCodes[i] = given.Give(plan[i].billCode, *entries[plan[i].row]->listRow.front());
            } else {
                for (std::size_t i = 0; i < plan.size(); ++i)
                    billCodes[i] = plan[i].billCode;
            }
            if (!m_Database)
                throw std::runtime_error("无法打开工程数据库。");
            // Only the rows whose codes change are written: a run again with
            // the same rules rewrites no record (each one a whole record of
            // thirty-odd columns to SQLite, most of a large run's time).
            size_t rows = 0;
            for (const autoassign::RowAssignment& a : plan)
                rows += entries[a.row]->listRow.size();
            codes.reserve(rows);
            changed.reserve(rows);
            for (std::size_t i = 0; i < plan.size(); ++i)
                for (RowData* row : entries[plan[i].row]->listRow) {
                    const std::string& norm = normCodeOf(plan[i], *row);
                    if (norm != row->strDingeCode || billCodes[i] != row->strQingdanCode) {
                        codes.push_back({row, norm, billCodes[i]});
                        changed.push_back(row);
                    }
                }
            platform::Transaction transaction(*m_Database);
            if (!codes.empty())
                ManageFile().Access_UpdataRowsCodes(*m_Database, codes);
            stopped = state.CancelRequested();
            if (stopped)
                return;
            transaction.Commit();
        });
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), platform::ToWx("清单定额没有套用，工程数据没有改变："), e);
        return -1;
    }
    // The user stopped it before the commit: nothing was stored, and
    // nothing is told. A 取消 that came after the commit is too late: the
    // codes are stored, and shown.
    if (stopped)
        return -1;
    if (outcome)
        *outcome = autoassign::OutcomeOf(plan, rules);
    if (plan.empty())
        return 0;

    // A row no norm was found for keeps its norm code: the view is of its own
    // text, which takes itself.
    for (std::size_t k = 0; k < changed.size(); ++k) {
        changed[k]->strDingeCode = codes[k].normCode;
        changed[k]->strQingdanCode = codes[k].billCode;
    }
    // The codes were stored in one bulk write above, not as a table change;
    // the project's windows hear of them as of one: its drawing windows show
    // the rows again and its other open tables refill. A run that changed
    // no code changed nothing they show.
    if (!changed.empty())
        ShowTableChange(*project, changed, GetTableFrame());
    const int assigned = static_cast<int>(plan.size());
    if (billSummary) {
        // The bill summary groups by the codes: only a refill puts the rows
        // under their bill rows, codes shown, and its exports write them so.
        RefreshTableGrid();
        return assigned;
    }

    // The quantity summary keys by no code: its rows stay, each assigned one
    // showing what the run chose before its quantity.
    m_Grid.GridSetAllowDraw(0);
    int shown = 0;
    for (const autoassign::RowAssignment& a : plan) {
        const long line = lines[a.row];
        if (a.kind != autoassign::AssignCase::NoCandidate && quantityColumn) {
            // From the entry: a second run must not put a name before the last one's.
            const std::string chosen =
                a.kind == autoassign::AssignCase::FixedCode ? a.rule->strDataDinge : a.candidateText;
            m_Grid.CellSetText(line, quantityColumn, chosen + " " + SummaryQuantityText(*entries[a.row]));
        }
        // A row counted 0 for want of a value stays pink: an assignment
        // gives it no value.
        if (m_Grid.CellGetItemData(line, 0) != kUnevaluatedRowMark)
            m_Grid.RowSetBackColor(line, shown % 2 == 0 ? autoassign::kAssignedColourEven
                                                        : autoassign::kAssignedColourOdd);
        ++shown;
    }
    m_Grid.GridSetAllowDraw(1);
    m_Grid.GridRefresh();
    return assigned;
}

void CTableView::OnEditNormTemplate()
{
    if (!AutoAssignFileExists()) {
        platform::Inform(platform::ToWx("没有找到自动套定额模板文件，请导入自动套定额模板文件！"), GetFrame());
        return;
    }
    CDialogZidongDinge editor(GetFrame(), this, AutoAssignDatabasePath());
    editor.ShowModal();
}

void CTableView::OnExportNormTemplate()
{
    wxWindow* parent = GetFrame();
    if (!AutoAssignFileExists()) {
        platform::Inform(platform::ToWx("文件不存在！"), parent);
        return;
    }
    const fs::path chosen =
        ChooseFileToSave(parent, "导出自动套用模板", platform::ToWx("清单定额自动套用模板"), platform::ToWx("文件 (*.zd)|*.zd"),
                         ".zd");
    if (chosen.empty())
        return;
    try {
        if (!ReplaceFileUnderJindu(parent, "正在检查自动套用模板", AutoAssignDatabasePath(), chosen, CheckAutoAssignCopy))
            return;
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, platform::ToWx("自动套用模板没有导出："), e);
        return;
    }
    InformExportedTo(parent, chosen);
}

void CTableView::OnImportNormTemplate()
{
    wxWindow* parent = GetFrame();
    const fs::path chosen = ChooseFileToOpen(parent, "选择要导入的自动套用模板", platform::ToWx("文件 (*.zd)|*.zd"));
    if (chosen.empty())
        return;
    // The templates in use are replaced only by a copy that was read whole
    // and holds both template tables. The check reads that copy, whose name
    // SQLite's texts would show: the message names the chosen file instead.
    const wxString file = platform::PathToWx(chosen);
    try {
        if (!ReplaceFileUnderJindu(parent, "正在检查自动套用模板", chosen, AutoAssignDatabasePath(), CheckAutoAssignCopy))
            return;
    } catch (const platform::DamagedDatabaseError& e) {
        platform::ShowRefusal(parent, platform::ToWx("所选文件已损坏，自动套用模板没有改变：") + file, e);
        return;
    } catch (const AutoAssignFileError& e) {
        platform::ShowRefusal(parent, platform::ToWx("所选文件不是清单定额自动套用模板文件，模板没有改变：") + file, e);
        return;
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, platform::ToWx("自动套用模板没有导入，模板没有改变：") + file, e);
        return;
    }
    platform::Inform(platform::ToWx("自动套用模板导入完毕"), parent);
}

void BindAutoAssignCommands(CTableFrame& frame)
{
    auto bind = [&frame](int command, void (CTableView::*handler)()) {
        frame.Bind(wxEVT_MENU, [&frame, handler](wxCommandEvent&) {
            if (auto* view = dynamic_cast<CTableView*>(frame.GetView()); view && !IsJinduRunning())
                (view->*handler)();
        }, command);
    };
    bind(cmd::ID_AUTO_ASSIGN, &CTableView::OnAutoApplyNorms);
    bind(cmd::ID_EDIT_ASSIGN_TEMPLATE, &CTableView::OnEditNormTemplate);
    bind(cmd::ID_EXPORT_ASSIGN_TEMPLATE, &CTableView::OnExportNormTemplate);
    bind(cmd::ID_IMPORT_ASSIGN_TEMPLATE, &CTableView::OnImportNormTemplate);
    AppFrame::MarkCommandsBuilt({cmd::ID_AUTO_ASSIGN, cmd::ID_EDIT_ASSIGN_TEMPLATE, cmd::ID_EXPORT_ASSIGN_TEMPLATE,
                                 cmd::ID_IMPORT_ASSIGN_TEMPLATE});
}

LibraryMap& CTableView::NormLibrary()
{
    const TableClass* table = GetTable();
    return CachedNormLibrary(m_pNormLibrary, table ? table->pProject : nullptr);
}
