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

#include <functional>
#include <optional>

namespace {

enum class PricingLineKind { Group, Bill, Norm };

// Walks the lines of the export in order: emit(kind, entry, group text).
void WalkPricingLines(const std::vector<PricingEntry>& entries, int mode, bool billSummary,
                      const std::function<void(PricingLineKind, const PricingEntry&, const std::string&)>& emit)
{
    if (mode < 1 || mode > 6)
        return;
    // The key a group line names: the room, system or floor; in modes 5
    // and 6 the floor first, then the room or system within it.
    const auto firstKey = [mode](const PricingEntry& e) -> const std::string& {
        return ModeHasFloor(mode) ? e.floor : ModeHasRoom(mode) ? e.room : e.system;
    };
    const auto secondKey = [mode](const PricingEntry& e) -> const std::string& {
        return ModeHasRoom(mode) ? e.room : e.system;
    };
    std::optional<std::string> first, second;
    for (const PricingEntry& entry : entries) {
        if (mode >= 2 && mode <= 4 && firstKey(entry) != first) {
            first = firstKey(entry);
            emit(PricingLineKind::Group, entry, *first);
        } else if (mode >= 5) {
            if (entry.floor != first) {
                first = entry.floor;
                second = secondKey(entry);
                emit(PricingLineKind::Group, entry, *first);
                emit(PricingLineKind::Group, entry, *second);
            } else if (secondKey(entry) != second) {
                second = secondKey(entry);
                emit(PricingLineKind::Group, entry, *second);
            }
        }
        if (billSummary && !entry.billCode.empty())
            emit(PricingLineKind::Bill, entry, {});
        emit(PricingLineKind::Norm, entry, {});
    }
}

}  // namespace

std::vector<std::vector<std::string>> PricingLines(const std::vector<PricingEntry>& entries, int mode,
                                                   bool billSummary, JinduState& progress)
{
    int total = 0;
    WalkPricingLines(entries, mode, billSummary, [&](PricingLineKind, const PricingEntry&, const std::string&) {
        ++total;
    });
    progress.SetTotal(total);
    std::vector<std::vector<std::string>> lines;
    lines.reserve(static_cast<size_t>(total));
    int number = 0;
    WalkPricingLines(entries, mode, billSummary,
                     [&](PricingLineKind kind, const PricingEntry& entry, const std::string& group) {
                         if (kind == PricingLineKind::Group)
                             lines.push_back({"", "", group, "", "", ""});
                         else if (kind == PricingLineKind::Bill)
                             lines.push_back({std::to_string(++number), entry.billCode, "", "", entry.unit,
                                              entry.quantity});
                         else
                             lines.push_back({billSummary && !entry.billCode.empty() ? std::string()
                                                                                     : std::to_string(++number),
                                              entry.normCode, entry.name, entry.location, entry.unit,
                                              entry.quantity});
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
    for (long line = 1; line < m_Grid.RowGetCount(); ++line) {
        const auto* entry = m_Grid.CellGetItemPtr<HUIZONG_VAL>(line, 1);
        if (!entry || entry->listRow.empty())
            continue;
        const RowData& first = *entry->listRow.front();
        entries.push_back({first.strFenbu, first.strBuwei, first.strXitong, first.strMingcheng, first.strGuige,
                           first.strDanwei, SummaryQuantityText(*entry), first.strDingeCode, first.strQingdanCode});
    }
    const int mode = m_iLastFillMode;
    std::vector<std::vector<std::string>> lines;
    try {
        RunWithJindu(GetFrame(), [&](JinduState& progress) {
            lines = PricingLines(entries, mode, billSummary, progress);
            progress.Pos().store(progress.Max().load());
        });
    } catch (const std::exception& e) {
        platform::ShowFailure(GetFrame(), wxString::FromUTF8("计价格式导出没有完成。"), e);
        return;
    }
    const SetKuandu& widths = Program().AppSettings.m_setKuandu;
    m_pGridDialog->ShowTable({{"序号", 50, true},
                              {"编号", 100, true},
                              {"项目名称", widths.iMing, true},
                              {"项目位置", widths.iGuige},
                              {"单位", widths.iDanwei},
                              {"工程量", widths.iGong}},
                             lines, true);
}
