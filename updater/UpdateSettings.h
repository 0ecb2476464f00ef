// "update.ini" of the program folder, section UPDATE, read the same way by the
// main program and by the updater:
//   SvrIndex   the update-info service's address; taken only when it is an
//              https:// address without blanks or control characters;
//   PublicKey  the maker's Ed25519 key, 64 hex digits (checked by its user);
//   CaFile     a certificate file of the program folder to trust instead of
//              the system's authorities; a name leaving the folder (absolute
//              or with a ".." part) is not taken.
// Names and values are taken without the blanks around them (see IniFile.h).
// A missing file, section or key leaves the value empty; so does a file too
// large to be read, which tooLarge tells, for the user to hear of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace novaltic {

inline constexpr std::string_view kUpdateSettingsFileName = "update.ini";

struct UpdateSettings {
    std::string svrIndex;          // empty when not set or not taken
    std::string publicKeyHex;      // as written, without surrounding blanks
    std::filesystem::path caFile;  // full path; empty: the system's authorities
    bool tooLarge = false;         // the file was refused for its size (nothing set)
};

UpdateSettings ReadUpdateSettings(const std::filesystem::path& programFolder);

}  // namespace novaltic
