// 带明细导出 of a summary by room of a 100,000-row project (2,000 summary
// lines in 50 rooms), beside libxlsxwriter writing the same texts bare:
// bench_export [runs]
#include "BenchTiming.h"

#include "ui/DialogJindu.h"
#include "export/TableExport.h"

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Progress counted, not shown: the bench runs the worker without a dialog.
class BenchProgress final : public JinduState {
public:
    std::atomic<int>& Max() override { return m_max; }
    std::atomic<int>& Pos() override { return m_pos; }
    std::string Caption() const override { return {}; }
    void SetCaption(const std::string&) override {}

private:
    std::atomic<int> m_max{0};
    std::atomic<int> m_pos{0};
};

// A function rather than a constant, so the size is asked for only after main has called
// TakeSmallRun.
int Lines()
{
    return benchtiming::SizeFor(2000, 10);
}
constexpr int kRowsPerLine = 50;
constexpr int kRooms = 50;

TableSnapshot MakeTable()
{
    TableSnapshot table;
    table.summaryMode = 2;
    table.fontSize = 10;
    table.cells.push_back({"序号", "房号", "项目名称", "项目位置", "单位", "工程量", "确认量"});
    table.marked = {true, false, false, false, false, false, false};
    table.widths.assign(7, 80);
    // Index 0 stands for the header row and stays empty, so entryRows[line] and cells[line] speak
    // of the same line.
    table.entryRows.resize(Lines() + 1);
    for (int line = 1; line <= Lines(); ++line) {
        const int room = (line - 1) * kRooms / Lines();
        table.cells.push_back({std::to_string(line), "房间" + std::to_string(room), "项目" + std::to_string(line),
                               "位置" + std::to_string(line % 7), "m2", std::to_string(line) + ".50", ""});
        for (int r = 0; r < kRowsPerLine; ++r) {
            ExportRow row;
            row.strBuwei = "房间" + std::to_string(room);
            row.strFenbu = std::to_string(1 + r % 9) + "F";
            row.strBeizhu = "描述" + std::to_string(r);
            // The number after the equals sign is the formula's value with L = 1: r = 0 gives
            // 1.5*2+L=4 and r = 49 gives 50.5*2+L=102.
            row.strGong = std::to_string(r + 1) + ".5*2+L=" + std::to_string(2 * r + 4);
            row.strDinge = r % 3 ? "" : "0.3";
            row.strQingdan = r % 5 ? "" : "0.1";
            row.strXishu = r % 4 ? "1" : "2";
            table.entryRows[line].push_back(std::move(row));
        }
    }
    table.variables["L"] = CValue(1.0);
    return table;
}

// The texts of the export's sheet, cell by cell, as plain strings.
std::vector<std::vector<std::string>> SheetTexts(const TableSnapshot& table)
{
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"序号", "房号", "项目名称", "项目位置", "单位", "工程量", "确认量", "楼层", "描述", "计算式", "增量",
                    "扣减", "明细小计", "倍数", "明细合计"});
    // Starts empty, which no room name is, so the first line opens a room heading too; a full run
    // gives 1 + 50 + 2,000 + 100,000 = 102,051 rows.
    std::string previous;
    for (int line = 1; line <= Lines(); ++line) {
        const auto& cells = table.cells[line];
        if (cells[1] != previous) {
            previous = cells[1];
            rows.push_back({"", previous});
            rows.back().resize(15);
        }
        rows.push_back({cells[0], "", cells[2], cells[3], cells[4], cells[5], cells[6], "楼层", "描述", "计算式", "增量",
                        "扣减", "小计", "倍数", "合计"});
        // The formula goes in without its result: 1.5*2+L=4 becomes 1.5*2+L. The 3.000 and 6.000
        // are fixed texts, so nothing is calculated here.
        for (const ExportRow& row : table.entryRows[line])
            rows.push_back({"", "", "", "", "", "", "", row.strFenbu, row.strBeizhu, row.strGong.substr(0, row.strGong.find('=')),
                            row.strDinge, row.strQingdan, "3.000", row.strXishu, "6.000"});
    }
    return rows;
}

void BareWrite(const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& file)
{
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and writes it out when the
    // next begins, so cells must come row by row, as the loops below give them.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format* look = workbook_add_format(book);
    format_set_border(look, LXW_BORDER_THIN);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), rows[r][c].c_str(), look);
    // Closing is what packs and writes the xlsx file and frees the book with its sheet and format,
    // so it belongs inside the measured time.
    workbook_close(book);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    // At least one run, since atoi gives 0 for a text that is no number and the medians need a
    // value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const std::filesystem::path work = benchtiming::MakeWorkFolder("bench_export");
    if (work.empty())
        return 1;
    const TableSnapshot table = MakeTable();
    const auto texts = SheetTexts(table);
    std::vector<double> exports, bares;
    for (int run = 0; run < runs; ++run) {
        BenchProgress progress;
        auto start = std::chrono::steady_clock::now();
        ExportWithDetailsThread(progress, table, work / "details.xlsx");
        exports.push_back(benchtiming::Seconds(start));
        start = std::chrono::steady_clock::now();
        BareWrite(texts, work / "bare.xlsx");
        bares.push_back(benchtiming::Seconds(start));
    }
    // Read after all runs, so the peak covers the table, the texts and both writers together;
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024 below.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double exportSeconds = benchtiming::Median(exports);
    const double bareSeconds = benchtiming::Median(bares);
    std::printf("sheet rows %zu, columns 15, runs %d\n", texts.size(), runs);
    benchtiming::Report("带明细导出 (mode 2, 100,000 rows)", exportSeconds, "s", 6.0, "aim under 6 s");
    benchtiming::Report("bare libxlsxwriter, same texts", bareSeconds, "s", bareSeconds, "floor");
    benchtiming::ReportRatio("export / bare", exportSeconds, bareSeconds, 1.5);
    std::printf("%-36s %9.1f MB\n", "peak memory (whole process)", usage.ru_maxrss / 1024.0);
    std::filesystem::remove_all(work);
    return 0;
}
