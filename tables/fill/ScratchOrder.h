// Orderings worked out by the settings database: the items go into the
// scratch table Linshi_Paixu under a number each, and come back as numbers
// in the order of an ORDER BY. Every user of the table calls this one
// routine, so the protocol (empty it, fill it, read it ordered) and the text
// order (GBK, see platform/TextOrder.h) are the same for all.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class Database;
}

// A value of one of the scratch table's columns: a text, or the number of
// fFudian.
using ScratchValue = std::variant<std::string, double>;

// One item: its number (unique among the items of one ordering) and its
// values, one per column of the ordering.
struct ScratchItem {
    int id = 0;
    std::vector<ScratchValue> values;
};

// How an ordering compares texts: by their GBK bytes, or as group values
// are listed (CompareGroupValues: 2层 before 10层, the empty text last).
enum class ScratchTextOrder { Gbk, GroupValues };

// Empties Linshi_Paixu, stores the items with their values in `columns` and
// returns their numbers ordered by `keys` (columns of the table, ascending;
// texts compared as `texts` says). Items with equal keys keep their given order.
// Without keys, or with fewer than two items, the items keep their order.
// Column names must be columns of Linshi_Paixu (std::invalid_argument
// otherwise); store failures throw platform::DbError with the table left as
// it was.
std::vector<int> OrderThroughScratchTable(platform::Database& settings, std::span<const std::string> columns,
                                          const std::vector<ScratchItem>& items, std::span<const std::string> keys,
                                          ScratchTextOrder texts = ScratchTextOrder::Gbk);
