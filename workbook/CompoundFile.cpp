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

}  // namespace

namespace {

// FreeXL's buffer of one record, its table of XF records and the most
// shared strings it takes.
constexpr std::size_t kFreexlRecordBytes = 8224;
constexpr std::uint32_t kFreexlXfRecords = 8192;
constexpr std::uint32_t kFreexlSharedStrings = 1024 * 1024;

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
                TellBeyondReader();
                return BiffRecords::Readable;
            case Step::Encrypted:
                return BiffRecords::Encrypted;
            }
            at += 4 + std::size_t{length};
        }
        EndOfSpanningString();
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
        TellBeyondReader();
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
        std::uint32_t extra = 0;  // bytes after the characters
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
        std::size_t text = at + 1;
        std::uint32_t runs = 0, phonetic = 0;
        if (flags & 0x08) {
            Need(text + 2);
            runs = U16(m_record, text);
            text += 2;
        }
        if (flags & 0x04) {
            Need(text + 4);
            phonetic = U32(m_record, text);
            text += 4;
        }
        head.text = text;
        head.extra = phonetic + runs * 4;  // as FreeXL sums them, in 32 bits
        return head;
    }
    void Text(const StringHead& head, std::uint64_t characters) const
    {
        if (characters * head.width > m_record.size() - head.text)
            Bad("中的文字长于记录");
    }

    // A string still spanning when its CONTINUE records end is cut short.
    void EndOfSpanningString()
    {
        if (!m_sst.spanning)
            return;
        m_at = m_sst.continueAt;
        m_type = kBiffContinue;
        Bad("中的共享字符串长于记录");
    }

    // The first shared string FreeXL cannot read, and the first cell
    // showing it: told once the rest of the stream is found sound.
    void TellBeyondReader() const
    {
        if (!m_beyond)
            return;
        std::string where = "第" + std::to_string(m_beyond->index + 1) + "个共享字符串";
        if (m_beyond->sheet > 0)
            where = "第" + std::to_string(m_beyond->sheet) + "个工作表" + ColumnName(m_beyond->column) +
                    std::to_string(m_beyond->row + 1) + "单元格";
        throw BiffBeyondReader(where + "的文字有" + std::to_string(m_beyond->characters) +
                               "个字符，.xls文件中这样长的文字本程序读不出；请用Excel把文件另存为.xlsx后再导入");
    }

    static std::string ColumnName(std::uint32_t column)
    {
        std::string name;
        for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
            name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
        return name;
    }

    Step Record()
    {
        if (m_type == kBiffContinue)
            return m_previous == kBiffSst ? SharedStrings(false) : Step::Next;
        EndOfSpanningString();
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
            return SharedStrings(true);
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
            if (m_beyond && m_beyond->sheet == 0 && U32(m_record, 6) == m_beyond->index) {
                m_beyond->sheet = m_active < m_sheets.size() ? m_active + 1 : 0;
                m_beyond->row = U16(m_record, 0);
                m_beyond->column = U16(m_record, 2);
            }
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

    // The shared strings: the SST record, then its CONTINUE records. FreeXL
    // carries a string whose characters do not fit into the next record
    // (which starts with fresh flags), and the bytes after a string's
    // characters that run past its record into the start of the next.
    Step SharedStrings(bool first)
    {
        const std::uint64_t size = m_record.size();
        std::uint64_t at = 0;
        if (first) {
            Need(8);
            m_sst.count = U32(m_record, 4);
            if (m_sst.count > kFreexlSharedStrings)
                return Step::FreexlGivesUp;
            at = 8;
        } else if (m_sst.characters > 0) {
            Need(1);
            const std::uint64_t width = static_cast<unsigned char>(m_record[0]) & 0x01 ? 2 : 1;
            const std::uint64_t left = m_sst.characters - m_sst.done;
            if (1 + left * width > size) {
                // The format carries the rest on into the next CONTINUE
                // record (with fresh flags again); FreeXL reads a string's
                // rest from this one record only, past its end.
                if (!m_beyond)
                    m_beyond = Beyond{m_sst.next, m_sst.characters};
                m_sst.done += (size - 1) / width;
                m_sst.spanning = true;
                m_sst.continueAt = m_at;
                return Step::Next;
            }
            // What runs past this record FreeXL drops.
            at = 1 + left * width + m_sst.extra;
            m_sst.spill = 0;
            m_sst.characters = 0;
            m_sst.spanning = false;
            ++m_sst.next;
        }
        for (; m_sst.next < m_sst.count; ++m_sst.next) {
            if (at >= size)
                return Step::Next;
            at += m_sst.spill;
            if (at + 2 > size)
                Bad("中的共享字符串长于记录");
            const std::uint16_t characters = U16(m_record, static_cast<std::size_t>(at));
            const StringHead head = Head(static_cast<std::size_t>(at + 2));
            m_sst.extra = head.extra;
            m_sst.spill = 0;
            at = head.text;
            const std::uint64_t available = size - at;
            if (characters * head.width > available) {
                m_sst.characters = characters;
                m_sst.done = head.width == 1 ? available : available / 2;
                return Step::Next;
            }
            if (characters == 0)
                return Step::FreexlGivesUp;
            at += characters * head.width + head.extra;
            // FreeXL keeps the overrun in 32 bits.
            m_sst.spill = at >= size ? static_cast<std::uint32_t>(at - size) : 0;
        }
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
    struct {
        std::uint32_t count = 0;
        std::uint32_t next = 0;
        // A string carried into the next record: its characters, those read.
        std::uint64_t characters = 0;
        std::uint64_t done = 0;
        std::uint32_t extra = 0;
        std::uint32_t spill = 0;
        // The string runs on past a CONTINUE record, the last at continueAt.
        bool spanning = false;
        std::size_t continueAt = 0;
    } m_sst;
    struct Beyond {
        std::uint32_t index = 0;
        std::uint64_t characters = 0;
        std::size_t sheet = 0;  // from 1; 0 while no cell shows it
        std::uint32_t row = 0;
        std::uint32_t column = 0;
    };
    std::optional<Beyond> m_beyond;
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

std::string BiffWithoutNumberFormats(std::string_view workbook)
{
    std::string general(workbook);
    std::size_t at = 0;
    WalkBiff(workbook, 0, [&](std::uint16_t type, std::string_view body) {
        if (type == kBiffXf && body.size() >= 4)
            general[at + 4 + 2] = general[at + 4 + 3] = '\0';
        at += 4 + body.size();
        return true;
    });
    return general;
}

std::vector<BiffCellText> BiffBooleanCells(std::string_view workbook, std::uint32_t sheetOffset)
{
    std::vector<BiffCellText> cells;
    bool started = false;
    WalkBiff(workbook, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (!started) {
            started = true;
            return type == kBiffBof;
        }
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
        return type != kBiffEof;
    });
    return cells;
}

std::vector<std::pair<int, int>> BiffFormulaCells(std::string_view workbook, std::uint32_t sheetOffset)
{
    std::vector<std::pair<int, int>> cells;
    std::set<std::pair<int, int>> seen;
    bool started = false;
    WalkBiff(workbook, sheetOffset, [&](std::uint16_t type, std::string_view body) {
        if (!started) {
            started = true;
            return type == kBiffBof;
        }
        if (type == kBiffFormula && body.size() >= 4) {
            const std::pair<int, int> cell{U16(body, 0), U16(body, 2)};
            if (seen.insert(cell).second)
                cells.push_back(cell);
        }
        return type != kBiffEof;
    });
    return cells;
}

}  // namespace reconcile
