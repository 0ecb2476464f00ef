/*
 * Checks the manifest that ties an update archive to its maker: the digest of a file, the reader
 * that accepts only signed text, and the command line tool that makes keys and signs. The reader
 * first gets a genuine manifest and then variants of it, each wrong in one respect, which it must
 * answer with no value. The tool runs as a child process and is judged by its exit code, its
 * output and the files it leaves.
 */
#include "support/BuildPaths.h"
#include "updater/MyFun.h"
#include "updater/UpdateManifest.h"

#include "support/TempDir.h"
#include "support/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using novaltic::ReadSignedManifest;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Replaces the first occurrence only. It throws when the text is missing, since a case would
// otherwise offer the genuine manifest while claiming to have changed it.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos)
        throw std::runtime_error("not in the text: " + what);
    return text.replace(at, what.size(), with);
}

TEST(UpdateManifest, DigestIsTheFilesSizeAndSha256)
{
    testsupport::TempDir dir;
    WriteWholeFile(dir.Path() / "abc", "abc");
    const auto digest = novaltic::DigestFile(dir.Path() / "abc");
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size, 3u);
    // The well-known SHA-256 test value for the three bytes "abc", in lower-case hex digits.
    EXPECT_EQ(digest->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(novaltic::DigestFile(dir.Path() / "missing"), std::nullopt);
}

TEST(UpdateManifest, OnlyTheMakersUntouchedManifestIsTaken)
{
    testsupport::TempDir dir;
    // A folder of its own keeps the second maker's files apart from the first's.
    fs::create_directory(dir.Path() / "other");
    testsupport::MakerKey maker(dir.Path());
    testsupport::MakerKey other(dir.Path() / "other");
    const fs::path archive = dir.Path() / "update.zip";
    testsupport::WriteZip(archive, {{"update/update.sh", "exit 0\n"}});
    maker.Sign(archive, "2.1.0.0");
    const std::string text = ReadWholeFile(archive.string() + ".manifest");
    const auto key = CMyFun::PublicKeyFromHex(maker.PublicHex());
    const auto otherKey = CMyFun::PublicKeyFromHex(other.PublicHex());
    ASSERT_TRUE(key && otherKey);

    const auto manifest = ReadSignedManifest(text, *key);
    ASSERT_TRUE(manifest) << text;
    const auto digest = novaltic::DigestFile(archive);
    EXPECT_EQ(manifest->version, "2.1.0.0");
    EXPECT_EQ(manifest->size, fs::file_size(archive));
    EXPECT_EQ(manifest->sha256, digest->sha256);

    const std::string signatureLine = text.substr(text.find("signature="));
    // Well signed, but not a manifest of this form.
    const std::string secret = ReadWholeFile(maker.SecretFile());
    const std::string badVersion = novaltic::SignManifest({"2.1.x", manifest->size, manifest->sha256}, secret);
    const std::string badHash = novaltic::SignManifest({"2.1.0.0", manifest->size, "ABC"}, secret);
    // A control for the two manifests above: signed the same way but with good fields it is taken,
    // so their refusal comes from the bad version and the bad hash.
    ASSERT_TRUE(ReadSignedManifest(novaltic::SignManifest(*manifest, secret), *key));

    struct Case {
        const char* what;
        std::string text;
        std::string key;
    };
    // Some rows add text rather than swap it: "size=1" puts a digit before the real size, so 250
    // would become 1250, and "sha256=0" makes 65 digits of 64. The cut signature loses its last
    // two characters but keeps the line end. An added line after the signature must be refused
    // too, or an unsigned version could ride along with a genuine manifest.
    const Case cases[] = {
        {"another maker's key", text, *otherKey},
        {"version raised", Replaced(text, "version=2.1.0.0", "version=9.9.9.9"), *key},
        {"size changed", Replaced(text, "size=", "size=1"), *key},
        {"hash changed", Replaced(text, "sha256=", "sha256=0"), *key},
        {"signature cut", text.substr(0, text.size() - 3) + "\n", *key},
        {"no signature", text.substr(0, text.find("signature=")), *key},
        {"line after the signature", text + "version=9.9.9.9\n", *key},
        {"signature without its line end", text.substr(0, text.size() - 1), *key},
        {"signature only", signatureLine, *key},
        {"empty", "", *key},
        {"signed but no version", badVersion, *key},
        {"signed but no hash", badHash, *key},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSignedManifest(c.text, c.key), std::nullopt) << c.what;
}

TEST(UpdateSign, KeygenWritesTheSecretKeyForItsOwnerOnlyAndNeverOverAFile)
{
    testsupport::TempDir dir;
    // The tool may not rely on the umask.
    const mode_t previous = ::umask(0);
    std::optional<testsupport::MakerKey> maker;
    // The umask belongs to the whole process and must be put back even if making the key throws.
    // The exception is therefore swallowed here, and the empty maker fails the check after the
    // umask is restored.
    try {
        maker.emplace(dir.Path());
    } catch (...) {
    }
    ::umask(previous);
    ASSERT_TRUE(maker);
    struct stat info {};
    ASSERT_EQ(::stat(maker->SecretFile().c_str(), &info), 0);
    // The mask takes in the set-id and sticky bits besides the permissions, so the mode must be
    // exactly 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const std::string secret = ReadWholeFile(maker->SecretFile());
    EXPECT_EQ(secret.size(), 64u);
    // A second keygen onto the same path must fail, print nothing and leave the key as it was; a
    // new key there would make the old one unrecoverable.
    const auto [output, code] =
        testsupport::RunToEnd({BREVANTA_UPDATE_SIGN_TOOL, "keygen", maker->SecretFile().string()});
    EXPECT_NE(code, 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(ReadWholeFile(maker->SecretFile()), secret);

    // A release is signed only under a version.
    const fs::path archive = dir.Path() / "update.zip";
    // Any content will do, because signing must fail over the version: first one with a letter in
    // it, then none at all.
    WriteWholeFile(archive, "zip");
    EXPECT_NE(testsupport::RunToEnd({BREVANTA_UPDATE_SIGN_TOOL, "sign", maker->SecretFile().string(),
                                     archive.string(), "2.1.0.0b"})
                  .second,
              0);
    EXPECT_NE(testsupport::RunToEnd({BREVANTA_UPDATE_SIGN_TOOL, "sign", maker->SecretFile().string(),
                                     archive.string()})
                  .second,
              0);
    EXPECT_FALSE(fs::exists(archive.string() + ".manifest"));
}

}  // namespace
