// 导入送审Excel汇总表 in a project of 50,000 main rows summed by floor: a
// workbook of 160,000 submitted rows (序号, 房号, 项目名称, 规格型号, 单位,
// 工程量) over 40 floors of 400 rooms, ten items a room, its texts in the
// shared strings as Excel writes them.
//
//   bench_reconcile_import [runs]   (default 3; medians. Run under Xvfb)
//   bench_reconcile_import hostile  (no window: reads a workbook of about
//       10 KB whose 40,000 cells show one shared string of 32 KB, 1.3 GB of
//       text; limit 2 s and, under /usr/bin/time -v, 100 MB)
//
// The import reads the workbook on several threads, so every figure but
// the wall clock is in processor seconds (every thread's), beside floors
// that run on one thread:
//   floor    the parts inflated and parsed by expat with no handlers, and
//            the 160,000 rows stored by the one store call the import makes
//            (each part's median printed too)
//   read     the workbook opened and the sheet read into its cells, beside
//            the floor's bare parse
//   import   the command from the chosen file to the refilled summary: the
//            sheet read, both dialogs answered at once, the rows mapped,
//            grouped by room, matched and stored (aim under one and a half
//            times the floor; its wall clock limit 1 s)
//
//   bench_reconcile_import --small   a check run (bench/BenchTiming.h) of
//       200 rows over 20 rooms
//
// The import is checked: every row stored, every room listed once.
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/SummaryWindow.h"
#include "tables/reconcile/DuiliangDaoru.h"
#include "workbook/WorkbookReader.h"
#include "tables/reconcile/ReconcileState.h"

#include <expat.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <wx/listbox.h>
#include <wx/eventfilter.h>
#include <xlsxwriter.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace deletescenario;
using benchtiming::Median;
using benchtiming::Seconds;

int Floors()
{
    return benchtiming::SizeFor(40, 2);
}
int RoomsPerFloor()
{
    return benchtiming::SizeFor(400, 10);
}
constexpr int kItemsPerRoom = 10;
int SheetRows()
{
    return Floors() * RoomsPerFloor() * kItemsPerRoom;
}

struct SheetRow {
    std::string room, name, size, unit, quantity;
};

std::vector<SheetRow> SubmittedSheetRows()
{
    static const char* const items[][3] = {
        {"镀锌钢管", "DN25", "m"},   {"PVC线管", "PC20", "m"},   {"BV线", "BV-2.5", "m"},
        {"吸顶灯", "Φ300 LED 18W", "套"}, {"双联开关", "86型 10A", "个"}, {"五孔插座", "86型 10A", "个"},
        {"接线盒", "86H50", "个"},   {"荧光灯", "T5 1×28W", "套"}, {"应急灯", "2×3W", "套"},
        {"配电箱", "AL-1", "台"}};
    std::vector<SheetRow> rows;
    rows.reserve(SheetRows());
    for (int f = 1; f <= Floors(); ++f)
        for (int r = 1; r <= RoomsPerFloor(); ++r) {
            const std::string room = std::to_string(f) + "F-" + std::to_string(f * 1000 + r) + "室";
            for (int i = 0; i < kItemsPerRoom; ++i) {
                const double quantity = ((f * 37 + r * 11 + i * 7) % 400) / 4.0 + 0.25;
                rows.push_back({room, items[i][0], items[i][1], items[i][2], reconcile::CellNumberText(quantity)});
            }
        }
    return rows;
}

void WriteSubmittedWorkbook(const fs::path& path, const std::vector<SheetRow>& rows)
{
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "送审汇总");
    const char* header[] = {"序号", "房号", "项目名称", "规格型号", "单位", "工程量"};
    for (lxw_col_t c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 0, c, header[c], nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(sheet, r, 0, static_cast<double>(i + 1), nullptr);
        worksheet_write_string(sheet, r, 1, rows[i].room.c_str(), nullptr);
        worksheet_write_string(sheet, r, 2, rows[i].name.c_str(), nullptr);
        worksheet_write_string(sheet, r, 3, rows[i].size.c_str(), nullptr);
        worksheet_write_string(sheet, r, 4, rows[i].unit.c_str(), nullptr);
        worksheet_write_number(sheet, r, 5, std::atof(rows[i].quantity.c_str()), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("the submitted workbook could not be written");
}

// Inflates one part and runs it through expat with no handlers; returns the
// bytes parsed.
std::uint64_t BareParse(unzFile zip, const char* part)
{
    if (unzLocateFile(zip, part, 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        throw std::runtime_error(std::string("no part ") + part);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    std::array<char, 1 << 16> buffer{};
    std::uint64_t total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0 || XML_Parse(parser, buffer.data(), n, n == 0) != XML_STATUS_OK)
            throw std::runtime_error(std::string("part ") + part + " does not parse");
        total += static_cast<std::uint64_t>(n);
        if (n == 0)
            break;
    }
    XML_ParserFree(parser);
    unzCloseCurrentFile(zip);
    return total;
}

// The floor's two parts, the bare parse and the store, in processor seconds
// (each runs on one thread).
struct FloorTimes {
    double parse = 0, store = 0;
};

FloorTimes Floor(const fs::path& workbook, platform::Database& db, const std::vector<SheetRow>& rows)
{
    std::vector<ReconcileRowRecord> records;
    records.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ReconcileRowRecord record;
        record.iNum = static_cast<int>(i) + 2;
        record.strFenbu = rows[i].room;
        record.strMingcheng = rows[i].name;
        record.strGuige = rows[i].size;
        record.strDanwei = rows[i].unit;
        record.strGongchengliang = rows[i].quantity;
        record.fGong = static_cast<float>(std::atof(rows[i].quantity.c_str()));
        records.push_back(std::move(record));
    }
    const double start = benchtiming::ProcessorSeconds();
    unzFile zip = unzOpen64(workbook.c_str());
    if (!zip)
        throw std::runtime_error("the workbook does not open");
    BareParse(zip, "xl/sharedStrings.xml");
    BareParse(zip, "xl/worksheets/sheet1.xml");
    unzClose(zip);
    FloorTimes times;
    times.parse = benchtiming::ProcessorSeconds() - start;
    const double stored = benchtiming::ProcessorSeconds();
    ManageFile().Access_ReplaceReconcileRows(db, records, 2, 4);
    times.store = benchtiming::ProcessorSeconds() - stored;
    return times;
}

// The hostile workbook: one sheet of 40,000 cells showing one shared
// string of 32 KB.
void WriteHostileWorkbook(const fs::path& path)
{
    const std::string rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    const std::string book =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="表一" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const std::string bookRels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
    std::string sheet = R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (int r = 0; r < 40'000; ++r)
        sheet += R"(<row><c t="s"><v>0</v></c></row>)";
    sheet += "</sheetData></worksheet>";
    const std::string strings = R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
                                std::string(32 << 10, 'x') + "</t></si></sst>";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("the hostile workbook could not be written");
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"_rels/.rels", rels},
                                      {"xl/workbook.xml", book},
                                      {"xl/_rels/workbook.xml.rels", bookRels},
                                      {"xl/worksheets/sheet1.xml", sheet},
                                      {"xl/sharedStrings.xml", strings}}) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// Answers the sheet choice (the first sheet) and the rows dialog (导入数据)
// once each shows modal.
class DialogAnswers : public wxEventFilter {
public:
    DialogAnswers() { wxEvtHandler::AddFilter(this); }
    ~DialogAnswers() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
            if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
                dialog && (dynamic_cast<CDuiliangDaoruSelect*>(dialog) || dynamic_cast<CDuiliangDaoru*>(dialog)))
                Answer(dialog);
        return Event_Skip;
    }

private:
    // Queued: the dialog's modal loop runs it (again, should the dialog not
    // be modal yet).
    static void Answer(wxDialog* dialog)
    {
        dialog->CallAfter([dialog] {
            if (!dialog->IsModal()) {
                Answer(dialog);
            } else if (auto* select = dynamic_cast<CDuiliangDaoruSelect*>(dialog)) {
                select->GetSheetList()->SetSelection(0);
                select->OnClickedOk();
            } else {
                static_cast<CDuiliangDaoru*>(dialog)->OnImportRows();
            }
        });
    }
};

int ReadHostileWorkbook(const fs::path& work)
{
    const fs::path path = work / "hostile.xlsx";
    WriteHostileWorkbook(path);
    const auto start = std::chrono::steady_clock::now();
    std::string outcome = "read whole";
    std::uint64_t held = 0;
    try {
        const reconcile::Workbook book(path);
        try {
            book.ReadSheet("表一");
        } catch (...) {
            held = book.PeakTextBytes();
            throw;
        }
    } catch (const reconcile::WorkbookError& e) {
        outcome = e.what();
    }
    const double seconds = Seconds(start);
    std::printf("hostile workbook of %llu bytes: %s\n", static_cast<unsigned long long>(fs::file_size(path)),
                outcome.c_str());
    std::printf("%-36s %9llu bytes\n", "text held at most", static_cast<unsigned long long>(held));
    benchtiming::Report("read until refused", seconds, "s", 2.0, "limit 2 s", 4);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "hostile") {
        const fs::path work = benchtiming::MakeWorkFolder("bench_reconcile_import");
        const int status = work.empty() ? 1 : ReadHostileWorkbook(work);
        fs::remove_all(work);
        return status;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(3, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_reconcile_import");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = EnsureFixture(platform::ProgramFolder());
        const std::vector<SheetRow> sheetRows = SubmittedSheetRows();
        const fs::path workbook = work / "submitted.xlsx";
        WriteSubmittedWorkbook(workbook, sheetRows);
        double floor = 0, floorParse = 0, floorStore = 0, read = 0, import = 0, processorImport = 0;
        RunInDrawingWindow(project, work, argv[0], [&](Project& opened, CVeltranoView&, DissectCadFile&,
                                                       wxEventLoop& loop) {
            auto [frame, view] = benchsummary::OpenSummaryWindow(opened, loop);
            view->m_iSummaryMode = 4;
            view->RefreshTableGrid();
            RunPending(loop);

            // Both dialogs are answered as soon as they show, from their own
            // show: a timer polling for them would wake the window's loop all
            // through the import and be timed with it.
            DialogAnswers answers;
            std::vector<double> floorTimes, parseTimes, storeTimes, readTimes, importTimes, importProcessor;
            for (int run = 0; run < runs; ++run) {
                const FloorTimes parts = Floor(workbook, opened.Db(), sheetRows);
                floorTimes.push_back(parts.parse + parts.store);
                parseTimes.push_back(parts.parse);
                storeTimes.push_back(parts.store);
                double processor = benchtiming::ProcessorSeconds();
                {
                    const reconcile::Workbook book(workbook);
                    if (book.ReadSheet("送审汇总").Rows() != SheetRows() + 1)
                        throw std::runtime_error("the sheet does not read whole");
                }
                readTimes.push_back(benchtiming::ProcessorSeconds() - processor);
                const auto start = std::chrono::steady_clock::now();
                processor = benchtiming::ProcessorSeconds();
                if (!view->ImportExcelSummary(workbook))
                    throw std::runtime_error("the import did not finish");
                importProcessor.push_back(benchtiming::ProcessorSeconds() - processor);
                importTimes.push_back(Seconds(start));
                if (view->m_listDuiliangRow.size() != sheetRows.size() ||
                    view->m_listSubmittedValue.size() != static_cast<size_t>(Floors() * RoomsPerFloor()) ||
                    view->m_listDuiliangRow.back()->strFenbu != sheetRows.back().room ||
                    view->m_listDuiliangRow.back()->strGongchengliang != sheetRows.back().quantity)
                    throw std::runtime_error("the import did not take every row and room");
                RunPending(loop);
            }
            floor = Median(floorTimes);
            floorParse = Median(parseTimes);
            floorStore = Median(storeTimes);
            read = Median(readTimes);
            import = Median(importTimes);
            processorImport = Median(importProcessor);
            return import;
        });
        std::printf("导入送审Excel汇总表, %d rows over %d rooms, project of %d main rows\n", SheetRows(),
                    Floors() * RoomsPerFloor(), Rows());
        std::printf("processor seconds of every thread, medians:\n");
        std::printf("%-36s %9.4f s\n", "floor (bare parse and store)", floor);
        std::printf("%-36s %9.4f s\n", "  floor: bare parse", floorParse);
        std::printf("%-36s %9.4f s\n", "  floor: store", floorStore);
        benchtiming::ReportFloor("workbook read", read, floorParse, "s", benchtiming::kFloorAim, 4);
        benchtiming::ReportFloor("import until the summary shows", processorImport, floor, "s", benchtiming::kFloorAim,
                                 4);
        benchtiming::Report("  wall clock", import, "s", 1.0, "limit 1 s", 4);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reconcile_import: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
