/*
 * Tests CMyFun against real files and a local HTTPS server: text queries, downloads, public key
 * parsing, archive extraction and the emptying of folders. The network tests put files into the
 * fixture's site folder, fetch them through the server and compare bytes and result codes. The
 * archive tests write a ZIP, extract it and compare the resulting folder tree or its modes with
 * what is expected. Most tests pair an accepted input with refused ones, and several also check
 * what a refusal leaves on disk.
 */
#include "updater/MyFun.h"

#include "support/TempDir.h"
#include "support/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;
using testsupport::ZipEntry;

// Member order matters: the server is built from the paths declared before it, and destruction in
// reverse order ends it before the temporary folder goes. The site folder itself appears only in
// the constructor body, after the server has received its path.
class MyFunTest : public ::testing::Test {
protected:
    MyFunTest()
    {
        fs::create_directory(m_site);
        fun.SetCaFile(server.CertFile());
    }

    testsupport::TempDir m_work;
    fs::path m_site = m_work.Path() / "site";
    testsupport::UpdateServer server{m_site, m_work.Path()};
    CMyFun fun;
};

TEST_F(MyFunTest, TextQueryTakesOnlyAWholeVerifiedAnswerOfStatus200)
{
    // The running numbers "0,1,2,..." never repeat, so a lost, doubled or swapped piece changes
    // the text. The last number may overshoot 40000 characters, hence the cut to the exact size.
    std::string body;
    for (int i = 0; body.size() < 40000; ++i)
        body += std::to_string(i) + ",";
    body.resize(40000);
    WriteWholeFile(m_site / "info.txt", body);
    WriteWholeFile(m_site / "empty.txt", "");

    EXPECT_EQ(fun.HttpGetText(server.Url("info.txt")), body);
    // An empty answer is a success with an empty string, distinct from the nullopt of a failure.
    EXPECT_EQ(fun.HttpGetText(server.Url("empty.txt")), "");
    // The 40000 characters exceed the limit of 1000, and the answer is refused rather than cut
    // short.
    EXPECT_EQ(fun.HttpGetText(server.Url("info.txt"), 1000), std::nullopt) << "longer than the limit";
    EXPECT_EQ(fun.HttpGetText(server.Url("missing.txt")), std::nullopt) << "status 404";
    EXPECT_EQ(fun.HttpGetText("http://127.0.0.1/info.txt"), std::nullopt) << "plain HTTP";
    EXPECT_EQ(fun.HttpGetText("https://127.0.0.1:1/info.txt"), std::nullopt) << "no server";
    // It gets no SetCaFile call, so the same address that the fixture's object reads must fail
    // here on the certificate alone.
    CMyFun untrusting;  // the system's authorities do not know the test's certificate
    EXPECT_EQ(untrusting.HttpGetText(server.Url("info.txt")), std::nullopt);
}

TEST_F(MyFunTest, DownloadStreamsToTheFileWithRisingProgress)
{
    std::string body(3'000'000, '\0');
    // The pattern runs 0, 138, 25, ... and repeats only every 251 bytes. That is no divisor of a
    // power of two, so a block of such a size written twice or out of place shows in the
    // comparison.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7919 % 251);
    WriteWholeFile(m_site / "update.zip", body);
    const fs::path target = m_work.Path() / "update.zip";
    // Content left in front of or behind the download would break the equality check below.
    WriteWholeFile(target, "old content that must go");

    std::vector<std::uint64_t> seen;
    EXPECT_EQ(fun.HttpDownloadFile(server.Url("update.zip"), target,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                       EXPECT_EQ(total, body.size());
                                       seen.push_back(done);
                                   }),
              CMyFun::DownloadResult::Done);
    EXPECT_EQ(ReadWholeFile(target), body);
    // This has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), body.size());

    EXPECT_EQ(fun.HttpDownloadFile(server.Url("missing.zip"), target, {}), CMyFun::DownloadResult::Failed);

    // The flag is set before the call, so the outcome does not hang on timing; Stopped must be
    // told apart from Failed.
    std::atomic<bool> stop{true};
    fun.SetStopFlag(&stop);
    EXPECT_EQ(fun.HttpDownloadFile(server.Url("update.zip"), target, {}), CMyFun::DownloadResult::Stopped);
}

TEST_F(MyFunTest, DownloadStopsAtItsCapWhetherTheLengthIsAnnouncedOrNot)
{
    const std::string body(300'000, 'x');
    WriteWholeFile(m_site / "big.bin", body);
    const fs::path target = m_work.Path() / "big.bin";
    struct Case {
        const char* path;
        std::uint64_t cap;
        CMyFun::DownloadResult result;
    };
    // The cap is inclusive: 300,000 bytes pass at a cap of 300,000 and fail at 299,999. The
    // successful cases come last because all share one target, and a full file left there could
    // exceed the smaller cap of a later case.
    const Case cases[] = {
        {"chunked/big.bin", 100'000, CMyFun::DownloadResult::Failed},
        {"big.bin", 100'000, CMyFun::DownloadResult::Failed},
        {"chunked/big.bin", 299'999, CMyFun::DownloadResult::Failed},
        {"chunked/big.bin", 300'000, CMyFun::DownloadResult::Done},
        {"big.bin", 300'000, CMyFun::DownloadResult::Done},
    };
    for (const Case& c : cases) {
        std::uint64_t reported = 0;
        EXPECT_EQ(fun.HttpDownloadFile(server.Url(c.path), target,
                                       [&reported](std::uint64_t done, std::uint64_t) { reported = done; }, c.cap),
                  c.result)
            << c.path << " " << c.cap;
        // file_size throws if the target is missing, so even a refused download must leave a file,
        // of no more than the cap.
        EXPECT_LE(fs::file_size(target), c.cap) << c.path << " " << c.cap;
        EXPECT_LE(reported, c.cap) << c.path << " " << c.cap;
        if (c.result == CMyFun::DownloadResult::Done) {
            EXPECT_EQ(ReadWholeFile(target), body) << c.path;
        }
    }
}

TEST_F(MyFunTest, PublicKeyIsTakenOnlyAsItsWholeHex)
{
    testsupport::MakerKey maker(m_work.Path());
    EXPECT_TRUE(CMyFun::PublicKeyFromHex(maker.PublicHex()));
    // Dropping the first character leaves the hex one digit short; the next check has characters
    // that are not hex digits at all.
    EXPECT_EQ(CMyFun::PublicKeyFromHex(maker.PublicHex().substr(1)), std::nullopt);
    EXPECT_EQ(CMyFun::PublicKeyFromHex(std::string(64, 'g')), std::nullopt);
}

TEST_F(MyFunTest, ArchiveLandsWithoutItsTopFolder)
{
    const fs::path archive = m_work.Path() / "update.zip";
    const fs::path folder = m_work.Path() / "temp";
    fs::create_directory(folder);
    // The entries cover the top folder itself, a file whose parent folders have no entries of
    // their own, an empty folder, and a file outside the top folder, which keeps its name.
    testsupport::WriteZip(archive, {{"update/", ""},
                                    {"update/update.sh", "echo hi\n"},
                                    {"update/bin/lib/a.txt", "a"},
                                    {"update/docs/", ""},
                                    {"top.txt", "t"}});
    ASSERT_TRUE(fun.ExtractUpdateArchive(archive, folder));
    EXPECT_EQ(testsupport::FolderPicture(folder),
              "bin: folder\nbin/lib: folder\nbin/lib/a.txt: file " + std::to_string(std::hash<std::string>{}("a")) +
                  "\ndocs: folder\ntop.txt: file " + std::to_string(std::hash<std::string>{}("t")) +
                  "\nupdate.sh: file " + std::to_string(std::hash<std::string>{}("echo hi\n")) + "\n");
}

TEST_F(MyFunTest, UnpackedFilesKeepTheArchivesModesButNoDangerousOnes)
{
    struct Case {
        const char* what;
        ZipEntry entry;
        fs::perms expected;
    };
    // The literal is split because "\x7fE" would be read as one longer hex escape, E being a hex
    // digit.
    const std::string elf = std::string("\x7f" "ELF", 4) + std::string(60, '\0');
    // With Unix modes, the owner's write bit is added and only bits within 0755 stay: 0444 becomes
    // 0644, 0664 becomes 0644, 07777 becomes 0755. Without them the first bytes decide: the ELF
    // mark or "#!" gives 0755, anything else 0644. "#x" and the lone "\x7f" are near misses of
    // those marks.
    const Case cases[] = {
        {"program", {"update/Brevanta", "#!/bin/sh\n", false, 0755}, fs::perms(0755)},
        {"data", {"update/data.txt", "d", false, 0644}, fs::perms(0644)},
        {"private", {"update/key.txt", "k", false, 0600}, fs::perms(0600)},
        {"read-only: the owner may still replace it", {"update/ro.txt", "r", false, 0444}, fs::perms(0644)},
        {"setuid, setgid, sticky, writable by all", {"update/su", elf, false, 07777}, fs::perms(0755)},
        {"group-writable", {"update/gw.txt", "g", false, 0664}, fs::perms(0644)},
        {"without Unix modes: ELF program", {"update/tool", elf, false, 0, true}, fs::perms(0755)},
        {"without Unix modes: script", {"update/run.sh", "#!/bin/sh\n", false, 0, true}, fs::perms(0755)},
        {"without Unix modes: text", {"update/a.txt", "#x", false, 0, true}, fs::perms(0644)},
        {"without Unix modes: tiny", {"update/b.txt", "\x7f", false, 0, true}, fs::perms(0644)},
    };
    std::vector<ZipEntry> entries;
    for (const Case& c : cases)
        entries.push_back(c.entry);
    const fs::path archive = m_work.Path() / "update.zip";
    const fs::path folder = m_work.Path() / "temp";
    fs::create_directory(folder);
    testsupport::WriteZip(archive, entries);
    // A strict umask must not take the program's execute bits away.
    const mode_t umaskBefore = ::umask(077);
    // The result is kept until the umask is restored, because a failing ASSERT returns at once and
    // the umask belongs to the whole process.
    const bool extracted = fun.ExtractUpdateArchive(archive, folder);
    ::umask(umaskBefore);
    ASSERT_TRUE(extracted);
    for (const Case& c : cases) {
        const fs::path file = folder / fs::path(c.entry.name).filename();
        EXPECT_EQ(fs::symlink_status(file).permissions(), c.expected) << c.what;
    }
}

TEST_F(MyFunTest, UnsafeArchivesWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::uint64_t cap = CMyFun::kMaxUnpackedBytes;
    };
    // Each list begins with a harmless entry, so an extractor that checks entries only as it
    // writes them would leave update.sh behind and fail. In the last case each file is below the
    // cap of 1000, but together they make 1200 bytes.
    const Case cases[] = {
        {"parent folder", {{"update/update.sh", "x"}, {"../x", "x"}}},
        {"parent below the top", {{"update/update.sh", "x"}, {"update/../../x", "x"}}},
        {"absolute", {{"update/update.sh", "x"}, {"/tmp/x", "x"}}},
        {"drive", {{"update/update.sh", "x"}, {"update/C:x", "x"}}},
        {"back slash", {{"update/update.sh", "x"}, {"update/..\\x", "x"}}},
        {"link", {{"update/update.sh", "x"}, {"update/out", "/tmp", true}}},
        {"over the cap", {{"update/update.sh", std::string(600, 'a')}, {"update/b", std::string(600, 'b')}}, 1000},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const fs::path archive = dir.Path() / "update.zip";
        const fs::path folder = dir.Path() / "temp";
        fs::create_directory(folder);
        testsupport::WriteZip(archive, c.entries);
        // The picture takes in the parent of the target folder too, where "../x" would land.
        const std::string before = testsupport::FolderPicture(dir.Path());
        EXPECT_FALSE(fun.ExtractUpdateArchive(archive, folder, c.cap)) << c.what;
        EXPECT_EQ(testsupport::FolderPicture(dir.Path()), before) << c.what;
    }
}

TEST_F(MyFunTest, EmptyFolderNeverFollowsALink)
{
    const fs::path folder = m_work.Path() / "temp";
    const fs::path outside = m_work.Path() / "outside";
    fs::create_directories(folder / "a" / "b");
    fs::create_directories(outside);
    WriteWholeFile(folder / "top.txt", "1");
    WriteWholeFile(folder / "a" / "b" / "deep.txt", "2");
    WriteWholeFile(outside / "keep.txt", "3");
    // Descending through this link would delete keep.txt outside the folder.
    fs::create_directory_symlink(outside, folder / "a" / "link");

    EXPECT_TRUE(CMyFun::EmptyFolder(folder, false));
    // With false, files and the link go but the folders stay, nested ones included.
    EXPECT_EQ(testsupport::FolderPicture(folder), "a: folder\na/b: folder\n");
    EXPECT_EQ(ReadWholeFile(outside / "keep.txt"), "3");

    WriteWholeFile(folder / "a" / "again.txt", "4");
    // With true, the folders go as well, the given one included.
    EXPECT_TRUE(CMyFun::EmptyFolder(folder, true));
    EXPECT_FALSE(CMyFun::PathExists(folder));
    EXPECT_TRUE(CMyFun::PathExists(outside));
    EXPECT_TRUE(CMyFun::PathExists(outside / "keep.txt"));
}

}  // namespace
