// brevanta-xlsread: reads an .xls (XlsBook) in a process of its own, so a
// fault of FreeXL on a hostile file ends this process, not the program,
// which runs it with limits on time and memory and reads back its output
// (XlsReadOutput.h).
//
//   brevanta-xlsread FILE OUTPUT MAX_FILE_BYTES MAX_OUTPUT_BYTES          the sheet names
//   brevanta-xlsread FILE OUTPUT MAX_FILE_BYTES MAX_OUTPUT_BYTES SHEET    the cells of sheet SHEET (from 0)
#include "workbook/XlsBook.h"
#include "workbook/XlsReadOutput.h"

#include <sys/resource.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using namespace reconcile;

// Past the output's cap.
struct OutputFull {};

// Each record is one tag byte, then its numbers, then its text if it has one. Text, Count, Cell
// and Formula call Room first, so OutputFull is thrown between records and a Failure record can
// still follow whole ones.
class Output {
public:
    Output(const char* path, std::uint64_t cap) : m_file(std::fopen(path, "wb")), m_cap(cap) {}
    ~Output()
    {
        if (m_file)
            std::fclose(m_file);
    }
    // The destructor closes m_file, so a copy would close the same stream twice.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Open() const { return m_file != nullptr; }
    void Magic() { Put(xlsread::kMagic); }
    void Text(char tag, std::string_view text)
    {
        // 5 is the tag byte plus the four-byte length; a name of 6 bytes takes 11.
        Room(5 + text.size());
        Tag(tag);
        Number(static_cast<std::uint32_t>(text.size()));
        Put(text);
    }
    void Count(char tag, std::uint32_t value)
    {
        Room(5);
        Tag(tag);
        Number(value);
    }
    void Cell(int row, int column, std::string_view text)
    {
        // 13 is the tag and three four-byte numbers: row, column and text length.
        Room(13 + text.size());
        Tag(xlsread::kCell);
        Number(static_cast<std::uint32_t>(row));
        Number(static_cast<std::uint32_t>(column));
        Number(static_cast<std::uint32_t>(text.size()));
        Put(text);
    }
    void Formula(int row, int column)
    {
        Room(9);
        Tag(xlsread::kFormula);
        Number(static_cast<std::uint32_t>(row));
        Number(static_cast<std::uint32_t>(column));
    }
    // The reason always fits: room for it is kept back from the cells.
    void Failure(std::string_view reason)
    {
        Tag(xlsread::kFailure);
        Number(static_cast<std::uint32_t>(reason.size()));
        Put(reason);
    }
    // False when the output could not be written whole.
    bool End()
    {
        // The tag goes last, after a Failure record too. Put ignores what fwrite returns, so the
        // flush and the stream's sticky error flag are what reveal a short write.
        Tag(xlsread::kEnd);
        return std::fflush(m_file) == 0 && !std::ferror(m_file);
    }

private:
    // Failure and End write without asking Room; this reserve is their space, so a reason must
    // stay well below it.
    static constexpr std::uint64_t kKeptBack = 4096;
    void Room(std::uint64_t bytes)
    {
        if (m_written + bytes + kKeptBack > m_cap)
            throw OutputFull{};
    }
    void Tag(char tag) { Put(std::string_view(&tag, 1)); }
    void Number(std::uint32_t value)
    {
        // Lowest byte first, whatever the machine's own order: 300 (0x12C) is written as 2C 01 00
        // 00.
        const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                               static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
        Put(std::string_view(bytes, 4));
    }
    void Put(std::string_view bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), m_file);
        m_written += bytes.size();
    }

    std::FILE* m_file;
    std::uint64_t m_cap;
    std::uint64_t m_written = 0;
};

bool ParseNumber(std::string_view text, std::uint64_t& value)
{
    // An empty text, a sign, trailing characters or a value past 64 bits is refused: "12x" stops
    // at the x, so `end` falls short.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t maxFileBytes = 0, cap = 0, sheet = 0;
    if ((argc != 5 && argc != 6) || !ParseNumber(argv[3], maxFileBytes) || !ParseNumber(argv[4], cap) ||
        (argc == 6 && !ParseNumber(argv[5], sheet))) {
        std::fprintf(stderr, "usage: brevanta-xlsread FILE OUTPUT MAX_FILE_BYTES MAX_OUTPUT_BYTES [SHEET]\n");
        return 2;
    }
    // Whatever goes wrong in here, no file grows past the cap.
    const rlimit size{cap, cap};
    // Set before the output is opened; a write past the limit raises SIGXFSZ, which by default
    // ends the process. Room normally stops the output earlier, with a reason.
    setrlimit(RLIMIT_FSIZE, &size);
    Output out(argv[2], cap);
    if (!out.Open()) {
        std::perror(argv[2]);
        return 2;
    }
    out.Magic();
    int status = 0;
    try {
        // Lives inside the try, so its memory is freed before a handler writes the reason, which
        // matters after bad_alloc.
        const XlsBook book(argv[1], maxFileBytes);
        if (argc == 5) {
            for (const std::string& name : book.Names())
                out.Text(xlsread::kName, name);
        } else {
            // Must come before ReadSheet, which narrows the index to 16 bits: 65536 would
            // otherwise select sheet 0. The message counts from 1.
            if (sheet >= book.Names().size())
                throw XlsFailure("工作簿中没有第" + std::to_string(sheet + 1) + "个工作表");
            bool told = false;
            // No percentage reaches 101, so the first call always prints.
            std::uint64_t percent = 101;
            const auto valueless = book.ReadSheet(
                static_cast<std::size_t>(sheet),
                [&out](int row, int column, std::string&& text) { out.Cell(row, column, text); },
                [&](std::uint32_t done, std::uint32_t rows) {
                    if (!told)
                        out.Count(xlsread::kRows, rows);
                    told = true;
                    // ReadSheet also calls once at the end with done equal to rows, so a sheet
                    // without rows still reports, as 100. With 1000 rows, a line goes out at 0,
                    // 10, 20 and so on.
                    const std::uint64_t now = rows ? std::uint64_t{done} * 100 / rows : 100;
                    if (now != percent) {
                        percent = now;
                        std::printf("%.*s%u %u\n", static_cast<int>(xlsread::kProgress.size()),
                                    xlsread::kProgress.data(), done, rows);
                        // Piped output is buffered in blocks, so without this the progress would
                        // arrive late.
                        std::fflush(stdout);
                    }
                });
            for (const auto& [row, column] : valueless)
                out.Formula(row, column);
        }
    } catch (const XlsFailure& failure) {
        // Cells written before the failure stay in the file; this record and the exit status mark
        // them as incomplete.
        out.Failure(failure.what());
        status = xlsread::kRefused;
    } catch (const OutputFull&) {
        out.Failure("内容过多（读出超过" + std::to_string(cap >> 20) + " MB）");
        status = xlsread::kRefused;
    } catch (const std::bad_alloc&) {
        out.Failure("内存不足");
        status = xlsread::kRefused;
    }
    // An output not written whole gives 2, even where a refusal was recorded.
    return out.End() ? status : 2;
}
