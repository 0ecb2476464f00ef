/*
 * Checks the binary field format by writing to string streams or a temporary file and reading the
 * fields back. A text is a 32-bit byte count followed by its GBK bytes, while callers pass and
 * receive UTF-8. Numbers are fixed-width and little-endian, with no type tags, so reads must
 * follow the order of the writes. Unacceptable text and damaged or short input must both end in
 * BinaryTextError.
 */
#include "platform/BinaryText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using platform::BinaryTextError;
using platform::kMaxBinaryTextBytes;

namespace {

std::string Repeat(std::string_view unit, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}

std::istringstream Input(std::string bytes) {
    return std::istringstream(std::move(bytes), std::ios::binary);
}

TEST(BinaryTextTest, TextsRoundTripInSequence) {
    // The limit applies to the GBK form: 511 two-byte characters plus one letter make 1023 bytes
    // and pass, though the same text takes 1534 bytes in UTF-8.
    const std::string texts[] = {
        "",
        "装修工程",
        "it's \"quoted\" ￥ €",
        Repeat("工", 511) + "a",  // exactly 1023 GBK bytes
        std::string(kMaxBinaryTextBytes, 'x'),
    };
    std::ostringstream out(std::ios::binary);
    for (const std::string& t : texts) platform::WriteBinaryText(out, t);
    platform::WriteInt32(out, -7);

    auto in = Input(out.str());
    for (const std::string& t : texts) EXPECT_EQ(platform::ReadBinaryText(in), t);
    EXPECT_EQ(platform::ReadInt32(in), -7);  // each read consumed exactly its own field
    EXPECT_THROW(platform::ReadInt32(in), BinaryTextError);
}

TEST(BinaryTextTest, FileBytesAreCountThenGbk) {
    // The random suffix keeps runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("brevanta-binarytext-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path file = dir / "汇总.hz";
    {
        // The inner scope closes the stream, so everything is flushed before the file is read
        // back.
        std::ofstream out(file, std::ios::binary);
        platform::WriteBinaryText(out, "工程");
        platform::WriteInt32(out, 0x01020304);
        platform::WriteInt64(out, -2);
        platform::WriteDouble(out, 1.0);
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal because Windows does not delete a file that is still open.
    in.close();
    fs::remove_all(dir);
    // The length is explicit because the bytes contain zeros, which would end a plain C string
    // early: 4 count + 4 text + 4 + 8 + 8 = 28.
    EXPECT_EQ(bytes, std::string("\x04\x00\x00\x00\xB9\xA4\xB3\xCC"
                                 "\x04\x03\x02\x01"
                                 "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                 "\x00\x00\x00\x00\x00\x00\xF0\x3F",
                                 28));
}

TEST(BinaryTextTest, WriterRefusesWithoutWriting) {
    const std::string refused[] = {
        Repeat("工", 512),                            // 1024 GBK bytes
        std::string(kMaxBinaryTextBytes + 1, 'x'),
        "工程😀",                                      // no GBK form
        "\xB9\xA4",                                   // not UTF-8
    };
    for (const std::string& text : refused) {
        std::ostringstream out(std::ios::binary);
        EXPECT_THROW(platform::WriteBinaryText(out, text), BinaryTextError);
        // Not even the count may be out, or a later reader would take the following field for the
        // text.
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(BinaryTextTest, ReaderRejectsDamagedInput) {
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"negative count", std::string("\xFF\xFF\xFF\xFF" "ab", 6)},
        {"count 5000", std::string("\x88\x13\x00\x00", 4) + std::string(5000, 'a')},
        {"count 1024", std::string("\x00\x04\x00\x00", 4) + std::string(1024, 'a')},
        {"huge count", std::string("\xFF\xFF\xFF\x7F", 4)},
        {"cut-off count", std::string("\x04\x00", 2)},
        {"cut-off text", std::string("\x04\x00\x00\x00\xB9\xA4", 6)},
        {"empty stream", ""},
        {"invalid GBK", std::string("\x01\x00\x00\x00\xFF", 5)},
        {"GBK cut inside a character", std::string("\x03\x00\x00\x00\xB9\xA4\xB3", 7)},
    };
    for (const Case& c : cases) {
        auto in = Input(c.bytes);
        EXPECT_THROW(platform::ReadBinaryText(in), BinaryTextError) << c.what;
    }
}

TEST(BinaryTextTest, NumbersRoundTripAndTruncationFails) {
    std::ostringstream out(std::ios::binary);
    const std::int32_t ints[] = {0, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    const std::int64_t longs[] = {std::numeric_limits<std::int64_t>::min(), 1LL << 40, -2};
    const double reals[] = {0.0, -0.0, 1.115, -1e300, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity()};
    for (auto v : ints) platform::WriteInt32(out, v);
    for (auto v : longs) platform::WriteInt64(out, v);
    for (auto v : reals) platform::WriteDouble(out, v);

    auto in = Input(out.str());
    for (auto v : ints) EXPECT_EQ(platform::ReadInt32(in), v);
    for (auto v : longs) EXPECT_EQ(platform::ReadInt64(in), v);
    for (auto v : reals) {
        const double read = platform::ReadDouble(in);
        EXPECT_EQ(read, v);
        // -0.0 compares equal to 0.0, so only the sign bit shows whether the sign survived.
        EXPECT_EQ(std::signbit(read), std::signbit(v));
    }

    // One byte short of the eight that the field needs.
    auto shortInt64 = Input(std::string(7, '\0'));
    EXPECT_THROW(platform::ReadInt64(shortInt64), BinaryTextError);
    auto shortDouble = Input(std::string(5, '\0'));
    EXPECT_THROW(platform::ReadDouble(shortDouble), BinaryTextError);
}

}  // namespace
