// Fuzz harness of the workbook reader of the summary import: an .xlsx
// through reconcile::Workbook, then ReadSheet of every sheet; an .xls (told
// by its first bytes, as the reader tells it) through XlsBook, the read the
// program runs in brevanta-xlsread, here in this process so the sanitizers
// see FreeXL and the checks before it. Small caps keep a run's memory and
// time low.
#include "workbook/WorkbookReader.h"
#include "workbook/XlsBook.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto path = fuzz::ScratchFile("book", bytes);
    constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    try {
        if (bytes.substr(0, kCompound.size()) == kCompound) {
            const reconcile::XlsBook book(path, 8u << 20);
            for (std::size_t sheet = 0; sheet < book.Names().size(); ++sheet)
                (void)book.ReadSheet(sheet, [](int, int, std::string&&) {});
            return 0;
        }
        const reconcile::Workbook book(path, reconcile::WorkbookLimits{8u << 20, 100'000});
        for (const std::string& name : book.SheetNames())
            (void)book.ReadSheet(name);
    } catch (const reconcile::WorkbookError&) {
    } catch (const reconcile::XlsFailure&) {
    }
    return 0;
}
