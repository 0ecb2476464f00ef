/*
 * Turns numbers and texts into the bytes of the program's binary files and back. Numbers, the
 * length before each text included, go through one pair of templates that handle unsigned integers
 * byte by byte; signed and real values are first recast to the unsigned type of the same size.
 * Number and text bytes alike pass through one write and one read helper, which report stream
 * failures as BinaryTextError. Fields carry no type mark, so they must be read in the order they
 * were written.
 */
#include "platform/BinaryText.h"

#include "platform/CodePage.h"

#include <bit>
#include <istream>
#include <limits>
#include <ostream>

namespace platform {
namespace {

static_assert(std::numeric_limits<double>::is_iec559, "doubles are stored as IEEE 754");

// A stream may have been told to throw on failure; report that the same way
// as our own checks so callers catch one type.
void WriteBytes(std::ostream& out, const char* data, size_t size) {
    try {
        out.write(data, static_cast<std::streamsize>(size));
    } catch (const std::ios_base::failure& e) {
        throw BinaryTextError(std::string("cannot write: ") + e.what());
    }
    if (!out) throw BinaryTextError("cannot write");
}

// The byte count decides, not the stream state, so a stream set to throw and one that is not give
// the same error. An empty text asks for 0 bytes and passes.
void ReadBytes(std::istream& in, char* data, size_t size, const char* field) {
    std::streamsize got = 0;
    try {
        in.read(data, static_cast<std::streamsize>(size));
        got = in.gcount();
    } catch (const std::ios_base::failure&) {
        got = in.gcount();
    }
    if (got != static_cast<std::streamsize>(size))
        throw BinaryTextError(std::string("file ends inside ") + field, BinaryTextError::Kind::Ended);
}

template <class U>
void WriteLittleEndian(std::ostream& out, U value) {
    char bytes[sizeof(U)];
    // The lowest byte goes first: the 32-bit value 1023 (0x3FF) is stored as FF 03 00 00.
    for (size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    WriteBytes(out, bytes, sizeof bytes);
}

template <class U>
U ReadLittleEndian(std::istream& in, const char* field) {
    char bytes[sizeof(U)];
    ReadBytes(in, bytes, sizeof bytes, field);
    U value = 0;
    // Without the step through unsigned char, a byte such as 0xFF could widen as -1 and set all
    // the higher bits.
    for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

}  // namespace

void WriteBinaryText(std::ostream& out, std::string_view utf8) {
    std::string gbk;
    try {
        gbk = Utf8ToGbk(utf8);
    } catch (const CodePageError& e) {
        throw BinaryTextError(std::string("text cannot be stored: ") + e.what());
    }
    // The limit counts GBK bytes: 500 Chinese characters of two bytes each take 1000 and fit, 600
    // take 1200 and are refused. The check comes before the length is written, so a refused text
    // leaves no half field.
    if (gbk.size() > kMaxBinaryTextBytes)
        throw BinaryTextError("text is " + std::to_string(gbk.size()) + " bytes long, at most " +
                              std::to_string(kMaxBinaryTextBytes) + " can be stored");
    WriteInt32(out, static_cast<std::int32_t>(gbk.size()));
    WriteBytes(out, gbk.data(), gbk.size());
}

std::string ReadBinaryText(std::istream& in) {
    const std::int32_t count = ReadInt32(in);
    // The sign is tested before the cast, which would turn -1 into a huge size, and the range
    // before the allocation, so a damaged count cannot claim much memory.
    if (count < 0 || static_cast<size_t>(count) > kMaxBinaryTextBytes)
        throw BinaryTextError("text length " + std::to_string(count) + " is out of range",
                              BinaryTextError::Kind::Length);
    std::string gbk(static_cast<size_t>(count), '\0');
    ReadBytes(in, gbk.data(), gbk.size(), "a text");
    try {
        return GbkToUtf8(gbk);
    } catch (const CodePageError& e) {
        throw BinaryTextError(std::string("stored text is damaged: ") + e.what(), BinaryTextError::Kind::NotGbk);
    }
}

void WriteInt32(std::ostream& out, std::int32_t value) {
    WriteLittleEndian(out, static_cast<std::uint32_t>(value));
}

void WriteInt64(std::ostream& out, std::int64_t value) {
    WriteLittleEndian(out, static_cast<std::uint64_t>(value));
}

void WriteDouble(std::ostream& out, double value) {
    WriteLittleEndian(out, std::bit_cast<std::uint64_t>(value));
}

std::int32_t ReadInt32(std::istream& in) {
    return static_cast<std::int32_t>(ReadLittleEndian<std::uint32_t>(in, "a 32-bit number"));
}

std::int64_t ReadInt64(std::istream& in) {
    return static_cast<std::int64_t>(ReadLittleEndian<std::uint64_t>(in, "a 64-bit number"));
}

double ReadDouble(std::istream& in) {
    return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>(in, "a real number"));
}

}  // namespace platform
