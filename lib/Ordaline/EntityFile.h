// The drawing entity file ("YZN<n>" in the project folder).
//
// All numbers little-endian; int32 unless said otherwise; a text is its
// byte length (int32) and its bytes, without terminator.
//
//   "YZNE", version (2), flags (bit 0: texts are UTF-8, else GBK),
//   dimension text height (double), next entity id (uint64)
//   R, R records of 16 bytes (fields d, e, a, c)
//   B, B blocks: name, first header value, second header value, E, E entities
//   N, N entities
//   B block base points (two doubles each, in block order)
//   from version 2 on:
//   L, L layers: name, colour, true colour, line type, line weight, on,
//     frozen, locked (each switch 0 or 1; names unique and not empty)
//   H, H ids (uint64) of the hidden entities of the drawing itself (the
//     entity list N, never a block's)
//   from version 3 on:
//   the CRC-32 (zlib's, uint32) of every byte before it, the file's last
//     four bytes
//
// The layer switches and the hidden marks are the saved state of the base
// drawing: the writer takes them as they are, the reader sets them and makes
// them DissectCadFile::m_savedState. A version 1 file has neither: it reads
// without layers and with nothing hidden.
//
// An entity is its kind, the byte length of its body and the body (length 0:
// an entry without entity). Every body starts with the common members (id
// as uint64, layer, colour, true colour, line type, line type scale, line
// weight, extent box) followed by the kind's own members in declaration
// order (see the writers).
//
// The magic and version come first so that a reader refuses a file of
// another layout instead of misreading it; the body lengths let it check
// every entity's bytes, and the checksum tells a changed byte that still
// reads as a drawing (a flipped coordinate, a cut file). Texts are GBK as the program's other binary files
// are; a drawing with a text GBK cannot hold (some symbols, other scripts)
// is written whole in UTF-8 and flagged so, rather than altered.
#pragma once

#include "Ordaline/CadModel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace ordaline {

// The version the writer writes, and the oldest one the reader still reads.
inline constexpr std::int32_t kEntityFileVersion = 3;
inline constexpr std::int32_t kEntityFileFirstVersion = 1;

// The entity file is damaged: empty, cut short, its checksum or contents
// wrong. Unlike a file of a later version, the drawing can be read again
// from the file it was added from.
class DamagedEntityFile : public CadReadError {
public:
    using CadReadError::CadReadError;
};

// Writing the entity file failed (disk full, folder not writable …).
class EntityFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends entity bodies to a byte buffer; texts in GBK, or UTF-8 when asked.
// A text GBK cannot hold throws platform::CodePageError in GBK mode.
class EntityFileWriter {
public:
    explicit EntityFileWriter(bool utf8Texts) : m_bUtf8(utf8Texts) {}

    std::string& Buffer() { return m_buffer; }

    void WriteInt(std::int32_t v);
    void WriteU64(std::uint64_t v);
    void WriteDouble(double v);
    void WritePoint(const CadPoint& p);
    void WriteText(const std::string& utf8);

    // An entity: kind, body length, body.
    void WriteEntity(const CAD_META& meta);

    // The bodies, one per kind.
    void WriteLine(const CAD_LINE& e);
    void WriteArc(const CAD_ARC& e);
    void WriteCircle(const CAD_CIRCLE& e);
    void WriteEllipse(const CAD_ELLIPSE& e);
    void WritePolyLine(const CAD_LWPOLYLINE& e);
    void WriteDimension(const CAD_DIMENSION& e);
    void WriteText(const CAD_TEXT& e);
    void WriteMText(const CAD_MTEXT& e);
    void WriteInsert(const CAD_INSERT& e);
    void WriteSolid(const CAD_SOLID& e);
    void WriteSpline(const CAD_SPLINE& e);
    void WriteHatch(const CAD_HATCH& e);
    void WritePicture(const CAD_PICTURE& e);

private:
    void WriteCommon(const CAD_ENTITY& e);
    void WriteRaw(const void* p, size_t n) { m_buffer.append(static_cast<const char*>(p), n); }

    bool m_bUtf8;
    std::string m_buffer;
};

// The whole entity file of a drawing, in memory.
std::string SerializeDrawing(const DissectCadFile& dissect);

// Writes the entity file of a drawing to `file` as it is made, part by part
// (never the whole file in memory), through a scratch file beside it that
// reaches the disk and then replaces `file`: the file is either the old one
// or the whole new one, with the bytes SerializeDrawing gives. Throws
// EntityFileError and leaves no scratch file behind.
void WriteDrawingFile(const std::filesystem::path& file, const DissectCadFile& dissect);

// Told how far the reading of the bytes has come: the bytes before that
// offset are not read again.
using PassedBytes = std::function<void(std::size_t offset)>;

// Fills `out` (emptied first) from an entity file's bytes: blocks linked,
// index rebuilt, hidden marks set, m_savedState taken, drawing extents from
// the stored boxes. Throws DamagedEntityFile on bytes that are not a whole,
// well-formed file (no bytes at all included), CadReadError on a file of a
// later version; `out` is then empty. `passed`, when given, is told every
// few megabytes of the entities read (after the checksum has been checked).
void ParseDrawing(std::span<const std::uint8_t> bytes, DissectCadFile& out, const PassedBytes& passed = {});

// The bytes of an entity file, read in one sized read into memory of their
// own, asked for in huge pages (a large file then costs a few faults, not
// one per page); Release gives back the pages the parse has passed, so that
// reading a drawing holds little more than the drawing (ParseDrawing's
// `passed`). Throws std::filesystem::filesystem_error when the file cannot
// be opened or read, std::bad_alloc when there is no memory for it.
class EntityFileBytes {
public:
    explicit EntityFileBytes(const std::filesystem::path& file);
    ~EntityFileBytes();
    EntityFileBytes(const EntityFileBytes&) = delete;
    EntityFileBytes& operator=(const EntityFileBytes&) = delete;

    std::span<const std::uint8_t> Bytes() const { return {m_data, m_size}; }
    // The bytes before `upto` are not read again: their memory goes back.
    void Release(std::size_t upto);

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_capacity = 0, m_size = 0, m_released = 0;
};

}  // namespace ordaline
