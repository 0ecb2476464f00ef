// A release's manifest, "<archive>.manifest" beside the archive: the maker's
// signed word on which version the archive is, and which bytes. The version
// an update records comes from here only (never from the update-info reply,
// which nobody signs), so an old archive cannot be passed off as a newer
// version.
//
//   version=2.1.0.0
//   size=<the archive's bytes>
//   sha256=<64 lower-case hex digits>
//   signature=<128 hex digits>
//
// Each line ends in '\n'. The signature is Ed25519 over every byte before
// the "signature=" line; the three signed lines come in this order, each
// once, and nothing else may stand in the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace novaltic {

inline constexpr std::string_view kManifestSuffix = ".manifest";

struct UpdateManifest {
    std::string version;  // 1 to 8 numbers separated by dots
    std::uint64_t size = 0;
    std::string sha256;   // lower-case hex
};

// The size and SHA-256 of a file, read piece by piece; nothing when it
// cannot be read.
std::optional<UpdateManifest> DigestFile(const std::filesystem::path& file);

// The manifest file's text for manifest, signed with the 64-byte secret key.
std::string SignManifest(const UpdateManifest& manifest, std::string_view secretKey);

// The manifest of text when it has the form above and its signature is the
// maker's for the 32-byte publicKey; nothing otherwise.
std::optional<UpdateManifest> ReadSignedManifest(std::string_view text, std::string_view publicKey);

}  // namespace novaltic
