// The order in which the program sorts texts for people: by their GBK bytes.
// ASCII keeps its order, and the common Chinese characters (the first level
// of GB 2312) come in pinyin order, which is what estimators expect of a
// sorted list of names, rooms or sizes. The same comparison serves sorts in
// memory and ORDER BY on a connection, so both give one order.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The bytes a text sorts by: its GBK form. A character that GBK cannot hold
// (and a byte that is not UTF-8) sorts after every GBK character, by its
// UTF-8 bytes, so no text is refused.
std::string GbkSortKey(std::string_view utf8);

// <0, 0 or >0 as `a` sorts before, with or after `b`.
int CompareGbkOrder(std::string_view a, std::string_view b);

class Database;
// Registers the collation "GBK" (CompareGbkOrder) on the connection; texts
// are then ordered with "ORDER BY column COLLATE GBK". Registering again is
// harmless while no statement of the connection runs.
void RegisterGbkCollation(Database& db);

}  // namespace platform
