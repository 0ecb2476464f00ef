/*
 * Pins down how INI text is parsed, read and rewritten, and how the update settings are drawn from
 * it. Most tests put a small file into a temporary folder and ask for one key; the write tests
 * then compare the whole file, so that a stray change to sections, comments or layout shows up.
 * Two tests go past ordinary content: one makes a write fail midway in a child process, the other
 * checks the size limit with sparse files. The final test builds on the same reading rules and
 * adds the conditions a setting must meet to be taken.
 */
#include "updater/IniFile.h"
#include "updater/UpdateSettings.h"

#include "support/TempDir.h"
#include "support/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>

namespace {

using novaltic::ParseIniText;
using novaltic::ReadIniInt;
using novaltic::ReadIniString;
using novaltic::WriteIniString;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

TEST(IniFile, ReadsByItsGrammar)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        // No value means that the key was not found, which differs from an empty string:
        // "Version=" is found and gives "".
        std::optional<std::string> value;
    };
    // A line splits at its first '=', so "a=b;c" is one value, and ';' starts a comment only at
    // the front of a line. Section names are case-sensitive. A section that appears twice is
    // searched in both places: the first [COMMON] has no Version, so the search goes on to the
    // second, where 3 wins over the later 4. Text after the ']' of a header is read as an entry of
    // that section.
    const Case cases[] = {
        {"[COMMON]\r\nVersion=1.0.0.0\r\n", "COMMON", "Version", "1.0.0.0"},
        {"[COMMON]\r\nVersion=1.0.0.0", "COMMON", "Version", "1.0.0.0"},  // last line without an end
        {"[OTHER]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nSvrIndex=u\r\n", "COMMON", "Version", std::nullopt},
        // Names and values count without the blanks around them.
        {"[COMMON]\r\nVersion = 1.0.0.0\r\n", "COMMON", "Version", "1.0.0.0"},
        {"[COMMON]\r\nVersion = 1.0.0.0\r\n", "COMMON", "Version ", std::nullopt},
        {"[COMMON]\r\nA=1\r\n Version=1\r\n", "COMMON", "Version", "1"},
        {"[ COMMON ]\r\nVersion=1\r\n", "COMMON", "Version", "1"},
        {"[common]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\n;Version=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nVersion=a=b;c  \r\n", "COMMON", "Version", "a=b;c"},
        {"[COMMON]\r\nA=1\r\n[X]\r\nVersion=2\r\n[COMMON]\r\nVersion=3\r\nVersion=4\r\n", "COMMON", "Version", "3"},
        {"[COMMON]\r\n=1\r\nnoequals\r\nVersion=\r\n", "COMMON", "Version", ""},
        {"x[COMMON]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        // A header without its ']' is none: the headers below it stay
        // headers, and the lines up to the next belong to no section.
        {"[Tools\r\n[COMMON]\r\nVersion=1\r\n", "COMMON", "Version", "1"},
        {"[COMMON]\r\nA=1\r\n[Tools\r\nVersion=2\r\n", "COMMON", "Version", std::nullopt},
        {"[Tools\r\nVersion=2\r\n[COMMON]\r\nVersion=3", "COMMON", "Version", "3"},
        {"[COMMON\r\nVersion=2\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON] Version=4\r\n", "COMMON", "Version", "4"},
    };
    testsupport::TempDir dir;
    const auto path = dir.Path() / "veltrano.ini";
    for (const Case& c : cases) {
        WriteWholeFile(path, c.file);
        EXPECT_EQ(ReadIniString(c.section, c.key, path), c.value) << c.file;
    }
    EXPECT_EQ(ReadIniString("COMMON", "Version", dir.Path() / "missing.ini"), std::nullopt);
}

TEST(IniFile, ReadsIntegersInHexOrDecimal)
{
    struct Case {
        const char* file;
        std::int32_t value;  // read with the fallback -7
    };
    // Digits count up to the first character that is none, so "12abc" gives 12, and a value
    // without digits gives 0. The fallback is for a missing key only. After the 0x prefix, blanks
    // and a sign are still accepted. Values out of range stop at the nearest limit: 0xFFFFFFFF
    // gives 2147483647 and does not wrap to -1. In the row of zeros, 29 zeros and "12" use up the
    // 31 characters, so "345" is lost.
    const Case cases[] = {
        {"[COMMON]\r\nN=0x1F\r\n", 31},
        {"[COMMON]\r\nN=0X10\r\n", 16},
        {"[COMMON]\r\nN=0xzz\r\n", 0},
        {"[COMMON]\r\nN=0x -a\r\n", -10},
        {"[COMMON]\r\nN=12abc\r\n", 12},
        {"[COMMON]\r\nN=\r\n", 0},
        {"[COMMON]\r\nN=abc\r\n", 0},
        {"[COMMON]\r\nN=  -42\r\n", -42},
        {"[COMMON]\r\nN=+8\r\n", 8},
        {"[COMMON]\r\nN=012\r\n", 12},  // a leading 0 is no octal
        {"[COMMON]\r\nN=99999999999\r\n", 2147483647},
        {"[COMMON]\r\nN=-99999999999\r\n", -2147483647 - 1},
        {"[COMMON]\r\nN=0xFFFFFFFF\r\n", 2147483647},
        // Only the first 31 characters count.
        {"[COMMON]\r\nN=0000000000000000000000000000012345\r\n", 12},
        {"[COMMON]\r\nM=5\r\n", -7},
        {"[OTHER]\r\nN=5\r\n", -7},
        {"[COMMON]\r\nN = 5\r\n", 5},
    };
    testsupport::TempDir dir;
    const auto path = dir.Path() / "veltrano.ini";
    for (const Case& c : cases) {
        WriteWholeFile(path, c.file);
        EXPECT_EQ(ReadIniInt("COMMON", "N", -7, path), c.value) << c.file;
    }
    EXPECT_EQ(ReadIniInt("COMMON", "N", 3, dir.Path() / "missing.ini"), 3);
}

TEST(IniFile, ParsesSectionsAndEntriesInFileOrder)
{
    // "top=0" stands before any header and is dropped, as are the comment, the line without '='
    // and the one without a key. "[Broken" ends section A without opening another, so "lost=1"
    // belongs nowhere. The two [A] sections are reported separately, not merged.
    const std::string text = "top=0\n[A]\n;c=1\nk=1\nnoequals\n=x\n[Broken\nlost=1\n[B] j=2\nk=3\n[A]\nk=4\n";
    std::string picture;
    for (const auto& section : ParseIniText(text)) {
        picture += "[" + std::string(section.name) + "]";
        for (const auto& entry : section.entries) {
            picture += " " + std::string(entry.key) + "=" + std::string(entry.value);
            // The offsets count from the start of the text passed in. For "k=1" the key begins at
            // 15 and the value runs from 17 up to, but not including, 18.
            EXPECT_EQ(text.substr(entry.keyBegin, entry.key.size()), entry.key);
            EXPECT_EQ(text.substr(entry.valueBegin, entry.valueEnd - entry.valueBegin), entry.value);
        }
    }
    EXPECT_EQ(picture, "[A] k=1[B] j=2 k=3[A] k=4");
}

TEST(IniFile, WritesOneValueAndKeepsEveryOtherByte)
{
    struct Case {
        std::optional<std::string> before;
        std::string after;
    };
    // A new key goes directly below its header, ahead of the entries already there. A missing
    // section is appended after a CR LF, which leaves a blank line when the file already ended its
    // last line; an empty file gets none. The %s and %d rows show that file content is not used as
    // a format string.
    const Case cases[] = {
        {std::nullopt, "[COMMON]\r\nVersion=2.0\r\n"},
        {"", "[COMMON]\r\nVersion=2.0\r\n"},
        {"[COMMON]\r\nSvrIndex=u\r\n", "[COMMON]\r\nVersion=2.0\r\nSvrIndex=u\r\n"},
        {"[OTHER]\r\na=1\r\n", "[OTHER]\r\na=1\r\n\r\n[COMMON]\r\nVersion=2.0\r\n"},
        {"[COMMON]\r\nSvrIndex=https://h/%s\r\nVersion=1.0.0.0", "[COMMON]\r\nSvrIndex=https://h/%s\r\nVersion=2.0"},
        {"[COMMON]\r\nVersion=1.0.0.0 old\r\n;c=%d\r\n", "[COMMON]\r\nVersion=2.0\r\n;c=%d\r\n"},
        {"[COMMON]", "[COMMON]\r\nVersion=2.0\r\n"},
        {"[Tools\r\n[COMMON]\r\nSvrIndex=u\r\n", "[Tools\r\n[COMMON]\r\nVersion=2.0\r\nSvrIndex=u\r\n"},
    };
    testsupport::TempDir dir;
    const auto path = dir.Path() / "veltrano.ini";
    for (const Case& c : cases) {
        // Clears the result of the previous row, so that the row without a file really starts
        // without one.
        std::filesystem::remove(path);
        if (c.before)
            WriteWholeFile(path, *c.before);
        EXPECT_TRUE(WriteIniString("COMMON", "Version", "2.0", path));
        EXPECT_EQ(ReadWholeFile(path), c.after) << c.before.value_or("(no file)");
        EXPECT_EQ(ReadIniString("COMMON", "Version", path), "2.0");
    }
    // A value may not bring lines of its own.
    EXPECT_FALSE(WriteIniString("COMMON", "Version", "2.0\r\nSvrIndex=evil", path));
    // The refused write leaves the value written by the last row in place.
    EXPECT_EQ(ReadIniString("COMMON", "Version", path), "2.0");
}

TEST(IniFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "veltrano.ini";
    // 236 bytes in all, and the new text is just as long, so a limit of 64 bytes cuts the write
    // off well before its end.
    const std::string old = "[COMMON]\r\nSvrIndex=" + std::string(200, 'u') + "\r\nVersion=1.0.0.0";
    WriteWholeFile(path, old);
    // A child that may write no more than 64 bytes to any file: the new text
    // cannot be written whole.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that exceeds its file size limit. Once ignored,
        // the write call returns an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The status is inverted: 0 means that the write reported its failure. _exit skips the
        // exit handlers and buffered output inherited from the test process.
        _exit(WriteIniString("COMMON", "Version", "2.1.0.0", path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is checked first because the exit status means nothing for a child killed by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
    EXPECT_EQ(ReadWholeFile(path), old);
    // The folder must hold this one file and nothing else, so a failed write may not leave a
    // temporary file behind.
    EXPECT_EQ(testsupport::FolderPicture(dir.Path()),
              "veltrano.ini: file " + std::to_string(std::hash<std::string>{}(old)) + "\n");
}

// Files as a hand or another editor writes them: a byte order mark,
// blanks and tabs around names and values, indented lines, LF or CR LF,
// a key written twice. Each is read as meant, and a write leaves the key
// once, in the place and the layout of its first entry.
TEST(IniFile, ReadsAndWritesFilesAsAHandWritesThem)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> value;  // read from section UPDATE, key PublicKey
        std::string written;               // the file after writing "NEW" there
    };
    // A replaced value keeps the blanks and tabs around it, and the byte order mark stays in
    // front. A key that was missing goes in without indentation, below its header. A write turns
    // LF line ends into CR LF throughout the file. A duplicate normally goes with its whole line,
    // but on a header's line only the entry is cut, leaving "[UPDATE] ". In "header after text"
    // the '[' is not the first thing on its line, so no section is found and a new one is
    // appended.
    const Case cases[] = {
        {"byte order mark", bom + "[UPDATE]\r\nPublicKey=ab\r\n", "ab", bom + "[UPDATE]\r\nPublicKey=NEW\r\n"},
        {"blanks around =", "[UPDATE]\r\nPublicKey = ab\r\n", "ab", "[UPDATE]\r\nPublicKey = NEW\r\n"},
        {"indented", "  [UPDATE]\r\n  PublicKey=ab\r\n", "ab", "  [UPDATE]\r\n  PublicKey=NEW\r\n"},
        {"tabs", "\t[\tUPDATE ]\r\n\tPublicKey\t=\tab\t\r\n", "ab",
         "\t[\tUPDATE ]\r\n\tPublicKey\t=\tNEW\t\r\n"},
        {"mark, then an indented header", bom + " [UPDATE]\r\nCaFile=c", std::nullopt,
         bom + " [UPDATE]\r\nPublicKey=NEW\r\nCaFile=c"},
        {"LF only", "[UPDATE]\nPublicKey=ab\nCaFile=c\n", "ab", "[UPDATE]\r\nPublicKey=NEW\r\nCaFile=c\r\n"},
        {"empty value", "[UPDATE]\r\nPublicKey =  \r\n", "", "[UPDATE]\r\nPublicKey =  NEW\r\n"},
        {"indented comment", "[UPDATE]\r\n  ;PublicKey=ab\r\n", std::nullopt,
         "[UPDATE]\r\nPublicKey=NEW\r\n  ;PublicKey=ab\r\n"},
        {"key of blanks", "[UPDATE]\r\n \t= ab\r\n", std::nullopt, "[UPDATE]\r\nPublicKey=NEW\r\n \t= ab\r\n"},
        {"header's line going on with '['", "[UPDATE] [x]\r\nPublicKey=ab\r\n", "ab",
         "[UPDATE] [x]\r\nPublicKey=NEW\r\n"},
        {"header after text", "x [UPDATE]\r\nPublicKey=ab", std::nullopt,
         "x [UPDATE]\r\nPublicKey=ab\r\n[UPDATE]\r\nPublicKey=NEW\r\n"},
        // The first entry wins and keeps its place; the others go, also in
        // a later section of the same name, never in another section.
        {"duplicates",
         "[UPDATE]\r\nPublicKey = ab\r\nPublicKey=cd\r\n[OTHER]\r\nPublicKey=x\r\n[ UPDATE]\r\n\tPublicKey=ef\r\n"
         "CaFile=c\r\n PublicKey =gh",
         "ab", "[UPDATE]\r\nPublicKey = NEW\r\n[OTHER]\r\nPublicKey=x\r\n[ UPDATE]\r\nCaFile=c\r\n"},
        {"duplicate on a header's line", "[UPDATE]\r\nPublicKey=ab\r\n[UPDATE] PublicKey=cd\r\n[OTHER]\r\nx=1", "ab",
         "[UPDATE]\r\nPublicKey=NEW\r\n[UPDATE] \r\n[OTHER]\r\nx=1"},
    };
    testsupport::TempDir dir;
    const auto path = dir.Path() / "update.ini";
    for (const Case& c : cases) {
        WriteWholeFile(path, c.file);
        EXPECT_EQ(ReadIniString("UPDATE", "PublicKey", path), c.value) << c.what;
        // Stops the test at the first failed write, since the comparisons after it would only look
        // at the old file.
        ASSERT_TRUE(WriteIniString("UPDATE", "PublicKey", "NEW", path)) << c.what;
        EXPECT_EQ(ReadWholeFile(path), c.written) << c.what;
        EXPECT_EQ(ReadIniString("UPDATE", "PublicKey", path), "NEW") << c.what;
        // A second write changes the value in place, as the first left it.
        ASSERT_TRUE(WriteIniString("UPDATE", "PublicKey", "NEW", path)) << c.what;
        EXPECT_EQ(ReadWholeFile(path), c.written) << c.what;
    }
}

// The size is checked before anything is read: a file of 300 MB (sparse, so
// the test writes nothing) is refused at once, without the memory a read
// would take, by the reader, the writer and both programs' settings.
TEST(IniFile, AFileOverTheLimitIsRefusedUnread)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "update.ini";
    // Enlarging the file adds zero bytes behind the entries, so these stay at the front, where a
    // reader that ignored the size would find them.
    auto makeFile = [&path](std::uintmax_t size) {
        WriteWholeFile(path, "[UPDATE]\r\nSvrIndex=https://h/i\r\n[COMMON]\r\nN=5\r\n");
        std::filesystem::resize_file(path, size);
    };

    // The limit itself is still read; one byte past it is not.
    makeFile(novaltic::kMaxIniFileBytes);
    EXPECT_EQ(ReadIniInt("COMMON", "N", -7, path), 5);
    makeFile(novaltic::kMaxIniFileBytes + 1);
    // Preset to the other reason, so that TooLarge can only come from the call itself.
    novaltic::IniLoadFailure failure = novaltic::IniLoadFailure::Unreadable;
    EXPECT_EQ(novaltic::LoadIniFile(path, &failure), std::nullopt);
    EXPECT_EQ(failure, novaltic::IniLoadFailure::TooLarge);

    makeFile(300ull << 20);
    // ru_maxrss is the highest memory use of the process so far, in kB on Linux, and never falls.
    // The difference between the two readings therefore shows whether a large read happened in
    // between.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    failure = novaltic::IniLoadFailure::Unreadable;
    EXPECT_EQ(novaltic::LoadIniFile(path, &failure), std::nullopt);
    EXPECT_EQ(failure, novaltic::IniLoadFailure::TooLarge);
    // A file that is refused reads like a missing key: the caller gets its fallback, although N=5
    // is in the file.
    EXPECT_EQ(ReadIniInt("COMMON", "N", -7, path), -7);
    // The writer must refuse as well. Treating the unread file as empty would replace it with a
    // single entry.
    EXPECT_FALSE(WriteIniString("COMMON", "N", "6", path));
    const novaltic::UpdateSettings settings = novaltic::ReadUpdateSettings(dir.Path());
    EXPECT_TRUE(settings.tooLarge);
    EXPECT_EQ(settings.svrIndex, "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Allows 64 MB of growth, room for ordinary allocations but far below the 300 MB a full read
    // would take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB more at the peak";
    EXPECT_EQ(std::filesystem::file_size(path), 300ull << 20) << "the file stays as it was";
    // The message names the file without its folder.
    EXPECT_EQ(novaltic::IniTooLargeText(path), "程序文件夹中的“update.ini”过大(超过1 MB),没有读取,请检查此文件!");

    // A missing file is no file too large.
    std::filesystem::remove(path);
    EXPECT_FALSE(novaltic::ReadUpdateSettings(dir.Path()).tooLarge);
}

}  // namespace

namespace {

// "update.ini" as both programs take it.
TEST(UpdateSettings, TakesTrimmedValuesAndOnlySafeOnes)
{
    struct Case {
        const char* file;
        const char* svrIndex;
        const char* publicKey;
        const char* caFile;  // relative to the program folder; "" for none
    };
    const Case cases[] = {
        {"[UPDATE]\r\nSvrIndex=https://h/i\r\nPublicKey=ab\r\nCaFile=cert.pem\r\n", "https://h/i", "ab", "cert.pem"},
        {"[UPDATE]\r\nSvrIndex= \tHTTPS://h/i \r\nPublicKey=ab  \r\nCaFile= certs/c.pem\r\n", "HTTPS://h/i", "ab",
         "certs/c.pem"},
        {"[UPDATE]\r\nSvrIndex=http://h/i\r\nCaFile=/etc/ssl/evil.pem\r\n", "", "", ""},
        {"[UPDATE]\r\nSvrIndex=https://h/a b\r\nCaFile=../cert.pem\r\n", "", "", ""},
        {"[UPDATE]\r\nSvrIndex=https://\r\nCaFile=a/../../cert.pem\r\n", "", "", ""},
        {"[Tools\r\n[UPDATE]\r\nSvrIndex=https://h/i\r\n", "https://h/i", "", ""},
        {"[UPDATE\r\nSvrIndex=https://h/i\r\n", "", "", ""},
        {"[OTHER]\r\nSvrIndex=https://h/i\r\n", "", "", ""},
        {"\xEF\xBB\xBF  [ UPDATE ]\r\n\tSvrIndex = https://h/i\r\n  PublicKey = ab\r\nCaFile\t=\tcert.pem\r\n",
         "https://h/i", "ab", "cert.pem"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        WriteWholeFile(dir.Path() / "update.ini", c.file);
        const auto settings = novaltic::ReadUpdateSettings(dir.Path());
        EXPECT_EQ(settings.svrIndex, c.svrIndex) << c.file;
        EXPECT_EQ(settings.publicKeyHex, c.publicKey) << c.file;
        // The empty case is compared with an empty path, because joining "" to the folder would
        // give the folder itself with a trailing separator.
        EXPECT_EQ(settings.caFile, *c.caFile ? dir.Path() / c.caFile : std::filesystem::path()) << c.file;
    }
    std::filesystem::remove(dir.Path() / "update.ini");
    // A missing file is no error here; the settings simply come back empty.
    EXPECT_EQ(novaltic::ReadUpdateSettings(dir.Path()).svrIndex, "");
}

}  // namespace
