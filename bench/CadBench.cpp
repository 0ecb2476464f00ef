// The drawing control on a large floor plan: a generated DXF of `entities`
// top-level entities (default 200,000: walls, doors, windows, hatches,
// furniture, 5,000 room names, 2,000 block references of 50 blocks, a
// dimension per room; see bench/DxfBenchData.h), written once into
// "bench-data/" beside the program folder and reused by later runs.
//
//   bench_cad [entities] [runs]   (medians of `runs` runs, default 3)
//   bench_cad [entities] [runs] window   (the floors and the window part only;
//                                         `bench_cad 1000000 3 window` is the 1M row)
//   bench_cad [entities] [runs] zoom     (the floors, first paint and zoom steps only)
//
// Every figure is printed beside its floor or limit and the ratio; a figure
// beside a floor is marked "OVER" above 1.5 × the floor. Reading and writing
// run on several threads, so they are set beside their floors (which run on
// one) in processor seconds:
//   DXF floor          a bare tokenizer of the DXF's groups (the least any
//                      reader does: bench/DxfBenchData.h); the bare dxflib
//                      parse is printed beside it as a reference
//   load               CCadManage::InsertCadFile against the DXF floor, and
//                      reading the entity file written from it, which is
//                      what the drawing window loads (its wall clock
//                      against the limit 0.5 s), against
//                      the bare read of the file (its bytes checked and
//                      copied into one block: bench/EntityFileFloor.h), each
//                      read with the model before dropped and its memory
//                      given back, as the window's reopen starts
//   first paint        BaseEntityIndex::Build and CadRenderer::DrawBase of
//                      the whole drawing into a 1600×1000 picture (limit
//                      1 s); with the entity-file read, against the bare
//                      read and the first paint
//   pan step           the cached picture painted shifted onto a 1600×1000
//                      target, as the control pans (limit 16 ms); also onto
//                      a shown X window when there is a display (Xvfb)
//   zoom step          DrawBase after each ZoomAt(…, 1.2) from the extents in
//                      to room level, each run with a renderer of its own,
//                      each step its median over the runs; the median and
//                      the worst step (limit 250 ms; goal: worst 50 ms)
//   pick, snap         PickEntity and FindSnap at 1,000 random points with
//                      the aperture of 8 pixels at room level (limit 1 ms);
//                      summed over the points, beside the floor of a bare
//                      scan of the index's candidates in the aperture's box
//   memory             resident-set growth of a fresh process reading the
//                      entity file and building the index (limit 400 MB),
//                      beside the bytes of the entities' coordinates, sizes,
//                      boxes and texts
//   window: add        the DXF added to a project in the running program as
//                      添加图纸 adds it (the reading worker under the progress
//                      dialog, the entity file and record written, the
//                      drawing joining the project and its tree; hatches
//                      read), limit 2.5 s; its processor seconds against the
//                      DXF floor plus the entity file's bytes written to the
//                      disk in one go; with the peak memory of the add
//                      (VmHWM, reset before) above the resident set before
//   window: on screen  the add and then the drawing window opened on the
//                      drawing as added until painted: from the file chosen
//                      to the plan seen (limit 10 s, meant for 1M entities)
//   window: reopen     the drawing window closed, then opened again with the
//                      model dropped (its memory given back), as after the
//                      project is opened again: ManageFile::LoadDrawing
//                      reads the entity file on a worker, the window opens
//                      and counts once its control has painted and is idle,
//                      no drawing of the plan pending (limit 0.6 s), against
//                      the bare read and the first paint above; then once
//                      more for its peak memory, measured as the add's (aim
//                      at most the add's)
//
// bench_cad --small: a check run (bench/BenchTiming.h) on 500 entities.
//
// Fonts are loaded once before the paint is timed, as the running program
// has them from its own windows.
#include "app/drawings/AddDrawings.h"
#include "app/manager/WindowOpeners.h"
#include "ui/DialogJindu.h"
#include "bench/ProgramRun.h"
#include "bench/ProjectGenerator.h"
#include "drawing/ChildFrame.h"
#include "Ordaline/CadModel.h"
#include "Ordaline/EntityFile.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadRenderer.h"
#include "Ordaline/control/CadSnap.h"
#include "Ordaline/control/Ordaline.h"
#include "Ordaline/control/ViewTransform.h"
#include "bench/DxfBenchData.h"
#include "bench/EntityFileFloor.h"
#include "platform/AtomicFile.h"
#include "platform/PhaseTimes.h"
#include "platform/ProgramFolder.h"
#include "bench/BenchTiming.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include <cairo.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <random>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Status, Success) would rename words above.
#include <X11/Xlib.h>
#include <cairo-xlib.h>

namespace fs = std::filesystem;

namespace {

using benchtiming::Seconds;
using benchtiming::Median;
using benchtiming::Report;


// The entity file read as ManageFile::LoadDrawing reads it: one sized
// read into memory of its own, given back as ReadDrawing passes it.
void ReadEntityFile(const fs::path& file, Drawing& drawing)
{
    ordaline::EntityFileBytes bytes(file);
    ManageFile().ReadDrawing(bytes.Bytes(), drawing, "YZN1.jpg", [&](std::size_t passed) { bytes.Release(passed); });
}

constexpr int kWidth = 1600, kHeight = 1000;
constexpr double kAperturePixels = 8;

struct Spread {
    double median = 0, worst = 0;
};
Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

long long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// bench_cad --memory <entity file>: run in a process of its own, so that
// nothing read or freed before skews the figure. Prints the growth in bytes.
int MeasureMemory(const fs::path& entityFile)
{
    const long long before = ResidentBytes();
    platform::PhaseStart("entity file read and indexed");
    Drawing drawing;
    ReadEntityFile(entityFile, drawing);
    platform::PhaseMark("entity file read");
    ordaline::BaseEntityIndex index;
    index.Build(drawing.pCadManage->Dissect());
    platform::PhaseMark("base index built");
    const long long after = ResidentBytes();
    std::printf("%lld %zu\n", after - before, index.Count());
    return 0;
}

long long MemoryOfLoadedDrawing(const fs::path& entityFile)
{
    return std::atoll(benchtiming::RunSelf({"--memory", entityFile.string()}).c_str());
}

// The memory floor: what any program showing the drawing holds at least,
// each entity's coordinates, sizes and angles as doubles, its texts' bytes
// and its box (the index finds it by), in the drawing and its blocks.
double ModelFloorBytes(const DissectCadFile& d)
{
    const auto points = [](const auto& list) { return 2.0 * static_cast<double>(list.size()); };
    const auto entity = [&](const CAD_META& meta) -> double {
        const CAD_ENTITY* e = meta.pEntity.get();
        if (!e)
            return 0;
        double doubles = 4;  // the box
        double text = 0;
        switch (meta.iKind) {
        case CAD_KIND_LINE: doubles += 4; break;
        case CAD_KIND_ARC: doubles += 5; break;
        case CAD_KIND_CIRCLE: doubles += 3; break;
        case CAD_KIND_ELLIPSE: doubles += 7; break;
        case CAD_KIND_LWPOLYLINE: doubles += 3.0 * static_cast<double>(static_cast<const CAD_LWPOLYLINE*>(e)->listPoints.size()); break;
        case CAD_KIND_DIMENSION: doubles += 14; text = static_cast<double>(static_cast<const CAD_DIMENSION*>(e)->strText.size()); break;
        case CAD_KIND_TEXT: doubles += 8; text = static_cast<double>(static_cast<const CAD_TEXT*>(e)->strText.size()); break;
        case CAD_KIND_MTEXT: doubles += 6; text = static_cast<double>(static_cast<const CAD_MTEXT*>(e)->strText.size()); break;
        case CAD_KIND_INSERT: doubles += 7; break;
        case CAD_KIND_SOLID: doubles += 8; break;
        case CAD_KIND_SPLINE: {
            const auto* spline = static_cast<const CAD_SPLINE*>(e);
            doubles += static_cast<double>(spline->listKnots.size() + spline->listWeights.size()) +
                       points(spline->listControlPoints) + points(spline->listFitPoints);
            break;
        }
        case CAD_KIND_HATCH:
            for (const CAD_HATCH_LOOP& loop : static_cast<const CAD_HATCH*>(e)->listLoops)
                for (const CAD_HATCH_EDGE& edge : loop.listEdges)
                    doubles += edge.iType == 0 ? 3.0 * static_cast<double>(edge.listVertices.size()) : 8.0;
            break;
        default: break;
        }
        return doubles * 8 + text;
    };
    double bytes = 0;
    for (const CAD_META& meta : d.m_arrEntities)
        bytes += entity(meta);
    for (const auto& [name, block] : d.m_mapBlocks)
        for (const CAD_META& meta : block->listEntities)
            bytes += entity(meta);
    return bytes;
}

// The pick and snap floor: the least an indexed search at a point does,
// the index's candidates in the aperture's box each looked at once (its
// box's distance from the point kept when nearest).
double BareCandidateScan(const ordaline::BaseEntityIndex& index, CadPoint at, double aperture)
{
    const ordaline::WorldBox box{at.x - aperture, at.y - aperture, at.x + aperture, at.y + aperture};
    double nearest = aperture;
    index.Query(box, [&](CAD_META& meta) {
        const CAD_ENTITY* e = meta.pEntity.get();
        if (!e)
            return;
        const double dx = std::max({e->x1 - at.x, 0.0, at.x - e->x2}), dy = std::max({e->y1 - at.y, 0.0, at.y - e->y2});
        nearest = std::min(nearest, std::hypot(dx, dy));
    });
    return nearest;
}

// What a running program has done long before its first drawing: the font
// configuration read and a Chinese font loaded.
double LoadFonts()
{
    const auto start = std::chrono::steady_clock::now();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_text(layout, "主卧 1100 型号 3400", -1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Seconds(start);
}

// Pan steps: the cached picture painted shifted onto the target, the
// uncovered strip cleared, as the control paints while the mouse drags.
// Milliseconds per step, `finish` included.
std::vector<double> PanSteps(cairo_surface_t* target, cairo_surface_t* picture, int steps,
                             const std::function<void()>& finish, bool newPicture = false)
{
    std::vector<double> ms;
    for (int step = 0; step < steps; ++step) {
        const double dx = (step * 37) % 401 - 200, dy = (step * 23) % 241 - 120;
        // A picture painted anew must cross to the X server again.
        if (newPicture)
            cairo_surface_mark_dirty(picture);
        const auto start = std::chrono::steady_clock::now();
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, picture, dx, dy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        finish();
        ms.push_back(Seconds(start) * 1000);
    }
    return ms;
}

struct WindowPan {
    std::vector<double> steps;       // the picture already on the server
    std::vector<double> firstSteps;  // the first step after a new picture
};

// The same onto a shown X window, each step waited for. cairo keeps a copy
// of the picture on the X server, so only the first step after a new
// picture sends it. Empty without a display.
WindowPan PanStepsOnWindow(cairo_surface_t* picture)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != Expose);
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), kWidth, kHeight);
    const auto sync = [display] { XSync(display, False); };
    PanSteps(target, picture, 1, sync, true);  // the connection's own first use
    WindowPan pan;
    pan.steps = PanSteps(target, picture, benchtiming::SizeFor(200, 10), sync);
    pan.firstSteps = PanSteps(target, picture, benchtiming::SizeFor(20, 5), sync, true);
    cairo_surface_destroy(target);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return pan;
}

double Paint(ordaline::CadRenderer& renderer, cairo_surface_t* surface, const DissectCadFile& d,
             const ordaline::ViewTransform& view, const ordaline::BaseEntityIndex& index)
{
    const auto start = std::chrono::steady_clock::now();
    cairo_t* cr = cairo_create(surface);
    renderer.DrawBase(cr, d, view, ordaline::BaseStyle{}, &index);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Seconds(start);
}

// Notes every paint event of a drawing control before it is handled; once
// the dispatch that carried it has returned, the paint has run.
class PaintWatch : public wxEventFilter {
public:
    PaintWatch() { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT)
            if (auto* control = dynamic_cast<COrdaline*>(event.GetEventObject()))
                m_painted.insert(control);
        return Event_Skip;
    }
    bool Painted(const COrdaline* control) const { return m_painted.count(control) != 0; }
    void Forget() { m_painted.clear(); }

private:
    std::set<const COrdaline*> m_painted;
};

// Runs the program's events until `done` holds (or a minute has gone).
void RunUntil(wxEventLoop& loop, const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Seconds(start) > 60)
            throw std::runtime_error("the window did not get there within a minute");
        if (loop.Pending()) {
            loop.Dispatch();
            continue;
        }
        wxTheApp->ProcessPendingEvents();
        if (!loop.Pending() && !wxTheApp->ProcessIdle())
            wxMilliSleep(1);
    }
}

struct WindowFigures {
    std::vector<double> add, reopen;
    std::vector<double> addProcessor;  // the add's processor seconds, every thread
    std::vector<double> shown;         // the add and then its window open until painted
    std::vector<double> peakMb;        // the add's peak above the resident set before it
    std::vector<double> reopenPeakMb;  // the reopen's peak above the resident set before it
    std::vector<double> renders;       // the plan's drawings per opened window
    size_t entities = 0;
};

// The DXF added to a small generated project in the running program, then
// its drawing window reopened, `runs` times.
WindowFigures WindowPart(const fs::path& dxf, const fs::path& work, char* argv0, int runs)
{
    const fs::path project = work / "project";
    fs::create_directories(project);
    const std::string projectName = "图纸工程";
    benchdata::GenerateProject(project, projectName, 100, 1);
    WindowFigures figures;
    programrun::RunInProgram(project, projectName, work, argv0, [&](programrun::OpenProgram& run) {
        PaintWatch paints;
        for (int r = 0; r < runs; ++r) {
            const std::string name = "平面图" + std::to_string(r + 1);
            AddDrawingsJob job;
            job.pProject = &run.project;
            job.strAppFolder = run.app.m_strAppFolderA;
            job.files = {DrawingFile{name, dxf}};
            job.bSkipHatch = 0;
            AddDrawingsResult result;
            result.iFileCount = run.project.iFileCount;
            programrun::RunPending(run.loop);
            // What earlier runs freed goes back to the system, so that each
            // add's peak is its own.
            ::malloc_trim(0);
            benchtiming::ResetPeakMemory();
            const long long before = benchtiming::StatusBytes("VmRSS");
            auto start = std::chrono::steady_clock::now();
            const double processor = benchtiming::ProcessorSeconds();
            RunWithJindu(&run.pane, [&](JinduState& progress) { AddDrawingThread(progress, job, result); });
            if (!result.failed.empty())
                throw std::runtime_error("the add failed: " + result.failed.front().strReason);
            FinishAddDrawings(run.pane, run.project, result);
            figures.add.push_back(Seconds(start));
            figures.addProcessor.push_back(benchtiming::ProcessorSeconds() - processor);
            const auto peakSince = [](long long resident) {
                return static_cast<double>(benchtiming::StatusBytes("VmHWM") - resident) / (1024.0 * 1024.0);
            };
            figures.peakMb.push_back(peakSince(before));
            Drawing* drawing = run.project.FindDrawing(name);
            if (!drawing || !drawing->pCadManage)
                throw std::runtime_error("the added drawing is not in the project");
            figures.entities = drawing->pCadManage->Dissect().m_arrEntities.size();

            // The window opened on the drawing as added and closed again;
            // then, as after the project is opened again, no model is loaded
            // and the window is reopened.
            const auto openWindow = [&] {
                paints.Forget();
                auto* frame = dynamic_cast<CChildFrame*>(OpenDrawingWindow(&run.mainFrame, drawing, run.pane.GetTree()));
                COrdaline* control = frame ? frame->GetCadControl() : nullptr;
                if (!control)
                    throw std::runtime_error("the drawing window did not open");
                // Until the plan is on screen and nothing would draw it again:
                // a layout after the first paint would make another drawing.
                RunUntil(run.loop, [&] {
                    return paints.Painted(control) && control->BasePictureCurrent() && !run.loop.Pending() &&
                           !wxTheApp->HasPendingEvents();
                });
                platform::PhaseMark("window counted: painted and idle");
                figures.renders.push_back(static_cast<double>(control->BaseRenderCount()));
                if (!control->Dissect() || control->Dissect()->m_arrEntities.size() != figures.entities)
                    throw std::runtime_error("the window shows another number of entities");
                return frame;
            };
            const auto closeWindow = [&](CChildFrame* frame) {
                const wxWeakRef<wxWindow> open(frame);
                frame->Close(true);
                RunUntil(run.loop, [&] { return !open; });
                drawing->pCadManage.reset();
            };
            // The added drawing on screen: what the user waits for from
            // choosing the file to seeing the plan.
            CChildFrame* first = openWindow();
            figures.shown.push_back(Seconds(start));
            closeWindow(first);
            programrun::RunPending(run.loop);
            // The memory the added model held goes back, as the floor's read
            // starts (and as a drawing opened again after the project was).
            ::malloc_trim(0);
            start = std::chrono::steady_clock::now();
            CChildFrame* reopened = openWindow();
            figures.reopen.push_back(Seconds(start));
            closeWindow(reopened);
            // Once more for its memory, measured as the add's: what the
            // reopen freed goes back first, as before the timed one.
            programrun::RunPending(run.loop);
            ::malloc_trim(0);
            benchtiming::ResetPeakMemory();
            const long long beforeReopen = benchtiming::StatusBytes("VmRSS");
            CChildFrame* measured = openWindow();
            figures.reopenPeakMb.push_back(peakSince(beforeReopen));
            closeWindow(measured);
        }
        return 0.0;
    });
    return figures;
}

// The window part run and reported beside its floors: `addFloor` the DXF
// tokenized and the entity file's bytes written (processor seconds),
// `reopenFloor` the bare read of the entity file and the first paint;
// `modelMb` what the loaded model holds, when measured.
int ReportWindowPart(const fs::path& dxf, const fs::path& work, char* argv0, int runs, double addFloor,
                     double reopenFloor, double modelMb = 0)
{
    try {
        const WindowFigures window = WindowPart(dxf, work / "window", argv0, runs);
        std::printf("\nin the program: %zu entities added (hatches read)\n", window.entities);
        Report("window: add the DXF (添加图纸)", Median(window.add), "s", 2.5, "limit 2.5 s, wall clock");
        // The add reads and writes on several threads: its processor seconds
        // against the floor's, which runs on one.
        benchtiming::ReportFloor("  processor seconds", Median(window.addProcessor), addFloor, "s");
        std::printf("%-34s %9.1f MB", "  peak memory of the add", Median(window.peakMb));
        if (modelMb > 0)
            std::printf("   (the model alone: %.1f MB)", modelMb);
        std::printf("\n");
        Report("window: reopen until painted", Median(window.reopen), "s", 0.6, "limit 0.6 s");
        benchtiming::ReportFloor("  against bare read + first paint", Median(window.reopen), reopenFloor, "s");
        std::printf("%-34s %9.1f MB\n", "  peak memory of the reopen", Median(window.reopenPeakMb));
        benchtiming::ReportRatio("  reopen peak / add peak", Median(window.reopenPeakMb), Median(window.peakMb), 1.0);
        Report("window: add until plan on screen", Median(window.shown), "s", 10, "limit 10 s");
        benchtiming::ReportRatio("  add until on screen / 10 s", Median(window.shown), 10, 1.0);
        const auto runs = [](const char* what, const std::vector<double>& values, const char* format) {
            std::printf("%s", what);
            for (const double value : values)
                std::printf(format, value);
        };
        runs("  (runs: add", window.add, " %.3f");
        runs(" s; add processor", window.addProcessor, " %.3f");
        runs(" s; reopen", window.reopen, " %.3f");
        runs(" s; on screen", window.shown, " %.3f");
        runs(" s; peaks add", window.peakMb, " %.0f");
        runs(" MB, reopen", window.reopenPeakMb, " %.0f");
        runs(" MB; plan drawn per window", window.renders, " %.0f");
        std::printf(")\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cad: the window part: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--memory") {
        try {
            return MeasureMemory(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_cad: %s\n", e.what());
            return 1;
        }
    }
    const int entities = argc > 1 ? std::max(1000, std::atoi(argv[1])) : benchtiming::SizeFor(200000, 500);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : benchtiming::SizeFor(3, 1);
    // "window": only the floors and the program's add and reopen.
    const bool windowOnly = argc > 3 && std::string(argv[3]) == "window";
    // "zoom": only the floors, the first paint and the zoom steps.
    const bool zoomOnly = argc > 3 && std::string(argv[3]) == "zoom";
    const fs::path work = benchtiming::MakeWorkFolder("bench_cad");
    if (work.empty())
        return 1;
    const fs::path entityFile = work / "YZN1";
    int status = 0;
    try {
        const fs::path dxf = benchdata::EnsureFloorPlanDxf("cad", entities);
        std::printf("DXF %s: %.1f MB\n", dxf.string().c_str(), static_cast<double>(fs::file_size(dxf)) / 1e6);

        std::vector<double> tokens, dxflib, insert, read, readProcessor, readFloor, writeFloor;
        for (int run = 0; run < runs; ++run) {
            tokens.push_back(benchdata::BareDxfTokenize(dxf).seconds);
            dxflib.push_back(benchdata::BareDxfParse(dxf));
        }
        size_t count = 0;
        for (int run = 0; run < runs; ++run) {
            const double processor = benchtiming::ProcessorSeconds();
            CCadManage manage("");
            int layout = 0;
            if (manage.InsertCadFile(dxf.string(), 0, layout) != 0)
                throw std::runtime_error(manage.LastError());
            insert.push_back(benchtiming::ProcessorSeconds() - processor);
            count = manage.Dissect().m_arrEntities.size();
            if (run == 0) {
                ManageFile store;
                store.WriteDrawingFile(entityFile, manage.Dissect());
            }
        }
        {
            std::ifstream in(entityFile, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (int run = 0; run < runs; ++run)
                writeFloor.push_back(benchdata::BareFileWrite(work / "floor", bytes));
        }
        // Each read from the state the window's reopen starts from: the
        // model read before dropped and its memory given back, as a
        // drawing opened again after the project was.
        Drawing drawing;
        for (int run = 0; run < runs; ++run) {
            drawing.pCadManage.reset();
            ::malloc_trim(0);
            const double floorStart = benchtiming::ProcessorSeconds();
            const benchdata::EntityFileFloor bare = benchdata::BareEntityFileRead(entityFile);
            readFloor.push_back(benchtiming::ProcessorSeconds() - floorStart);
            if (bare.entities != count)
                throw std::runtime_error("the bare read meets another number of entities");
            ::malloc_trim(0);
            const auto start = std::chrono::steady_clock::now();
            const double processor = benchtiming::ProcessorSeconds();
            ReadEntityFile(entityFile, drawing);
            readProcessor.push_back(benchtiming::ProcessorSeconds() - processor);
            read.push_back(Seconds(start));
        }
        DissectCadFile& d = drawing.pCadManage->Dissect();
        if (d.m_arrEntities.size() != count)
            throw std::runtime_error("the entity file gives another number of entities");
        std::map<int, int> kinds;
        for (const CAD_META& meta : d.m_arrEntities)
            ++kinds[meta.iKind];
        std::printf("drawing: %zu entities, %zu blocks, %zu layers; entity file %.1f MB; extents %.0f,%.0f – %.0f,%.0f\n",
                    d.m_arrEntities.size(), d.m_mapBlocks.size(), d.m_mapLayers.size(),
                    static_cast<double>(fs::file_size(entityFile)) / 1e6, d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
        static const std::map<int, const char*> names = {
            {CAD_KIND_LINE, "lines"},         {CAD_KIND_ARC, "arcs"},         {CAD_KIND_CIRCLE, "circles"},
            {CAD_KIND_ELLIPSE, "ellipses"},   {CAD_KIND_LWPOLYLINE, "polylines"}, {CAD_KIND_DIMENSION, "dimensions"},
            {CAD_KIND_TEXT, "texts"},         {CAD_KIND_MTEXT, "mtexts"},     {CAD_KIND_INSERT, "inserts"},
            {CAD_KIND_SOLID, "solids"},       {CAD_KIND_SPLINE, "splines"},   {CAD_KIND_HATCH, "hatches"}};
        std::printf(" ");
        for (const auto& [kind, n] : kinds)
            std::printf(" %d %s", n, names.count(kind) ? names.at(kind) : "others");
        std::printf("\n\n");

        const double bare = Median(tokens);
        std::printf("%-34s %9.3f s\n", "floor: DXF groups tokenized", bare);
        std::printf("%-34s %9.3f s   (reference)\n", "bare dxflib parse", Median(dxflib));
        std::printf("%-34s %9.3f s\n", "floor: entity file bytes written", Median(writeFloor));
        // The reading runs on several threads: processor seconds.
        benchtiming::ReportFloor("load: InsertCadFile (processor)", Median(insert), bare, "s");
        benchtiming::ReportFloor("load: entity file (processor)", Median(readProcessor), Median(readFloor), "s");
        Report("  wall clock against its limit", Median(read), "s", 0.5, "limit 0.5 s");

        // The first picture of the whole drawing, as the window opens it.
        const double fonts = LoadFonts();
        ordaline::ViewTransform view;
        view.SetClientSize(kWidth, kHeight);
        view.FitBox(d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);
        const ordaline::ViewTransform extents = view;
        // Its memory as the window's picture has it.
        cairo_surface_t* picture = ordaline::NewPicture(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        ordaline::CadRenderer renderer;
        ordaline::BaseEntityIndex index;
        auto start = std::chrono::steady_clock::now();
        index.Build(d);
        const double build = Seconds(start);
        const double firstDraw = Paint(renderer, picture, d, view, index);
        const double first = build + firstDraw;
        std::vector<double> repaint;
        for (int run = 0; run < runs; ++run)
            repaint.push_back(Paint(renderer, picture, d, view, index));
        std::printf("\n(fonts loaded beforehand in %.3f s; %zu entities indexed)\n", fonts, index.Count());
        Report("first paint 1600×1000 at extents", first, "s", 1.0, "limit 1 s");
        std::printf("%-34s %9.3f s\n", "  index build", build);
        std::printf("%-34s %9.3f s\n", "  DrawBase", firstDraw);
        Report("repaint at extents (median)", Median(repaint), "s", 1.0, "limit 1 s");
        // What a reopen must do at least: the bare read and the first paint.
        const double reopenFloor = Median(readFloor) + first;
        benchtiming::ReportFloor("entity file read + first paint", Median(read) + first, reopenFloor, "s");
        const double addFloor = bare + Median(writeFloor);
        if (windowOnly) {
            cairo_surface_destroy(picture);
            status = ReportWindowPart(dxf, work, argv[0], runs, addFloor, reopenFloor);
            std::error_code ec;
            fs::remove_all(work, ec);
            return status;
        }

        // Panning: the picture as it is, shifted.
        cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        if (!zoomOnly) {
            const Spread panned = SpreadOf(PanSteps(window, picture, benchtiming::SizeFor(200, 10), [] {}));
            std::printf("\n");
            Report("pan step, cached picture (median)", panned.median, "ms", 16, "limit 16 ms");
            Report("pan step, cached picture (worst)", panned.worst, "ms", 16, "limit 16 ms");
            const WindowPan onWindow = PanStepsOnWindow(picture);
            if (onWindow.steps.empty()) {
                std::printf("(no display: the pan steps onto an X window are left out; run under xvfb-run)\n");
            } else {
                const Spread shown = SpreadOf(onWindow.steps), first = SpreadOf(onWindow.firstSteps);
                Report("pan step onto an X window (median)", shown.median, "ms", 16, "limit 16 ms");
                Report("pan step onto an X window (worst)", shown.worst, "ms", 16, "limit 16 ms");
                Report("  after a new picture (median)", first.median, "ms", 16, "limit 16 ms");
            }
        }

        // Zooming in at the middle of the plan, step by step, to a view two
        // rooms wide, as a window does from its first picture: each run with
        // a renderer of its own (no text laid out yet), painted at the extents
        // first. Each step's time is its median over the runs.
        const double cx = (d.dbMinX + d.dbMaxX) / 2, cy = (d.dbMinY + d.dbMaxY) / 2;
        std::vector<std::vector<double>> zoomRuns;
        std::vector<double> widths;
        double sx = 0, sy = 0;
        for (int run = 0; run < runs; ++run) {
            ordaline::CadRenderer zoomRenderer;
            view = extents;
            Paint(zoomRenderer, picture, d, view, index);
            for (size_t step = 0; view.ToWorld(kWidth) > 12000; ++step) {
                view.WorldToScreen(cx, cy, sx, sy);
                view.ZoomAt(sx, sy, 1.2);
                if (step == zoomRuns.size()) {
                    zoomRuns.emplace_back();
                    widths.push_back(view.ToWorld(kWidth));
                }
                zoomRuns[step].push_back(Paint(zoomRenderer, picture, d, view, index) * 1000);
            }
        }
        std::vector<double> zoom;
        size_t worstStep = 0;
        for (size_t step = 0; step < zoomRuns.size(); ++step) {
            zoom.push_back(Median(zoomRuns[step]));
            if (zoom.back() > zoom[worstStep])
                worstStep = step;
        }
        const Spread zoomed = SpreadOf(zoom);
        char limit[96];
        std::printf("\n%zu zoom steps from a view %.0f m wide to %.0f m; ms per step:\n ", zoom.size(),
                    extents.ToWorld(kWidth) / 1000, view.ToWorld(kWidth) / 1000);
        for (const double ms : zoom)
            std::printf(" %.0f", ms);
        std::printf("\n");
        Report("zoom step re-render (median)", zoomed.median, "ms", 250, "limit 250 ms");
        std::snprintf(limit, sizeof limit, "limit 250 ms; at a view %.0f m wide", widths[worstStep] / 1000);
        Report("zoom step re-render (worst)", zoomed.worst, "ms", 250, limit);
        std::snprintf(limit, sizeof limit, "goal 50 ms; step %zu, %.0f m wide", worstStep + 1, widths[worstStep] / 1000);
        Report("zoom step re-render (worst), goal", zoomed.worst, "ms", 50, limit);
        benchtiming::ReportRatio("  worst zoom step / 50 ms", zoomed.worst, 50, 1.0);
        if (zoomOnly) {
            cairo_surface_destroy(window);
            cairo_surface_destroy(picture);
            std::error_code ec;
            fs::remove_all(work, ec);
            return 0;
        }

        // Picking and snapping at room level, anywhere in the plan.
        const double aperture = view.ToWorld(kAperturePixels);
        ordaline::ElementIndex elements;
        elements.Build({&d.m_mapCeliang});
        std::mt19937 random(20261213);
        std::uniform_real_distribution<double> xs(d.dbMinX, d.dbMaxX), ys(d.dbMinY, d.dbMaxY);
        // Each point's time is its median over the runs: the figure is the
        // point's cost, not the machine's hiccups.
        std::vector<CadPoint> points(static_cast<size_t>(benchtiming::SizeFor(1000, 50)));
        for (CadPoint& at : points)
            at = {xs(random), ys(random)};
        std::vector<std::vector<double>> pickRuns(points.size()), snapRuns(points.size()), scanRuns(points.size());
        int picked = 0, snapped = 0;
        for (int run = 0; run < runs; ++run) {
            picked = snapped = 0;
            CadPoint from{cx, cy};
            for (size_t i = 0; i < points.size(); ++i) {
                const CadPoint at = points[i];
                start = std::chrono::steady_clock::now();
                const CAD_META* hit = ordaline::PickEntity(d, index, at, aperture);
                pickRuns[i].push_back(Seconds(start) * 1000);
                start = std::chrono::steady_clock::now();
                const ordaline::SnapResult found =
                    ordaline::FindSnap(d, index, elements, at, aperture, ordaline::SNAP_ALL, &from);
                snapRuns[i].push_back(Seconds(start) * 1000);
                start = std::chrono::steady_clock::now();
                volatile double nearest = BareCandidateScan(index, at, aperture);
                (void)nearest;
                scanRuns[i].push_back(Seconds(start) * 1000);
                picked += hit != nullptr;
                snapped += found.Found();
                from = at;
            }
        }
        std::vector<double> pick, snap, scan;
        for (size_t i = 0; i < points.size(); ++i) {
            pick.push_back(Median(pickRuns[i]));
            snap.push_back(Median(snapRuns[i]));
            scan.push_back(Median(scanRuns[i]));
        }
        const Spread picking = SpreadOf(pick), snapping = SpreadOf(snap), scanning = SpreadOf(scan);
        std::printf("\n%zu points, aperture %.0f mm (%.0f px): %d picked, %d snapped\n", points.size(), aperture,
                    kAperturePixels, picked, snapped);
        Report("PickEntity (median)", picking.median, "ms", 1, "limit 1 ms");
        Report("PickEntity (worst)", picking.worst, "ms", 1, "limit 1 ms");
        Report("FindSnap (median)", snapping.median, "ms", 1, "limit 1 ms");
        Report("FindSnap (worst)", snapping.worst, "ms", 1, "limit 1 ms");
        // Beside the bare scan of the same candidates (the sum over the
        // points: single points take microseconds).
        const auto sum = [](const std::vector<double>& values) { return std::accumulate(values.begin(), values.end(), 0.0); };
        benchtiming::ReportFloor("  PickEntity, all points", sum(pick), sum(scan), "ms");
        benchtiming::ReportFloor("  FindSnap, all points", sum(snap), sum(scan), "ms");

        cairo_surface_destroy(window);
        cairo_surface_destroy(picture);

        const double mb = static_cast<double>(MemoryOfLoadedDrawing(entityFile)) / (1024.0 * 1024.0);
        std::printf("\n");
        Report("memory: loaded drawing + index", mb, "MB", 400, "limit 400 MB");
        benchtiming::ReportFloor("  against the coordinates and texts", mb, ModelFloorBytes(d) / (1024.0 * 1024.0), "MB",
                                 benchtiming::kFloorAim, 1);

        status = ReportWindowPart(dxf, work, argv[0], runs, addFloor, reopenFloor, mb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cad: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
