// The batch count of one block (批量数数量) on a large drawing: a generated
// floor plan (bench/DxfBenchData.h) of `entities` − 20,000 top-level
// entities read with CCadManage, plus 20,000 references of block "LAMP"
// spread over it: 18,000 places, 2,000 of them with a second reference
// half a unit beside (one device drawn twice), and every tenth place on a
// layer that is off.
//
//   bench_count [entities] [runs]   (default 200,000 entities, 5 runs; medians)
//
//   count          counting::CountBlocks: the shown references of the block,
//                  one point each, none within the join distance of another
//                  (limit 100 ms)
//   floor          the block's references listed beforehand (as any index
//                  of references by block is built with the drawing), then
//                  each shown one's points keyed by the cell of the join
//                  distance they fall in and the keys sorted once: the
//                  least any count must do, every reference visited and
//                  its point set among the others (aim under 1.5)
//   hash grid      the same result in one pass over the entities, each
//                  point checked against the points kept in the cells of a
//                  hash grid around it, and
//   brute force    the same result by comparing every reference with every
//                  point kept so far, both printed for reference
//   with marks     the count plus a measurement element per point, as the
//                  control makes them before it hands them over
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/CountingTools.h"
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
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

int References()
{
    return benchtiming::SizeFor(20000, 500);
}
int Twins()
{
    return benchtiming::SizeFor(2000, 50);
}
constexpr double kJoin = 1.0;

void AddLamps(DissectCadFile& d)
{
    auto block = std::make_unique<CAD_BLOCK>();
    block->strName = "LAMP";
    auto circle = std::make_unique<CAD_CIRCLE>();
    circle->id = d.NewId();
    circle->strLayer = "0";
    circle->dbRadius = 150;
    circle->x1 = circle->y1 = -150;
    circle->x2 = circle->y2 = 150;
    block->listEntities.push_back(CAD_META{CAD_KIND_CIRCLE, std::move(circle)});
    CAD_BLOCK* lamp = block.get();
    d.m_mapBlocks["LAMP"] = std::move(block);
    CAD_LAYER off;
    off.strName = "LAMP-OFF";
    off.bOn = 0;
    d.m_mapLayers[off.strName] = off;

    const int places = References() - Twins();
    const int cols = 180, rows = places / cols;
    const double w = d.dbMaxX - d.dbMinX, h = d.dbMaxY - d.dbMinY;
    auto add = [&](double x, double y, bool off) {
        auto ins = std::make_unique<CAD_INSERT>();
        ins->id = d.NewId();
        ins->strLayer = off ? "LAMP-OFF" : "E-LIGHT";
        ins->strBlockName = "LAMP";
        ins->pBlock = lamp;
        ins->ptInsert = {x, y};
        ins->x1 = x - 150, ins->y1 = y - 150, ins->x2 = x + 150, ins->y2 = y + 150;
        d.m_arrEntities.push_back(CAD_META{CAD_KIND_INSERT, std::move(ins)});
    };
    for (int k = 0; k < places; ++k) {
        const double x = d.dbMinX + w * (k % cols + 0.5) / cols;
        const double y = d.dbMinY + h * (k / cols + 0.5) / rows;
        add(x, y, k % 10 == 9);
        if (k % (places / Twins()) == 0)
            add(x + 0.5, y, false);
    }
    d.RebuildIndex();
}

// Calls `take` with every point of the shown references of block `name`,
// in drawing order.
template <class Take>
void ForEachShownPoint(const DissectCadFile& d, const std::string& name, Take take)
{
    for (const CAD_META& meta : d.m_arrEntities) {
        if (meta.iKind != CAD_KIND_INSERT || !d.IsShown(meta))
            continue;
        const auto& ins = static_cast<const CAD_INSERT&>(*meta.pEntity);
        if (ins.strBlockName != name)
            continue;
        std::vector<CadPoint> points;
        ordaline::counting::InsertPoints(ins, points);
        for (const CadPoint& p : points)
            take(p);
    }
}

bool Near(const CadPoint& p, const CadPoint& q, double tolerance)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    return dx * dx + dy * dy <= tolerance * tolerance;
}

// The same result the slow way: every reference against every point kept.
std::vector<CadPoint> BruteForce(const DissectCadFile& d, const std::string& name, double tolerance)
{
    std::vector<CadPoint> kept;
    ForEachShownPoint(d, name, [&](const CadPoint& p) {
        if (std::none_of(kept.begin(), kept.end(), [&](const CadPoint& q) { return Near(p, q, tolerance); }))
            kept.push_back(p);
    });
    return kept;
}

// The same result in one pass, each point checked only against
// the points kept in the cells of a hash grid (cells of the join distance)
// around it.
std::vector<CadPoint> HashGrid(const DissectCadFile& d, const std::string& name, double tolerance)
{
    std::vector<CadPoint> kept;
    std::unordered_map<std::int64_t, std::vector<CadPoint>> cells;
    const auto cellOf = [&](double v) { return static_cast<std::int64_t>(std::floor(v / tolerance)); };
    const auto key = [](std::int64_t cx, std::int64_t cy) { return cx * 0x100000007LL + cy; };
    ForEachShownPoint(d, name, [&](const CadPoint& p) {
        const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y);
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                const auto cell = cells.find(key(i, j));
                if (cell != cells.end() && std::any_of(cell->second.begin(), cell->second.end(),
                                                       [&](const CadPoint& q) { return Near(p, q, tolerance); }))
                    return;
            }
        kept.push_back(p);
        cells[key(cx, cy)].push_back(p);
    });
    return kept;
}

// The floor's work: every listed reference that is shown, its points keyed
// by cell and the keys sorted once; how many points met a cell already taken.
std::size_t SortReferences(const DissectCadFile& d, const std::vector<const CAD_META*>& references, double tolerance)
{
    std::vector<std::int64_t> cells;
    cells.reserve(references.size());
    std::vector<CadPoint> points;
    for (const CAD_META* meta : references) {
        if (!d.IsShown(*meta))
            continue;
        points.clear();
        ordaline::counting::InsertPoints(static_cast<const CAD_INSERT&>(*meta->pEntity), points);
        for (const CadPoint& p : points) {
            const auto cx = static_cast<std::int64_t>(std::floor(p.x / tolerance));
            const auto cy = static_cast<std::int64_t>(std::floor(p.y / tolerance));
            cells.push_back(cx * 0x100000007LL + cy);
        }
    }
    std::sort(cells.begin(), cells.end());
    return cells.size() - static_cast<std::size_t>(std::unique(cells.begin(), cells.end()) - cells.begin());
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int entities = argc > 1 ? std::max(References() + 1000, std::atoi(argv[1])) : benchtiming::SizeFor(200000, 1000);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : benchtiming::SizeFor(5, 1);
    try {
        const fs::path dxf = benchdata::EnsureFloorPlanDxf("count", entities - References());
        CCadManage manage("");
        int layout = 0;
        if (manage.InsertCadFile(dxf.string(), 0, layout) != 0)
            throw std::runtime_error(manage.LastError());
        DissectCadFile& d = manage.Dissect();
        AddLamps(d);
        std::printf("drawing: %zu top-level entities, %d references of LAMP\n", d.m_arrEntities.size(), References());

        std::vector<const CAD_META*> references;
        for (const CAD_META& meta : d.m_arrEntities)
            if (meta.iKind == CAD_KIND_INSERT && static_cast<const CAD_INSERT&>(*meta.pEntity).strBlockName == "LAMP")
                references.push_back(&meta);
        std::vector<double> count, brute, marks, floor, hashed;
        std::size_t found = 0, foundBrute = 0, foundFloor = 0, hashedRepeats = 0;
        for (int run = 0; run < runs; ++run) {
            auto start = std::chrono::steady_clock::now();
            const auto points = ordaline::counting::CountBlocks(d, {"LAMP"}, kJoin);
            count.push_back(Seconds(start));
            found = points.at("LAMP").size();

            start = std::chrono::steady_clock::now();
            const auto again = ordaline::counting::CountBlocks(d, {"LAMP"}, kJoin);
            for (const CadPoint& p : again.at("LAMP")) {
                CCeliangLine* e = d.NewCeliang();
                e->iFlag = element_kind::kCount;
                e->dbPosX = e->dbBx = e->dbEx = p.x;
                e->dbPosY = e->dbBy = e->dbEy = p.y;
            }
            marks.push_back(Seconds(start));

            start = std::chrono::steady_clock::now();
            hashedRepeats = SortReferences(d, references, kJoin);
            hashed.push_back(Seconds(start));

            start = std::chrono::steady_clock::now();
            foundFloor = HashGrid(d, "LAMP", kJoin).size();
            floor.push_back(Seconds(start));

            start = std::chrono::steady_clock::now();
            foundBrute = BruteForce(d, "LAMP", kJoin).size();
            brute.push_back(Seconds(start));
        }
        if (found != foundBrute || foundFloor != foundBrute)
            throw std::runtime_error("the count and the brute force disagree: " + std::to_string(found) + " against " +
                                     std::to_string(foundBrute) + " (the hash grid " + std::to_string(foundFloor) + ")");
        const double c = Median(count) * 1000, b = Median(brute) * 1000, m = Median(marks) * 1000;
        std::printf("marks counted: %zu (of %d references: twins and references on a layer that is off left out)\n",
                    found, References());
        std::printf("%-14s %9.2f ms   (limit 100 ms)%s\n", "count", c, c > 100 ? "   OVER" : "");
        std::printf("(the floor's sort met %zu points in a cell already taken)\n", hashedRepeats);
        benchtiming::ReportFloor("count against the sorted references", c, Median(hashed) * 1000, "ms", benchtiming::kFloorAim,
                                 2);
        // The hash grid walks every entity: printed for reference.
        std::printf("%-14s %9.2f ms   (reference)\n", "hash grid", Median(floor) * 1000);
        std::printf("%-14s %9.2f ms   (reference; %.1f × the count)\n", "brute force", b, b / c);
        std::printf("%-14s %9.2f ms\n", "with marks", m);
        // A check run's timings judge nothing.
        return c > 100 && !benchtiming::SmallRun() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_count: %s\n", e.what());
        return 1;
    }
}
