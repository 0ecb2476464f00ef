/*
 * Locates the folder of the running executable and builds and checks paths against it.
 * ProgramFolder returns the override while one is set, otherwise a folder looked up once;
 * ProgramPath and IsInProgramFolder go through it and so follow the override. The override is a
 * plain global without a lock: swap it only while no other thread asks for paths.
 */
#include "platform/ProgramFolder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path g_override;

}  // namespace

fs::path ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path();
    return exe.parent_path();
}

const fs::path& ProgramFolder()
{
    if (!g_override.empty())
        return g_override;
    static const fs::path folder = ExecutableFolder();
    return folder;
}

fs::path Utf8Path(std::string_view utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathUtf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathInside(const fs::path& folder, std::string_view relative)
{
    fs::path rel{std::string(relative)};
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        throw std::invalid_argument("not a relative path: " + std::string(relative));
    // Compared part by part, so "a..b" passes, while "a/../b" is refused although it would stay
    // inside.
    for (const auto& part : rel)
        if (part == "..")
            throw std::invalid_argument("path leaves its folder: " + std::string(relative));
    return folder / rel;
}

fs::path PlainFolder(const fs::path& folder)
{
    fs::path plain = folder.lexically_normal();
    // "/a/b/" normalizes to itself with an empty filename, and its parent is "/a/b". The root has
    // no relative path, which ends the loop there.
    while (plain.has_relative_path() && !plain.has_filename())
        plain = plain.parent_path();
    return plain;
}

bool IsInProgramFolder(const fs::path& folder)
{
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(ProgramFolder(), ec);
    if (ec || program.empty())
        return false;
    const fs::path inside = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // Matching whole parts keeps "/opt/app2" out of "/opt/app", which a text prefix would let in.
    return std::mismatch(program.begin(), program.end(), inside.begin(), inside.end()).first == program.end();
}

fs::path ProgramPath(std::string_view relative)
{
    return PathInside(ProgramFolder(), relative);
}

ScopedProgramFolder::ScopedProgramFolder(fs::path folder) : m_previous(g_override)
{
    g_override = std::move(folder);
}

ScopedProgramFolder::~ScopedProgramFolder()
{
    g_override = std::move(m_previous);
}

}  // namespace platform
