/*
 * Keeps the parent folder for new projects as one text in a file of the program folder. Reading
 * rejects an unusable text, picks a fallback under the documents or home folder and writes it
 * back, so a read can change the disk. An override shared through a function-local static can
 * replace the system's documents folder.
 */
#include "project/DefaultProjectFolder.h"

#include "platform/AtomicFile.h"
#include "platform/BinaryText.h"
#include "platform/ProgramFolder.h"
#include "platform/WxText.h"

#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& DocumentsOverride()
{
    static std::optional<fs::path> folder;
    return folder;
}

fs::path DocumentsFolder()
{
    if (DocumentsOverride())
        return *DocumentsOverride();
    return platform::WxToPath(wxStandardPaths::Get().GetDocumentsDir());
}

bool FolderExistsOrMade(const fs::path& folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    // create_directory makes one level only, so a missing parent gives false, as does a plain file
    // already holding the name.
    return fs::create_directory(folder, ec) && !ec;
}

}  // namespace

void WriteDefaultProjectFolder(std::string_view folder)
{
    std::ostringstream bytes(std::ios::binary);
    // Encoding into memory first means a text the format refuses throws before the file is
    // touched.
    platform::WriteBinaryText(bytes, folder);
    const std::string data = std::move(bytes).str();

    const fs::path file = platform::ProgramPath(kSettingFileName);
    platform::WriteFileAtomically(file, data);
}

std::optional<std::string> ReadDefaultProjectFolderFile()
{
    const fs::path file = platform::ProgramPath(kSettingFileName);
    std::error_code ec;
    // With ec passed, a failed check also gives false, so a file that cannot be examined counts as
    // missing.
    if (!fs::exists(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw platform::BinaryTextError("Setting.ini cannot be read");
    return platform::ReadBinaryText(in);
}

fs::path ReadDefaultProjectFolder()
{
    try {
        const std::optional<std::string> text = ReadDefaultProjectFolderFile();
        if (text && !text->empty() && !platform::IsInProgramFolder(fs::path(*text)))
            return fs::path(*text);
    } catch (const platform::BinaryTextError&) {
        // A damaged file is replaced by the fallback below, as an empty one is.
    }
    const fs::path folder = NewProjectFallbackFolder();
    try {
        WriteDefaultProjectFolder(folder.string());
    } catch (const std::exception&) {
        // The fallback serves this time; the next start tries again.
    }
    FolderExistsOrMade(folder);
    return folder;
}

void RememberProjectFolder(const fs::path& parent)
{
    // ReadDefaultProjectFolder would reject such a folder, so storing it would only lose the
    // previous default.
    if (platform::IsInProgramFolder(parent))
        return;
    try {
        WriteDefaultProjectFolder(parent.string());
    } catch (const std::exception&) {
        // The old default stays; the project itself was made.
    }
}

fs::path NewProjectFallbackFolder()
{
    const fs::path documents = DocumentsFolder();
    std::error_code ec;
    // An override set to an empty path fails this test and leads to the home folder.
    if (!documents.empty() && fs::is_directory(documents, ec)) {
        const fs::path folder = documents / fs::path("Veltrano装修工程目录");
        if (FolderExistsOrMade(folder))
            return folder;
    }
    return platform::WxToPath(wxGetHomeDir());
}

void SetDocumentsFolderOverride(std::optional<fs::path> folder)
{
    DocumentsOverride() = std::move(folder);
}
