#include "workbook/CompoundFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace reconcile {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderFatEntries = 109;

enum EntryType : std::uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

std::uint16_t U16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t U32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(bytes, at)) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

[[noreturn]] void Damaged(const std::string& what)
{
    throw CompoundFileDamaged("文件已损坏（" + what + "）");
}

// The table entries held by the sectors of a chain, in chain order.
void AppendTable(std::vector<std::uint32_t>& table, std::string_view sector)
{
    for (std::size_t at = 0; at + 4 <= sector.size(); at += 4)
        table.push_back(U32(sector, at));
}

}  // namespace

CompoundFile::CompoundFile(std::string_view bytes) : m_bytes(bytes)
{
    static constexpr std::array<unsigned char, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.size() < 512 || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        Damaged("文件头不完整");
    const std::uint16_t major = U16(bytes, 0x1A);
    const std::uint16_t shift = U16(bytes, 0x1E);
    if (U16(bytes, 0x1C) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        U16(bytes, 0x20) != 6 || U32(bytes, 0x38) != kMiniStreamCutoff)
        Damaged("文件头有误");
    m_sectorSize = 1u << shift;
    if (bytes.size() < 2 * std::size_t{m_sectorSize})
        Damaged("文件头不完整");
    // Sector n starts after the header's sector; only whole sectors count.
    m_sectorCount = bytes.size() / m_sectorSize - 1;

    // The sectors of the allocation table: the first 109 named in the
    // header, the rest in the chain of extension sectors.
    const std::uint32_t fatSectors = U32(bytes, 0x2C);
    if (fatSectors > m_sectorCount)
        Damaged("扇区分配表的扇区数超出文件");
    std::vector<std::uint32_t> fatChain;
    for (std::size_t i = 0; i < std::min<std::size_t>(fatSectors, kHeaderFatEntries); ++i)
        fatChain.push_back(U32(bytes, 0x4C + 4 * i));
    std::uint32_t extension = U32(bytes, 0x44);
    const std::uint32_t extensionSectors = U32(bytes, 0x48);
    for (std::uint32_t n = 0; fatChain.size() < fatSectors; ++n) {
        if (n >= extensionSectors || extension >= m_sectorCount)
            Damaged("扇区分配表的扩展链有误");
        const std::string_view sector = Sector(extension);
        const std::size_t perSector = m_sectorSize / 4 - 1;
        for (std::size_t i = 0; i < perSector && fatChain.size() < fatSectors; ++i)
            fatChain.push_back(U32(sector, 4 * i));
        extension = U32(sector, 4 * perSector);
    }
    for (const std::uint32_t sector : fatChain) {
        if (sector >= m_sectorCount)
            Damaged("扇区分配表的扇区号超出文件");
        AppendTable(m_fat, Sector(sector));
    }
    // FreeXL reads its table from every header slot that is not free and
    // from every entry of as many extension sectors as the header counts (up
    // to an end-of-chain entry), whatever fatSectors says: those must be the
    // sectors just checked, or a few looping extension sectors have it build
    // a table of gigabytes.
    std::vector<std::uint32_t> freexlFat;
    for (std::size_t i = 0; i < kHeaderFatEntries; ++i)
        if (const std::uint32_t sector = U32(bytes, 0x4C + 4 * i); sector != kNoStream)
            freexlFat.push_back(sector);
    if (extensionSectors > m_sectorCount)
        Damaged("扇区分配表的扩展链有误");
    extension = U32(bytes, 0x44);
    for (std::uint32_t n = 0, ended = 0; n < extensionSectors && !ended; ++n) {
        if (extension >= m_sectorCount)
            Damaged("扇区分配表的扩展链有误");
        const std::string_view sector = Sector(extension);
        const std::size_t perSector = m_sectorSize / 4;
        for (std::size_t i = 0; i < perSector && !ended; ++i) {
            const std::uint32_t entry = U32(sector, 4 * i);
            if (entry == kEndOfChain)
                ended = 1;
            else if (i == perSector - 1)
                extension = entry;
            else if (entry != kNoStream)
                freexlFat.push_back(entry);
            if (freexlFat.size() > fatChain.size())
                Damaged("扇区分配表的扩展链有误");
        }
    }
    if (freexlFat != fatChain)
        Damaged("扇区分配表的扩展链有误");

    // The directory.
    std::string directory;
    for (const std::uint32_t sector : Chain(U32(bytes, 0x30), m_fat, m_sectorCount, "目录"))
        directory.append(Sector(sector));
    const std::size_t entries = directory.size() / kEntrySize;
    if (entries == 0)
        Damaged("没有目录");
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string_view entry = std::string_view(directory).substr(i * kEntrySize, kEntrySize);
        const std::uint16_t nameBytes = U16(entry, 64);
        const auto type = static_cast<std::uint8_t>(entry[66]);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            Damaged("目录项" + std::to_string(i) + "的名称长度为" + std::to_string(nameBytes));
        if (type != kUnused && type != kStorage && type != kStream && type != kRoot)
            Damaged("目录项" + std::to_string(i) + "的类型有误");
        if ((i == 0) != (type == kRoot))
            Damaged("根目录项有误");
        for (const std::size_t link : {68u, 72u, 76u})
            if (const std::uint32_t to = U32(entry, link); to != kNoStream && to >= entries)
                Damaged("目录项" + std::to_string(i) + "指向不存在的目录项");
        Entry& kept = m_entries.emplace_back();
        kept.type = type;
        kept.start = U32(entry, 116);
        // Version 3 files may leave garbage in the size's high half.
        kept.size = major == 3 ? U32(entry, 120) : U32(entry, 120) | static_cast<std::uint64_t>(U32(entry, 124)) << 32;
        for (std::size_t c = 0; c + 2 <= nameBytes; c += 2)
            if (const char16_t unit = U16(entry, c); unit != 0)
                kept.name.push_back(unit);
            else
                break;
    }

    // The mini stream (the root entry's chain) and its allocation table.
    const Entry& root = m_entries.front();
    const std::vector<std::uint32_t> rootChain = Chain(root.start, m_fat, m_sectorCount, "小扇区流");
    if (static_cast<std::uint64_t>(rootChain.size()) * m_sectorSize < root.size)
        Damaged("小扇区流短于其长度");
    for (const std::uint32_t sector : rootChain)
        m_miniStream.append(Sector(sector));
    m_miniStream.resize(static_cast<std::size_t>(root.size));
    const std::uint32_t miniFatSectors = U32(bytes, 0x40);
    m_hasMiniFat = miniFatSectors > 0;
    const std::vector<std::uint32_t> miniFatChain = Chain(U32(bytes, 0x3C), m_fat, m_sectorCount, "小扇区分配表");
    if (miniFatChain.size() < miniFatSectors)
        Damaged("小扇区分配表短于文件头所说");
    for (const std::uint32_t sector : miniFatChain)
        AppendTable(m_miniFat, Sector(sector));

    // Every stream's chain holds its size.
    for (const Entry& entry : m_entries) {
        if (entry.type != kStream || entry.size == 0)
            continue;
        const bool mini = entry.size < kMiniStreamCutoff;
        const std::uint32_t unit = mini ? kMiniSectorSize : m_sectorSize;
        const std::uint64_t count = mini ? m_miniStream.size() / kMiniSectorSize : m_sectorCount;
        const std::size_t length = Chain(entry.start, mini ? m_miniFat : m_fat, count, "数据流").size();
        if (static_cast<std::uint64_t>(length) * unit < entry.size)
            Damaged("数据流短于其长度");
    }
}

std::string_view CompoundFile::Sector(std::uint32_t sector) const
{
    return m_bytes.substr((static_cast<std::size_t>(sector) + 1) * m_sectorSize, m_sectorSize);
}

std::vector<std::uint32_t> CompoundFile::Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                               std::uint64_t sectors, const char* what) const
{
    std::vector<std::uint32_t> chain;
    std::vector<bool> seen(static_cast<std::size_t>(std::min<std::uint64_t>(sectors, table.size())));
    for (std::uint32_t at = start; at != kEndOfChain; at = table[at]) {
        if (at >= seen.size())
            Damaged(std::string(what) + "的扇区号超出文件");
        if (seen[at])
            Damaged(std::string(what) + "的扇区链循环");
        seen[at] = true;
        chain.push_back(at);
    }
    return chain;
}

std::string CompoundFile::Bytes(const Entry& entry) const
{
    std::string bytes;
    if (entry.size == 0)
        return bytes;
    // The constructor checked the chain and its length.
    if (entry.size < kMiniStreamCutoff) {
        for (std::uint32_t at = entry.start; at != kEndOfChain && bytes.size() < entry.size; at = m_miniFat[at])
            bytes.append(std::string_view(m_miniStream).substr(std::size_t{at} * kMiniSectorSize, kMiniSectorSize));
    } else {
        for (std::uint32_t at = entry.start; at != kEndOfChain && bytes.size() < entry.size; at = m_fat[at])
            bytes.append(Sector(at));
    }
    bytes.resize(static_cast<std::size_t>(entry.size));
    return bytes;
}

std::optional<std::size_t> CompoundFile::WorkbookEntry() const
{
    // FreeXL looks only at the entries of the directory's first sector, for
    // the first named exactly "Workbook" or "Book", and takes its mini stream
    // from the last entry named "Root Entry" up to it. A workbook stream of
    // at most the cutoff it reads from the start of that mini stream (when
    // there is a mini table), whatever the stream's own chain says.
    const std::size_t firstSector = std::min<std::size_t>(m_entries.size(), m_sectorSize / kEntrySize);
    std::size_t root = m_entries.size();
    for (std::size_t i = 0; i < firstSector; ++i) {
        const Entry& entry = m_entries[i];
        if (entry.name == u"Root Entry")
            root = i;
        if (entry.name != u"Workbook" && entry.name != u"Book")
            continue;
        if (entry.type != kStream)
            Damaged("工作簿不是数据流");
        if (m_hasMiniFat && entry.size <= kMiniStreamCutoff &&
            (root != 0 || std::string_view(m_miniStream).substr(0, entry.size) != Bytes(entry)))
            Damaged("工作簿流不在小扇区流的开头");
        return i;
    }
    return std::nullopt;
}

std::optional<std::string> CompoundFile::WorkbookStream() const
{
    if (const std::optional<std::size_t> found = WorkbookEntry())
        return Bytes(m_entries[*found]);
    return std::nullopt;
}

std::string CompoundFile::WithWorkbookStream(std::string_view workbook) const
{
    std::string file(m_bytes);
    const std::optional<std::size_t> found = WorkbookEntry();
    if (!found || workbook.size() != m_entries[*found].size)
        return file;
    const Entry& entry = m_entries[*found];
    std::size_t done = 0;
    const auto put = [&](std::size_t at, std::size_t length) {
        length = std::min(length, workbook.size() - done);
        file.replace(at, length, workbook.substr(done, length));
        done += length;
    };
    // The chains were checked by the constructor; a mini sector lies inside
    // one sector of the root entry's chain. FreeXL reads a small workbook
    // from the mini stream's start (the same bytes, WorkbookEntry checked):
    // that is written too.
    if (entry.size < kMiniStreamCutoff) {
        const std::vector<std::uint32_t> root = Chain(m_entries.front().start, m_fat, m_sectorCount, "小扇区流");
        const auto putMini = [&](std::uint32_t miniSector) {
            const std::size_t inMini = std::size_t{miniSector} * kMiniSectorSize;
            put((std::size_t{root[inMini / m_sectorSize]} + 1) * m_sectorSize + inMini % m_sectorSize, kMiniSectorSize);
        };
        for (std::uint32_t at = entry.start; at != kEndOfChain && done < workbook.size(); at = m_miniFat[at])
            putMini(at);
        done = 0;
        for (std::uint32_t at = 0; m_hasMiniFat && done < workbook.size(); ++at)
            putMini(at);
    } else {
        for (std::uint32_t at = entry.start; at != kEndOfChain && done < workbook.size(); at = m_fat[at])
            put((std::size_t{at} + 1) * m_sectorSize, m_sectorSize);
    }
    return file;
}

namespace {

constexpr std::uint16_t kBiffFormula = 0x0006;
constexpr std::uint16_t kBiffEof = 0x000A;
constexpr std::uint16_t kBiffDateMode = 0x0022;
constexpr std::uint16_t kBiffFilePass = 0x002F;
constexpr std::uint16_t kBiffContinue = 0x003C;
constexpr std::uint16_t kBiffCodePage = 0x0042;
constexpr std::uint16_t kBiffBoundSheet = 0x0085;
constexpr std::uint16_t kBiffMulRk = 0x00BD;
constexpr std::uint16_t kBiffXf = 0x00E0;
constexpr std::uint16_t kBiffSst = 0x00FC;
constexpr std::uint16_t kBiffLabelSst = 0x00FD;
constexpr std::uint16_t kBiffDimensions = 0x0200;
constexpr std::uint16_t kBiffNumber = 0x0203;
constexpr std::uint16_t kBiffLabel = 0x0204;
constexpr std::uint16_t kBiffBoolErr = 0x0205;
constexpr std::uint16_t kBiffRk = 0x027E;
constexpr std::uint16_t kBiffFormat = 0x041E;
constexpr std::uint16_t kBiffBof = 0x0809;

// Calls visit(type, body) for each record from offset on until visit
// returns false or a record is cut short.
template <class Visit>
void WalkBiff(std::string_view stream, std::size_t offset, Visit visit)
{
    while (offset + 4 <= stream.size()) {
        const std::uint16_t type = U16(stream, offset);
        const std::uint16_t length = U16(stream, offset + 2);
        if (offset + 4 + length > stream.size())
            return;
        if (!visit(type, stream.substr(offset + 4, length)))
            return;
        offset += 4 + std::size_t{length};
    }
}

// The shared strings of an SST record and the CONTINUE records after it,
// read as the format stores them: a string's header, its rich-text runs and
// its phonetic data run on from record to record as plain bytes, and its
// characters too, except that each record they continue into starts with
// fresh flags (8- or 16-bit characters). LibreOffice writes a run at every
// change between Latin and CJK script, so a text's runs often end records
// after its characters.
class SharedStringParts {
public:
    // parts[0] is the SST record's body, the rest its CONTINUE records'.
    explicit SharedStringParts(const std::vector<std::string_view>& parts) : m_parts(parts) {}

    // Where the strings stopped making sense: the part, and whether it cut
    // a string's header (else its characters, runs or phonetic data).
    struct Fault {
        std::size_t part = 0;
        bool head = false;
    };

    // The strings the SST counts, as many as its records hold; `fault` set
    // when one is cut short.
    std::vector<std::string> Read(std::optional<Fault>& fault)
    {
        std::vector<std::string> strings;
        if (m_parts.empty() || m_parts[0].size() < 8)
            return strings;
        const std::uint32_t count = U32(m_parts[0], 4);
        m_at = 8;
        std::uint64_t bytes = 0;
        for (const std::string_view part : m_parts)
            bytes += part.size();
        // A string takes three bytes at least, whatever the count says.
        strings.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes / 3)));
        std::u16string units;
        for (std::uint32_t i = 0; i < count && !AtEnd(); ++i) {
            unsigned char head[3];
            std::uint16_t runs = 0;
            std::uint32_t phonetic = 0;
            if (!Bytes(head, 3) || ((head[2] & 0x08) && !Number(runs)) || ((head[2] & 0x04) && !Number(phonetic))) {
                fault = Fault{m_part, true};
                return strings;
            }
            const std::uint32_t characters = static_cast<std::uint32_t>(head[0] | head[1] << 8);
            if (!Characters(characters, head[2] & 0x01, units) || !Skip(std::uint64_t{runs} * 4 + phonetic)) {
                fault = Fault{m_part, false};
                return strings;
            }
            strings.push_back(Utf8(units));
        }
        return strings;
    }

private:
    bool AtEnd() const
    {
        for (std::size_t part = m_part; part < m_parts.size(); ++part)
            if ((part == m_part ? m_at : 0) < m_parts[part].size())
                return false;
        return true;
    }
    // Moves to the next record when this one is read to its end.
    bool Room()
    {
        while (m_at >= m_parts[m_part].size()) {
            if (m_part + 1 >= m_parts.size())
                return false;
            ++m_part;
            m_at = 0;
        }
        return true;
    }
    bool Bytes(unsigned char* out, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (!Room())
                return false;
            out[i] = static_cast<unsigned char>(m_parts[m_part][m_at++]);
        }
        return true;
    }
    template <class T>
    bool Number(T& value)
    {
        unsigned char bytes[sizeof(T)];
        if (!Bytes(bytes, sizeof(T)))
            return false;
        value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            value = static_cast<T>(value << 8 | bytes[i]);
        return true;
    }
    bool Skip(std::uint64_t count)
    {
        while (count > 0) {
            if (!Room())
                return false;
            const std::uint64_t here = std::min<std::uint64_t>(count, m_parts[m_part].size() - m_at);
            m_at += static_cast<std::size_t>(here);
            count -= here;
        }
        return true;
    }
    bool Characters(std::uint32_t count, bool wide, std::u16string& units)
    {
        units.clear();
        while (units.size() < count) {
            if (m_at >= m_parts[m_part].size()) {
                // Characters carried into the next record: its first byte
                // says their width there.
                if (m_part + 1 >= m_parts.size() || m_parts[m_part + 1].empty())
                    return false;
                ++m_part;
                wide = m_parts[m_part][0] & 0x01;
                m_at = 1;
            }
            const std::string_view part = m_parts[m_part];
            const std::size_t width = wide ? 2 : 1;
            const std::size_t here = std::min<std::size_t>(count - units.size(), (part.size() - m_at) / width);
            for (std::size_t c = 0; c < here; ++c, m_at += width)
                units.push_back(wide ? U16(part, m_at) : static_cast<unsigned char>(part[m_at]));
            // Half a 16-bit character at a record's end is no character.
            if (here == 0)
                m_at = part.size();
        }
        return true;
    }
    static std::string Utf8(const std::u16string& units)
    {
        std::string text;
        text.reserve(units.size() * 3);
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += static_cast<char>(0xC0 | c >> 6);
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                text += static_cast<char>(0xE0 | c >> 12);
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | c >> 18);
                text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return text;
    }

    const std::vector<std::string_view>& m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

// Calls visit(type, body) for each record of the sheet whose BOF record
// starts at that offset, up to its EOF record.
template <class Visit>
void WalkSheet(std::string_view stream, std::uint32_t sheetOffset, Visit visit)
{
    bool started = false;
    WalkBiff(stream, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (!started) {
            started = true;
            return type == kBiffBof;
        }
        if (type == kBiffEof)
            return false;
        visit(type, body);
        return true;
    });
}

}  // namespace

namespace {

// FreeXL's buffer of one record and its table of XF records.
constexpr std::size_t kFreexlRecordBytes = 8224;
constexpr std::uint32_t kFreexlXfRecords = 8192;

// The bytes FreeXL reads of a record of fixed fields (a MULRK's cells it
// reads only as far as the record goes); 0 for others.
std::size_t FixedFields(std::uint16_t type)
{
    switch (type) {
    case kBiffCodePage:
    case kBiffDateMode:
        return 2;
    case kBiffXf:
    case kBiffMulRk:
        return 4;
    case kBiffBoolErr:
        return 7;
    case kBiffRk:
    case kBiffLabelSst:
        return 10;
    case kBiffNumber:
        return 14;
    default:
        return 0;
    }
}

std::string RecordName(std::uint16_t type)
{
    switch (type) {
    case kBiffBof: return "BOF";
    case kBiffContinue: return "CONTINUE";
    case kBiffBoundSheet: return "BOUNDSHEET";
    case kBiffSst: return "SST";
    case kBiffDimensions: return "DIMENSIONS";
    case kBiffFormat: return "FORMAT";
    case kBiffLabel: return "LABEL";
    case kBiffLabelSst: return "LABELSST";
    default: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string name = "0x";
        for (int shift = 12; shift >= 0; shift -= 4)
            name += kHex[(type >> shift) & 0xF];
        return name;
    }
    }
}

// The records of a workbook stream walked as FreeXL 1.0.6 parses them on
// its first pass (its second pass, for sheets without DIMENSIONS, reads
// the same cell records again and nothing else), each read FreeXL makes
// checked to fall inside the record.
class FreexlWalk {
public:
    explicit FreexlWalk(std::string_view stream) : m_stream(stream) {}

    BiffRecords Run()
    {
        std::size_t at = 0;
        while (at + 4 <= m_stream.size()) {
            m_type = U16(m_stream, at);
            const std::uint16_t length = U16(m_stream, at + 2);
            // FreeXL's own end of the records.
            if (m_type == 0 && length == 0)
                break;
            m_at = at;
            if (length > kFreexlRecordBytes)
                Bad("长于" + std::to_string(kFreexlRecordBytes) + "字节");
            if (at + 4 + length > m_stream.size())
                Bad("超出工作簿流的末尾");
            m_record = m_stream.substr(at + 4, length);
            switch (Record()) {
            case Step::Next:
                break;
            case Step::FreexlGivesUp:
                EndOfSharedStrings();
                return BiffRecords::Readable;
            case Step::Encrypted:
                return BiffRecords::Encrypted;
            }
            at += 4 + std::size_t{length};
        }
        EndOfSharedStrings();
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            const std::string sheet = "第" + std::to_string(i + 1) + "个工作表";
            if (!m_sheets[i].started)
                Damaged(sheet + "的BOUNDSHEET记录指向的不是工作表的开头");
            // FreeXL lays out a sheet without DIMENSIONS from its cells only
            // when it is the sheet it ended in: for any other it lays out
            // that sheet's cells afresh, losing what it read.
            if (!m_sheets[i].dimensions && i != m_active)
                Damaged(sheet + "没有DIMENSIONS记录");
        }
        return BiffRecords::Readable;
    }

private:
    enum class Step { Next, FreexlGivesUp, Encrypted };
    struct Sheet {
        std::uint32_t offset = 0;
        bool started = false;
        bool dimensions = false;
    };
    // A string's header (flags, then the counts of its rich-text runs and
    // its phonetic bytes as the flags say) at `at` of the record.
    struct StringHead {
        std::size_t text = 0;  // where its characters start
        std::size_t width = 1;
    };

    [[noreturn]] void Bad(const std::string& what) const
    {
        Damaged("工作簿流偏移" + std::to_string(m_at) + "处的" + RecordName(m_type) + "记录" + what);
    }
    void Need(std::size_t bytes) const
    {
        if (m_record.size() < bytes)
            Bad("不完整");
    }
    StringHead Head(std::size_t at) const
    {
        Need(at + 1);
        const auto flags = static_cast<unsigned char>(m_record[at]);
        StringHead head;
        head.width = flags & 0x01 ? 2 : 1;
        head.text = at + 1 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
        Need(head.text);
        return head;
    }
    void Text(const StringHead& head, std::uint64_t characters) const
    {
        if (characters * head.width > m_record.size() - head.text)
            Bad("中的文字长于记录");
    }

    // The shared strings are read once their last CONTINUE record is
    // passed, from the records that hold them.
    void EndOfSharedStrings()
    {
        if (m_sstParts.empty())
            return;
        std::optional<SharedStringParts::Fault> fault;
        m_sharedStringCount = SharedStringParts(m_sstParts).Read(fault).size();
        if (fault) {
            m_at = m_sstOffsets[fault->part];
            m_type = fault->part == 0 ? kBiffSst : kBiffContinue;
            Bad(fault->head ? "不完整" : "中的共享字符串长于记录");
        }
        m_sstParts.clear();
        m_sstOffsets.clear();
    }

    Step Record()
    {
        if (m_type == kBiffContinue) {
            if (m_previous == kBiffSst) {
                m_sstParts.push_back(m_record);
                m_sstOffsets.push_back(m_at);
            }
            return Step::Next;
        }
        EndOfSharedStrings();
        m_previous = m_type;
        if (m_substream != Substream::In) {
            // A BOF begins the workbook and each sheet; FreeXL stops at any
            // other record outside them.
            if (m_type != kBiffBof)
                return Step::FreexlGivesUp;
            Need(4);
            if (m_substream == Substream::First) {
                const std::uint16_t version = U16(m_record, 0);
                if (version != 0x0500 && version != 0x0600)
                    return Step::FreexlGivesUp;
                m_biff8 = version == 0x0600;
            } else {
                m_active = m_sheets.size();
                for (std::size_t i = 0; i < m_sheets.size(); ++i)
                    if (m_sheets[i].offset == m_at) {
                        m_active = i;
                        m_sheets[i].started = true;
                        break;
                    }
            }
            m_substream = Substream::In;
            return Step::Next;
        }
        if (const std::size_t fixed = FixedFields(m_type))
            Need(fixed);
        switch (m_type) {
        case kBiffEof:
            m_substream = Substream::Between;
            return Step::Next;
        case kBiffFilePass:
            return Step::Encrypted;
        case kBiffSst:
            if (m_sharedStrings)
                Bad("是第二个共享字符串表");
            m_sharedStrings = true;
            Need(8);
            m_sstParts = {m_record};
            m_sstOffsets = {m_at};
            return Step::Next;
        case kBiffBoundSheet:
            return BoundSheet();
        case kBiffDimensions:
            Need(m_biff8 ? 12 : 8);
            if (m_active < m_sheets.size()) {
                if (m_sheets[m_active].dimensions)
                    Bad("是第" + std::to_string(m_active + 1) + "个工作表的第二个DIMENSIONS记录");
                m_sheets[m_active].dimensions = true;
            }
            return Step::Next;
        case kBiffFormat:
            return Format();
        case kBiffXf:
            // FreeXL counts them all but keeps only so many, and looks the
            // rest up past its table.
            if (++m_xfRecords > kFreexlXfRecords)
                Bad("超出" + std::to_string(kFreexlXfRecords) + "个XF记录");
            return Step::Next;
        case kBiffLabelSst:
            if (U32(m_record, 6) >= m_sharedStringCount)
                Bad("指向不存在的共享字符串");
            return Step::Next;
        case kBiffLabel:
            Need(8);
            if (!m_biff8) {
                if (8 + std::size_t{U16(m_record, 6)} > m_record.size())
                    Bad("中的文字长于记录");
            } else {
                Text(Head(8), U16(m_record, 6));
            }
            return Step::Next;
        default:
            return Step::Next;
        }
    }

    Step BoundSheet()
    {
        Need(7);
        const auto characters = static_cast<unsigned char>(m_record[6]);
        if (characters == 0)
            return Step::FreexlGivesUp;
        if (!m_biff8) {
            if (7 + std::size_t{characters} > m_record.size())
                Bad("中的名称长于记录");
        } else {
            Need(8);
            if (8 + std::size_t{characters} * (m_record[7] == 0 ? 1 : 2) > m_record.size())
                Bad("中的名称长于记录");
        }
        const std::uint32_t offset = U32(m_record, 0);
        for (const Sheet& sheet : m_sheets)
            if (sheet.offset == offset)
                Bad("与另一个工作表指向同一位置");
        m_sheets.push_back({offset});
        return Step::Next;
    }

    Step Format()
    {
        if (!m_biff8) {
            // FreeXL takes the length from the text's first byte and reads
            // at most 255 bytes from the fourth: always inside its record
            // buffer. The record's own length byte is checked.
            Need(4);
            if (3 + std::size_t{static_cast<unsigned char>(m_record[2])} > m_record.size())
                Bad("中的文字长于记录");
            return Step::Next;
        }
        Need(5);
        const StringHead head = Head(4);
        const std::uint16_t characters = U16(m_record, 2);
        if (characters == 0)
            return Step::FreexlGivesUp;
        Text(head, characters);
        return Step::Next;
    }

    std::string_view m_stream;
    std::size_t m_at = 0;
    std::uint16_t m_type = 0;
    std::string_view m_record;
    std::uint16_t m_previous = 0;
    enum class Substream { First, In, Between } m_substream = Substream::First;
    bool m_biff8 = false;
    std::vector<Sheet> m_sheets;
    std::size_t m_active = std::numeric_limits<std::size_t>::max();
    std::uint32_t m_xfRecords = 0;
    bool m_sharedStrings = false;
    // The SST record and its CONTINUE records while they are walked, and
    // where each starts; then how many strings they hold.
    std::vector<std::string_view> m_sstParts;
    std::vector<std::size_t> m_sstOffsets;
    std::size_t m_sharedStringCount = 0;
};

}  // namespace

BiffRecords CheckBiffRecords(std::string_view workbook)
{
    return FreexlWalk(workbook).Run();
}

std::vector<std::uint32_t> BiffSheetOffsets(std::string_view workbook)
{
    std::vector<std::uint32_t> offsets;
    bool started = false;
    WalkBiff(workbook, 0, [&](std::uint16_t type, std::string_view body) {
        if (!started) {
            started = true;
            return type == kBiffBof;
        }
        if (type == kBiffBoundSheet && body.size() >= 4)
            offsets.push_back(U32(body, 0));
        return type != kBiffEof;
    });
    return offsets;
}

std::string BiffForFreexl(std::string_view workbook)
{
    // A type no BIFF record has: FreeXL passes over such a record, and over
    // the CONTINUE records after it.
    constexpr std::uint16_t kPassedOver = 0x7FFF;
    std::string copy(workbook);
    std::size_t at = 0;
    WalkBiff(workbook, 0, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffXf && body.size() >= 4)
            copy[at + 4 + 2] = copy[at + 4 + 3] = '\0';
        if (type == kBiffSst || type == kBiffLabelSst) {
            copy[at] = static_cast<char>(kPassedOver & 0xFF);
            copy[at + 1] = static_cast<char>(kPassedOver >> 8);
        }
        at += 4 + body.size();
        return true;
    });
    return copy;
}

std::vector<std::string> BiffSharedStrings(std::string_view workbook)
{
    std::vector<std::string_view> parts;
    WalkBiff(workbook, 0, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffSst && parts.empty())
            parts.push_back(body);
        else if (type == kBiffContinue && !parts.empty())
            parts.push_back(body);
        else if (!parts.empty())
            return false;
        return true;
    });
    std::optional<SharedStringParts::Fault> fault;
    return SharedStringParts(parts).Read(fault);
}

std::vector<BiffCellText> BiffSharedStringCells(std::string_view workbook, std::uint32_t sheetOffset,
                                                const std::vector<std::string>& strings)
{
    std::vector<BiffCellText> cells;
    WalkSheet(workbook, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffLabelSst && body.size() >= 10)
            if (const std::uint32_t index = U32(body, 6); index < strings.size())
                cells.push_back({U16(body, 0), U16(body, 2), strings[index]});
    });
    return cells;
}

std::vector<BiffCellText> BiffBooleanCells(std::string_view workbook, std::uint32_t sheetOffset)
{
    std::vector<BiffCellText> cells;
    WalkSheet(workbook, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffBoolErr && body.size() >= 8) {
            const auto value = static_cast<unsigned char>(body[6]);
            std::string text;
            if (body[7] == 0) {
                text = value ? "TRUE" : "FALSE";
            } else {
                switch (value) {
                case 0x00: text = "#NULL!"; break;
                case 0x07: text = "#DIV/0!"; break;
                case 0x0F: text = "#VALUE!"; break;
                case 0x17: text = "#REF!"; break;
                case 0x1D: text = "#NAME?"; break;
                case 0x24: text = "#NUM!"; break;
                default: text = "#N/A"; break;
                }
            }
            cells.push_back({U16(body, 0), U16(body, 2), std::move(text)});
        }
    });
    return cells;
}

std::vector<std::pair<int, int>> BiffFormulaCells(std::string_view workbook, std::uint32_t sheetOffset)
{
    std::vector<std::pair<int, int>> cells;
    std::set<std::pair<int, int>> seen;
    WalkSheet(workbook, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffFormula && body.size() >= 4) {
            const std::pair<int, int> cell{U16(body, 0), U16(body, 2)};
            if (seen.insert(cell).second)
                cells.push_back(cell);
        }
    });
    return cells;
}

}  // namespace reconcile
