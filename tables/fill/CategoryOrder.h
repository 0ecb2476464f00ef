// The default order of the quantity summary's rows when no saved order
// places them: building-services items by category (distribution boxes,
// lights, switches and sockets, trays, conduits, wires, cables, the rest),
// equal names together, names by a key that puts the device word first
// (双控开关插座 sorts as 插座双控开关), and the sizes of one name by their
// text, then by size (DN25 before DN100). Modes that group by room, system or
// floor order each group value on its own, groups in the order group values
// are listed everywhere (CompareGroupValues: 2层 before 10层, "空" last),
// the floor before the room or system within it.
//
// Runs on the fill's worker: it reads only the entries' rows and sorts in
// memory with the GBK text order the sorts of the table use.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct HUIZONG_VAL;

// The entries in category order by the summary mode's builder; another mode
// keeps the given order. Every entry comes back once.
std::vector<HUIZONG_VAL*> OrderInstallationRows(int mode, std::span<HUIZONG_VAL* const> entries);

// The builders of modes 1 to 6: one pass over all entries (by item name), or
// one pass per room, system, floor, floor and room, floor and system.
std::vector<HUIZONG_VAL*> OrderInstallationRowsByName(std::span<HUIZONG_VAL* const> entries);
std::vector<HUIZONG_VAL*> OrderInstallationRowsByBuwei(std::span<HUIZONG_VAL* const> entries);
std::vector<HUIZONG_VAL*> OrderInstallationRowsByXitong(std::span<HUIZONG_VAL* const> entries);
std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbu(std::span<HUIZONG_VAL* const> entries);
std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuBuwei(std::span<HUIZONG_VAL* const> entries);
std::vector<HUIZONG_VAL*> OrderInstallationRowsByFenbuXitong(std::span<HUIZONG_VAL* const> entries);

// The category (1 to 8) of an item by its name and size (项目位置).
int InstallationBucketOf(std::string_view name, std::string_view size);
// The name with its first device word moved to the front.
std::string InstallationNameKey(std::string_view name);

// How sizes of one name are ordered: by the GBK text before the number,
// then by the number (0 when there is none).
struct SizeSortKey {
    std::string text;  // GBK sort bytes
    double number = 0;
    bool operator<(const SizeSortKey& other) const;
};
SizeSortKey SizeSortKeyOf(std::string_view size);
