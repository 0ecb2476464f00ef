// The layer window of a drawing window (图层选择管理器) on a generated base
// drawing of 200,000 entities spread over 300 layers:
//
//   bench_layers [entities] [runs]   (default 200,000 and 5; medians. Run under Xvfb)
//
//   floor    one bare pass over the entities counting them per layer into a
//            hash map; for 全选 the same pass also marking each entity and
//            listing it as picked
//   37520    the command: count, fill the grid, show (limit 100 ms)
//   全选     tick every layer: every counted entity picked (limit 100 ms)
//   刷新     with every layer ticked: recount, refill, keep the picks (limit 100 ms)
// Each is also given as its ratio to the floor (aim under 1.5). The layers of
// the entities follow one another in no order, so no run of one layer helps.
// Each run checks the grid's rows and the number of entities picked.
#include "app/VeltranoApp.h"
#include "bench/BenchTiming.h"
#include "bench/DeleteScenario.h"
#include "bench/ProjectGenerator.h"
#include "drawing/ChildFrame.h"
#include "drawing/DialogCeng.h"
#include "platform/vuravo/VuRaVO.h"
#include "ui/CommandIds.h"
#include "ui/TickList.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

constexpr int kLayers = 300;

// Lines, circles, arcs, polylines, texts and ellipses in turn, each on a
// layer picked by a multiplicative step, so the layers interleave.
DissectCadFile MakeDrawing(int entities)
{
    DissectCadFile d;
    for (int layer = 0; layer < kLayers; ++layer) {
        CAD_LAYER entry;
        entry.strName = "图层-" + std::to_string(layer);
        d.m_mapLayers[entry.strName] = entry;
    }
    for (int i = 0; i < entities; ++i) {
        const double x = (i % 1000) * 100.0, y = (i / 1000) * 100.0;
        std::unique_ptr<CAD_ENTITY> e;
        int kind = 0;
        switch (i % 6) {
        case 0: {
            auto line = std::make_unique<CAD_LINE>();
            line->ptBegin = {x, y};
            line->ptEnd = {x + 80, y};
            e = std::move(line);
            kind = CAD_KIND_LINE;
            break;
        }
        case 1: {
            auto circle = std::make_unique<CAD_CIRCLE>();
            circle->ptCenter = {x, y};
            circle->dbRadius = 20;
            e = std::move(circle);
            kind = CAD_KIND_CIRCLE;
            break;
        }
        case 2: {
            auto arc = std::make_unique<CAD_ARC>();
            arc->ptCenter = {x, y};
            arc->dbRadius = 30;
            arc->dbEndAngle = 90;
            e = std::move(arc);
            kind = CAD_KIND_ARC;
            break;
        }
        case 3: {
            auto polyline = std::make_unique<CAD_LWPOLYLINE>();
            polyline->listPoints = {{x, y}, {x + 50, y}, {x + 50, y + 50}};
            e = std::move(polyline);
            kind = CAD_KIND_LWPOLYLINE;
            break;
        }
        case 4: {
            auto text = std::make_unique<CAD_TEXT>();
            text->ptInsert = {x, y};
            text->dbHeight = 25;
            text->strText = "房间";
            e = std::move(text);
            kind = CAD_KIND_TEXT;
            break;
        }
        default: {
            auto ellipse = std::make_unique<CAD_ELLIPSE>();
            ellipse->ptCenter = {x, y};
            ellipse->ptMajor = {30, 0};
            ellipse->dbRatio = 0.5;
            e = std::move(ellipse);
            kind = CAD_KIND_ELLIPSE;
            break;
        }
        }
        e->id = d.NewId();
        e->strLayer = "图层-" + std::to_string((static_cast<long long>(i) * 7919) % kLayers);
        d.m_arrEntities.push_back(CAD_META{kind, std::move(e)});
    }
    d.RebuildIndex();
    d.ComputeExtents();
    return d;
}

void Tool(CDialogCeng& dialog, int command)
{
    wxCommandEvent event(wxEVT_TOOL, command);
    dialog.GetEventHandler()->ProcessEvent(event);
}

void Require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int entities = argc > 1 ? std::max(1000, std::atoi(argv[1])) : benchtiming::SizeFor(200000, 2000);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : benchtiming::SizeFor(5, 1);
    const fs::path work = benchtiming::MakeWorkFolder("bench_layers");
    if (work.empty())
        return 1;
    int status = 0;
    try {
        const fs::path project = work / "source";
        fs::create_directories(project);
        benchdata::GenerateProject(project, deletescenario::kProjectName, 20, 2);
        ManageFile(platform::ProgramFolder().string()).WriteDrawingFile(project / "YZN1", MakeDrawing(entities));
        std::vector<double> floorTimes, tickFloorTimes, openTimes, tickAllTimes, refreshTimes;
        deletescenario::RunInDrawingWindow(project, work, argv[0], [&](Project&, CVeltranoView& view,
                                                                       DissectCadFile& model, wxEventLoop& loop) {
            CChildFrame* frame = view.GetChildFrame();
            COrdaline* cad = frame->GetCadControl();
            Require(model.m_arrEntities.size() == static_cast<size_t>(entities), "the drawing did not load whole");
            for (int run = 0; run <= runs; ++run) {  // the first run warms the caches
                auto start = std::chrono::steady_clock::now();
                std::unordered_map<std::string, int> perLayer;
                for (const CAD_META& meta : model.m_arrEntities)
                    if (meta.pEntity)
                        ++perLayer[meta.pEntity->strLayer];
                const double floor = Seconds(start);
                Require(perLayer.size() == kLayers, "the floor counted another number of layers");
                // 全选 must do more: each counted entity marked and listed as
                // picked (marks in an array of their own, so that the
                // drawing stays as the command finds it).
                start = std::chrono::steady_clock::now();
                std::unordered_map<std::string, int> perLayerPicked;
                std::vector<const CAD_META*> picks;
                std::vector<char> marks(model.m_arrEntities.size());
                for (size_t i = 0; i < model.m_arrEntities.size(); ++i)
                    if (const CAD_META& meta = model.m_arrEntities[i]; meta.pEntity) {
                        ++perLayerPicked[meta.pEntity->strLayer];
                        marks[i] = 1;
                        picks.push_back(&meta);
                    }
                const double tickFloor = Seconds(start);
                Require(picks.size() == static_cast<size_t>(entities), "the floor picked another number");

                start = std::chrono::steady_clock::now();
                wxCommandEvent command(wxEVT_MENU, cmd::ID_LAYER_MANAGER);
                frame->GetEventHandler()->ProcessEvent(command);
                const double open = Seconds(start);
                CDialogCeng* dialog = frame->LayerDialog();
                Require(dialog && dialog->IsShown(), "37520 showed no layer window");
                Require(dialog->Grid().RowGetCount() == kLayers + 1, "the layer grid holds another number of rows");

                start = std::chrono::steady_clock::now();
                Tool(*dialog, frame::kTickAll);
                const double tickAll = Seconds(start);
                Require(cad->PickCount() == static_cast<size_t>(entities), "全选 picked another number");

                start = std::chrono::steady_clock::now();
                Tool(*dialog, frame::kTickRefresh);
                const double refresh = Seconds(start);
                Require(cad->PickCount() == static_cast<size_t>(entities), "刷新 changed the picks");

                Tool(*dialog, frame::kTickClear);
                Require(!cad->HasPicks(), "取消 left picks");
                deletescenario::RunPending(loop);
                if (run > 0) {
                    floorTimes.push_back(floor);
                    tickFloorTimes.push_back(tickFloor);
                    openTimes.push_back(open);
                    tickAllTimes.push_back(tickAll);
                    refreshTimes.push_back(refresh);
                }
            }
            return 0.0;
        });
        const double floor = Median(floorTimes);
        std::printf("%d entities on %d layers, runs %d (medians)\n", entities, kLayers, runs);
        const double tickFloor = Median(tickFloorTimes);
        std::printf("%-36s %9.3f s\n", "floor (count per layer, hash map)", floor);
        std::printf("%-36s %9.3f s\n", "floor of 全选 (count, mark, list)", tickFloor);
        const struct {
            const char* figure;
            const char* ratio;
            double seconds;
            double floor;
        } figures[] = {
            {"37520 (count and fill)", "37520 / floor", Median(openTimes), floor},
            {"全选", "全选 / its floor", Median(tickAllTimes), tickFloor},
            {"刷新", "刷新 / floor", Median(refreshTimes), floor},
        };
        for (const auto& f : figures) {
            benchtiming::Report(f.figure, f.seconds, "s", 0.1, "limit 0.1 s");
            benchtiming::ReportRatio(f.ratio, f.seconds, f.floor);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_layers: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
