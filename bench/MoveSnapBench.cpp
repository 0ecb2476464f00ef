// Snapping while an element is dragged (mode 20) over a large floor plan:
// the generated plan of bench/DxfBenchData.h (default 200,000 entities) with
// `elements` measurement elements spread over it (default 20,000: lines,
// trays, arcs, risers and count marks), written once into "bench-data/"
// beside the program folder and reused by later runs (bench_cad shares it).
//
//   bench_movesnap [entities] [elements] [runs]   (medians of `runs` runs, default 3)
//
// Each pointer move of a stretch drag costs what the control does for it:
// the object snap at the pointer (FindSnap, every kind, 8 pixels at room
// level, from the fixed end) and the preview of the dragged element drawn
// to the snap point. 2,000 moves along 20 drags at random places; the
// figure is the cost per move (limit 1 ms), beside the floor of a grid
// lookup: every shown entity's box and every element's ends put once,
// untimed, into the cells of a uniform grid four apertures wide that they
// touch (as any index is built once with the drawing), then per move the
// cells the aperture touches looked up in a hash map and their boxes and
// ends tested against it. Any snap must at least find and test the
// candidates near the pointer; the ratio is aimed under 1.5. The scan of
// every box and end without an index is printed beside it for reference.
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CadIndex.h"
#include "Ordaline/control/CadSnap.h"
#include "Ordaline/control/ViewTransform.h"
#include "bench/BenchTiming.h"
#include "bench/DxfBenchData.h"
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Report;
using benchtiming::Seconds;

constexpr int kWidth = 1600, kHeight = 1000;
constexpr double kAperturePixels = 8;


// Elements as a takeoff leaves them: runs of lines and trays along the
// rooms, some arcs, and marks (risers, counts) at devices.
void AddElements(DissectCadFile& d, int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> xs(d.dbMinX, d.dbMaxX), ys(d.dbMinY, d.dbMaxY), len(500, 6000);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int i = 0; i < count; ++i) {
        CCeliangLine* e = d.NewCeliang();
        const double x = xs(random), y = ys(random), l = len(random);
        const int kind = pick(random);
        e->dbBx = x, e->dbBy = y;
        if (kind < 5) {   // lines and trays, orthogonal
            e->iFlag = kind == 4 ? element_kind::kTray : element_kind::kLine;
            e->dbEx = kind % 2 ? x + l : x, e->dbEy = kind % 2 ? y : y + l;
        } else if (kind == 5) {   // a quarter arc
            e->iFlag = element_kind::kArc;
            e->dbRadii = l / 4, e->dbBeginAngle = 0, e->dbAngle = 90;
            e->dbEx = x - l / 4, e->dbEy = y + l / 4;
        } else {   // risers and count marks
            e->iFlag = kind < 8 ? element_kind::kRiser : element_kind::kCount;
            e->dbEx = x, e->dbEy = y;
        }
        e->dbPosX = (e->dbBx + e->dbEx) / 2, e->dbPosY = (e->dbBy + e->dbEy) / 2;
        d.m_mapCeliang[e->iNum] = e;
    }
}

// The least a snap without an index does per move: every shown entity's
// box against the aperture, and the ends of every element.
int ScanForSnap(const DissectCadFile& d, CadPoint at, double aperture)
{
    int near = 0;
    for (const CAD_META& meta : d.m_arrEntities) {
        if (!d.IsShown(meta))
            continue;
        const CAD_ENTITY& e = *meta.pEntity;
        near += e.x1 - aperture <= at.x && at.x <= e.x2 + aperture && e.y1 - aperture <= at.y &&
                at.y <= e.y2 + aperture;
    }
    for (const auto& [num, e] : d.m_mapCeliang)
        near += std::hypot(e->dbBx - at.x, e->dbBy - at.y) <= aperture ||
                std::hypot(e->dbEx - at.x, e->dbEy - at.y) <= aperture;
    return near;
}

// The floor's index: the shown entities' boxes and the elements' ends
// (each end a box of no size) in the cells of a uniform grid they touch.
class GridFloor {
public:
    GridFloor(const DissectCadFile& d, double cell) : m_cell(cell)
    {
        for (const CAD_META& meta : d.m_arrEntities)
            if (d.IsShown(meta)) {
                const CAD_ENTITY& e = *meta.pEntity;
                Add({e.x1, e.y1, e.x2, e.y2, m_stamps.size(), false});
                m_stamps.push_back(0);
            }
        for (const auto& [num, e] : d.m_mapCeliang) {
            Add({e->dbBx, e->dbBy, e->dbBx, e->dbBy, m_stamps.size(), true});
            Add({e->dbEx, e->dbEy, e->dbEx, e->dbEy, m_stamps.size(), true});
            m_stamps.push_back(0);
        }
    }

    // How many entity boxes and elements (by either end) the aperture
    // around `at` meets, each counted once.
    int Near(CadPoint at, double aperture)
    {
        ++m_query;
        int near = 0;
        for (long long cx = Cell(at.x - aperture); cx <= Cell(at.x + aperture); ++cx)
            for (long long cy = Cell(at.y - aperture); cy <= Cell(at.y + aperture); ++cy) {
                const auto found = m_cells.find(Key(cx, cy));
                if (found == m_cells.end())
                    continue;
                for (const std::size_t i : found->second) {
                    const Box& b = m_boxes[i];
                    if (m_stamps[b.owner] == m_query)
                        continue;
                    const bool meets = b.end ? std::hypot(b.x1 - at.x, b.y1 - at.y) <= aperture
                                             : b.x1 - aperture <= at.x && at.x <= b.x2 + aperture &&
                                                   b.y1 - aperture <= at.y && at.y <= b.y2 + aperture;
                    if (meets) {
                        m_stamps[b.owner] = m_query;
                        ++near;
                    }
                }
            }
        return near;
    }

private:
    struct Box {
        double x1, y1, x2, y2;
        std::size_t owner;   // the entity's or element's stamp
        bool end;            // an element's end, met within the aperture's circle
    };

    long long Cell(double v) const { return static_cast<long long>(std::floor(v / m_cell)); }
    static std::uint64_t Key(long long cx, long long cy)
    {
        return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(cy & 0xffffffffLL);
    }
    void Add(const Box& box)
    {
        m_boxes.push_back(box);
        for (long long cx = Cell(box.x1); cx <= Cell(box.x2); ++cx)
            for (long long cy = Cell(box.y1); cy <= Cell(box.y2); ++cy)
                m_cells[Key(cx, cy)].push_back(m_boxes.size() - 1);
    }

    double m_cell;
    std::uint64_t m_query = 0;
    std::vector<Box> m_boxes;
    std::vector<std::uint64_t> m_stamps;   // per owner, the last query that counted it
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_cells;
};

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int entities = argc > 1 ? std::atoi(argv[1]) : benchtiming::SizeFor(200000, 500);
    const int elementCount = argc > 2 ? std::atoi(argv[2]) : benchtiming::SizeFor(20000, 200);
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : benchtiming::SizeFor(3, 1));
    try {
        const fs::path dxf = benchdata::EnsureFloorPlanDxf("cad", entities);
        CCadManage manage("");
        int layout = 0;
        if (manage.InsertCadFile(dxf.string(), 0, layout) != 0)
            throw std::runtime_error(manage.LastError());
        DissectCadFile& d = manage.Dissect();
        std::mt19937 random(20261213);
        AddElements(d, elementCount, random);

        ordaline::BaseEntityIndex base;
        base.Build(d);
        ordaline::ElementIndex elements;
        elements.Build({&d.m_mapCeliang});
        std::printf("drawing: %zu entities, %zu elements; extents %.0f,%.0f – %.0f,%.0f\n", d.m_arrEntities.size(),
                    d.m_mapCeliang.size(), d.dbMinX, d.dbMinY, d.dbMaxX, d.dbMaxY);

        // Room level: a view about 12 m wide, as a user stretches an element.
        ordaline::ViewTransform view;
        view.SetClientSize(kWidth, kHeight);
        view.FitBox(0, 0, 12000, 7500);
        const double aperture = view.ToWorld(kAperturePixels);
        const double step = view.ToWorld(5);   // a pointer move of 5 pixels

        // 20 drags of 100 moves each, from an element's end at a random place.
        std::vector<CCeliangLine*> all;
        for (const auto& [num, e] : d.m_mapCeliang)
            if (e->iFlag == element_kind::kLine || e->iFlag == element_kind::kTray)
                all.push_back(e);
        std::uniform_int_distribution<std::size_t> which(0, all.size() - 1);
        std::uniform_real_distribution<double> heading(0, 2 * 3.141592653589793);
        struct Move {
            CCeliangLine* element;
            CadPoint at;
        };
        std::vector<Move> moves;
        for (int drag = 0; drag < 20; ++drag) {
            CCeliangLine* e = all[which(random)];
            const double a = heading(random);
            for (int i = 1; i <= 100; ++i)
                moves.push_back({e, {e->dbEx + i * step * std::cos(a), e->dbEy + i * step * std::sin(a)}});
        }

        GridFloor grid(d, 4 * aperture);
        std::vector<std::vector<double>> moveRuns(moves.size()), scanRuns(moves.size()), gridRuns(moves.size());
        int snapped = 0, near = 0, gridNear = 0;
        for (int run = 0; run < runs; ++run) {
            snapped = near = gridNear = 0;
            for (std::size_t i = 0; i < moves.size(); ++i) {
                const Move& m = moves[i];
                const CadPoint fixed{m.element->dbBx, m.element->dbBy};
                auto start = std::chrono::steady_clock::now();
                const ordaline::SnapResult snap =
                    ordaline::FindSnap(d, base, elements, m.at, aperture, ordaline::SNAP_ALL, &fixed);
                CCeliangLine preview = *m.element;
                const CadPoint to = snap.Found() ? snap.pt : m.at;
                preview.dbEx = to.x, preview.dbEy = to.y;
                preview.dbPosX = (preview.dbBx + to.x) / 2, preview.dbPosY = (preview.dbBy + to.y) / 2;
                moveRuns[i].push_back(Seconds(start) * 1000);
                snapped += snap.Found() && preview.dbEx == snap.pt.x;

                start = std::chrono::steady_clock::now();
                near += ScanForSnap(d, m.at, aperture);
                scanRuns[i].push_back(Seconds(start) * 1000);

                start = std::chrono::steady_clock::now();
                gridNear += grid.Near(m.at, aperture);
                gridRuns[i].push_back(Seconds(start) * 1000);
            }
        }
        std::vector<double> move, scan, gridded;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            move.push_back(Median(moveRuns[i]));
            scan.push_back(Median(scanRuns[i]));
            gridded.push_back(Median(gridRuns[i]));
        }
        std::sort(move.begin(), move.end());
        const double moveMedian = Median(move), moveWorst = move.back(), scanMedian = Median(scan),
                     gridMedian = Median(gridded);
        std::printf("\n%zu moves, aperture %.0f mm (%.0f px): %d snapped; the scan met %d, the grid %d\n",
                    moves.size(), aperture, kAperturePixels, snapped, near, gridNear);
        if (near != gridNear)
            throw std::runtime_error("the grid floor and the scan met different boxes");
        Report("snap + preview per move (median)", moveMedian, "ms", 1, "limit 1 ms", 4);
        Report("snap + preview per move (worst)", moveWorst, "ms", 1, "limit 1 ms", 4);
        std::printf("%-36s %9.4f ms\n", "scan without index (median)", scanMedian);
        benchtiming::ReportFloor("  against the grid lookup (median)", moveMedian, gridMedian, "ms",
                                 benchtiming::kFloorAim, 4);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_movesnap: %s\n", e.what());
        return 1;
    }
}
