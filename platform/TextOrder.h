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

// The order of names that number what they name, as floors and rooms do:
// each run of digits (ASCII or full-width), and each run of the Chinese
// numerals 零〇一二两三四五六七八九 with 十百千, counts as its number, so
// "2层" comes before "10层" and "二层" before "十层"; a number comes before
// a text, and texts compare as CompareGbkOrder. Names whose parts all
// compare equal ("2F", "02F") are ordered by CompareGbkOrder of the whole,
// so only equal texts compare 0. The empty text comes first.
int CompareNaturalOrder(std::string_view a, std::string_view b);

class Database;
// A comparison of two UTF-8 texts: <0, 0 or >0.
using TextComparison = int (*)(std::string_view, std::string_view);
// Registers `compare` as the collation `name` on the connection; texts are
// then ordered with "ORDER BY column COLLATE name". Registering again is
// harmless while no statement of the connection runs.
void RegisterCollation(Database& db, const char* name, TextComparison compare);
// Registers the collation "GBK" (CompareGbkOrder) on the connection.
void RegisterGbkCollation(Database& db);

}  // namespace platform
