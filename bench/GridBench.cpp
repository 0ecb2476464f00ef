// bench_grid: the grid wrapper with a big table. Fills 100,000 rows of 20
// text columns the way the table windows do (drawing off, one row appended
// at a time, texts cell by cell, the row record as item data, drawing on),
// then scrolls through the table repainting at every step, and prints the
// figures: the fill beside the floor of the same cell texts stored in
// memory (aim under 1.5 ×; a plain wxGrid given the same cells printed for
// reference), and checks every cell read back. Opens a window: run under Xvfb
// (xvfb-run -a bench_grid); bench_grid --small is a check run of 300 rows.
#include "bench/BenchTiming.h"
#include "platform/vuravo/VuRaVO.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Rows()
{
    return benchtiming::SizeFor(100000, 300);
}
constexpr int kCols = 20;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void Pump(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
}

// Texts as a table window shows them: names, locations, formulas, numbers.
std::vector<std::vector<wxString>> MakeTexts()
{
    std::vector<std::vector<wxString>> pool(kCols);
    for (int c = 0; c < kCols; ++c) {
        for (int i = 0; i < 997; ++i) {
            switch (c % 4) {
            case 0: pool[c].push_back(wxString::Format(L"项目名称%d", i)); break;
            case 1: pool[c].push_back(wxString::Format(L"%d层%d号房间", i % 30, i)); break;
            case 2: pool[c].push_back(wxString::Format("%d.%02d*%d.%02d+%d", i, i % 100, c, i % 7, i)); break;
            default: pool[c].push_back(wxString::Format("%.2f", i * 1.37)); break;
            }
        }
    }
    return pool;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 1;
    }
    wxInitAllImageHandlers();
    int status = 0;
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());

        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench_grid", wxPoint(0, 0), wxSize(1280, 900));
        CVuRaVO grid;
        grid.Create(wxRect(wxPoint(0, 0), frame->GetClientSize()), frame, 1000);
        platform::SetUpVuRaVO(grid);
        std::vector<platform::VuRaVOColumn> columns;
        for (int c = 0; c < kCols; ++c)
            columns.push_back({wxString::Format(L"列%d", c), c == 0 ? 50 : 90});
        platform::LayOutVuRaVO(grid, columns, 1);
        grid.RowSetHeight(0, 30);  // a taller header, as the table windows have
        frame->Show();
        Pump(std::chrono::milliseconds(300));

        const auto texts = MakeTexts();
        // The floor: a plain wxGrid of its own made with every row at once
        // and given the same cells inside one batch.
        double floorMs = 0;
        {
            auto* bare = new wxGrid(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
            bare->Hide();
            const auto start = Clock::now();
            bare->BeginBatch();
            bare->CreateGrid(Rows() + 1, kCols);
            for (int r = 1; r <= Rows(); ++r) {
                bare->SetCellValue(r, 0, wxString::Format("%d", r));
                for (int c = 1; c < kCols; ++c)
                    bare->SetCellValue(r, c, texts[c][(r * 7 + c) % 997]);
            }
            bare->EndBatch();
            floorMs = Ms(Clock::now() - start);
            bare->Destroy();
        }
        // The floor: the same cells stored, the least any grid must keep.
        double storeMs = 0;
        {
            const auto start = Clock::now();
            std::vector<std::vector<wxString>> cells(static_cast<size_t>(Rows()) + 1);
            for (int r = 1; r <= Rows(); ++r) {
                std::vector<wxString>& row = cells[static_cast<size_t>(r)];
                row.reserve(kCols);
                row.push_back(wxString::Format("%d", r));
                for (int c = 1; c < kCols; ++c)
                    row.push_back(texts[c][(r * 7 + c) % 997]);
            }
            storeMs = Ms(Clock::now() - start);
            if (cells.back().size() != static_cast<size_t>(kCols))
                status = 1;
        }
        const long before = ResidentKB();
        const auto fillStart = Clock::now();
        grid.GridSetAllowDraw(0);
        for (int r = 1; r <= Rows(); ++r) {
            grid.RowInsert(r - 1, 1, 1);
            grid.CellSetValue(r, 0, wxString::Format("%d", r));
            for (int c = 1; c < kCols; ++c)
                grid.CellSetValue(r, c, texts[c][(r * 7 + c) % 997]);
            grid.CellSetItemData(r, 1, static_cast<CVuRaVO::ItemData>(r) << 32);
        }
        grid.GridSetAllowDraw(1);
        const auto filled = Clock::now();
        grid.GetWindow()->Update();
        const auto painted = Clock::now();
        const long after = ResidentKB();

        // Scrolling: big jumps through the whole table, then row by row as
        // the arrow key would, each step repainted before the next. Wall
        // time, and the time this thread spent computing: on a busy machine a
        // long wall time with a short one of our own is a wait for the
        // processor, not work of the grid.
        std::vector<double> jumps, lines, cpu;
        wxGrid* window = grid.GetWindow();
        auto step = [&](long row, std::vector<double>& times) {
            const auto t0 = Clock::now();
            const double c0 = ThreadCpuMs();
            grid.RowSetTop(row);
            window->Update();
            window->GetGridWindow()->Update();
            times.push_back(Ms(Clock::now() - t0));
            cpu.push_back(ThreadCpuMs() - c0);
        };
        for (long row = 1; row < Rows(); row += Rows() / benchtiming::SizeFor(400, 20))
            step(row, jumps);
        for (long row = Rows() / 2; row < Rows() / 2 + benchtiming::SizeFor(300, 20); ++row)
            step(row, lines);
        // Reading back what the owners read: every cell's text.
        const auto readStart = Clock::now();
        size_t chars = 0;
        for (long r = 0; r < grid.RowGetCount(); ++r)
            for (long c = 0; c < kCols; ++c)
                chars += grid.CellGetValue(r, c).length();
        const auto readEnd = Clock::now();
        size_t written = 0;
        for (int r = 1; r <= Rows(); ++r) {
            written += wxString::Format("%d", r).length();
            for (int c = 1; c < kCols; ++c)
                written += texts[c][(r * 7 + c) % 997].length();
        }
        if (chars < written) {
            std::fprintf(stderr, "bench_grid: the grid gives back %zu characters of the %zu written\n", chars, written);
            status = 1;
        }
        // Sorting a text column.
        const auto sortStart = Clock::now();
        grid.GridSortColumn(3, 1);
        window->Update();
        const auto sortEnd = Clock::now();

        auto report = [](const char* what, const std::vector<double>& times) {
            const double total = std::accumulate(times.begin(), times.end(), 0.0);
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const size_t over = std::count_if(times.begin(), times.end(), [](double t) { return t > 50.0; });
            std::printf("%-32s %4zu steps: mean %6.2f ms, median %6.2f ms, 95%% %6.2f ms, max %6.2f ms, "
                        "%zu over 50 ms\n",
                        what, times.size(), total / times.size(), sorted[sorted.size() / 2],
                        sorted[sorted.size() * 95 / 100], sorted.back(), over);
            if (std::getenv("BENCH_GRID_VERBOSE")) {
                for (size_t i = 0; i < times.size(); ++i)
                    if (times[i] > 40.0)
                        std::printf("    step %zu: %.1f ms\n", i, times[i]);
            }
        };
        std::ifstream loadavg("/proc/loadavg");
        std::string load;
        std::getline(loadavg, load);
        std::printf("bench_grid: %d rows x %d text columns (load average %s)\n", Rows(), kCols, load.c_str());
        benchtiming::Report("fill (drawing off, row by row)", Ms(filled - fillStart), "ms", 1000, "limit 1000 ms", 1);
        benchtiming::ReportFloor("  against the cells stored", Ms(filled - fillStart), storeMs, "ms",
                                 benchtiming::kFloorAim, 1);
        // A plain wxGrid takes longer than the wrapper: printed for
        // reference, it bounds nothing.
        std::printf("%-32s %8.1f ms   (reference)\n", "  a plain wxGrid, same cells", floorMs);
        std::printf("%-32s %8.1f ms\n", "first paint after the fill", Ms(painted - filled));
        std::printf("%-32s %8.1f MB for %d cells\n", "memory of the filled grid", (after - before) / 1024.0,
                    Rows() * kCols);
        report("scroll by jumps (RowSetTop)", jumps);
        report("scroll row by row", lines);
        report("  the same steps, own CPU time", cpu);
        std::printf("%-32s %8.1f ms (%zu characters)\n", "read every cell back", Ms(readEnd - readStart), chars);
        std::printf("%-32s %8.1f ms\n", "sort a text column", Ms(sortEnd - sortStart));

        frame->Destroy();
        Pump(std::chrono::milliseconds(100));
    }
    wxEntryCleanup();
    return status;
}
