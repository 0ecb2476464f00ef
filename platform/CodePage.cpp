#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <clocale>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

namespace platform {
namespace {

// Files written on Windows use code page 936, where byte 0x80 is the euro
// sign. glibc's "CP936" is an alias of its "GBK" table, and that table maps
// 0x80 <-> U+20AC exactly like Windows (a test pins this down). We ask for
// "CP936" so the intent survives a C library whose plain "GBK" lacks the euro.
constexpr const char* kGbkName = "CP936";

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// One descriptor per direction and thread: iconv_t carries shift state and
// must not be shared between threads, and opening one per call is slow.
class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Descriptor() {
        if (cd_ != kNoDescriptor) iconv_close(cd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    iconv_t Get() const {
        if (cd_ == kNoDescriptor)
            throw CodePageError("the C library cannot convert between UTF-8 and CP936");
        return cd_;
    }

private:
    iconv_t cd_;
};

iconv_t ToGbk() {
    thread_local Descriptor d(kGbkName, "UTF-8");
    return d.Get();
}

iconv_t ToUtf8() {
    thread_local Descriptor d("UTF-8", kGbkName);
    return d.Get();
}

// Length of the well-formed UTF-8 sequence starting at text[pos], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t pos) noexcept {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return 1;
    size_t len;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - pos < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    return len;
}

std::string HexBytes(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

std::string Convert(iconv_t cd, std::string_view in, const char* failure) {
    std::string out;
    if (in.empty()) return out;

    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // forget any earlier state
    // GBK to UTF-8 grows by at most 3/2, UTF-8 to GBK never grows.
    out.resize(in.size() * 2 + 8);
    size_t used = 0;
    // iconv's interface is not const-correct; it never writes through inbuf.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool flushed = false;
    while (!flushed) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        // Once the input is used up, one call without input flushes any
        // pending state.
        const bool flushing = srcLeft == 0;
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                                   : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) {
            flushed = flushing;
        } else if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // EILSEQ: bad or unconvertible input; EINVAL: input cut off.
            const size_t at = in.size() - srcLeft;
            throw CodePageError(std::string(failure) + " at byte " + std::to_string(at) + " (" +
                                HexBytes(in.substr(at, 4)) + ")");
        }
    }
    out.resize(used);
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view text) noexcept {
    for (size_t pos = 0; pos < text.size();) {
        const size_t len = Utf8SequenceLength(text, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

size_t Utf8CharacterCount(std::string_view text) noexcept {
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    return count;
}

std::string Utf8ToGbk(std::string_view utf8) {
    // Validate first, so that iconv's one error code can only mean
    // "no GBK form" and the message says which problem it is.
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t len = Utf8SequenceLength(utf8, pos);
        if (len == 0)
            throw CodePageError("text is not valid UTF-8 at byte " + std::to_string(pos) + " (" +
                                HexBytes(utf8.substr(pos, 4)) + ")");
        pos += len;
    }
    return Convert(ToGbk(), utf8, "character has no GBK form");
}

std::string GbkToUtf8(std::string_view gbk) {
    // Bytes below 0x80 are ASCII in both: codes, units and sizes, most of a
    // library file's texts, need no conversion call.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(gbk);
    return Convert(ToUtf8(), gbk, "text is not valid GBK");
}

void UseUtf8CharacterLocale()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace platform
