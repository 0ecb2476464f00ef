#include "platform/WxText.h"

#include <gtest/gtest.h>

TEST(WxText, ConversionsKeepChineseTextAndPaths)
{
    const std::string utf8 = "工程量汇总表￥【装修】";
    const wxString wide = platform::ToWx(utf8);
    EXPECT_EQ(wide.length(), 11u);
    EXPECT_EQ(platform::ToUtf8(wide), utf8);

    const std::filesystem::path path = "/项目/【装修】样板/装修工程.vt";
    EXPECT_EQ(platform::WxToPath(platform::PathToWx(path)), path);

    // Code that converts through the locale (the framework's narrow-text
    // constructors) sees UTF-8 too, whatever locale the environment gave.
    EXPECT_EQ(wxString("装修"), wxString::FromUTF8("装修"));
}
