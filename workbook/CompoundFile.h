// The container of .xls workbooks (a "compound file": a little file system
// of sectors, sector tables and a directory of streams) and the BIFF records
// of its workbook stream, both checked whole before FreeXL is let at the
// file, and what the program reads of the records itself: the shared
// strings and the cells showing them, which FreeXL reads from one CONTINUE
// record at most and loses its way in when a text's formatting runs pass a
// record's end, and where a sheet's formula cells are.
//
// FreeXL trusts what it reads: an entry's name length is used unchecked (a
// damaged file overran a stack buffer with it), sector chains are followed
// as they stand, and a record's lengths and counts are believed (a string
// declaring more characters than its record holds had it read 60 KB past the
// record; a second DIMENSIONS record in a sheet had it crash while giving
// up). So every table, chain and record FreeXL reads is checked here first,
// in memory:
//
//   const reconcile::CompoundFile file(bytes);   // throws CompoundFileDamaged
//   std::optional<std::string> book = file.WorkbookStream();
//   reconcile::CheckBiffRecords(*book);           // throws CompoundFileDamaged
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reconcile {

// A compound file, or the workbook stream in it, that is not whole; the
// text says what is wrong (for the user, after the file's name).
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

    // The workbook stream ("Workbook", or "Book" of BIFF5) as FreeXL finds
    // it, the same bytes FreeXL reads; nothing when FreeXL would find none.
    // Throws CompoundFileDamaged when FreeXL would read other bytes than the
    // stream's own.
    std::optional<std::string> WorkbookStream() const;

    // The file's bytes with the workbook stream WorkbookStream() gives put
    // in its place; `workbook` is as long as that stream.
    std::string WithWorkbookStream(std::string_view workbook) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    std::string Bytes(const Entry& entry) const;
    // Where FreeXL finds the workbook stream in m_entries.
    std::optional<std::size_t> WorkbookEntry() const;
    std::vector<std::uint32_t> Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     std::uint64_t sectors, const char* what) const;
    std::string_view Sector(std::uint32_t sector) const;

    std::string_view m_bytes;
    std::uint32_t m_sectorSize = 512;
    std::uint64_t m_sectorCount = 0;
    bool m_hasMiniFat = false;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::string m_miniStream;
    std::vector<Entry> m_entries;
};

// What the records of a workbook stream hold for FreeXL.
enum class BiffRecords { Readable, Encrypted };

// Walks the records of a BIFF5/BIFF8 workbook stream as FreeXL parses them
// and throws CompoundFileDamaged at the first that would have FreeXL read
// outside the record, the stream or a table of its own, or leave a sheet's
// cells in a state it cannot give up from: a record past the stream's end,
// a string (sheet name, number format, cell text, shared string with its
// CONTINUE records) longer than what holds it, a record shorter than its
// fixed fields, a second DIMENSIONS record in one sheet, a sheet whose
// BOUNDSHEET names no sheet's BOF record, more XF records than FreeXL keeps.
// The shared strings, which the program reads itself (BiffSharedStrings),
// are read over as many CONTINUE records as they span, runs and phonetic
// data included; one cut short by the end of its records, or a cell showing
// a string the table does not hold, is damage. Encrypted at a FILEPASS record: FreeXL would parse the encrypted records
// after it as they are. Where FreeXL gives up cleanly by itself (an unknown
// BIFF version, a record outside a substream, an empty string) the walk
// stops as FreeXL does, which reads no further.
BiffRecords CheckBiffRecords(std::string_view workbook);

// The cells ({row, column}, from 0) holding a formula in the sheet whose
// BOF record starts at that offset of a BIFF5/BIFF8 workbook stream, each
// once, in file order. A record cut short ends the walk.
std::vector<std::pair<int, int>> BiffFormulaCells(std::string_view workbook, std::uint32_t sheetOffset);

// The workbook stream as FreeXL is given it, as long as the stream:
// - every XF record's number format set to General: FreeXL then gives
//   every number as stored, where it turns a number under a date format
//   into a date text, a day at a time and wrongly outside 1900-03-01 to
//   2173;
// - the shared strings and the cells showing them (SST, LABELSST) turned
//   into records FreeXL passes over: it reads a text from one CONTINUE
//   record at most, and takes formatting runs that pass a record's end for
//   the next string, so the program reads them itself (BiffSharedStrings,
//   BiffSharedStringCells).
std::string BiffForFreexl(std::string_view workbook);

// The texts of the shared strings of a BIFF8 workbook stream (UTF-8), each
// as stored over however many CONTINUE records, whatever its formatting runs
// and phonetic data; as many as the records hold whole.
std::vector<std::string> BiffSharedStrings(std::string_view workbook);

// A Boolean or error cell: row and column from 0, its text as the .xlsx
// reader gives it ("TRUE", "FALSE", "#DIV/0!" …). FreeXL reads them as the
// numbers 1 and 0, or its error codes.
struct BiffCellText {
    int row = 0;
    int column = 0;
    std::string text;
};

// The Boolean and error cells of the sheet whose BOF record starts at that
// offset, in file order. A record cut short ends the walk.
std::vector<BiffCellText> BiffBooleanCells(std::string_view workbook, std::uint32_t sheetOffset);

// The cells of that sheet showing a shared string, with its text from
// `strings` (BiffSharedStrings), in file order; a cell naming a string past
// them is left out.
std::vector<BiffCellText> BiffSharedStringCells(std::string_view workbook, std::uint32_t sheetOffset,
                                                const std::vector<std::string>& strings);

// The stream offsets of the sheets' BOF records, in the order the
// workbook's BOUNDSHEET records list the sheets.
std::vector<std::uint32_t> BiffSheetOffsets(std::string_view workbook);

}  // namespace reconcile
