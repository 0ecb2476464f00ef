/*
 * Builds and checks the signed text that ties a version to an archive's size and SHA-256.
 * SignManifest writes the three fields in a fixed order and appends an Ed25519 signature over
 * them; ReadSignedManifest cuts the text at its last signature line, verifies the bytes before it
 * and only then parses them. DigestFile measures a file into the same struct, so its size and hash
 * can be compared with a manifest's. All three need libsodium initialised and return an empty
 * result on failure.
 */
#include "updater/UpdateManifest.h"

#include "updater/UpdateReply.h"

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace novaltic {

namespace {

constexpr std::string_view kSignatureKey = "signature=";

bool SodiumReady()
{
    // The static runs sodium_init once, even with several threads, and keeps its result. A second
    // initialisation gives 1, so only a negative value is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a closing zero byte, so 32 bytes need room for 65 characters;
    // pop_back drops that zero.
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Capitals are refused, so a hash has a single spelling and can be compared as text with what Hex
// makes.
bool IsLowerHex(std::string_view text, std::size_t digits)
{
    if (text.size() != digits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The keys and their order must match what ReadSignedManifest takes line by line.
std::string SignedPart(const UpdateManifest& manifest)
{
    return "version=" + manifest.version + "\nsize=" + std::to_string(manifest.size) + "\nsha256=" +
           manifest.sha256 + "\n";
}

// The value of the line "<key><value>\n" at text's start, which it leaves.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view key)
{
    if (text.substr(0, key.size()) != key)
        return std::nullopt;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = text.substr(key.size(), end - key.size());
    text.remove_prefix(end + 1);
    return value;
}

std::optional<std::uint64_t> Decimal(std::string_view text)
{
    // Nineteen digits reach at most 9999999999999999999, below 2^64, so the sum cannot overflow.
    // "0" passes, "007" does not.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<UpdateManifest> DigestFile(const std::filesystem::path& file)
{
    if (!SodiumReady())
        return std::nullopt;
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in)
        return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> buffer(1 << 20);
    UpdateManifest digest;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
        crypto_hash_sha256_update(&state, buffer.data(), n);
        digest.size += n;
    }
    // fread gives 0 both at the end and on an error; without this check a half-read file would get
    // the digest of its first part.
    if (std::ferror(in.get()))
        return std::nullopt;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    digest.sha256 = Hex(hash, sizeof hash);
    return digest;
}

std::string SignManifest(const UpdateManifest& manifest, std::string_view secretKey)
{
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    const std::string body = SignedPart(manifest);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    return body + std::string(kSignatureKey) + Hex(signature, sizeof signature) + "\n";
}

std::optional<UpdateManifest> ReadSignedManifest(std::string_view text, std::string_view publicKey)
{
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    // The signature line is the last; the signed text is everything before it.
    const std::size_t signatureLine = text.rfind(std::string("\n") + std::string(kSignatureKey));
    if (signatureLine == std::string_view::npos)
        return std::nullopt;
    // The + 1 keeps the newline that ends the sha256 line inside the signed bytes, as SignedPart
    // wrote it.
    const std::string_view body = text.substr(0, signatureLine + 1);
    std::string_view rest = text.substr(signatureLine + 1);
    const auto signatureHex = TakeLine(rest, kSignatureKey);
    if (!signatureHex || !rest.empty() || !IsLowerHex(*signatureHex, 2 * crypto_sign_BYTES))
        return std::nullopt;
    unsigned char signature[crypto_sign_BYTES];
    if (sodium_hex2bin(signature, sizeof signature, signatureHex->data(), signatureHex->size(), nullptr, nullptr,
                       nullptr) != 0 ||
        crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey.data())) != 0)
        return std::nullopt;

    std::string_view lines = body;
    const auto version = TakeLine(lines, "version=");
    const auto size = version ? TakeLine(lines, "size=") : std::nullopt;
    const auto sha256 = size ? TakeLine(lines, "sha256=") : std::nullopt;
    const auto bytes = size ? Decimal(*size) : std::nullopt;
    // sha256 is tested first: it is set only when version and size are, which makes the
    // dereferences after it valid. Left-over lines refuse the text even when its signature holds.
    if (!sha256 || !lines.empty() || !update_reply::VersionNumbers(*version) || !bytes ||
        !IsLowerHex(*sha256, 2 * crypto_hash_sha256_BYTES))
        return std::nullopt;
    return UpdateManifest{std::string(*version), *bytes, std::string(*sha256)};
}

}  // namespace novaltic
