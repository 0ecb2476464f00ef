/*
 * Turns a project's name and type into two consecutive binary texts and back. Nothing in the file
 * labels the texts, so the reader must take them in the order the writer put them: name, then
 * type.
 */
#include "project/ProjectNameFile.h"

#include "platform/AtomicFile.h"
#include "platform/BinaryText.h"
#include "platform/ProgramFolder.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

std::string ProjectNameFileBytes(std::string_view name, std::string_view type)
{
    std::ostringstream out(std::ios::binary);
    platform::WriteBinaryText(out, name);
    platform::WriteBinaryText(out, type);
    return std::move(out).str();
}

void WriteProjectNameFile(const fs::path& folder, std::string_view name, std::string_view type)
{
    // The bytes are built before the file is touched, so a text that cannot be stored throws while
    // the old file still stands whole.
    const std::string bytes = ProjectNameFileBytes(name, type);
    const fs::path file = platform::PathInside(folder, kProjectNameFileName);
    platform::WriteFileAtomically(file, bytes);
}

ProjectNameFileContent ReadProjectNameFile(const fs::path& folder)
{
    const fs::path file = platform::PathInside(folder, kProjectNameFileName);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw fs::filesystem_error("cannot open", file, std::make_error_code(std::errc::no_such_file_or_directory));
    ProjectNameFileContent content;
    content.strName = platform::ReadBinaryText(in);
    content.strProjectType = platform::ReadBinaryText(in);
    return content;
}
