// Fields of the program's own binary files.
//
// A text is a little-endian int32 byte count followed by that many GBK bytes,
// no terminator, at most kMaxBinaryTextBytes bytes. Numbers are little-endian
// whatever the host. Every reader checks what it reads: a damaged or foreign
// file gives BinaryTextError, never a crash or a huge allocation.
//
// Open the streams in binary mode (std::ios::binary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

constexpr size_t kMaxBinaryTextBytes = 1023;

class BinaryTextError : public std::runtime_error {
public:
    // What the reader met, for a caller that words it for the user (what()
    // is the text for the one who looks into it).
    enum class Kind { Other, Ended, Length, NotGbk };
    explicit BinaryTextError(const std::string& what, Kind kind = Kind::Other)
        : std::runtime_error(what), m_kind(kind) {}
    Kind Reason() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Writes `utf8` converted to GBK. Throws BinaryTextError, having written
// nothing, when the GBK form is longer than kMaxBinaryTextBytes or a character
// has no GBK form; also when the stream fails.
void WriteBinaryText(std::ostream& out, std::string_view utf8);

// Reads one text and returns it as UTF-8. Throws BinaryTextError on a
// negative or oversized count, a short read or bytes that are not GBK.
std::string ReadBinaryText(std::istream& in);

void WriteInt32(std::ostream& out, std::int32_t value);
void WriteInt64(std::ostream& out, std::int64_t value);
void WriteDouble(std::ostream& out, double value);

// Each throws BinaryTextError when the stream ends before the field does.
std::int32_t ReadInt32(std::istream& in);
std::int64_t ReadInt64(std::istream& in);
double ReadDouble(std::istream& in);

}  // namespace platform
