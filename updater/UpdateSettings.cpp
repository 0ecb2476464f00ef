/*
 * Turns the UPDATE section of the program folder's settings file into an UpdateSettings. The
 * address and the certificate file name are checked here, and one that fails is left empty without
 * an error; the key is passed on as written.
 */
#include "updater/UpdateSettings.h"

#include "updater/IniFile.h"

#include <optional>

namespace novaltic {

namespace {

bool IsHttpsAddress(std::string_view text)
{
    constexpr std::string_view scheme = "https://";
    if (text.size() <= scheme.size())
        return false;
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68) and leaves ':' and '/' as they are, since
    // both have it already.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if ((text[i] | 0x20) != scheme[i])  // the scheme in any case
            return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    return true;
}

// name as a file of folder, or nothing when it would leave the folder.
std::optional<std::filesystem::path> FileInside(const std::filesystem::path& folder, std::string_view name)
{
    const std::filesystem::path relative{std::string(name)};
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return std::nullopt;
    // Only a whole part counts: "ca/../x.pem" is refused, "my..ca.pem" is not.
    for (const auto& part : relative)
        if (part == "..")
            return std::nullopt;
    return folder / relative;
}

}  // namespace

UpdateSettings ReadUpdateSettings(const std::filesystem::path& programFolder)
{
    UpdateSettings settings;
    IniLoadFailure failure = IniLoadFailure::Unreadable;
    const auto text = LoadIniFile(programFolder / kUpdateSettingsFileName, &failure);
    if (!text) {
        // Any other load failure returns the same empty settings, with tooLarge false.
        settings.tooLarge = failure == IniLoadFailure::TooLarge;
        return settings;
    }
    auto value = [&text](std::string_view key) { return IniValue(*text, "UPDATE", key).value_or(std::string()); };
    // The update is fetched only over a checked connection.
    if (std::string address = value("SvrIndex"); IsHttpsAddress(address))
        settings.svrIndex = std::move(address);
    settings.publicKeyHex = value("PublicKey");
    if (const std::string caFile = value("CaFile"); !caFile.empty())
        settings.caFile = FileInside(programFolder, caFile).value_or(std::filesystem::path());
    return settings;
}

}  // namespace novaltic
