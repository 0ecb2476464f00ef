/*
 * Turns the summary shown in the grid into the lines of the pricing layout and shows them in the
 * grid dialog. OnExportPricingFormat copies each grid entry into a PricingEntry, PricingLines
 * turns these into text lines, and WalkPricingLines gives the order and puts group lines between
 * them. PricingLines walks twice, first to count and then to build, so both walks must see the
 * same entries and mode. The titles of PricingColumns and the cells of PricingLines must agree in
 * number and order: seven for a bill summary, six otherwise.
 */
#include "tables/PricingExport.h"

#include "settings/store/ProgramState.h"
#include "tables/fill/TableKinds.h"
#include "ui/DialogJindu.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/WxText.h"
#include "tables/DialogGrid.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/TableFill.h"
#include "tables/TableView.h"

#include <wx/dcscreen.h>
#include <wx/font.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Walks the lines of the export in order: emit(entry, group text or null).
// Each group comes once, in the order group values are listed, its lines in
// the table's order.
void WalkPricingLines(const std::vector<PricingEntry>& entries, int mode,
                      const std::function<void(const PricingEntry&, const std::string*)>& emit)
{
    // Any other mode emits nothing, so the export has no lines.
    if (mode < 1 || mode > 6)
        return;
    // The values a group line names: the room, system or floor; in modes 5
    // and 6 the floor first, then the room or system within it.
    const auto valuesOf = [mode, &entries](std::size_t i) -> std::vector<std::string> {
        const PricingEntry& e = entries[i];
        const std::string& second = ModeHasRoom(mode) ? e.room : e.system;
        // Mode 1 names no values, so its lines come without group lines.
        if (mode == 1)
            return {};
        if (mode >= 5)
            return {e.floor, second};
        return {ModeHasFloor(mode) ? e.floor : second};
    };
    const auto roleOf = [&entries](std::size_t i) {
        using Kind = PricingEntry::Kind;
        return entries[i].kind == Kind::Heading ? GroupRole::Heading
             : entries[i].kind == Kind::Norm    ? GroupRole::Follows
             : entries[i].kind == Kind::Item    ? GroupRole::Headed
                                                : GroupRole::Own;
    };
    // Starts unset rather than empty, so that a first floor with an empty text still gets its
    // line.
    std::optional<std::string> floor;
    for (const TableGroup& group : GroupTableLines(entries.size(), roleOf, valuesOf)) {
        const PricingEntry& first = entries[group.lines.front()];
        for (std::size_t k = 0; k < group.values.size(); ++k) {
            // Modes 5 and 6 name a floor once, before its first room or system.
            if (k == 0 && group.values.size() == 2) {
                // Groups 1F/A, 1F/B and 2F/A come out as 1F, A, B, 2F, A. Only the last floor is
                // remembered, so the groups of one floor must follow each other.
                if (floor == group.values[0])
                    continue;
                floor = group.values[0];
            }
            // The text lives only for this pass of the loop; emit has to copy it and not keep the
            // pointer.
            const std::string name = ShownGroupValue(group.values[k]);
            emit(first, &name);
        }
        for (const std::size_t i : group.lines)
            emit(entries[i], nullptr);
    }
}

// A bill row's code has 12 digits; the column shows it on one line.
long CodeColumnWidth()
{
    wxScreenDC dc;
    dc.SetFont(wxFont(wxFontInfo(9).FaceName(wxString::FromUTF8("宋体"))));
    // The width is the measured text plus 16, at least 100: a text of 90 gives 106, one of 70
    // gives 100.
    return std::max(100L, static_cast<long>(dc.GetTextExtent("000000000000").x) + 16);
}

}  // namespace

std::vector<std::string> PricingColumns(bool billSummary)
{
    if (billSummary)
        return {"序号", "编号", "项目名称", "项目特征描述", "项目位置", "单位", "工程量"};
    // Lacks 项目特征描述, the fourth title, to match the cell PricingLines erases.
    return {"序号", "编号", "项目名称", "项目位置", "单位", "工程量"};
}

std::vector<std::vector<std::string>> PricingLines(const std::vector<PricingEntry>& entries, int mode,
                                                   bool billSummary, JinduState& progress,
                                                   std::vector<char>* unevaluated)
{
    int total = 0;
    // Counts group lines too, since the second walk takes one progress step for each line of
    // either sort.
    WalkPricingLines(entries, mode, [&](const PricingEntry&, const std::string*) { ++total; });
    progress.SetTotal(total);
    std::vector<std::vector<std::string>> lines;
    lines.reserve(static_cast<size_t>(total));
    // Runs on through all groups and does not restart in a new one.
    int number = 0;
    WalkPricingLines(entries, mode, [&](const PricingEntry& entry, const std::string* group) {
        using Kind = PricingEntry::Kind;
        // 序号, 编号, 项目名称, 项目特征描述, 项目位置, 单位, 工程量
        std::vector<std::string> line(7);
        if (group) {
            line[2] = *group;
        } else if (entry.kind == Kind::Heading) {
            line[2] = entry.name;
        } else {
            // Norm lines get no number and use none up: a bill, its norm and the next bill show 1,
            // blank, 2.
            if (entry.kind != Kind::Norm)
                line[0] = std::to_string(++number);
            // The cell texts are copied into the new list before the old line is replaced, so
            // line[0] can be read here.
            line = {line[0], entry.code, entry.name, entry.feature, entry.location, entry.unit, entry.quantity};
        }
        // Every line is built with seven cells, and the feature at index 3 is dropped here, group
        // lines included, so the columns stay aligned.
        if (!billSummary)
            line.erase(line.begin() + 3);
        lines.push_back(std::move(line));
        // One flag for each line, appended in step with lines, so the caller should pass an empty
        // vector. A group line is never flagged, although emit hands it the first entry of its
        // group.
        if (unevaluated)
            unevaluated->push_back(!group && entry.unevaluated);
        progress.Step();
    });
    return lines;
}

void CTableView::OnExportPricingFormat()
{
    const TableClass* table = GetTable();
    if (!table || !m_pGridDialog || IsJinduRunning())
        return;
    const bool billSummary = TableKind() == kBillSummaryTable;
    // Only the summaries hold an entry behind each row.
    if (!billSummary && TableKind() != kSummaryTable)
        return;
    std::vector<PricingEntry> entries;
    // Row 0 is the header.
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
        if (!entry) {
            // The bill summary's heading over its rows without bill code.
            if (billSummary && !m_Grid.CellGetValue(line, 1).empty()) {
                PricingEntry& heading = entries.emplace_back();
                heading.kind = PricingEntry::Kind::Heading;
                heading.name = platform::ToUtf8(m_Grid.CellGetValue(line, 1));
            }
            continue;
        }
        // The code below reads the first row, which an entry without rows does not have.
        if (entry->listRow.empty())
            continue;
        const RowData& first = *entry->listRow.front();
        PricingEntry& out = entries.emplace_back();
        out.floor = first.strFenbu;
        out.room = first.strBuwei;
        out.system = first.strXitong;
        out.unit = first.strDanwei;
        out.quantity = SummaryQuantityText(*entry);
        out.unevaluated = entry->iUnevaluatedRows > 0;
        // Every text describes the whole line, whose quantity counts all
        // of its rows.
        if (entry->bNormLine) {
            // The norm test comes first, so a norm line takes the norm code even if its row also
            // carries a bill code.
            out.kind = PricingEntry::Kind::Norm;
            out.code = first.strDingeCode;
            out.name = entry->strName;
        } else if (billSummary && !first.strQingdanCode.empty()) {
            out.kind = PricingEntry::Kind::Bill;
            out.code = first.strQingdanCode;
            out.name = entry->strName;
            out.feature = first.strNeirong;
        } else {
            // Rows added into one line can differ in code and location, so these are joined over
            // all of them, while the name is the first row's.
            out.code = JoinedRowTexts(*entry, &RowData::strDingeCode);
            out.name = first.strMingcheng;
            out.location = JoinedRowTexts(*entry, &RowData::strGuige);
        }
    }
    const int mode = m_iLastFillMode;
    std::vector<std::vector<std::string>> lines;
    std::vector<char> unevaluated;
    try {
        RunWithJindu(GetFrame(), [&](JinduState& progress) {
            // Works on the copied entries and not on the grid.
            lines = PricingLines(entries, mode, billSummary, progress, &unevaluated);
            // Brings the progress to its end whatever the number of steps taken.
            progress.Pos().store(progress.Max().load());
        });
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("计价格式导出没有完成。"), e);
        // After a failure no table is shown, so a partly built export never appears.
        return;
    }
    const SetKuandu& widths = Program().AppSettings.m_setKuandu;
    std::vector<GridDialogColumn> columns;
    // Width and text flag are chosen by title and not by position, because the two layouts differ
    // in their columns.
    for (const std::string& title : PricingColumns(billSummary)) {
        // 序号 is a number; codes are texts: "030412001" keeps its zero.
        if (title == "序号")
            columns.push_back({title, 50});
        else if (title == "编号")
            columns.push_back({title, CodeColumnWidth(), true});
        else if (title == "项目名称")
            columns.push_back({title, widths.iMing, true});
        else if (title == "项目特征描述")
            columns.push_back({title, 160});
        else if (title == "项目位置")
            columns.push_back({title, widths.iGuige});
        else if (title == "单位")
            columns.push_back({title, widths.iDanwei});
        else
            columns.push_back({title, widths.iGong});
    }
    m_pGridDialog->ShowTable(columns, lines, true, "计价格式", unevaluated);
}
