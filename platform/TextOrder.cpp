/*
 * Orders UTF-8 texts by their GBK bytes, or as names whose numerals count as numbers, and lends
 * either kind of comparison to SQLite as a collation. A natural comparison cuts both names into
 * parts with NameParts, which reads one character at a time through NumeralAt, and turns to
 * CompareGbkOrder for text parts and ties. CompareGbkOrder compares the keys that GbkSortKey
 * builds and skips them when both texts are ASCII. RegisterCollation keeps the comparison pointer
 * on the heap, where Collate finds it again at each call from SQLite.
 */
#include "platform/TextOrder.h"

#include "platform/CodePage.h"
#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The cast matters where char is signed: bytes from 0x80 up are negative there and would pass the
// test. An empty text counts as ASCII.
bool IsAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Above every GBK lead byte (0x81-0xFE) and every ASCII byte.
constexpr char kAfterGbk = static_cast<char>(0xFF);

// Judges by the lead byte alone and checks no continuation bytes. A stray continuation byte
// (0x80-0xBF) counts as one byte, so a scan still moves on through broken text; callers cap the
// result by the bytes left.
size_t Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// SQLite gives lengths in bytes and promises no closing zero, so the views are built from pointer
// and length.
int Collate(void* compare, int lengthA, const void* a, int lengthB, const void* b)
{
    return (*static_cast<TextComparison*>(compare))(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

void ForgetComparison(void* compare)
{
    delete static_cast<TextComparison*>(compare);
}

// One part of a name: a number, or a run of characters that are none.
struct NamePart {
    bool number = false;
    std::uint64_t value = 0;
    // Used only when number is false. It is a view into the name, so the name must outlive its
    // parts.
    std::string_view text;
};

// Plain digits and Chinese numerals are kept apart because NameParts does not mix them in one
// number: "3十" becomes 3 and then 10.
enum class NumeralKind { None, Digit, ChineseDigit, ChineseUnit };

struct Numeral {
    NumeralKind kind = NumeralKind::None;
    int value = 0;
    // Bytes the character takes; at least 1, so a scan that adds it moves forward.
    size_t length = 1;
};

// Needs at < text.size(), since it reads the lead byte before any test.
Numeral NumeralAt(std::string_view text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead >= '0' && lead <= '9')
        return {NumeralKind::Digit, lead - '0', 1};
    const std::string_view rest = text.substr(at);
    // Full-width digits, U+FF10 to U+FF19.
    if (rest.size() >= 3 && rest.starts_with("\xEF\xBC")) {
        // The third byte alone tells the digit: 0x93 - 0x90 gives 3.
        const unsigned char last = static_cast<unsigned char>(rest[2]);
        if (last >= 0x90 && last <= 0x99)
            return {NumeralKind::Digit, last - 0x90, 3};
    }
    static constexpr std::pair<std::string_view, int> kDigits[] = {
        {"零", 0}, {"〇", 0}, {"一", 1}, {"二", 2}, {"两", 2}, {"三", 3}, {"四", 4},
        {"五", 5}, {"六", 6}, {"七", 7}, {"八", 8}, {"九", 9}};
    static constexpr std::pair<std::string_view, int> kUnits[] = {{"十", 10}, {"百", 100}, {"千", 1000}};
    for (const auto& [numeral, value] : kDigits)
        if (rest.starts_with(numeral))
            return {NumeralKind::ChineseDigit, value, numeral.size()};
    for (const auto& [numeral, value] : kUnits)
        if (rest.starts_with(numeral))
            return {NumeralKind::ChineseUnit, value, numeral.size()};
    // A character cut off by the end of the text gets only the bytes left, so the scan cannot step
    // past the end.
    return {NumeralKind::None, 0, std::min(Utf8Length(lead), text.size() - at)};
}

// Numbers past this all count as this one: no name numbers that far.
constexpr std::uint64_t kLargestNumber = 1000000000000000000ULL;

// Both arguments are at most 10^18 here, so the plain sum stays below 2^64 before the cap is
// applied.
std::uint64_t AddCapped(std::uint64_t a, std::uint64_t b)
{
    return std::min(a + b, kLargestNumber);
}

// The division finds an overflow before the product is formed; testing b first keeps a zero from
// being divided by.
std::uint64_t MultiplyCapped(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > kLargestNumber / b ? kLargestNumber : std::min(a * b, kLargestNumber);
}

// Each byte of the text falls into exactly one part. Two text parts never stand side by side, but
// two numbers can.
std::vector<NamePart> NameParts(std::string_view text)
{
    std::vector<NamePart> parts;
    size_t at = 0;
    while (at < text.size()) {
        const Numeral first = NumeralAt(text, at);
        if (first.kind == NumeralKind::None) {
            const size_t start = at;
            for (Numeral next = first; at < text.size() && next.kind == NumeralKind::None;) {
                at += next.length;
                if (at < text.size())
                    next = NumeralAt(text, at);
            }
            parts.push_back({false, 0, text.substr(start, at - start)});
            continue;
        }
        // Digits follow one another as the places of a number; a Chinese
        // unit multiplies the digit before it (十 alone is ten).
        const bool chinese = first.kind != NumeralKind::Digit;
        // total sums the finished unit groups and section holds the digits since the last unit.
        // 二百三十五 goes 2, 200, 3, 230, 5 and ends as 230 + 5 = 235.
        std::uint64_t total = 0;
        std::uint64_t section = 0;
        bool afterDigit = false;
        while (at < text.size()) {
            const Numeral numeral = NumeralAt(text, at);
            if (numeral.kind == NumeralKind::None || (numeral.kind != NumeralKind::Digit) != chinese)
                break;
            if (numeral.kind == NumeralKind::ChineseUnit) {
                total = AddCapped(total, MultiplyCapped(afterDigit ? section : 1, numeral.value));
                section = 0;
                afterDigit = false;
            } else {
                // 零 needs no case of its own: in 一百零五 it leaves a section of 0, then 五 makes 0 *
                // 10 + 5, so the number is 105.
                section = afterDigit ? AddCapped(MultiplyCapped(section, 10), numeral.value) : numeral.value;
                afterDigit = true;
            }
            at += numeral.length;
        }
        parts.push_back({true, AddCapped(total, section), {}});
    }
    return parts;
}

}  // namespace

std::string GbkSortKey(std::string_view utf8)
{
    if (IsAsciiText(utf8))
        return std::string(utf8);
    // The whole text is tried first, since going character by character costs a thrown exception
    // for each one GBK lacks.
    try {
        return Utf8ToGbk(utf8);
    } catch (const CodePageError&) {
        // Character by character: the ones GBK holds keep their place.
    }
    std::string key;
    key.reserve(utf8.size() + 4);
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view character = utf8.substr(i, length);
        try {
            key += Utf8ToGbk(character);
        } catch (const CodePageError&) {
            // The marker lifts the character above the GBK ones, and its own UTF-8 bytes after the
            // marker order such characters among themselves.
            key += kAfterGbk;
            key += character;
        }
        i += length;
    }
    return key;
}

int CompareGbkOrder(std::string_view a, std::string_view b)
{
    if (IsAsciiText(a) && IsAsciiText(b))
        return a.compare(b);
    return GbkSortKey(a).compare(GbkSortKey(b));
}

int CompareNaturalOrder(std::string_view a, std::string_view b)
{
    const std::vector<NamePart> left = NameParts(a);
    const std::vector<NamePart> right = NameParts(b);
    for (size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const NamePart& x = left[i];
        const NamePart& y = right[i];
        if (x.number != y.number)
            return x.number ? -1 : 1;
        if (x.number) {
            if (x.value != y.value)
                return x.value < y.value ? -1 : 1;
        } else if (const int byText = CompareGbkOrder(x.text, y.text); byText != 0) {
            return byText;
        }
    }
    // All shared parts were equal, so the name with fewer parts comes first: "A" before "A1".
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    if (const int whole = CompareGbkOrder(a, b); whole != 0)
        return whole;
    // Different texts could still share a key; comparing their bytes keeps 0 for equal texts only.
    return a.compare(b);
}

void RegisterCollation(Database& db, const char* name, TextComparison compare)
{
    // SQLite calls ForgetComparison when the collation is replaced or the
    // connection closes; a registration that fails leaves it to us.
    auto* held = new TextComparison(compare);
    const int rc = sqlite3_create_collation_v2(db.Handle(), name, SQLITE_UTF8, held, Collate, ForgetComparison);
    if (rc != SQLITE_OK) {
        delete held;
        throw DbError(rc, std::string("cannot register the ") + name + " collation on " + db.Path().string());
    }
}

void RegisterGbkCollation(Database& db)
{
    RegisterCollation(db, "GBK", CompareGbkOrder);
}

}  // namespace platform
