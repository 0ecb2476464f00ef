// The duplicate-element dialog: its two boxes act as one switch that sets
// the mode, and its colour button keeps the colour handed back on OK.
#include "ui/ButtonColor.h"
#include "ui/ColourChooser.h"
#include "ui/DialogFindChongfu.h"
#include "support/WxTestUtil.h"

#include <gtest/gtest.h>
#include <tuple>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>

namespace {

// A click on a box as the toolkit delivers it: the value turns over, then
// the box reports.
void FindChongfuClickBox(wxCheckBox* box)
{
    // SetValue sends no event of its own, so the report has to be built by hand. The value turns
    // over first because a handler may read the box as well as the event.
    box->SetValue(!box->GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    // The event carries the new state too, since IsChecked on a checkbox event reads this integer.
    click.SetInt(box->GetValue());
    // ProcessEvent runs the handlers before it returns, so callers can check the result at once.
    box->GetEventHandler()->ProcessEvent(click);
}

TEST(DialogFindChongfu, TheBoxesAreOneSwitch)
{
    CDialogFindChongfu dialog(nullptr);
    auto* select = testsupport::FindControl<wxCheckBox>(&dialog, CDialogFindChongfu::IDC_SELECT);
    auto* recolor = testsupport::FindControl<wxCheckBox>(&dialog, CDialogFindChongfu::IDC_RECOLOR);
    ASSERT_TRUE(select && recolor);
    EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8("查找重复测量图元"));
    EXPECT_EQ(select->GetLabel(), wxString::FromUTF8("选中"));
    EXPECT_EQ(recolor->GetLabel(), wxString::FromUTF8("变颜色"));
    EXPECT_TRUE(select->GetValue());
    EXPECT_FALSE(recolor->GetValue());
    EXPECT_EQ(dialog.m_iMode, 0);

    struct Step {
        const char* what;
        wxCheckBox* box;
        bool selectAfter;
        int mode;
    };
    // The order matters: each step starts from the state the one before left. From select on and
    // mode 0, ticking recolor clears select and gives mode 1; unticking it restores both. The last
    // two steps make the same round trip through the other box.
    const Step steps[] = {
        {"tick 变颜色", recolor, false, 1},
        {"untick 变颜色", recolor, true, 0},
        {"untick 选中", select, false, 1},
        {"tick 选中", select, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        FindChongfuClickBox(s.box);
        EXPECT_EQ(select->GetValue(), s.selectAfter);
        EXPECT_EQ(recolor->GetValue(), !s.selectAfter);
        EXPECT_EQ(dialog.m_iMode, s.mode);
    }
}

TEST(DialogFindChongfu, HandsBackTheChosenColour)
{
    CDialogFindChongfu dialog(nullptr);
    EXPECT_EQ(std::make_tuple(dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()), std::make_tuple(255, 0, 255));
    auto* button = testsupport::FindControl<CButtonColor>(&dialog, CDialogFindChongfu::IDC_COLOR);
    ASSERT_NE(button, nullptr);

    struct Answer {
        bool ok;
        int red, green, blue;
    };
    // The refusal comes first, while the colour is still 255, 0, 255. The chooser writes 10, 20,
    // 30 in both rounds, so the first shows that a colour written before a cancel is dropped.
    for (const Answer a : {Answer{false, 255, 0, 255}, Answer{true, 10, 20, 30}}) {
        frame::ScopedColourChooser chooser([&](wxWindow*, wxColour& colour) {
            colour.Set(10, 20, 30);
            return a.ok;
        });
        wxCommandEvent click(wxEVT_BUTTON, CDialogFindChongfu::IDC_COLOR);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(std::make_tuple(dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()),
                  std::make_tuple(a.red, a.green, a.blue));
    }

    FindChongfuClickBox(testsupport::FindControl<wxCheckBox>(&dialog, CDialogFindChongfu::IDC_RECOLOR));
    // Queued before ShowModal because that call blocks; the modal loop then runs the press, which
    // ends it.
    wxTheApp->CallAfter([&] {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        testsupport::FindControl<wxButton>(&dialog, wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_iMode, 1);
    EXPECT_EQ(std::make_tuple(dialog.GetRed(), dialog.GetGreen(), dialog.GetBlue()), std::make_tuple(10, 20, 30));
}

}  // namespace
