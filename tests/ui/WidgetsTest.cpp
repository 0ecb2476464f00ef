/*
 * Drives small wx widgets one at a time and checks what they return, hold and paint. Where a test
 * needs a parent window it makes a Host, whose frame takes ownership of the controls created with
 * plain new, so the tests delete none of them. Input is simulated by building wx events and
 * handing them straight to a control's event handler, and appearance is checked by drawing into a
 * bitmap, or fetching a tool's bitmap, and reading single pixels. The dialog tests queue their
 * steps with CallAfter before DoModal, because DoModal returns only once the dialog has ended.
 */
#include "ui/ButtonColor.h"
#include "ui/ColourChooser.h"
#include "ui/PathDialog.h"
#include "ui/SortStringArray.h"
#include "ui/ToolBarButtons.h"
#include "ui/XPToolBar.h"
#include "support/WxTestUtil.h"
#include "app/frame/FrameTestUtil.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;

namespace {

using frametest::Near;
using frametest::PixelOf;

// Decodes the literals as UTF-8 explicitly, so that Chinese texts compare equal whatever the
// locale of the test run.
std::vector<wxString> Texts(std::initializer_list<const char*> texts)
{
    std::vector<wxString> result;
    for (const char* text : texts)
        result.push_back(wxString::FromUTF8(text));
    return result;
}

// A shown frame that owns the widgets of one test.
struct Host {
    Host() : frame(new wxFrame(nullptr, wxID_ANY, "host"))
    {
        frame->Show();
    }
    // Destroy also takes the child controls along. A top-level window is deleted later, when its
    // pending events are done, so a plain delete would be wrong here.
    ~Host() { frame->Destroy(); }
    wxFrame* frame;
};

}  // namespace

TEST(SortStringArray, SortsWithoutRegardToCaseAndKeepsEqualTextsInOrder)
{
    // Texts that differ only in case count as equal and keep their input order: B stays ahead of b
    // in the first row, b ahead of B in the second. Breaking such ties by letter case would fail
    // one of the two rows.
    const struct {
        std::vector<wxString> input, sorted;
    } cases[] = {
        {Texts({"d", "B", "b", "E"}), Texts({"B", "b", "d", "E"})},
        {Texts({"b", "A", "a", "B"}), Texts({"A", "a", "b", "B"})},
        {Texts({"工程_20200502.bf", "工程_20200501.BF", "Abc.bf"}),
         Texts({"Abc.bf", "工程_20200501.BF", "工程_20200502.bf"})},
        {Texts({"x"}), Texts({"x"})},
        {{}, {}},
    };
    for (const auto& c : cases) {
        CSortStringArray array;
        for (const auto& text : c.input)
            array.Add(text);
        array.SortNoCase();
        EXPECT_EQ(std::vector<wxString>(array.begin(), array.end()), c.sorted);
    }
}

TEST(ToolBarLiguan, NewEntriesGoToTheTopAndBecomeTheText)
{
    Host host;
    auto* box = new CMFCToolBarLiguan(host.frame);
    auto items = [&] {
        std::vector<wxString> list;
        for (unsigned i = 0; i < box->GetCount(); ++i)
            list.push_back(box->GetString(i));
        return list;
    };

    EXPECT_EQ(box->AddItem("3.0", 7), 0);
    EXPECT_EQ(items(), Texts({"3.0"}));
    EXPECT_EQ(box->GetValue(), "3.0");

    // The result is not the position of the new entry: 2.8 lands at index 0, yet 1 comes back.
    // Read the position from GetSelection instead.
    EXPECT_EQ(box->AddItem("2.8", 8), 1);
    EXPECT_EQ(items(), Texts({"2.8", "3.0"}));
    EXPECT_EQ(box->GetSelection(), 0);
    EXPECT_EQ(box->GetValue(), "2.8");
    EXPECT_EQ(box->GetItemData(0), 8);

    // An entry already there is only selected, with its new data.
    EXPECT_EQ(box->AddItem("3.0", 9), 1);
    EXPECT_EQ(items(), Texts({"2.8", "3.0"}));
    EXPECT_EQ(box->GetSelection(), 1);
    EXPECT_EQ(box->GetValue(), "3.0");
    EXPECT_EQ(box->GetItemData(1), 9);

    // A typed formula gives way to the entry added.
    box->SetValue("H*2");
    box->AddItem("4.5");
    // The typed H*2 does not become an entry; it is only replaced in the edit field, while the
    // older entries move down by one.
    EXPECT_EQ(items(), Texts({"4.5", "2.8", "3.0"}));
    EXPECT_EQ(box->GetValue(), "4.5");
}

TEST(ToolBarMenuColorButton, ShowsItsColourOnItsTool)
{
    Host host;
    auto* bar = new wxAuiToolBar(host.frame, wxID_ANY);
    bar->AddTool(37475, "row colour", wxBitmapBundle::FromBitmap(wxBitmap(16, 16)));
    bar->SetToolDropDown(37475, true);
    bar->Realize();

    CMFCToolBarMenuColorButton button(37475, 452);
    EXPECT_EQ(button.GetColor(), wxColour(255, 0, 0));
    // Attaching alone already puts the colour on the tool: the red bitmap below is read before any
    // call of Redraw.
    button.Attach(bar);
    const wxBitmap red = bar->FindTool(37475)->GetBitmapFor(bar);
    EXPECT_TRUE(Near(PixelOf(red, red.GetWidth() / 2, red.GetHeight() / 2), *wxRED));

    button.SetColor(0, 0, 255);
    button.Redraw();
    // The bitmap is asked for again after Redraw, since the one held from before need not show the
    // new colour.
    const wxBitmap blue = bar->FindTool(37475)->GetBitmapFor(bar);
    EXPECT_TRUE(Near(PixelOf(blue, blue.GetWidth() / 2, blue.GetHeight() / 2), *wxBLUE));
    EXPECT_EQ(button.red, 0);
    EXPECT_EQ(button.blue, 255);
}

TEST(ButtonColor, PicksReportsAndPaintsItsColour)
{
    Host host;
    auto* button = new CButtonColor(host.frame, 1334);
    button->SetColor(255, 0, 255);

    {
        wxColour offered;
        // The lambda answers PickColor in place of a user: it notes the colour offered, replaces
        // it with 10, 20, 30 and returns true for accepted.
        frame::ScopedColourChooser chooser([&](wxWindow*, wxColour& colour) {
            offered = colour;
            colour.Set(10, 20, 30);
            return true;
        });
        EXPECT_TRUE(button->PickColor());
        EXPECT_EQ(offered, wxColour(255, 0, 255));
    }
    EXPECT_EQ(button->GetColor(), wxColour(10, 20, 30));
    EXPECT_EQ(button->m_red, 10);
    EXPECT_EQ(button->m_green, 20);
    EXPECT_EQ(button->m_blue, 30);

    {
        // This chooser changes the colour and then returns false. The button must go by the result
        // and drop 1, 2, 3.
        frame::ScopedColourChooser cancel([](wxWindow*, wxColour& colour) {
            colour.Set(1, 2, 3);
            return false;
        });
        EXPECT_FALSE(button->PickColor());
    }
    EXPECT_EQ(button->GetColor(), wxColour(10, 20, 30));

    wxBitmap picture(40, 20);
    {
        // The inner block ends the life of the DC, which releases the bitmap before its pixels are
        // read.
        wxMemoryDC dc(picture);
        button->Draw(dc, wxSize(40, 20));
    }
    EXPECT_EQ(PixelOf(picture, 20, 10), wxColour(10, 20, 30));
    // Pixel 1, 1 already has the fill colour while 0, 0 is black, so the frame is exactly one
    // pixel wide.
    EXPECT_EQ(PixelOf(picture, 1, 1), wxColour(10, 20, 30));
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 19}, {39, 19}, {20, 0}, {0, 10}})
        EXPECT_EQ(PixelOf(picture, x, y), *wxBLACK) << x << "," << y;

    int clicks = 0;
    host.frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicks += event.GetId() == 1334; });
    // A release with no press before it is enough for a click. The resulting command event travels
    // up to the frame, where the handler counts it by its id.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(5, 5));
    button->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(clicks, 1);
}

TEST(PathDialog, TypedPathIsReturnedExactly)
{
    testsupport::TempFolder folder;
    CPathDialog dialog(wxString::FromUTF8("选择文件夹"), wxString::FromUTF8("请选择默认保存路径："),
                       wxString::FromUTF8(folder.Path().c_str()));
    const wxString typed = wxString::FromUTF8("/home/user/工程 新/");
    // Each flag starts as the opposite of what is expected, so a callback that never ran cannot
    // pass the test.
    bool okWithInitial = false, okWhenEmpty = true, okWhenTyped = false;
    wxString shownAtStart;
    // Runs inside the modal loop that DoModal starts below; queued any later, it would not run
    // until the dialog had closed.
    wxTheApp->CallAfter([&] {
        CPathDialogSub* window = dialog.GetWindow();
        ASSERT_NE(window, nullptr);
        wxWindow* ok = window->FindWindow(wxID_OK);
        shownAtStart = window->GetPathBox()->GetValue();
        okWithInitial = ok->IsEnabled();
        // SetValue sends a text event, unlike ChangeValue, which gives the dialog its chance to
        // update the OK button at once.
        window->GetPathBox()->SetValue("");
        okWhenEmpty = ok->IsEnabled();
        window->GetPathBox()->SetValue(typed);
        okWhenTyped = ok->IsEnabled();
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(click);
    });
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(shownAtStart, wxString::FromUTF8(folder.Path().c_str()));
    EXPECT_TRUE(okWithInitial);
    EXPECT_FALSE(okWhenEmpty);
    EXPECT_TRUE(okWhenTyped);
    EXPECT_EQ(dialog.GetPathName(), typed);
}

TEST(PathDialog, CancelGivesMinusOne)
{
    CPathDialog dialog("", "");
    // The window ends with wxID_CANCEL but DoModal gives -1, so a caller must not compare the
    // result with wxID_CANCEL.
    wxTheApp->CallAfter([&] { dialog.GetWindow()->EndModal(wxID_CANCEL); });
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(XPToolBar, DropDownArrowSendsTheNegatedCommandToItsOwner)
{
    Host host;
    auto* bar = new CXPToolBar(host.frame);
    bar->AddTool(37400, "tool", wxBitmapBundle::FromBitmap(wxBitmap(16, 16)));
    bar->SetToolDropDown(37400, true);
    bar->SetFlatDropDownStyle();

    std::vector<int> received;
    bool pressedMeanwhile = false;
    host.frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        received.push_back(event.GetId());
        // Sticky is what keeps the button looking pressed. It is sampled here because it holds
        // only while the command is being handled and is taken back afterwards.
        pressedMeanwhile = bar->FindTool(37400)->IsSticky();
    });
    wxAuiToolBarEvent arrow(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, 37400);
    arrow.SetEventObject(bar);
    arrow.SetToolId(37400);
    arrow.SetDropDownClicked(true);
    bar->GetEventHandler()->ProcessEvent(arrow);

    // The command is negated within 16 bits: 65536 - 37400 = 28136.
    EXPECT_EQ(frame::DropDownCommand(37400), 28136);
    EXPECT_EQ(received, std::vector<int>{28136});
    EXPECT_TRUE(pressedMeanwhile);
    EXPECT_FALSE(bar->FindTool(37400)->IsSticky());
}

TEST(XPToolBar, HotPressedAndDisabledButtonsAreDrawnInTheirColours)
{
    Host host;
    auto* bar = new CXPToolBar(host.frame);
    bar->AddTool(1, "tool", wxBitmapBundle::FromBitmap(wxBitmap(8, 8)));
    bar->SetFlatDropDownStyle();
    frame::CXPToolBarArt art;

    auto paint = [&](int state) {
        // Works on a copy of the item, so the states tried here do not stay on the toolbar's own
        // tool.
        wxAuiToolBarItem item(*bar->FindTool(1));
        item.SetState(state);
        wxBitmap picture(40, 30);
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        art.DrawButton(dc, bar, item, wxRect(0, 0, 40, 30));
        dc.SelectObject(wxNullBitmap);
        // A pixel close to the left edge shows the fill of the button, away from the small picture
        // on it.
        return PixelOf(picture, 2, 15);
    };
    const wxColour hot = paint(wxAUI_BUTTON_STATE_HOVER);
    const wxColour pressed = paint(wxAUI_BUTTON_STATE_CHECKED);
    // Disabled is combined with hover to show that disabled wins: the result must be the lightened
    // face, not the orange.
    const wxColour disabled = paint(wxAUI_BUTTON_STATE_DISABLED | wxAUI_BUTTON_STATE_HOVER);
    // Orange: red above green above blue, the pressed one deeper.
    EXPECT_GT(hot.Red(), hot.Blue());
    EXPECT_GT(pressed.Red(), pressed.Blue());
    EXPECT_GT(hot.Green(), pressed.Green());
    EXPECT_EQ(disabled, frame::LightenedFace(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    // A button at rest paints no background, so the white of the cleared bitmap remains.
    EXPECT_EQ(paint(wxAUI_BUTTON_STATE_NORMAL), *wxWHITE);
}

TEST(XPToolBar, LightnessRules)
{
    const wxColour faces[] = {wxColour(240, 240, 240), wxColour(212, 208, 200),
                              wxColour(236, 233, 216), wxColour(60, 60, 60)};
    for (const wxColour& face : faces) {
        // Lightening goes a fifth of the way to 255: a lightness of 240 becomes 243, and 60
        // becomes 99. The separator takes 17/20, so 240 becomes 204. The tolerance of 1 allows for
        // rounding in the integer conversions.
        const int l = frame::RgbToHsl(face).lightness;
        EXPECT_NEAR(frame::RgbToHsl(frame::LightenedFace(face)).lightness,
                    std::min(255, l + (5100 - 20 * l) / 100), 1);
        EXPECT_NEAR(frame::RgbToHsl(frame::SeparatorColour(face)).lightness, l * 17 / 20, 1);
        EXPECT_TRUE(Near(frame::HslToRgb(frame::RgbToHsl(face)), face, 2));
    }
}
