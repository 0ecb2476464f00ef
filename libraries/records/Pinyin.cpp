/*
 * Matches GBK item names against typed pinyin initials or Chinese text. PinyinInitialMatch walks
 * both texts character by character and asks PinyinInitialOf for the initial of a two-byte
 * character, which searches the table that BuildPinyinInitialTable makes once and shares.
 */
#include "libraries/records/Pinyin.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <string>

namespace {

// Bytes of 0x80 or more come back unchanged, so the first byte of a Chinese character survives.
unsigned char PinyinLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

const std::array<PinyinInitialRange, 23>& BuildPinyinInitialTable()
{
    // The first character of each initial in the standard's pinyin order;
    // their codes come from the code page itself, so the table and the
    // texts it is used on can never disagree.
    static const std::array<PinyinInitialRange, 23> table = [] {
        // Runs parallel to kLetters, and must stay in ascending code order for the binary search
        // in PinyinInitialOf.
        constexpr const char* kFirsts[] = {"啊", "芭", "擦", "搭", "蛾", "发", "噶", "哈", "击", "喀", "垃", "妈",
                                           "拿", "哦", "啪", "期", "然", "撒", "塌", "挖", "昔", "压", "匝"};
        constexpr char kLetters[] = "abcdefghjklmnopqrstwxyz";
        auto code = [](const char* utf8) {
            const std::string gbk = platform::Utf8ToGbk(utf8);
            // A plain char may be signed, so both bytes go through unsigned char: 啊, 0xB0 0xA1,
            // gives 0xB0A1.
            return static_cast<unsigned>(static_cast<unsigned char>(gbk[0])) * 256u +
                   static_cast<unsigned char>(gbk[1]);
        };
        std::array<PinyinInitialRange, 23> rows{};
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].low = code(kFirsts[i]);
            rows[i].letter = kLetters[i];
            // A range ends just below the next one's start; the last has no successor and is
            // closed by 座 below.
            if (i > 0)
                rows[i - 1].high = rows[i].low - 1;
        }
        rows.back().high = code("座");
        return rows;
    }();
    return table;
}

char PinyinInitialOf(unsigned code)
{
    const auto& table = BuildPinyinInitialTable();
    // Finds the first range starting above the code; the one before it is the candidate. 管 is
    // 0xB9DC, h starts at 0xB9FE, so the g range is taken.
    const auto it = std::upper_bound(table.begin(), table.end(), code,
                                     [](unsigned c, const PinyinInitialRange& r) { return c < r.low; });
    if (it == table.begin())
        return 0;
    const PinyinInitialRange& row = *(it - 1);
    return code <= row.high ? row.letter : 0;
}

bool PinyinInitialMatch(std::string_view candidate, std::string_view typed)
{
    if (candidate.empty() || typed.empty())
        return false;
    auto byte = [](std::string_view text, size_t at) { return static_cast<unsigned char>(text[at]); };
    // A GBK second byte can be below 0x80; typed text with such a character takes the walk further
    // down, which compares both bytes.
    if (std::all_of(typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Whole characters only: a hit may not start on a second byte.
        for (size_t j = 0; j + typed.size() <= candidate.size(); j += byte(candidate, j) >= 0x80 ? 2 : 1)
            if (candidate.compare(j, typed.size(), typed) == 0)
                return true;
        return false;
    }
    size_t k = 0;  // typed bytes matched so far
    size_t j = 0;
    while (k < typed.size() && j < candidate.size()) {
        const unsigned char t = PinyinLower(byte(typed, k));
        const unsigned char c = PinyinLower(byte(candidate, j));
        // A first byte cut off at the end of the text counts as a single byte, so no read goes
        // past the end.
        const bool candidateWide = c >= 0x80 && j + 1 < candidate.size();
        const size_t candidateStep = candidateWide ? 2 : 1;
        bool matched = false;
        size_t typedStep = 1;
        if (t >= 0x80) {
            typedStep = 2;
            matched = candidateWide && k + 1 < typed.size() && byte(candidate, j + 1) == byte(typed, k + 1) &&
                      c == byte(typed, k);
        } else if (candidateWide) {
            matched = PinyinInitialOf(static_cast<unsigned>(c) * 256u + byte(candidate, j + 1)) ==
                      static_cast<char>(t);
        } else {
            matched = c == t;
        }
        // The candidate moves on even after a failure. With "gd" and 钢管道, 钢 matches g, 管 fails d,
        // and the run restarts at 道, so there is no match.
        j += candidateStep;
        if (matched)
            k += typedStep;
        else
            k = 0;  // again from the typed text's start, after the failed character
    }
    // A run cut short by the candidate's end leaves k below the typed length and does not count.
    return k == typed.size();
}
