// The default order of the quantity summary (OrderInstallationRows) over the
// 30,000 entries of a 100,000-row project in summary mode 5 (500 floor and
// room pairs), as the fill runs it on its worker.
//
//   bench_category_order [runs]   (default 5 runs, median)
//
//   floor   one std::stable_sort of the same entries by pair (floors and
//           rooms in the order group values are listed), category, name
//           key and size with the same GBK comparison, each entry's keys
//           read from its first row and made for it
//   sort    the stable sort of the floor alone, its keys made beforehand
//           (shown for reference: it reads no entry)
//   order   OrderInstallationRows(5, entries), keys included (aim under
//           0.3 s and under 1.5 times the floor)
//
//   bench_category_order --small   a check run (bench/BenchTiming.h)
//
// Both results are checked against each other, so neither times a no-op.
#include "bench/BenchTiming.h"
#include "Ordaline/Records.h"
#include "platform/TextOrder.h"
#include "tables/fill/SummaryEntries.h"
#include "tables/fill/CategoryOrder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int Rows()
{
    return benchtiming::SizeFor(100000, 2000);
}
int Entries()
{
    return benchtiming::SizeFor(30000, 600);
}
constexpr int kFloors = 25;
constexpr int kRoomsPerFloor = 20;  // 500 floor and room pairs

const char* const kNames[] = {
    "照明配电箱", "动力配电柜", "双管荧光灯", "吸顶灯",     "筒灯",     "应急指示灯", "单控开关",   "双控开关插座",
    "五孔插座",   "空调插座",   "CT200桥架",  "金属线槽",   "镀锌钢管", "PVC管",      "刚性阻燃管", "管内穿线",
    "BV导线",     "电力电缆",   "控制电缆", "接线盒",     "钢套管",   "风机",       "排气扇",     "按钮",
    "接地母线",   "等电位箱",   "灯头盒",   "开关盒",     "桥架支架", "防火封堵"};
const char* const kSizes[] = {"DN15", "DN20", "DN25", "DN32", "DN40", "DN50", "DN100", "BV-2.5", "BV-4",
                              "YJV-4x25", "SC20", "PC25", "300x100", "86型", "", "?", "10A", "16A"};

struct BenchProject {
    std::vector<std::unique_ptr<RowData>> rows;
    std::vector<std::unique_ptr<HUIZONG_VAL>> entries;
    std::vector<HUIZONG_VAL*> order;  // as the fill meets them: map order
};

BenchProject MakeProject()
{
    BenchProject p;
    std::map<std::vector<std::string>, HUIZONG_VAL*> map;
    std::vector<std::vector<std::string>> keys;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const int names = static_cast<int>(std::size(kNames));
    const int sizes = static_cast<int>(std::size(kSizes));
    while (static_cast<int>(keys.size()) < Entries()) {
        const int pair = static_cast<int>(next()) % (kFloors * kRoomsPerFloor);
        std::vector<std::string> key = {std::to_string(pair / kRoomsPerFloor + 1) + "F",
                                        "房间" + std::to_string(pair % kRoomsPerFloor + 1),
                                        kNames[next() % names], kSizes[next() % sizes]};
        if (map.emplace(key, nullptr).second)
            keys.push_back(std::move(key));
    }
    p.entries.reserve(Entries());
    for (auto& [key, entry] : map) {
        p.entries.push_back(std::make_unique<HUIZONG_VAL>());
        entry = p.entries.back().get();
        p.order.push_back(entry);
    }
    p.rows.reserve(Rows());
    for (int i = 0; i < Rows(); ++i) {
        const std::vector<std::string>& key = keys[static_cast<size_t>(i < Entries() ? i : next() % Entries())];
        auto row = std::make_unique<RowData>();
        row->iCount = i + 1;
        row->strFenbu = key[0];
        row->strBuwei = key[1];
        row->strMingcheng = key[2];
        row->strGuige = key[3];
        map[key]->listRow.push_back(row.get());
        p.rows.push_back(std::move(row));
    }
    return p;
}

struct FloorKey {
    size_t pair;
    int bucket;
    std::string name;
    SizeSortKey size;
};

std::vector<FloorKey> FloorKeys(const std::vector<HUIZONG_VAL*>& entries)
{
    std::vector<FloorKey> keys;
    keys.reserve(entries.size());
    std::unordered_map<std::string, size_t> pairs;
    std::vector<std::pair<std::string_view, std::string_view>> values;
    for (const HUIZONG_VAL* entry : entries) {
        const RowData& first = *entry->listRow.front();
        const auto [at, added] = pairs.try_emplace(first.strFenbu + '\n' + first.strBuwei, pairs.size());
        if (added)
            values.emplace_back(first.strFenbu, first.strBuwei);
        keys.push_back({at->second, InstallationBucketOf(first.strMingcheng, first.strGuige),
                        platform::GbkSortKey(InstallationNameKey(first.strMingcheng)), SizeSortKeyOf(first.strGuige)});
    }
    // Floors, and rooms within a floor, in the order group values are
    // listed everywhere (2层 before 10层).
    std::vector<size_t> byValue(values.size());
    std::iota(byValue.begin(), byValue.end(), size_t{0});
    std::sort(byValue.begin(), byValue.end(), [&](size_t a, size_t b) {
        if (const int floor = CompareGroupValues(values[a].first, values[b].first); floor != 0)
            return floor < 0;
        return CompareGroupValues(values[a].second, values[b].second) < 0;
    });
    std::vector<size_t> rank(values.size());
    for (size_t r = 0; r < byValue.size(); ++r)
        rank[byValue[r]] = r;
    for (FloorKey& key : keys)
        key.pair = rank[key.pair];
    return keys;
}

std::vector<HUIZONG_VAL*> FloorSort(const std::vector<HUIZONG_VAL*>& entries, const std::vector<FloorKey>& keys)
{
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const FloorKey& x = keys[a];
        const FloorKey& y = keys[b];
        if (x.pair != y.pair)
            return x.pair < y.pair;
        if (x.bucket != y.bucket)
            return x.bucket < y.bucket;
        if (const int byName = x.name.compare(y.name); byName != 0)
            return byName < 0;
        return x.size < y.size;
    });
    std::vector<HUIZONG_VAL*> sorted;
    sorted.reserve(entries.size());
    for (size_t i : order)
        sorted.push_back(entries[i]);
    return sorted;
}

}  // namespace

int main(int argc, char** argv)
{
    benchtiming::TakeSmallRun(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchtiming::SizeFor(5, 1);
    const BenchProject project = MakeProject();
    std::printf("%d rows, %zu entries, %d floor and room pairs\n", Rows(), project.order.size(),
                kFloors * kRoomsPerFloor);

    std::vector<double> floorTimes;
    std::vector<double> sortTimes;
    std::vector<double> orderTimes;
    std::vector<HUIZONG_VAL*> floorResult;
    std::vector<HUIZONG_VAL*> orderResult;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        const std::vector<FloorKey> keys = FloorKeys(project.order);
        auto sortStart = std::chrono::steady_clock::now();
        floorResult = FloorSort(project.order, keys);
        sortTimes.push_back(benchtiming::Seconds(sortStart));
        floorTimes.push_back(benchtiming::Seconds(start));
        start = std::chrono::steady_clock::now();
        orderResult = OrderInstallationRows(5, project.order);
        orderTimes.push_back(benchtiming::Seconds(start));
    }
    // No two names here share a name key, so both orders agree.
    if (orderResult != floorResult || orderResult.size() != static_cast<size_t>(Entries())) {
        std::fprintf(stderr, "the category order differs from the sorted entries\n");
        return 1;
    }
    const double floor = benchtiming::Median(floorTimes);
    const double order = benchtiming::Median(orderTimes);
    benchtiming::Report("floor: keys and one stable sort", floor, "s", 0.3, "under 0.3 s");
    benchtiming::Report("  of which the sort alone", benchtiming::Median(sortTimes), "s", 0.3, "under 0.3 s");
    benchtiming::Report("OrderInstallationRows, mode 5", order, "s", 0.3, "under 0.3 s");
    benchtiming::ReportRatio("order / floor", order, floor);
    return 0;
}
