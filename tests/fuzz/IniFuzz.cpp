// Fuzz harness of the updater's INI reader: the input's first line is a
// section name, its second a key, the rest the file. Runs LoadIniFile,
// FindIniEntry, ReadIniString and WithIniValue on it.
#include "tests/fuzz/FuzzScratch.h"
#include "updater/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto line = [&rest] {
        const std::size_t end = rest.find('\n');
        const std::string_view taken = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return taken;
    };
    const std::string_view section = line();
    const std::string_view key = line();
    const auto file = fuzz::ScratchFile("update.ini", rest);
    if (const auto text = novaltic::LoadIniFile(file)) {
        novaltic::IniEntryPositions positions;
        (void)novaltic::FindIniEntry(section, key, *text, positions);
        (void)novaltic::WithIniValue(*text, section, key, "1.0.0.1");
    }
    (void)novaltic::ReadIniString(section, key, file);
    return 0;
}
