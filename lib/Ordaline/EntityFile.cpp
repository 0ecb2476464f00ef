/*
 * Turns a drawing into the bytes of an entity file and back. Saving appends numbers and
 * length-prefixed texts to buffers that go out part by part to a string or a scratch file, with a
 * running checksum put last; loading checks that checksum where the version has one, then reads
 * the same sequence with a bounds-checked cursor. Entities are handled by several threads in
 * rounds, but keep the order of their list. The format has no field names, so a write routine and
 * its read counterpart must take the same members in the same order.
 */
#include "Ordaline/EntityFile.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/HugePages.h"
#include "platform/PhaseTimes.h"
#include "platform/SideBySide.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>


// Numbers go in and out as plain memory copies with no swapping of bytes, so the file's layout is
// that of the machine.
static_assert(std::endian::native == std::endian::little, "the entity file is written in the machine's byte order");

namespace ordaline {
namespace {

constexpr char kMagic[4] = {'Y', 'Z', 'N', 'E'};
// Set, all texts of the file are UTF-8; clear, they are GBK. It is one flag for the whole file, so
// the two never mix.
constexpr std::int32_t kFlagUtf8 = 1;
// The first version that ends in its checksum.
constexpr std::int32_t kChecksumVersion = 3;
// Versions above ours up to this one are taken as written by a later
// program; beyond it the number itself is damage.
constexpr std::int32_t kPlausibleVersion = 1000;

// crc32_z called with a null pointer gives zlib's start value, and its length is a size_t, so one
// call takes the whole file. The result equals the value Serialize gathers over the same bytes
// part by part.
std::uint32_t Checksum(const void* p, size_t n) {
    return static_cast<std::uint32_t>(::crc32_z(::crc32_z(0, nullptr, 0), static_cast<const Bytef*>(p), n));
}

// ASCII bytes are the same in GBK and UTF-8, so a text that passes here needs no conversion
// whichever encoding the file has.
bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

// ---- writer ------------------------------------------------------------------

void EntityFileWriter::WriteInt(std::int32_t v) { WriteRaw(&v, 4); }
void EntityFileWriter::WriteU64(std::uint64_t v) { WriteRaw(&v, 8); }
void EntityFileWriter::WriteDouble(double v) { WriteRaw(&v, 8); }
void EntityFileWriter::WritePoint(const CadPoint& p) {
    WriteDouble(p.x);
    WriteDouble(p.y);
}

// The length written is that of the stored bytes, not of the characters: 图纸 takes 4 bytes after
// its length in GBK and 6 in UTF-8. A character GBK cannot hold makes the conversion throw
// CodePageError, which SerializeEither answers by starting the file again in UTF-8.
void EntityFileWriter::WriteText(const std::string& utf8) {
    if (m_bUtf8 || IsAscii(utf8)) {
        WriteInt(static_cast<std::int32_t>(utf8.size()));
        WriteRaw(utf8.data(), utf8.size());
        return;
    }
    const std::string gbk = platform::Utf8ToGbk(utf8);
    WriteInt(static_cast<std::int32_t>(gbk.size()));
    WriteRaw(gbk.data(), gbk.size());
}

// The head of every entity body, read back by ReadCommon. With both names empty it takes 68 bytes:
// 8 for the id, 20 for two text lengths and three integers, 40 for five doubles.
void EntityFileWriter::WriteCommon(const CAD_ENTITY& e) {
    WriteU64(e.id);
    WriteText(e.strLayer);
    WriteInt(e.iColor);
    WriteInt(e.iTrueColor);
    WriteText(e.strLineType);
    WriteDouble(e.dLineTypeScale);
    WriteInt(e.iLineWeight);
    WriteDouble(e.x1);
    WriteDouble(e.y1);
    WriteDouble(e.x2);
    WriteDouble(e.y2);
}

void EntityFileWriter::WriteLine(const CAD_LINE& e) {
    WriteCommon(e);
    WritePoint(e.ptBegin);
    WritePoint(e.ptEnd);
}

void EntityFileWriter::WriteArc(const CAD_ARC& e) {
    WriteCommon(e);
    WritePoint(e.ptCenter);
    WriteDouble(e.dbRadius);
    WriteDouble(e.dbStartAngle);
    WriteDouble(e.dbEndAngle);
}

void EntityFileWriter::WriteCircle(const CAD_CIRCLE& e) {
    WriteCommon(e);
    WritePoint(e.ptCenter);
    WriteDouble(e.dbRadius);
}

void EntityFileWriter::WriteEllipse(const CAD_ELLIPSE& e) {
    WriteCommon(e);
    WritePoint(e.ptCenter);
    WritePoint(e.ptMajor);
    WriteDouble(e.dbRatio);
    WriteDouble(e.dbStartParam);
    WriteDouble(e.dbEndParam);
}

namespace {
// Each vertex takes five doubles, 40 bytes, after the count. ReadVertices checks the count against
// that size, so a member added here changes the figure there too.
void WriteVertices(EntityFileWriter& w, const std::vector<CAD_LPLINE_POS>& list) {
    w.WriteInt(static_cast<std::int32_t>(list.size()));
    for (const auto& v : list) {
        w.WriteDouble(v.x);
        w.WriteDouble(v.y);
        w.WriteDouble(v.dbBulge);
        w.WriteDouble(v.dbStartWidth);
        w.WriteDouble(v.dbEndWidth);
    }
}
void WriteDoubles(EntityFileWriter& w, const std::vector<double>& list) {
    w.WriteInt(static_cast<std::int32_t>(list.size()));
    for (double v : list) w.WriteDouble(v);
}
void WritePoints(EntityFileWriter& w, const std::vector<CadPoint>& list) {
    w.WriteInt(static_cast<std::int32_t>(list.size()));
    for (const auto& p : list) w.WritePoint(p);
}
}  // namespace

void EntityFileWriter::WritePolyLine(const CAD_LWPOLYLINE& e) {
    WriteCommon(e);
    WriteInt(e.iFlags);
    WriteDouble(e.dbWidth);
    WriteDouble(e.dbElevation);
    WriteVertices(*this, e.listPoints);
}

void EntityFileWriter::WriteDimension(const CAD_DIMENSION& e) {
    WriteCommon(e);
    WriteInt(e.iType);
    WritePoint(e.ptDefinition);
    WritePoint(e.ptTextMid);
    WritePoint(e.pt1);
    WritePoint(e.pt2);
    WritePoint(e.pt3);
    WritePoint(e.pt4);
    WriteDouble(e.dbAngle);
    WriteDouble(e.dbLeader);
    WriteInt(e.iAttachment);
    WriteDouble(e.dbLineSpacing);
    WriteText(e.strText);
    WriteText(e.strStyle);
    WriteText(e.strBlockName);
}

// The style comes before the text here, whereas a dimension has its text first; ReadAnnotation
// follows each order.
void EntityFileWriter::WriteText(const CAD_TEXT& e) {
    WriteCommon(e);
    WritePoint(e.ptInsert);
    WritePoint(e.ptAlign);
    WriteDouble(e.dbHeight);
    WriteDouble(e.dbWidthFactor);
    WriteDouble(e.dbAngle);
    WriteDouble(e.dbOblique);
    WriteInt(e.iGenerationFlags);
    WriteInt(e.iHJust);
    WriteInt(e.iVJust);
    WriteText(e.strStyle);
    WriteText(e.strText);
}

void EntityFileWriter::WriteMText(const CAD_MTEXT& e) {
    WriteCommon(e);
    WritePoint(e.ptInsert);
    WriteDouble(e.dbHeight);
    WriteDouble(e.dbWidth);
    WriteDouble(e.dbAngle);
    WriteInt(e.iAttachment);
    WriteInt(e.iDrawingDirection);
    WriteDouble(e.dbLineSpacing);
    WriteText(e.strStyle);
    WriteText(e.strText);
    WriteText(e.strRawText);
}

void EntityFileWriter::WriteInsert(const CAD_INSERT& e) {
    WriteCommon(e);
    WriteText(e.strBlockName);
    WritePoint(e.ptInsert);
    WriteDouble(e.dbScaleX);
    WriteDouble(e.dbScaleY);
    WriteDouble(e.dbAngle);
    WriteInt(e.iCols);
    WriteInt(e.iRows);
    WriteDouble(e.dbColSpacing);
    WriteDouble(e.dbRowSpacing);
}

// No count is stored: the number of points is fixed by the member array, and the reader loops over
// the same array.
void EntityFileWriter::WriteSolid(const CAD_SOLID& e) {
    WriteCommon(e);
    for (const auto& p : e.pt) WritePoint(p);
}

void EntityFileWriter::WriteSpline(const CAD_SPLINE& e) {
    WriteCommon(e);
    WriteInt(e.iDegree);
    WriteInt(e.iFlags);
    WriteDoubles(*this, e.listKnots);
    WritePoints(*this, e.listControlPoints);
    WriteDoubles(*this, e.listWeights);
    WritePoints(*this, e.listFitPoints);
}

// Counts nest here: the loops, the edges of each loop, then five lists per edge. An edge writes
// all its members whatever its iType, so it takes at least 128 bytes with its five counts, the
// size ReadHatch checks against.
void EntityFileWriter::WriteHatch(const CAD_HATCH& e) {
    WriteCommon(e);
    WriteText(e.strPattern);
    WriteInt(e.bSolid);
    WriteDouble(e.dbScale);
    WriteDouble(e.dbAngle);
    WritePoint(e.ptOrigin);
    WriteInt(static_cast<std::int32_t>(e.listLoops.size()));
    for (const auto& loop : e.listLoops) {
        WriteInt(static_cast<std::int32_t>(loop.listEdges.size()));
        for (const auto& edge : loop.listEdges) {
            WriteInt(edge.iType);
            WritePoint(edge.pt1);
            WritePoint(edge.pt2);
            WritePoint(edge.ptCenter);
            WriteDouble(edge.dbRadius);
            WritePoint(edge.ptMajor);
            WriteDouble(edge.dbRatio);
            WriteDouble(edge.dbStartAngle);
            WriteDouble(edge.dbEndAngle);
            WriteInt(edge.bCcw);
            WriteInt(edge.iDegree);
            WriteDoubles(*this, edge.listKnots);
            WritePoints(*this, edge.listControlPoints);
            WriteDoubles(*this, edge.listWeights);
            WritePoints(*this, edge.listFitPoints);
            WriteVertices(*this, edge.listVertices);
        }
    }
}

void EntityFileWriter::WritePicture(const CAD_PICTURE& e) {
    WriteCommon(e);
    WriteInt(e.iWidth);
    WriteInt(e.iHeight);
    WriteText(e.strFileName);
}

// Writes the kind, the length of the body and the body. A missing entity gives a length of 0, and
// the reader then keeps the kind and leaves pEntity empty. The length lets the reader step from
// entry to entry without reading the bodies, which it needs to share them out among threads.
void EntityFileWriter::WriteEntity(const CAD_META& meta) {
    WriteInt(meta.iKind);
    // Kept as an offset, not a pointer, because the buffer may move while the body is appended.
    // The zero holds the place of the length until it is known.
    const size_t lengthAt = m_buffer.size();
    WriteInt(0);
    const CAD_ENTITY* e = meta.pEntity.get();
    if (e) {
        // The kind decides the body; an entity of another class under a
        // kind is a programming error we must not write as garbage.
        switch (meta.iKind) {
// A new kind takes a line here and matching cases in ReadBody and KnownKind; without those, its
// entries are written but refused on reading.
#define ORDALINE_BODY(KIND, CLASS, WRITER)                                                     \
    case KIND:                                                                                 \
        if (auto* typed = dynamic_cast<const CLASS*>(e)) WRITER(*typed);                       \
        else throw EntityFileError("图元类型与图元数据不符，无法写入图纸文件。");                \
        break;
            ORDALINE_BODY(CAD_KIND_LINE, CAD_LINE, WriteLine)
            ORDALINE_BODY(CAD_KIND_ARC, CAD_ARC, WriteArc)
            ORDALINE_BODY(CAD_KIND_CIRCLE, CAD_CIRCLE, WriteCircle)
            ORDALINE_BODY(CAD_KIND_ELLIPSE, CAD_ELLIPSE, WriteEllipse)
            ORDALINE_BODY(CAD_KIND_LWPOLYLINE, CAD_LWPOLYLINE, WritePolyLine)
            ORDALINE_BODY(CAD_KIND_DIMENSION, CAD_DIMENSION, WriteDimension)
            ORDALINE_BODY(CAD_KIND_TEXT, CAD_TEXT, WriteText)
            ORDALINE_BODY(CAD_KIND_MTEXT, CAD_MTEXT, WriteMText)
            ORDALINE_BODY(CAD_KIND_INSERT, CAD_INSERT, WriteInsert)
            ORDALINE_BODY(CAD_KIND_SOLID, CAD_SOLID, WriteSolid)
            ORDALINE_BODY(CAD_KIND_SPLINE, CAD_SPLINE, WriteSpline)
            ORDALINE_BODY(CAD_KIND_HATCH, CAD_HATCH, WriteHatch)
            ORDALINE_BODY(CAD_KIND_PICTURE, CAD_PICTURE, WritePicture)
#undef ORDALINE_BODY
        default:
            break;  // a kind without body: the entry stands alone
        }
    }
    // The 4 bytes of the length itself are not counted. A line on layer "0" with a line type name
    // of 7 letters has 68 + 8 bytes of common data and 32 for its two points, so 108 is stored and
    // the whole entry takes 116.
    const auto length = static_cast<std::int32_t>(m_buffer.size() - lengthAt - 4);
    std::memcpy(m_buffer.data() + lengthAt, &length, 4);
}

namespace {

// Where the parts of an entity file go, in order, as they are made.
using PartSink = std::function<void(std::string_view)>;

// Top-level entities per part: a part is serialized by one thread, and the
// parts of a round side by side.
constexpr size_t kEntitiesPerPart = 8192;

// Hands the whole file to `put` part by part; the checksum is taken as the
// parts pass, so no part is kept once handed on.
void Serialize(const DissectCadFile& d, bool utf8, const PartSink& put) {
    // The order is fixed: header, records, blocks with their entities, top-level entities, block
    // base points, layers, hidden ids, checksum. Parse reads them in exactly this order.
    std::uint32_t crc = static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0));
    // Every byte but the checksum's own must leave through here, or the stored value would not
    // match the file. The string is emptied for further use, so the view given to `put` holds only
    // during the call.
    const auto hand = [&](std::string& bytes) {
        crc = static_cast<std::uint32_t>(
            ::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        put(bytes);
        bytes.clear();
    };
    // The blocks are serialized on this thread into one buffer, handed on once it reaches 1 MiB.
    // The test comes after a whole block, so a large block can take it well beyond that.
    constexpr size_t kPartBytes = size_t{1} << 20;
    EntityFileWriter w(utf8);
    w.Buffer().append(kMagic, 4);
    w.WriteInt(kEntityFileVersion);
    w.WriteInt(utf8 ? kFlagUtf8 : 0);
    w.WriteDouble(d.dbDimTextHeight);
    w.WriteU64(d.m_iNextId);
    w.WriteInt(static_cast<std::int32_t>(d.m_listRecords.size()));
    for (const auto& r : d.m_listRecords) {
        w.WriteInt(r.d);
        w.WriteInt(r.e);
        w.WriteInt(r.a);
        w.WriteInt(r.c);
    }
    w.WriteInt(static_cast<std::int32_t>(d.m_mapBlocks.size()));
    for (const auto& [name, block] : d.m_mapBlocks) {
        w.WriteText(name);
        w.WriteInt(block->iHeader1);
        w.WriteInt(block->iHeader2);
        w.WriteInt(static_cast<std::int32_t>(block->listEntities.size()));
        for (const auto& meta : block->listEntities) w.WriteEntity(meta);
        if (w.Buffer().size() >= kPartBytes) hand(w.Buffer());
    }
    w.WriteInt(static_cast<std::int32_t>(d.m_arrEntities.size()));
    hand(w.Buffer());
    // The entities, most of any drawing: a round of parts side by side, then
    // handed on in order.
    const size_t count = d.m_arrEntities.size();
    // Rounded up: 20000 entities make 3 parts, of 8192, 8192 and 3616. No entities make 0 parts,
    // and the loop below is not entered.
    const size_t parts = (count + kEntitiesPerPart - 1) / kEntitiesPerPart;
    // At least 1, since the loop below advances by this number and would not end with 0; at most
    // 8, which also bounds how many serialized parts are held at once.
    const size_t side = std::clamp<size_t>(platform::UsableProcessors(), 1, 8);
    std::vector<std::string> made(std::min(side, parts));
    for (size_t first = 0; first < parts; first += side) {
        const size_t round = std::min(side, parts - first);
        platform::RunSideBySide(round, [&](size_t i) {
            EntityFileWriter part(utf8);
            // The string left from the round before is borrowed as this part's buffer and given
            // back filled, so its memory can serve again. Each part touches only its own made[i]
            // and otherwise just reads the drawing, so no lock is needed.
            part.Buffer().swap(made[i]);
            const size_t begin = (first + i) * kEntitiesPerPart;
            const size_t end = std::min(count, begin + kEntitiesPerPart);
            for (size_t k = begin; k < end; ++k) part.WriteEntity(d.m_arrEntities[k]);
            made[i].swap(part.Buffer());
        });
        // The parts of a round may finish in any order. Handing them on by index keeps the
        // entities in the drawing's order and runs the checksum over the bytes as they lie in the
        // file.
        for (size_t i = 0; i < round; ++i) hand(made[i]);
    }
    // One point per block, without count or name: it belongs to its block by position alone, so
    // the map must be walked in the same order as above.
    for (const auto& [name, block] : d.m_mapBlocks) w.WritePoint(block->basePoint);
    // Version 2: the layer table and the hidden marks as they are now, which
    // makes them the state the file keeps.
    w.WriteInt(static_cast<std::int32_t>(d.m_mapLayers.size()));
    for (const auto& [name, layer] : d.m_mapLayers) {
        w.WriteText(name);
        w.WriteInt(layer.iColor);
        w.WriteInt(layer.iTrueColor);
        w.WriteText(layer.strLineType);
        w.WriteInt(layer.iLineWeight);
        w.WriteInt(layer.bOn ? 1 : 0);
        w.WriteInt(layer.bFrozen ? 1 : 0);
        w.WriteInt(layer.bLocked ? 1 : 0);
    }
    const BaseDrawingState state = d.CaptureBaseState();
    w.WriteInt(static_cast<std::int32_t>(state.listHidden.size()));
    for (const std::uint64_t id : state.listHidden) w.WriteU64(id);
    hand(w.Buffer());
    // Version 3: the checksum of all of it.
    put(std::string_view(reinterpret_cast<const char*>(&crc), 4));
}

// Texts in GBK when every one can be, else the whole file again in UTF-8;
// `restart` is told before the second try.
void SerializeEither(const DissectCadFile& d, const PartSink& put, const std::function<void()>& restart) {
    try {
        Serialize(d, false, put);
    } catch (const platform::CodePageError&) {
        // The encoding flag stands in the header, so a text met late that GBK cannot hold means
        // making the whole file anew. Parts of the first try may already have gone to `put`;
        // `restart` has to discard them, or the second file would follow a piece of the first.
        restart();
        Serialize(d, true, put);
    }
}

[[noreturn]] void WriteFailed(const std::filesystem::path& file, int error) {
    throw EntityFileError("无法写入图纸文件：" + file.string() + "（" +
                          std::error_code(error, std::generic_category()).message() + "）");
}

}  // namespace

std::string SerializeDrawing(const DissectCadFile& dissect) {
    std::string bytes;
    // An estimate that saves regrowth, not a limit: 140 bytes per top-level entity, where a simple
    // line takes some 116. Entities inside blocks are not counted, and the string grows when more
    // is needed.
    bytes.reserve(64 + dissect.m_arrEntities.size() * 140);
    SerializeEither(dissect, [&](std::string_view part) { bytes.append(part); }, [&] { bytes.clear(); });
    return bytes;
}

void WriteDrawingFile(const std::filesystem::path& file, const DissectCadFile& dissect) {
    // Everything goes to a scratch file first, and the target is replaced only once the last byte
    // is written and the file closed. A failure before that leaves the old drawing as it was.
    const std::filesystem::path scratch = platform::ScratchPathBeside(file);
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) WriteFailed(file, errno);
    off_t written = 0, flushed = 0;
    // The disk starts on what is written while the rest is still being
    // made, so that the closing flush has little left to wait for.
    constexpr off_t kFlushBytes = off_t{8} << 20;
    const auto put = [&](std::string_view bytes) {
        while (!bytes.empty()) {
            // write may take fewer bytes than it is offered, so the loop goes on with the rest. A
            // call interrupted by a signal before it wrote anything is tried again.
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                WriteFailed(file, errno);
            }
            bytes.remove_prefix(static_cast<size_t>(n));
            written += n;
        }
        // This only asks the system to start writing the new range and does not wait for it. The
        // result is ignored because the call serves speed; the bytes have already been accepted by
        // write.
        if (written - flushed >= kFlushBytes) {
            (void)::sync_file_range(fd, flushed, written - flushed, SYNC_FILE_RANGE_WRITE);
            flushed = written;
        }
    };
    const auto restart = [&] {
        // Both calls are needed: truncating does not move the write position, and writing on from
        // the old one would leave a gap of zeros at the start of the file.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) WriteFailed(file, errno);
        written = flushed = 0;
    };
    try {
        SerializeEither(dissect, put, restart);
    } catch (...) {
        ::close(fd);
        // Serializing can fail as well as writing, for instance on an entity that does not fit its
        // kind; in either case the half-written scratch file has to go.
        platform::RemoveQuietly(scratch);
        throw;
    }
    // A file system may report a failed write only at close, so this result counts like that of a
    // write. The error number is saved first, since removing the scratch file may change errno,
    // and the descriptor is not closed a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        platform::RemoveQuietly(scratch);
        WriteFailed(file, error);
    }
    try {
        platform::ReplaceWithScratch(scratch, file);
    } catch (const std::filesystem::filesystem_error& e) {
        WriteFailed(file, e.code().value());
    }
}

// ---- reader ------------------------------------------------------------------

namespace {

// Together with std::equal_to<> this lets the map be searched with a string_view, so finding a
// known name builds no std::string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The names the entities give (layers, line types, styles, blocks): a
// drawing has a few dozen, each repeated by thousands of its entities, so
// each is checked and converted once rather than once per entity.
class NameMemo {
public:
    // Tries the last name, then the map, and calls `convert` only for a name that is in neither.
    // Converting comes before storing, so a name with invalid bytes throws and does not enter the
    // memo. The reference may be to m_spare, which a later unknown name overwrites, so the caller
    // has to copy the text at once, as Cursor::Name does.
    template <class Convert>
    const std::string& Of(std::string_view raw, Convert convert) {
        if (m_last && m_lastRaw == raw) return *m_last;
        if (auto it = m_names.find(raw); it != m_names.end()) {
            Remember(it);
            return it->second;
        }
        std::string text = convert();
        // A file whose every entity names a layer of its own gains nothing
        // from keeping them all.
        if (m_names.size() >= kMostNames) {
            m_last = nullptr;
            m_spare = std::move(text);
            return m_spare;
        }
        const auto it = m_names.emplace(std::string(raw), std::move(text)).first;
        Remember(it);
        return it->second;
    }

private:
    using Names = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
    // Both members refer to the map's own element, not to the file's bytes, so they stay good
    // after those bytes have been given back.
    void Remember(Names::const_iterator it) {
        m_lastRaw = it->first;
        m_last = &it->second;
    }

    static constexpr size_t kMostNames = 4096;
    Names m_names;
    // The last name met (neighbouring entities mostly share their layer);
    // it points into m_names, whose elements stay where they are.
    std::string_view m_lastRaw;
    const std::string* m_last = nullptr;
    std::string m_spare;
};

// Every read checks the bytes left; every count is checked against them
// before anything is allocated for it.
class Cursor {
public:
    Cursor(const std::uint8_t* p, size_t n, bool utf8, NameMemo* names = nullptr)
        : m_p(p), m_n(n), m_bUtf8(utf8), m_names(names) {}

    // m_pos never passes m_n, because each read checks before it moves on, so the difference
    // cannot wrap below zero.
    size_t Left() const { return m_n - m_pos; }
    size_t Offset() const { return m_pos; }
    const std::uint8_t* Here() const { return m_p + m_pos; }

    // Static, so that checks made outside a cursor raise the same error; [[noreturn]] lets a
    // function end in it without returning a value.
    [[noreturn]] static void Fail(const std::string& what) {
        throw DamagedEntityFile("图纸文件已损坏，无法读取（" + what + "）。");
    }
    void Need(size_t n) const {
        if (n > Left()) Fail("数据不完整");
    }
    std::int32_t Int() {
        Need(4);
        std::int32_t v;
        // Copied rather than read through a cast pointer, because texts of any length stand before
        // the numbers and leave them at any address.
        std::memcpy(&v, m_p + m_pos, 4);
        m_pos += 4;
        return v;
    }
    std::uint64_t U64() {
        Need(8);
        std::uint64_t v;
        std::memcpy(&v, m_p + m_pos, 8);
        m_pos += 8;
        return v;
    }
    double Double() {
        Need(8);
        double v;
        std::memcpy(&v, m_p + m_pos, 8);
        m_pos += 8;
        // NaN and the infinities are refused, so only finite numbers enter the drawing from a
        // file.
        if (!std::isfinite(v)) Fail("数值无效");
        return v;
    }
    CadPoint Point() {
        CadPoint p;
        p.x = Double();
        p.y = Double();
        return p;
    }
    // A count of items of at least `itemSize` bytes each.
    size_t Count(size_t itemSize) {
        // Dividing the bytes left, instead of multiplying the count, cannot overflow: with 100
        // bytes left and items of 40, a count of 2 passes and 3 is refused. A damaged count
        // therefore cannot make the resize after it ask for more items than the file could fill.
        const std::int32_t n = Int();
        if (n < 0 || static_cast<size_t>(n) > Left() / itemSize) Fail("数量无效");
        return static_cast<size_t>(n);
    }
    std::string Text() { return Convert(Raw()); }
    // A name (layer, line type, text style, block, hatch pattern): a text,
    // through the memo when there is one.
    std::string Name() {
        const std::string_view raw = Raw();
        if (!m_names) return Convert(raw);
        return m_names->Of(raw, [&] { return Convert(raw); });
    }
    // A cursor over other bytes of the same file.
    Cursor Other(const std::uint8_t* p, size_t n, NameMemo* names) const { return Cursor(p, n, m_bUtf8, names); }
    // The new cursor has its own end, so reading it cannot run into what follows. This one moves
    // past the bytes at once, whether or not they are read.
    Cursor Sub(size_t n) {
        Need(n);
        Cursor sub(m_p + m_pos, n, m_bUtf8, m_names);
        m_pos += n;
        return sub;
    }
    std::span<const std::uint8_t> Bytes(size_t n) {
        Need(n);
        std::span<const std::uint8_t> s(m_p + m_pos, n);
        m_pos += n;
        return s;
    }

private:
    // The view points into the file's bytes, so it must be converted or copied before those are
    // given back.
    std::string_view Raw() {
        const size_t n = Count(1);
        const std::string_view raw(reinterpret_cast<const char*>(m_p + m_pos), n);
        m_pos += n;
        return raw;
    }
    std::string Convert(std::string_view raw) const {
        // In a UTF-8 file every text is validated; in a GBK file pure ASCII is copied and the rest
        // converted. Bytes that do not fit the encoding are refused as damage, not replaced.
        if (m_bUtf8 || IsAsciiView(raw)) {
            if (m_bUtf8 && !platform::IsValidUtf8(raw)) Fail("文字编码无效");
            return std::string(raw);
        }
        try {
            return platform::GbkToUtf8(raw);
        } catch (const platform::CodePageError&) {
            Fail("文字编码无效");
        }
    }
    static bool IsAsciiView(std::string_view s) {
        for (unsigned char c : s)
            if (c >= 0x80) return false;
        return true;
    }

    const std::uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_bUtf8;
    NameMemo* m_names;
};

// Mirrors WriteCommon member by member. A difference in order or width would shift all that is
// read after it in the body.
void ReadCommon(Cursor& c, CAD_ENTITY& e) {
    e.id = c.U64();
    e.strLayer = c.Name();
    e.iColor = c.Int();
    e.iTrueColor = c.Int();
    e.strLineType = c.Name();
    e.dLineTypeScale = c.Double();
    e.iLineWeight = c.Int();
    e.x1 = c.Double();
    e.y1 = c.Double();
    e.x2 = c.Double();
    e.y2 = c.Double();
}

void ReadVertices(Cursor& c, std::vector<CAD_LPLINE_POS>& list) {
    const size_t n = c.Count(40);
    list.resize(n);
    for (auto& v : list) {
        v.x = c.Double();
        v.y = c.Double();
        v.dbBulge = c.Double();
        v.dbStartWidth = c.Double();
        v.dbEndWidth = c.Double();
    }
}
void ReadDoubles(Cursor& c, std::vector<double>& list) {
    const size_t n = c.Count(8);
    list.resize(n);
    for (auto& v : list) v = c.Double();
}
void ReadPoints(Cursor& c, std::vector<CadPoint>& list) {
    const size_t n = c.Count(16);
    list.resize(n);
    for (auto& p : list) p = c.Point();
}

// The lines and curves: line, arc, circle, ellipse, polyline, spline.
std::unique_ptr<CAD_ENTITY> ReadCurve(Cursor& c, int kind) {
    // Gives null for a kind it does not list; ReadBody calls it just for those it does.
    switch (kind) {
    case CAD_KIND_LINE: {
        auto e = std::make_unique<CAD_LINE>();
        ReadCommon(c, *e);
        e->ptBegin = c.Point();
        e->ptEnd = c.Point();
        return e;
    }
    case CAD_KIND_ARC: {
        auto e = std::make_unique<CAD_ARC>();
        ReadCommon(c, *e);
        e->ptCenter = c.Point();
        e->dbRadius = c.Double();
        e->dbStartAngle = c.Double();
        e->dbEndAngle = c.Double();
        return e;
    }
    case CAD_KIND_CIRCLE: {
        auto e = std::make_unique<CAD_CIRCLE>();
        ReadCommon(c, *e);
        e->ptCenter = c.Point();
        e->dbRadius = c.Double();
        return e;
    }
    case CAD_KIND_ELLIPSE: {
        auto e = std::make_unique<CAD_ELLIPSE>();
        ReadCommon(c, *e);
        e->ptCenter = c.Point();
        e->ptMajor = c.Point();
        e->dbRatio = c.Double();
        e->dbStartParam = c.Double();
        e->dbEndParam = c.Double();
        return e;
    }
    case CAD_KIND_LWPOLYLINE: {
        auto e = std::make_unique<CAD_LWPOLYLINE>();
        ReadCommon(c, *e);
        e->iFlags = c.Int();
        e->dbWidth = c.Double();
        e->dbElevation = c.Double();
        ReadVertices(c, e->listPoints);
        return e;
    }
    case CAD_KIND_SPLINE: {
        auto e = std::make_unique<CAD_SPLINE>();
        ReadCommon(c, *e);
        e->iDegree = c.Int();
        e->iFlags = c.Int();
        ReadDoubles(c, e->listKnots);
        ReadPoints(c, e->listControlPoints);
        ReadDoubles(c, e->listWeights);
        ReadPoints(c, e->listFitPoints);
        return e;
    }
    default:
        return nullptr;
    }
}

// The dimensions and texts.
std::unique_ptr<CAD_ENTITY> ReadAnnotation(Cursor& c, int kind) {
    switch (kind) {
    case CAD_KIND_DIMENSION: {
        auto e = std::make_unique<CAD_DIMENSION>();
        ReadCommon(c, *e);
        e->iType = c.Int();
        e->ptDefinition = c.Point();
        e->ptTextMid = c.Point();
        e->pt1 = c.Point();
        e->pt2 = c.Point();
        e->pt3 = c.Point();
        e->pt4 = c.Point();
        e->dbAngle = c.Double();
        e->dbLeader = c.Double();
        e->iAttachment = c.Int();
        e->dbLineSpacing = c.Double();
        e->strText = c.Text();
        e->strStyle = c.Name();
        e->strBlockName = c.Name();
        return e;
    }
    case CAD_KIND_TEXT: {
        auto e = std::make_unique<CAD_TEXT>();
        ReadCommon(c, *e);
        e->ptInsert = c.Point();
        e->ptAlign = c.Point();
        e->dbHeight = c.Double();
        e->dbWidthFactor = c.Double();
        e->dbAngle = c.Double();
        e->dbOblique = c.Double();
        e->iGenerationFlags = c.Int();
        e->iHJust = c.Int();
        e->iVJust = c.Int();
        e->strStyle = c.Name();
        e->strText = c.Text();
        return e;
    }
    case CAD_KIND_MTEXT: {
        auto e = std::make_unique<CAD_MTEXT>();
        ReadCommon(c, *e);
        e->ptInsert = c.Point();
        e->dbHeight = c.Double();
        e->dbWidth = c.Double();
        e->dbAngle = c.Double();
        e->iAttachment = c.Int();
        e->iDrawingDirection = c.Int();
        e->dbLineSpacing = c.Double();
        e->strStyle = c.Name();
        e->strText = c.Text();
        e->strRawText = c.Text();
        return e;
    }
    default:
        return nullptr;
    }
}

// A hatch with its boundary loops and their edges.
std::unique_ptr<CAD_ENTITY> ReadHatch(Cursor& c) {
    auto e = std::make_unique<CAD_HATCH>();
    ReadCommon(c, *e);
    e->strPattern = c.Name();
    e->bSolid = c.Int();
    e->dbScale = c.Double();
    e->dbAngle = c.Double();
    e->ptOrigin = c.Point();
    // The least a loop can take is 4 bytes, its count of edges, which may be 0.
    e->listLoops.resize(c.Count(4));
    for (auto& loop : e->listLoops) {
        // An edge takes at least its fixed members and five counts.
        loop.listEdges.resize(c.Count(4 + 16 * 4 + 8 * 4 + 8 + 20));
        for (auto& edge : loop.listEdges) {
            edge.iType = c.Int();
            edge.pt1 = c.Point();
            edge.pt2 = c.Point();
            edge.ptCenter = c.Point();
            edge.dbRadius = c.Double();
            edge.ptMajor = c.Point();
            edge.dbRatio = c.Double();
            edge.dbStartAngle = c.Double();
            edge.dbEndAngle = c.Double();
            edge.bCcw = c.Int();
            edge.iDegree = c.Int();
            ReadDoubles(c, edge.listKnots);
            ReadPoints(c, edge.listControlPoints);
            ReadDoubles(c, edge.listWeights);
            ReadPoints(c, edge.listFitPoints);
            ReadVertices(c, edge.listVertices);
        }
    }
    return e;
}

// Each kind KnownKind accepts needs a case here, so the two must grow together.
std::unique_ptr<CAD_ENTITY> ReadBody(Cursor& c, int kind) {
    switch (kind) {
    case CAD_KIND_LINE: case CAD_KIND_ARC: case CAD_KIND_CIRCLE: case CAD_KIND_ELLIPSE:
    case CAD_KIND_LWPOLYLINE: case CAD_KIND_SPLINE:
        return ReadCurve(c, kind);
    case CAD_KIND_DIMENSION: case CAD_KIND_TEXT: case CAD_KIND_MTEXT:
        return ReadAnnotation(c, kind);
    case CAD_KIND_INSERT: {
        auto e = std::make_unique<CAD_INSERT>();
        ReadCommon(c, *e);
        e->strBlockName = c.Name();
        e->ptInsert = c.Point();
        e->dbScaleX = c.Double();
        e->dbScaleY = c.Double();
        e->dbAngle = c.Double();
        e->iCols = c.Int();
        e->iRows = c.Int();
        e->dbColSpacing = c.Double();
        e->dbRowSpacing = c.Double();
        // An array of 1 by 1 is the smallest that passes; 0 or a negative number in either
        // direction is treated as damage.
        if (e->iCols < 1 || e->iRows < 1) Cursor::Fail("图块阵列无效");
        return e;
    }
    case CAD_KIND_SOLID: {
        auto e = std::make_unique<CAD_SOLID>();
        ReadCommon(c, *e);
        for (auto& p : e->pt) p = c.Point();
        return e;
    }
    case CAD_KIND_HATCH:
        return ReadHatch(c);
    case CAD_KIND_PICTURE: {
        auto e = std::make_unique<CAD_PICTURE>();
        ReadCommon(c, *e);
        e->iWidth = c.Int();
        e->iHeight = c.Int();
        e->strFileName = c.Text();
        return e;
    }
    default:
        Cursor::Fail("未知的图元类型 " + std::to_string(kind));
    }
}

// Asked in the ordered first pass of ReadEntities, before a thread reads the body. An unknown kind
// still passes with a length of 0, which is how WriteEntity stores a kind without a body.
bool KnownKind(int kind) {
    switch (kind) {
    case CAD_KIND_LINE: case CAD_KIND_ARC: case CAD_KIND_CIRCLE: case CAD_KIND_ELLIPSE:
    case CAD_KIND_LWPOLYLINE: case CAD_KIND_DIMENSION: case CAD_KIND_TEXT: case CAD_KIND_MTEXT:
    case CAD_KIND_INSERT: case CAD_KIND_SOLID: case CAD_KIND_SPLINE: case CAD_KIND_HATCH:
    case CAD_KIND_PICTURE:
        return true;
    default:
        return false;
    }
}

// Tells the owner of the bytes, every few megabytes, how far the reading
// has come: what lies before it is not read again.
class Progress {
public:
    Progress(const std::uint8_t* start, const PassedBytes& passed) : m_start(start), m_passed(passed) {}
    // The first report comes once 4 MiB are passed, and each sets the next one 4 MiB beyond
    // itself: after a report at 10 MiB the next is due at 14 MiB. An empty callback turns the
    // reports off.
    void At(const Cursor& c) {
        if (!m_passed) return;
        const size_t offset = static_cast<size_t>(c.Here() - m_start);
        if (offset < m_next) return;
        m_passed(offset);
        m_next = offset + kStep;
    }

private:
    static constexpr size_t kStep = size_t{4} << 20;
    const std::uint8_t* m_start;
    // Held by reference, so the callback must outlive this object.
    const PassedBytes& m_passed;
    size_t m_next = kStep;
};

// An entity's place in the file, found before its body is read.
struct BodyAt {
    int kind;
    const std::uint8_t* at;
    size_t length;
};

// What the reading of every entity list of a file shares.
struct EntityReading {
    EntityReading(const std::uint8_t* start, const PassedBytes& passed) : progress(start, passed) {}
    // Shared by the lists of all blocks and the top level, so the steps count over the whole file
    // instead of starting again with each list.
    Progress progress;
    // The threads a round of parts is read by.
    size_t side = std::clamp<size_t>(platform::UsableProcessors(), 1, 8);
    // The names met on the calling thread, which reads the first part of
    // every round (and the whole of a short list).
    NameMemo names;
};

void ReadEntities(Cursor& c, std::vector<CAD_META>& list, EntityReading& reading) {
    // An entry without a body takes 8 bytes, its kind and length. The list gets its full size at
    // once, so the threads can fill their own elements without it moving under them.
    const size_t n = c.Count(8);
    list.resize(n);
    // The entities in rounds of parts, the parts of a round read side by
    // side (each thread with its own memo of names): the kinds and lengths
    // of a round are checked in order first, then the bodies read, and the
    // round's bytes given back before the next.
    const size_t side = reading.side;
    std::vector<BodyAt> bodies;
    for (size_t first = 0; first < n;) {
        const size_t parts = std::min(side, (n - first + kEntitiesPerPart - 1) / kEntitiesPerPart);
        const size_t end = std::min(n, first + parts * kEntitiesPerPart);
        bodies.clear();
        for (size_t i = first; i < end; ++i) {
            const std::int32_t kind = c.Int();
            const std::int32_t length = c.Int();
            if (length < 0) Cursor::Fail("图元长度无效");
            // Sub checks the length against the bytes left and steps over the body; just its place
            // is noted for the threads.
            const Cursor body = c.Sub(static_cast<size_t>(length));
            if (length > 0 && !KnownKind(kind)) Cursor::Fail("未知的图元类型 " + std::to_string(kind));
            list[i].iKind = kind;
            bodies.push_back({kind, body.Here(), static_cast<size_t>(length)});
        }
        const size_t count = end - first;
        platform::RunSideBySide(parts, [&](size_t part) {
            // The memo has no lock, so each thread needs its own. That of part 0 lasts for the
            // whole file, while the others start empty in each round.
            NameMemo own;
            NameMemo& names = part == 0 ? reading.names : own;
            // Splits the round evenly: 20000 entries in 3 parts begin at 0, 6666 and 13333. Each
            // part ends where the next begins, so no entry is missed or read twice.
            const size_t to = count * (part + 1) / parts;
            for (size_t k = count * part / parts; k < to; ++k) {
                const BodyAt& at = bodies[k];
                if (at.length == 0) continue;
                Cursor body = c.Other(at.at, at.length, &names);
                list[first + k].pEntity = ReadBody(body, at.kind);
                // A body must be used up exactly; bytes left over mean that the stored length and
                // the layout of the kind disagree.
                if (body.Left() != 0) Cursor::Fail("图元长度不符");
            }
        });
        first = end;
        // The cursor went past these bodies in the first pass, yet they are reported only now that
        // the threads are done with them, because the owner may discard what has been reported.
        reading.progress.At(c);
    }
}

// A switch of a layer: 0 or 1.
int Switch(Cursor& c) {
    const std::int32_t v = c.Int();
    if (v != 0 && v != 1) Cursor::Fail("图层状态无效");
    return v;
}

void ReadLayers(Cursor& c, DissectCadFile& d) {
    // A layer takes at least its two text lengths and six numbers.
    const size_t n = c.Count(32);
    for (size_t i = 0; i < n; ++i) {
        CAD_LAYER layer;
        layer.strName = c.Text();
        if (layer.strName.empty()) Cursor::Fail("图层名称无效");
        layer.iColor = c.Int();
        layer.iTrueColor = c.Int();
        layer.strLineType = c.Text();
        layer.iLineWeight = c.Int();
        layer.bOn = Switch(c);
        layer.bFrozen = Switch(c);
        layer.bLocked = Switch(c);
        // The key needs a text of its own, since moving the layer into the map takes its strName
        // along.
        std::string name = layer.strName;
        if (!d.m_mapLayers.emplace(std::move(name), std::move(layer)).second) Cursor::Fail("图层名称重复");
    }
}

// Reads the file into `d`; the ids of hidden top-level entities go to `hidden`.
void Parse(std::span<const std::uint8_t> bytes, DissectCadFile& d, std::vector<std::uint64_t>& hidden,
           const PassedBytes& passed) {
    EntityReading reading(bytes.data(), passed);
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        throw DamagedEntityFile("图纸文件已损坏，或不是本程序的图纸文件。");
    // Reads integers only, so the encoding given here has no effect; it is not known until the
    // flags are read.
    Cursor head(bytes.data() + 4, bytes.size() - 4, false);
    const std::int32_t version = head.Int();
    // Tested before the checksum, so that a file from a newer program gets this message and not
    // one about damage. With the limit at 1000, a version of 1001 counts as damage.
    if (version > kEntityFileVersion && version <= kPlausibleVersion)
        throw CadReadError("图纸文件的版本（" + std::to_string(version) + "）不是本程序能读取的版本，它由更新的程序写成。");
    if (version < kEntityFileFirstVersion || version > kEntityFileVersion)
        Cursor::Fail("版本号无效");
    if (version >= kChecksumVersion) {
        // Checked before anything is read: a damaged file is refused
        // whole, however well its damage reads.
        std::uint32_t stored;
        // Makes sure four bytes follow the version, so that the checksum is not taken from the
        // header of a very short file: 12 bytes is the least that gets past here.
        head.Need(4);
        std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
        // From here on `bytes` ends before the checksum, which would otherwise count as leftover
        // data at the end. The head cursor is made anew over the shorter range and steps over the
        // version a second time.
        bytes = bytes.first(bytes.size() - 4);
        if (Checksum(bytes.data(), bytes.size()) != stored) Cursor::Fail("校验和不符");
        platform::PhaseMark("entity file checksum");
        head = Cursor(bytes.data() + 4, bytes.size() - 4, false);
        head.Int();
    }
    const std::int32_t flags = head.Int();
    // A bit other than the UTF-8 one, as in the value 3, has no meaning to this reader and is
    // refused.
    if (flags & ~kFlagUtf8) Cursor::Fail("标志无效");
    // Starts at byte 12, after the magic, version and flags, with the encoding now known. It has
    // no memo, so block and layer names are converted directly.
    Cursor c(bytes.data() + 4 + head.Offset(), head.Left(), (flags & kFlagUtf8) != 0);
    d.dbDimTextHeight = c.Double();
    d.m_iNextId = c.U64();
    const size_t records = c.Count(16);
    d.m_listRecords.resize(records);
    for (auto& r : d.m_listRecords) {
        r.d = c.Int();
        r.e = c.Int();
        r.a = c.Int();
        r.c = c.Int();
    }
    // The smallest block takes 16 bytes: the length of its name, two header numbers and its count
    // of entities.
    const size_t blocks = c.Count(16);
    std::vector<CAD_BLOCK*> order;
    order.reserve(blocks);
    for (size_t i = 0; i < blocks; ++i) {
        auto block = std::make_unique<CAD_BLOCK>();
        block->strName = c.Text();
        block->iHeader1 = c.Int();
        block->iHeader2 = c.Int();
        ReadEntities(c, block->listEntities, reading);
        // The pointer stays good when ownership moves into the map. `order` keeps the blocks as
        // the file has them, which is how the base points are matched below, whatever order the
        // map has.
        CAD_BLOCK* raw = block.get();
        if (!d.m_mapBlocks.emplace(raw->strName, std::move(block)).second) Cursor::Fail("图块名称重复");
        order.push_back(raw);
    }
    platform::PhaseMark("blocks read");
    ReadEntities(c, d.m_arrEntities, reading);
    platform::PhaseMark("entities read");
    for (CAD_BLOCK* block : order) block->basePoint = c.Point();
    // A version 1 file ends after the base points, so it brings no layers and no hidden ids.
    if (version >= 2) {
        ReadLayers(c, d);
        hidden.resize(c.Count(8));
        for (auto& id : hidden) id = c.U64();
    }
    if (c.Left() != 0) Cursor::Fail("文件末尾有多余的数据");
}

}  // namespace

void ParseDrawing(std::span<const std::uint8_t> bytes, DissectCadFile& out, const PassedBytes& passed) {
    // The drawing is cleared here and again in the handler below, so a failed load leaves nothing
    // half-read in `out`.
    out.Clear();
    // A file created and never written: a write that failed half-way
    // without our own rename, or a copy that went wrong.
    if (bytes.empty()) Cursor::Fail("文件是空的");
    try {
        BaseDrawingState state;
        Parse(bytes, out, state.listHidden, passed);
        out.LinkBlocks();
        platform::PhaseMark("blocks linked");
        // The hidden ids are looked up in this index, so it has to be built before the check
        // below.
        out.RebuildIndex();
        platform::PhaseMark("id index built");
        // Only an entity of the drawing itself can be hidden.
        for (const std::uint64_t id : state.listHidden)
            if (!out.m_mapIndex.count(id)) Cursor::Fail("隐藏的图元不存在");
        out.ApplyBaseState(state);
        // Taken from the drawing after the hidden marks are applied, since Parse put nothing but
        // the ids into `state`.
        out.m_savedState = out.CaptureBaseState();
        platform::PhaseMark("layer state taken");
    } catch (...) {
        out.Clear();
        throw;
    }
    // The drawing's extents from the boxes stored with its entities.
    bool any = false;
    // The first entity sets the extents and the others widen them: boxes from 0 to 10 and from 5
    // to 30 in x give 0 to 30. x1, y1 are taken as the low corner and x2, y2 as the high one.
    // Hidden entities count too, entries without an entity do not, and if there are none the
    // extents are not touched here.
    for (const auto& meta : out.m_arrEntities) {
        const CAD_ENTITY* e = meta.pEntity.get();
        if (!e) continue;
        if (!any) {
            out.dbMinX = e->x1;
            out.dbMinY = e->y1;
            out.dbMaxX = e->x2;
            out.dbMaxY = e->y2;
            any = true;
            continue;
        }
        out.dbMinX = std::min(out.dbMinX, e->x1);
        out.dbMinY = std::min(out.dbMinY, e->y1);
        out.dbMaxX = std::max(out.dbMaxX, e->x2);
        out.dbMaxY = std::max(out.dbMaxY, e->y2);
    }
}

EntityFileBytes::EntityFileBytes(const std::filesystem::path& file) {
    const auto fail = [&](const char* what, int error) {
        throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::system_category()));
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved before the descriptor is closed, because close may change errno.
        const int error = errno;
        ::close(fd);
        fail("cannot read", error);
    }
    const size_t size = static_cast<size_t>(info.st_size);
    if (size > 0) {
        // Memory of its own (not the heap's), so that its pages can be
        // given back as the reading passes them; in huge pages, a few
        // dozen faults for a large file instead of thousands.
        void* memory = platform::MapHuge(size);
        if (!memory) {
            ::close(fd);
            throw std::bad_alloc();
        }
        m_data = static_cast<std::uint8_t*>(memory);
        m_capacity = size;
    }
    int error = 0;
    // Reads no more than the size fstat gave, even if the file has grown since. m_size holds what
    // was really read and can be below m_capacity.
    while (m_size < m_capacity) {
        const ssize_t n = ::read(fd, m_data + m_size, m_capacity - m_size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        m_size += static_cast<size_t>(n);
    }
    ::close(fd);
    // The destructor does not run for an object whose constructor throws, so the memory has to be
    // given back here.
    if (error != 0) {
        platform::UnmapHuge(m_data, m_capacity);
        fail("cannot read", error);
    }
}

EntityFileBytes::~EntityFileBytes() { platform::UnmapHuge(m_data, m_capacity); }

// Frees the memory before `upto` but keeps the addresses mapped until the destructor; the contents
// are gone, so nothing there may be read again. Rounding down spares the page `upto` falls in:
// with huge pages of 2 MiB, an `upto` of 5 MiB frees the first 4 MiB.
void EntityFileBytes::Release(size_t upto) {
    // Whole huge pages, so that none is split.
    const size_t end = std::min(upto, m_size) / platform::kHugePageBytes * platform::kHugePageBytes;
    // An offset that completes no further page does nothing, so calls may repeat or come in small
    // steps.
    if (end <= m_released) return;
    (void)::madvise(m_data + m_released, end - m_released, MADV_DONTNEED);
    m_released = end;
}

}  // namespace ordaline
