// Fuzz harness of the workbook reader of the summary import (.xlsx and
// .xls, told apart by the bytes): reconcile::Workbook, then ReadSheet of
// every sheet. Small caps keep a run's memory and time low.
#include "workbook/WorkbookReader.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::ScratchFile("book", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const reconcile::Workbook book(path, reconcile::WorkbookLimits{8u << 20, 100'000});
        for (const std::string& name : book.SheetNames())
            (void)book.ReadSheet(name);
    } catch (const reconcile::WorkbookError&) {
    }
    return 0;
}
