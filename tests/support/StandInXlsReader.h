// A stand-in for brevanta-xlsread, for tests of what the program does when
// its .xls reader crashes, hangs or writes what does not parse: a shell
// script run as the reader is (FILE OUTPUT MAX_FILE_BYTES MAX_OUTPUT_BYTES
// [SHEET]). The names run (no SHEET) goes to the real reader in the program
// folder unless the stand-in is to misbehave there too.
#pragma once

#include "platform/ProgramFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline std::filesystem::path WriteStandInXlsReader(const std::filesystem::path& folder, const std::string& name,
                                                   const std::string& body, bool namesRunToo = false)
{
    const std::filesystem::path script = folder / name;
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << "#!/bin/sh\n";
        if (!namesRunToo)
            out << "[ $# -eq 4 ] && exec '" << platform::ProgramPath("brevanta-xlsread").string() << "' \"$@\"\n";
        out << body << "\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms(0755));
    return script;
}

}  // namespace testsupport
