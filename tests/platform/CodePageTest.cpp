#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using platform::CodePageError;
using platform::GbkToUtf8;
using platform::Utf8ToGbk;

namespace {

TEST(CodePageTest, KnownTextsMatchWindowsCodePage936) {
    struct Case {
        const char* utf8;
        std::string gbk;
    } const cases[] = {
        {"", ""},
        {"abc 123\r\n", "abc 123\r\n"},
        {"工程", "\xB9\xA4\xB3\xCC"},
        {"装修工程", "\xD7\xB0\xD0\xDE\xB9\xA4\xB3\xCC"},
        {"工程量汇总表", "\xB9\xA4\xB3\xCC\xC1\xBF\xBB\xE3\xD7\xDC\xB1\xED"},
        {"￥", "\xA3\xA4"},  // U+FFE5, the summary key separator
        {"€", "\x80"},       // the one single byte above 0x7F in code page 936
        {"楼层￥房号", "\xC2\xA5\xB2\xE3\xA3\xA4\xB7\xBF\xBA\xC5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
    // NUL is an ordinary character, kept in both directions.
    const std::string withNul("\xE5\xB7\xA5\0x", 5);
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(withNul)), withNul);
}

TEST(CodePageTest, RefusesWhatCannotBeConvertedExactly) {
    const char* const badUtf8[] = {
        "工程😀",         // emoji: no GBK form
        "한국",           // Hangul syllables: no GBK form
        "\xC3",           // cut-off sequence
        "\xC0\xAF",       // overlong '/'
        "\xED\xA0\x80",   // surrogate
        "a\xFF" "b",      // never valid in UTF-8
        "\xB9\xA4\xB3\xCC",  // GBK bytes passed as if UTF-8
    };
    for (const char* text : badUtf8) EXPECT_THROW(Utf8ToGbk(text), CodePageError) << text;

    const std::string badGbk[] = {
        "\xFF",            // no GBK lead byte
        "\xB9\xA4\xB3",    // lead byte cut off at the end
        "\xB9\x20",        // space is no trail byte
        "\xB9\x7F",        // 0x7F is no trail byte
        std::string("\xB9\0", 2),
    };
    for (const std::string& bytes : badGbk) EXPECT_THROW(GbkToUtf8(bytes), CodePageError);

    try {
        Utf8ToGbk("ab😀");
        FAIL();
    } catch (const CodePageError& e) {
        EXPECT_NE(std::string(e.what()).find("byte 2"), std::string::npos) << e.what();
    }
}

TEST(CodePageTest, ValidUtf8Detection) {
    EXPECT_TRUE(platform::IsValidUtf8(""));
    EXPECT_TRUE(platform::IsValidUtf8("装修 abc 😀 \xF4\x8F\xBF\xBF"));  // up to U+10FFFF
    EXPECT_FALSE(platform::IsValidUtf8("\xF4\x90\x80\x80"));              // above U+10FFFF
    EXPECT_FALSE(platform::IsValidUtf8("\xE0\x80\xAF"));                  // overlong
    EXPECT_FALSE(platform::IsValidUtf8("\xE5\xB7"));                      // cut off
}

// Conversions run from worker threads too; a shared conversion state would
// mix up their output.
TEST(CodePageTest, ConcurrentConversionsStayIndependent) {
    const std::string texts[] = {"装修工程", "工程量清单汇总表", "abc", "审核状态下不允许使用此功能！"};
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string& text = texts[(t + static_cast<size_t>(i)) % std::size(texts)];
                if (GbkToUtf8(Utf8ToGbk(text)) != text) ++failures[t];
                try {
                    Utf8ToGbk("😀");
                    ++failures[t];
                } catch (const CodePageError&) {
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
