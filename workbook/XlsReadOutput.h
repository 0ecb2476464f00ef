// What brevanta-xlsread writes to its output file, and the program reads
// back (checking every field: the reader may have been fed a hostile file).
//
//   "BXLS1\n"
//   then records, each a tag byte and little-endian 32-bit numbers:
//   'N' length bytes             a sheet name, in workbook order (names run)
//   'R' rows                     the rows of the sheet read (sheet run)
//   'C' row column length bytes  a cell with a text, row and column from 1
//   'F' row column               a formula cell without a value
//   'X' length bytes             why the file cannot be read, for the user
//   'E'                          the end: the output is whole
//
// A run ends with 'E' after its last record, whether it read the file or
// told why not ('X'). The progress of a sheet run goes to standard output
// as lines "progress DONE ROWS".
#pragma once

#include <cstdint>
#include <string_view>

namespace reconcile::xlsread {

inline constexpr std::string_view kMagic = "BXLS1\n";
inline constexpr char kName = 'N';
inline constexpr char kRows = 'R';
inline constexpr char kCell = 'C';
inline constexpr char kFormula = 'F';
inline constexpr char kFailure = 'X';
inline constexpr char kEnd = 'E';
inline constexpr std::string_view kProgress = "progress ";

// The exit status of a run that told why the file cannot be read.
inline constexpr int kRefused = 3;

// The output a run may write for a sheet within these limits: each cell's
// record and text counted, past which the program's own limits are already
// passed, and room for names and formula cells.
inline std::uint64_t OutputCap(std::uint64_t maxCells, std::uint64_t maxTextBytes)
{
    return maxTextBytes + 13 * (maxCells + 1) + (std::uint64_t{16} << 20);
}

}  // namespace reconcile::xlsread
