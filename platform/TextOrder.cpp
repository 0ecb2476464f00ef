#include "platform/TextOrder.h"

#include "platform/CodePage.h"
#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>

namespace platform {
namespace {

bool IsAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Above every GBK lead byte (0x81-0xFE) and every ASCII byte.
constexpr char kAfterGbk = static_cast<char>(0xFF);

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

int GbkCollation(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return CompareGbkOrder(std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
                           std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

}  // namespace

std::string GbkSortKey(std::string_view utf8)
{
    if (IsAsciiText(utf8))
        return std::string(utf8);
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

void RegisterGbkCollation(Database& db)
{
    const int rc = sqlite3_create_collation_v2(db.Handle(), "GBK", SQLITE_UTF8, nullptr, GbkCollation, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(rc, "cannot register the GBK collation on " + db.Path().string());
}

}  // namespace platform
