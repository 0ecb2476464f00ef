// Finding item names by the initials of their pinyin: "gd" finds 管道.
//
// Both texts are GBK bytes (a byte of 0x80 or more starts a two-byte
// character); UTF-8 texts go through platform::Utf8ToGbk first.
#pragma once

#include <array>
#include <string_view>

// One initial letter and the GB2312 level-1 codes (first byte × 256 +
// second byte) whose readings start with it.
struct PinyinInitialRange {
    unsigned low;
    unsigned high;
    char letter;
};

// The 23 ranges, a b c d e f g h j k l m n o p q r s t w x y z, contiguous
// from 0xB0A1 (啊) to 0xD7F9 (座); made on first use and kept.
const std::array<PinyinInitialRange, 23>& BuildPinyinInitialTable();

// The initial of a two-byte character's code, or 0 for a code no range holds
// (symbols, full-width forms, level-2 characters).
char PinyinInitialOf(unsigned code);

// Whether `candidate` matches what was typed: all Chinese typed text as a
// part of the candidate; otherwise, ASCII letters compared without case, each
// typed letter matching the same letter or a character of that initial, the
// typed characters matching consecutive characters of the candidate from
// the first place the first one matches (a failed run starts again after the
// character that failed). An empty text matches nothing.
bool PinyinInitialMatch(std::string_view candidate, std::string_view typed);
