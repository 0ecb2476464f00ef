// The duplicate search of the drawing control (COrdaline::FindChongfu, mode
// 0: select the repeats) on a generated building-services plan:
//
//   bench_chongfu [elements] [runs]   (default 50,000 elements, 5 runs; medians)
//
// The plan: 40 × 25 rooms of 6 m × 4.5 m (millimetres), each with a
// ceiling light, two sockets and a switch (count marks), the wires from the
// switch to the light and along the wall to the sockets (lines and an arc),
// a riser in every fifth room, and supply and return pipes along the
// corridors in 3 m lines; rooms repeat until the count is reached. About 5 %
// of the elements are drawn twice: copies, copies drawn the other way
// round, and copies a few millimetres off (within the 10 mm repeat
// distance). The control has no window: the search, the selection it makes
// and the events it would send are what is timed.
//
// Figures, each beside its limit or floor and the ratio:
//   FindChongfu      the search and the selection (limit 200 ms)
//   grid search      ordaline::joint::FindDuplicates alone
//   hash floor       every element's kind and ends, the ends in an order
//                    that does not depend on the drawing direction and each
//                    coordinate rounded to the repeat distance, put into a
//                    hash set once. Any search for repeats must at least
//                    read every element's ends and look each up among those
//                    kept, which is one hash insert per element; the grid
//                    search and FindChongfu stand beside it (aim under 1.5).
//   pairwise scan    every element held against every kept one before it,
//                    once, which checks what the grid finds; with more than
//                    60,000 elements a sample of the first 20,000 is scanned
//                    and the time scaled by the square of the ratio.
#include "Ordaline/CadModel.h"
#include "Ordaline/Records.h"
#include "Ordaline/control/JointTools.h"
#include "Ordaline/control/Ordaline.h"
#include "bench/BenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct Plan {
    std::unique_ptr<CCadManage> manage = std::make_unique<CCadManage>(std::string());
    int repeats = 0;
    DissectCadFile& Model() { return manage->Dissect(); }
};

CCeliangLine* Make(Plan& plan, int kind, double bx, double by, double ex, double ey)
{
    CCeliangLine* e = plan.Model().NewCeliang();
    e->iFlag = kind;
    e->dbBx = bx, e->dbBy = by, e->dbEx = ex, e->dbEy = ey;
    e->dbPosX = (bx + ex) / 2, e->dbPosY = (by + ey) / 2;
    e->iRowNum = 1 + e->iNum % 40;
    plan.Model().m_mapCeliang[e->iNum] = e;
    return e;
}

CCeliangLine* Mark(Plan& plan, int kind, double x, double y)
{
    return Make(plan, kind, x, y, x, y);
}

void Generate(Plan& plan, int count)
{
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> off(-4, 4);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<CCeliangLine*> made;
    const auto add = [&](CCeliangLine* e) {
        made.push_back(e);
        // One in twenty drawn again: as it was, the other way round, or a
        // few millimetres off.
        if (percent(random) >= 5)
            return;
        ++plan.repeats;
        const int how = percent(random) % 3;
        double bx = e->dbBx, by = e->dbBy, ex = e->dbEx, ey = e->dbEy;
        if (how == 1)
            std::swap(bx, ex), std::swap(by, ey);
        if (how == 2)
            bx += off(random), by += off(random), ex += off(random), ey += off(random);
        CCeliangLine* copy = Make(plan, e->iFlag, bx, by, ex, ey);
        if (e->iFlag == element_kind::kArc) {
            copy->dbRadii = e->dbRadii, copy->dbAngle = e->dbAngle, copy->dbBeginAngle = e->dbBeginAngle;
            copy->dbPosX = e->dbPosX, copy->dbPosY = e->dbPosY;
        }
    };
    const double w = 6000, h = 4500;
    for (int room = 0; static_cast<int>(plan.Model().m_mapCeliang.size()) < count; ++room) {
        const int col = room % 40, row = (room / 40) % 25, floor = room / 1000;
        const double x = col * w + floor * 300000.0, y = row * h;
        add(Mark(plan, element_kind::kCount, x + w / 2, y + h / 2));          // light
        add(Mark(plan, element_kind::kCount, x + 300, y + 1200));             // sockets
        add(Mark(plan, element_kind::kCount, x + w - 300, y + 1200));
        add(Mark(plan, element_kind::kCount, x + 300, y + h - 300));          // switch
        add(Make(plan, element_kind::kLine, x + 300, y + h - 300, x + w / 2, y + h - 300));   // switch to light
        add(Make(plan, element_kind::kLine, x + w / 2, y + h - 300, x + w / 2, y + h / 2));
        add(Make(plan, element_kind::kLine, x + 300, y + 1200, x + w - 300, y + 1200));      // along the wall
        CCeliangLine* arc = Make(plan, element_kind::kArc, x + w - 300, y + 1200, x + w / 2, y + h / 2);
        arc->dbRadii = 2000, arc->dbAngle = 60, arc->dbBeginAngle = 90;
        add(arc);
        if (room % 5 == 0)
            add(Mark(plan, element_kind::kRiser, x + 200, y + 200));
        // The corridor pipes under the room, in 3 m lines.
        for (double s = 0; s < w; s += 3000) {
            add(Make(plan, element_kind::kLine, x + s, y + 100, x + s + 3000, y + 100));
            add(Make(plan, element_kind::kLine, x + s, y + 250, x + s + 3000, y + 250));
        }
    }
}

// Every element held against every kept one before it, in number order.
std::size_t Pairwise(const std::vector<CCeliangLine*>& elements, double tolerance)
{
    std::vector<CCeliangLine*> kept;
    std::size_t repeats = 0;
    for (CCeliangLine* e : elements) {
        const bool repeat = std::any_of(kept.begin(), kept.end(), [&](CCeliangLine* k) {
            return ordaline::joint::SameElement(*k, *e, tolerance);
        });
        if (repeat)
            ++repeats;
        else
            kept.push_back(e);
    }
    return repeats;
}

// The floor: the elements' keys into a hash set, once; how many sets
// of ends were already there.
std::size_t HashedKeys(const std::vector<CCeliangLine*>& elements, double tolerance)
{
    const auto cell = [tolerance](double v) { return static_cast<long long>(std::llround(v / tolerance)); };
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(elements.size());
    std::size_t repeats = 0;
    for (const CCeliangLine* e : elements) {
        long long a[2] = {cell(e->dbBx), cell(e->dbBy)}, b[2] = {cell(e->dbEx), cell(e->dbEy)};
        if (b[0] < a[0] || (b[0] == a[0] && b[1] < a[1]))
            std::swap(a, b);
        std::uint64_t key = static_cast<std::uint64_t>(e->iFlag);
        for (const long long v : {a[0], a[1], b[0], b[1]})
            key = key * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(v);
        repeats += !seen.insert(key).second;
    }
    return repeats;
}

// Over its reference (the limit, or the scan it must beat) is marked.
void Report(const char* what, double seconds, const char* against, double reference)
{
    const double ratio = reference > 0 ? seconds / reference : 0.0;
    std::printf("%-16s %9.1f ms   %-14s %9.1f ms   ratio %.3f%s\n", what, seconds * 1000, against, reference * 1000,
                ratio, ratio > 1 ? "   OVER" : "");
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : benchtiming::SizeFor(50000, 1000);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : benchtiming::SizeFor(5, 1);
    Plan plan;
    Generate(plan, count);
    std::vector<CCeliangLine*> elements;
    for (const auto& [num, e] : plan.Model().m_mapCeliang)
        elements.push_back(e);
    const double tolerance = 10;
    std::printf("%zu elements, %d drawn twice, repeat distance %.0f mm\n", elements.size(), plan.repeats, tolerance);

    auto control = std::make_unique<COrdaline>();
    control->SetModel(plan.manage.get());
    control->SetPrecisionSettings({0, static_cast<float>(tolerance), 0});
    std::vector<double> full, grid, hashed;
    std::size_t hashedRepeats = 0;
    std::size_t selected = 0, found = 0;
    for (int r = 0; r < runs; ++r) {
        control->QuXiaoXuanZe();
        auto start = std::chrono::steady_clock::now();
        control->FindChongfu(0, nullptr);
        full.push_back(benchtiming::Seconds(start));
        selected = control->SelectionCount();

        start = std::chrono::steady_clock::now();
        found = ordaline::joint::FindDuplicates(elements, tolerance).size();
        grid.push_back(benchtiming::Seconds(start));

        start = std::chrono::steady_clock::now();
        hashedRepeats = HashedKeys(elements, tolerance);
        hashed.push_back(benchtiming::Seconds(start));
    }

    const std::size_t sample = elements.size() > 60000 ? 20000 : elements.size();
    const std::vector<CCeliangLine*> scanned(elements.begin(), elements.begin() + static_cast<long>(sample));
    auto start = std::chrono::steady_clock::now();
    const std::size_t pairwise = Pairwise(scanned, tolerance);
    const double scale = static_cast<double>(elements.size()) / static_cast<double>(sample);
    const double floor = benchtiming::Seconds(start) * scale * scale;

    std::printf("selected %zu, grid found %zu, pairwise found %zu%s, the hash floor met %zu\n", selected, found,
                pairwise, sample < elements.size() ? " (in the sample)" : "", hashedRepeats);
    const double hashFloor = benchtiming::Median(hashed);
    Report("FindChongfu", benchtiming::Median(full), "limit", 0.2);
    std::printf("%-16s %9.1f ms\n", "pairwise scan", floor * 1000);
    benchtiming::ReportFloor("FindChongfu", benchtiming::Median(full) * 1000, hashFloor * 1000, "ms");
    benchtiming::ReportFloor("grid search", benchtiming::Median(grid) * 1000, hashFloor * 1000, "ms");
    control->SetModel(nullptr);
    control->QuXiaoXuanZe();
    return selected == found && (sample < elements.size() || found == pairwise) ? 0 : 1;
}
