// Fuzz harness of the update archive reader: CMyFun::ExtractUpdateArchive
// of the input into a scratch folder (at most 1 MB unpacked), which
// CMyFun::EmptyFolder then removes.
#include "tests/fuzz/FuzzScratch.h"
#include "updater/MyFun.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto archive = fuzz::ScratchFile("update.zip", std::string_view(reinterpret_cast<const char*>(data), size));
    const auto folder = fuzz::ScratchFolder() / "unpacked";
    CMyFun fun;
    (void)fun.ExtractUpdateArchive(archive, folder, 1u << 20);
    CMyFun::EmptyFolder(folder, true);
    return 0;
}
