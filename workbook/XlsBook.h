// An .xls read in the calling process: its compound file and records
// walked whole (CompoundFile.h), then its sheet names and cells read with
// FreeXL. The program itself never calls it: a fault of FreeXL on a hostile
// file (a crash, a read past its buffers, a date cell whose conversion runs
// for minutes) would take the program with it, so the program runs it in
// brevanta-xlsread, a process of its own with limits (see WorkbookReader.h).
// The fuzz harness drives it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace reconcile {

// Why the .xls cannot be read, worded for the user without the file's name.
class XlsFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XlsBook {
public:
    // Checks and opens the file (no larger than `maxFileBytes`) and reads its
    // sheet names; throws XlsFailure.
    XlsBook(const std::filesystem::path& path, std::uint64_t maxFileBytes);
    ~XlsBook();
    XlsBook(const XlsBook&) = delete;
    XlsBook& operator=(const XlsBook&) = delete;

    const std::vector<std::string>& Names() const { return m_names; }

    // Takes each cell of the sheet with a text: row and column from 1, the
    // text as the cell shows its value.
    using Take = std::function<void(int row, int column, std::string&& text)>;
    // Told before each row: rows done of the sheet's rows.
    using Rows = std::function<void(std::uint32_t done, std::uint32_t rows)>;
    // Reads sheet `sheet` (its place in Names()); gives back its formula
    // cells without a value ({row, column}, from 1), which FreeXL reads as
    // empty. Throws XlsFailure, or whatever `take` throws.
    std::vector<std::pair<int, int>> ReadSheet(std::size_t sheet, const Take& take, const Rows& rows = {}) const;

private:
    [[noreturn]] static void Fail(const std::string& reason) { throw XlsFailure(reason); }

    // The file as FreeXL reads it (see the constructor), in memory only,
    // open while FreeXL is: closed after it, and when the constructor throws.
    struct Copy {
        int fd = -1;
        Copy() = default;
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;
        ~Copy();
    } m_copy;
    const void* m_handle = nullptr;
    std::unique_ptr<const void, int (*)(const void*)> m_handleOwner;
    std::vector<std::string> m_names;
    // The BIFF records, and where each sheet's start.
    std::string m_workbook;
    std::vector<std::uint32_t> m_sheetOffsets;
};

}  // namespace reconcile
