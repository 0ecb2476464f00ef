/*
 * Finds a picture's width and height from its leading bytes. The file reader loads at most the
 * first 4 MB and hands them to the signature test, which picks the JPEG or BMP parser by content.
 * Both parsers widen the sides to 64 bits and pass them through one range check, so a returned
 * size has both sides between 1 and kMaxSide. Failures surface as CadReadError.
 */
#include "Ordaline/PictureReader.h"

#include "Ordaline/CadModel.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace ordaline {
namespace {

// Pictures larger than this are refused: a size field beyond it is damage,
// and a picture of more pixels could not be shown anyway.
constexpr std::int64_t kMaxSide = 1 << 20;

// Reads four bytes, lowest first, with no bounds check: the caller must ensure at + 4 <= b.size().
std::uint32_t Le32(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

[[noreturn]] void Damaged() { throw CadReadError("图片文件已损坏或不是JPG、BMP格式的图片。"); }

PictureSize Checked(std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) Damaged();
    return PictureSize{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

PictureSize ParseJpeg(std::span<const std::uint8_t> b) {
    size_t i = 2;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) Damaged();
        while (i < b.size() && b[i] == 0xFF) ++i;  // fill bytes
        if (i >= b.size()) break;
        const std::uint8_t marker = b[i++];
        // These markers stand alone with no length field, so the next marker follows directly.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image or start of scan before a frame
        if (i + 2 > b.size()) break;
        // The length is big-endian and counts its own two bytes, so adding it to i lands on the
        // next marker: 00 10 at i = 4 leads to 20.
        const size_t length = static_cast<size_t>(b[i]) << 8 | b[i + 1];
        if (length < 2) Damaged();
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven bytes hold the length (2), precision (1), height (2) and width (2); height
            // comes first.
            if (length < 7 || i + 7 > b.size()) Damaged();
            const std::int64_t h = static_cast<std::int64_t>(b[i + 3]) << 8 | b[i + 4];
            const std::int64_t w = static_cast<std::int64_t>(b[i + 5]) << 8 | b[i + 6];
            return Checked(w, h);
        }
        i += length;
    }
    Damaged();
}

PictureSize ParseBmp(std::span<const std::uint8_t> b) {
    // 26 bytes cover the furthest read below, Le32 at 22.
    if (b.size() < 26) Damaged();
    const std::uint32_t header = Le32(b, 14);
    if (header == 12) {
        const std::int64_t w = b[18] | b[19] << 8;
        const std::int64_t h = b[20] | b[21] << 8;
        return Checked(w, h);
    }
    if (header < 40) Damaged();
    const auto w = static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(b, 18)));
    auto h = static_cast<std::int64_t>(static_cast<std::int32_t>(Le32(b, 22)));
    // Negating in 64 bits cannot overflow, even for the lowest 32-bit value; -600 becomes 600.
    if (h < 0) h = -h;  // a top-down picture
    return Checked(w, h);
}

}  // namespace

PictureSize ParsePictureSize(std::span<const std::uint8_t> b) {
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ParseJpeg(b);
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ParseBmp(b);
    Damaged();
}

PictureSize ReadPictureSize(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) throw CadReadError("无法打开图片文件：" + path);
    // The frame header of a JPEG may follow large metadata; 4 MB covers
    // every camera's.
    std::vector<std::uint8_t> head(4 << 20);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, so gcount gives the real size; an empty
    // file then matches no signature and is refused.
    head.resize(static_cast<size_t>(in.gcount()));
    return ParsePictureSize(head);
}

}  // namespace ordaline
