/*
 * Checks reading, parsing and writing INI text, and the update settings read from such a file. The
 * table-driven tests put each case's text on disk at one shared path, call the function under test
 * and compare its result, printing the text on failure. Parsing also runs on a string in memory,
 * where the reported offsets are checked against it. Writing is judged by the exact bytes left
 * behind, once from a child process whose writes are cut short.
 */
#include "updater/IniFile.h"
#include "updater/UpdateSettings.h"

#include "support/TempDir.h"
#include "support/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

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

TEST(IniFile, ReadsByItsStrictGrammar)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"[COMMON]\r\nVersion=1.0.0.0\r\n", "COMMON", "Version", "1.0.0.0"},
        {"[COMMON]\r\nVersion=1.0.0.0", "COMMON", "Version", "1.0.0.0"},  // last line without an end
        {"[OTHER]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nSvrIndex=u\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nVersion = 1.0.0.0\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nVersion = 1.0.0.0\r\n", "COMMON", "Version ", " 1.0.0.0"},
        {"[COMMON]\r\nA=1\r\n Version=1\r\n", "COMMON", "Version", std::nullopt},
        {"[ COMMON ]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        {"[common]\r\nVersion=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\n;Version=1\r\n", "COMMON", "Version", std::nullopt},
        {"[COMMON]\r\nVersion=a=b;c  \r\n", "COMMON", "Version", "a=b;c  "},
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
    // The fallback -7 comes back when the key is not found; a key that is there without a number,
    // such as "N=abc" or "N=", gives 0. Reading ends at the first character that does not fit, so
    // 12abc is 12. Numbers out of range stop at the nearest 32-bit limit: 0xFFFFFFFF gives
    // 2147483647 and does not wrap to -1.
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
        {"[COMMON]\r\nN = 5\r\n", -7},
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
    // The comment, the line without '=', the line with an empty key and the unclosed [Broken with
    // the entry below it must all drop out. "j=2" on the header line is B's first entry, and the
    // two [A] sections stay apart.
    const std::string text = "top=0\n[A]\n;c=1\nk=1\nnoequals\n=x\n[Broken\nlost=1\n[B] j=2\nk=3\n[A]\nk=4\n";
    std::string picture;
    for (const auto& section : ParseIniText(text)) {
        picture += "[" + std::string(section.name) + "]";
        for (const auto& entry : section.entries) {
            picture += " " + std::string(entry.key) + "=" + std::string(entry.value);
            // Offsets count from the start of the whole text, not of the section; valueEnd is one
            // past the value's last byte.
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
    // An old value is replaced up to its line end, and a last line without an end stays without
    // one. If the section lacks the key, the new line goes straight below the header. If there is
    // no such section, it is added after the old text and a blank line, or without the blank line
    // when the file is missing or empty.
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
        std::filesystem::remove(path);
        if (c.before)
            WriteWholeFile(path, *c.before);
        EXPECT_TRUE(WriteIniString("COMMON", "Version", "2.0", path));
        EXPECT_EQ(ReadWholeFile(path), c.after) << c.before.value_or("(no file)");
        EXPECT_EQ(ReadIniString("COMMON", "Version", path), "2.0");
    }
    // A value may not bring lines of its own.
    EXPECT_FALSE(WriteIniString("COMMON", "Version", "2.0\r\nSvrIndex=evil", path));
    EXPECT_EQ(ReadIniString("COMMON", "Version", path), "2.0");
}

TEST(IniFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    testsupport::TempDir dir;
    const auto path = dir.Path() / "veltrano.ini";
    // This is 236 bytes, and the new text is as long, so the child's limit is reached well before
    // its end.
    const std::string old = "[COMMON]\r\nSvrIndex=" + std::string(200, 'u') + "\r\nVersion=1.0.0.0";
    WriteWholeFile(path, old);
    // A child that may write no more than 64 bytes to any file: the new text
    // cannot be written whole.
    const pid_t child = fork();
    // A failed fork returns -1, which waitpid would take to mean any child.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. Ignored, it
        // lets the write fail with an error that can be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit keeps the child from running exit handlers or returning into the test runner. Code
        // 0 stands for the expected failure.
        _exit(WriteIniString("COMMON", "Version", "2.1.0.0", path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
    EXPECT_EQ(ReadWholeFile(path), old);
    // A single entry in the folder means that the failed write left no second file behind.
    EXPECT_EQ(testsupport::FolderPicture(dir.Path()),
              "veltrano.ini: file " + std::to_string(std::hash<std::string>{}(old)) + "\n");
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
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        WriteWholeFile(dir.Path() / "update.ini", c.file);
        const auto settings = novaltic::ReadUpdateSettings(dir.Path());
        EXPECT_EQ(settings.svrIndex, c.svrIndex) << c.file;
        EXPECT_EQ(settings.publicKeyHex, c.publicKey) << c.file;
        // Joining "" to the folder would give the folder's path with a separator at its end, so a
        // case without a file is compared with an empty path.
        EXPECT_EQ(settings.caFile, *c.caFile ? dir.Path() / c.caFile : std::filesystem::path()) << c.file;
    }
    std::filesystem::remove(dir.Path() / "update.ini");
    EXPECT_EQ(novaltic::ReadUpdateSettings(dir.Path()).svrIndex, "");
}

}  // namespace
