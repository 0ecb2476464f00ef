#include "workbook/CompoundFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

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

std::optional<std::string> CompoundFile::Stream(std::string_view name) const
{
    const auto same = [name](const std::u16string& entryName) {
        if (entryName.size() != name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char16_t a = entryName[i];
            const char16_t b = static_cast<unsigned char>(name[i]);
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
            if (lower(a) != lower(b))
                return false;
        }
        return true;
    };
    for (const Entry& entry : m_entries) {
        if (entry.type != kStream || !same(entry.name))
            continue;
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
    return std::nullopt;
}

namespace {

constexpr std::uint16_t kBiffFormula = 0x0006;
constexpr std::uint16_t kBiffEof = 0x000A;
constexpr std::uint16_t kBiffBoundSheet = 0x0085;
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
