// The container of .xls workbooks (a "compound file": a little file system
// of sectors, sector tables and a directory of streams), checked whole
// before FreeXL is let at the file, and the one thing the program reads of
// the BIFF records itself: where a sheet's formula cells are.
//
// FreeXL trusts the directory: an entry's name length is used unchecked
// (a damaged file overran a stack buffer with it) and sector chains are
// followed as they stand. So every table and chain is checked here first,
// in memory:
//
//   const reconcile::CompoundFile file(bytes);   // throws CompoundFileDamaged
//   std::optional<std::string> book = file.Stream("Workbook");
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reconcile {

// A compound file that is not whole; the text says what is wrong (for the
// user, after the file's name).
class CompoundFileDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CompoundFile {
public:
    // Checks the header (512- or 4096-byte sectors), the sector allocation
    // tables and their chains (every sector in the file, no chain looping),
    // the directory (names at most 64 bytes and even, links to entries that
    // exist) and that every stream's chain holds its size. Keeps a view of
    // bytes, which must outlive it. Throws CompoundFileDamaged.
    explicit CompoundFile(std::string_view bytes);

    // The bytes of the first stream of that name (ASCII letters compared
    // without case); nothing when there is none.
    std::optional<std::string> Stream(std::string_view name) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     std::uint64_t sectors, const char* what) const;
    std::string_view Sector(std::uint32_t sector) const;

    std::string_view m_bytes;
    std::uint32_t m_sectorSize = 512;
    std::uint64_t m_sectorCount = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::string m_miniStream;
    std::vector<Entry> m_entries;
};

// The cells ({row, column}, from 0) holding a formula in the sheet whose
// BOF record starts at that offset of a BIFF5/BIFF8 workbook stream, each
// once, in file order. A record cut short ends the walk.
std::vector<std::pair<int, int>> BiffFormulaCells(std::string_view workbook, std::uint32_t sheetOffset);

// The stream offsets of the sheets' BOF records, in the order the
// workbook's BOUNDSHEET records list the sheets.
std::vector<std::uint32_t> BiffSheetOffsets(std::string_view workbook);

}  // namespace reconcile
