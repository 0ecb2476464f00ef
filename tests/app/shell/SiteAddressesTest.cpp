/*
 * Checks how the site addresses file in the program folder turns into the links and messages the
 * user sees. The first two tests write that file into a temporary program folder, then read it
 * directly or through a newly built about box. The last one passes addresses in by hand and
 * follows them through the support page lookup, up to the text for an address that is not set.
 */
#include "app/shell/AboutDlg.h"
#include "app/shell/AppHelpers.h"
#include "app/shell/SiteAddresses.h"
#include "app/AppTestSupport.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <fstream>
#include <optional>

namespace {

void WriteSitesFile(const std::string& text)
{
    // Replaces what an earlier case wrote. Both callers hold a temporary program folder first.
    std::ofstream(platform::ProgramPath(kSiteAddressesFileName), std::ios::binary) << text;
}

TEST(SiteAddresses, ReadsWebAddressesAndTreatsAnythingElseAsNotSet)
{
    testsupport::TempProgramFolder programFolder;
    struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no file at all
        SiteAddresses expected;
    };
    // Spaces around a value are dropped, as NoticePage shows, but one inside it makes the address
    // count as not set, as in the last SupportGroup.
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"the shipped file", "; 留空表示未设置\nWebSite=\nNoticePage=\nSupportFolder=\nSupportGroup=\n", {}},
        {"all four",
         "WebSite=https://www.site.test/\nNoticePage= https://www.site.test/sj/static/relation.html \n"
         "SupportFolder=http://support.site.test/support/\nSupportGroup=https://support.site.test/群/\n",
         {"https://www.site.test/", "https://www.site.test/sj/static/relation.html",
          "http://support.site.test/support/", platform::ToWx("https://support.site.test/群/")}},
        {"not web addresses",
         "WebSite=file:///etc/passwd\nNoticePage=/usr/bin/xterm\nSupportFolder=javascript:alert(1)\n"
         "SupportGroup=https://a b/\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case may see the file of the one before; removing a file that is not there is no
        // error.
        std::filesystem::remove(platform::ProgramPath(kSiteAddressesFileName));
        if (c.file)
            WriteSitesFile(*c.file);
        const SiteAddresses read = ReadSiteAddresses();
        EXPECT_EQ(read.webSite, c.expected.webSite);
        EXPECT_EQ(read.noticePage, c.expected.noticePage);
        EXPECT_EQ(read.supportFolder, c.expected.supportFolder);
        EXPECT_EQ(read.supportGroup, c.expected.supportGroup);
    }
}

TEST(SiteAddresses, TheAboutBoxLinksTheSetWebSiteOrSaysItIsNotSet)
{
    testsupport::TempProgramFolder programFolder;
    {
        WriteSitesFile("WebSite=https://www.site.test/\n");
        CAboutDlg dialog(nullptr);
        auto* link = testsupport::FindControl<wxHyperlinkCtrl>(&dialog, CAboutDlg::IDC_WEBSITE);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetURL(), "https://www.site.test/");
        EXPECT_EQ(link->GetLabel(), "https://www.site.test/");
    }
    {
        WriteSitesFile("WebSite=\n");
        CAboutDlg dialog(nullptr);
        // One id serves both kinds of control, so the search by type tells the link from the plain
        // text.
        EXPECT_EQ(testsupport::FindControl<wxHyperlinkCtrl>(&dialog, CAboutDlg::IDC_WEBSITE), nullptr);
        auto* text = testsupport::FindControl<wxStaticText>(&dialog, CAboutDlg::IDC_WEBSITE);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLabel(), platform::ToWx("未设置"));
    }
}

TEST(SiteAddresses, TheSupportPageComesFromTheSetAddressesOnly)
{
    // No request is made without a support folder: the group page, or
    // nothing for the caller to refuse with its message.
    const wxString group = "https://support.site.test/group/";
    // The third value is the support folder and the fourth the group page. With both blank the
    // result is an empty string.
    EXPECT_EQ(GetSupportUrlByRegion(platform::ToWx("苏州"), SiteAddresses{"", "", "", group}), group);
    EXPECT_EQ(GetSupportUrlByRegion(platform::ToWx("苏州"), SiteAddresses{}), wxString());
    // A support server that cannot be reached leads to the group page.
    EXPECT_EQ(GetSupportUrlByRegion(platform::ToWx("苏州"), SiteAddresses{"", "", "http://127.0.0.1:9/", group}),
              group);
    EXPECT_EQ(AddressNotSetMessage(platform::ToWx("在线支持页面")),
              platform::ToWx("在线支持页面的网址未设置，请在程序文件夹的“网址.ini”中设置。"));
}

}  // namespace
