// Fuzz harness of the updater's INI reader: the input's first line is a
// section name, its second a key, the rest the file. Runs LoadIniFile,
// FindIniEntry, ReadIniString and WithIniValue on it; for a name and a key a
// hand could write, the written text must hold the key once, with the
// written value.
#include "tests/fuzz/FuzzScratch.h"
#include "updater/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A name that can stand in a header or before an '=': no line ends, none
// of the grammar's own characters, no white space around it.
bool IsPlainName(std::string_view name)
{
    constexpr std::string_view blanks = " \t\v\f";
    if (name.empty() || blanks.find(name.front()) != std::string_view::npos ||
        blanks.find(name.back()) != std::string_view::npos)
        return false;
    return name.find_first_of("\r\n[]=;") == std::string_view::npos;
}

}  // namespace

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
        const std::string written = novaltic::WithIniValue(*text, section, key, "1.0.0.1");
        if (IsPlainName(section) && IsPlainName(key)) {
            int entries = 0;
            for (const auto& found : novaltic::ParseIniText(written))
                for (const auto& entry : found.entries)
                    entries += found.name == section && entry.key == key;
            if (entries != 1 || novaltic::IniValue(written, section, key) != "1.0.0.1")
                std::abort();
        }
    }
    (void)novaltic::ReadIniString(section, key, file);
    return 0;
}
