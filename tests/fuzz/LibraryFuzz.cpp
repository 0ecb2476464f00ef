// Fuzz harness of the library files: the first byte picks the kind (even:
// item template file, odd: norm library), the rest is the file. Both the
// whole-file check (CheckItemTemplateBytes / CheckNormLibraryBytes) and the
// reader of the file in use (LoadItemTemplateLibrary / LoadNormLibrary).
#include "libraries/records/TemplateFile.h"
#include "tests/fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool norm = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (norm)
            CheckNormLibraryBytes(bytes);
        else
            CheckItemTemplateBytes(bytes);
    } catch (const TemplateFileError&) {
    }
    const auto file = fuzz::ScratchFile(norm ? "library.bj" : "templates.de35", bytes);
    if (norm)
        (void)LoadNormLibrary(file, kDecorationTemplate);
    else
        (void)LoadItemTemplateLibrary(file);
    return 0;
}
