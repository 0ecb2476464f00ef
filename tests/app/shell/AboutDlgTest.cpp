/*
 * Builds the about box without showing it to check its title, texts, icon and web site control,
 * then runs it modally to check that OK closes it.
 */
#include "app/shell/AboutDlg.h"

#include "support/WxTestUtil.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <set>

namespace {

TEST(AboutBox, ShowsIconVersionDateAndWebSiteAndClosesWithOk)
{
    CAboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), CAboutDlg::IDD);
    EXPECT_EQ(dialog.GetTitle(), platform::ToWx("关于软件"));

    // Texts are collected in a set because the order of the child windows does not matter here.
    std::set<wxString> texts;
    bool icon = false;
    for (wxWindow* child : dialog.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.insert(text->GetLabel());
        if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
            icon = bitmap->GetBitmap().IsOk();
    }
    EXPECT_TRUE(texts.count(platform::ToWx("版本日期：2020.5.1")));
    EXPECT_TRUE(texts.count(platform::ToWx("官网地址：")));
    EXPECT_TRUE(icon) << "the program icon comes from the program folder";

    // The web site's place: SiteAddressesTest covers its link.
    EXPECT_NE(dialog.FindWindow(CAboutDlg::IDC_WEBSITE), nullptr);

    auto* ok = testsupport::FindControl<wxButton>(&dialog, wxID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), platform::ToWx("确定"));
    // Queued before ShowModal, which blocks until the dialog ends; the click is handled inside its
    // event loop.
    wxTheApp->CallAfter([&] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        // A real click names its button as the source, so the made-up event does too.
        click.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
}

}  // namespace
