#include "ui/TextProgressCtrl.h"

#include "support/WxTestUtil.h"
#include "platform/WxText.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace {

class TextProgress : public testing::Test {
protected:
    CTextProgressCtrl* MakeBar(const wxSize& size, int style = 0)
    {
        auto* bar = new CTextProgressCtrl(m_frame, 1017, wxDefaultPosition, size, style);
        bar->SetSize(size);
        return bar;
    }

    // The bar drawn into a bitmap of its size.
    static wxImage Picture(CTextProgressCtrl* bar)
    {
        const wxSize size = bar->GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            bar->Render(dc, wxRect(size));
        }
        return bitmap.ConvertToImage();
    }

    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, "bar");
    void TearDown() override { m_frame->Destroy(); }
};

TEST_F(TextProgress, ShowsTheLabelAndTheRoundedPercentage)
{
    struct Case {
        int lower, upper, pos;
        const char* label;
        bool percent;
        const char* shown;
    };
    const Case cases[] = {
        {0, 3, 1, "", true, "33%"},
        {0, 3, 2, "", true, "67%"},
        {0, 3, 3, "读取··", true, "读取··100%"},
        {0, 3, 7, "", true, "100%"},   // past the end: clamped
        {0, 3, -2, "", true, "0%"},    // before the start: clamped
        {0, 8, 1, "", true, "13%"},    // 12.5 rounds up
        {-10, 10, 0, "", true, "50%"},
        {0, 3, 2, "读取", false, "读取"},
        {0, 0, 0, "读取", true, ""},   // empty range: nothing is drawn
        {5, 2, 3, "读取", true, ""},
    };
    CTextProgressCtrl* bar = MakeBar(wxSize(200, 20));
    for (const Case& c : cases) {
        bar->SetRange(c.lower, c.upper);
        bar->SetPos(c.pos);
        bar->SetLabel(platform::ToWx(c.label));
        bar->SetShowPercent(c.percent);
        EXPECT_EQ(bar->GetDisplayText(), platform::ToWx(c.shown)) << c.lower << ".." << c.upper << " at " << c.pos;
    }
}

TEST_F(TextProgress, StepsWrapAroundAndAMarqueeRunsPastTheEnd)
{
    CTextProgressCtrl* bar = MakeBar(wxSize(200, 20));
    bar->SetStep(10);
    bar->SetPos(95);
    EXPECT_EQ(bar->StepIt(), 95);
    EXPECT_EQ(bar->GetPos(), 5);
    bar->SetStep(-10);
    bar->StepIt();
    EXPECT_EQ(bar->GetPos(), 95);

    bar->SetMarquee(true, 100000);
    bar->SetPos(500);
    EXPECT_EQ(bar->GetPos(), 120);  // the block of 20% may run out past 100
    EXPECT_EQ(bar->GetDisplayText(), "");  // a marquee shows no percentage
    bar->SetMarquee(false, 0);
    bar->SetPos(500);
    EXPECT_EQ(bar->GetPos(), 100);
}

// Which pixels carry the bar colour: the done part from the start (the left,
// or the bottom of a vertical bar), or the moving block of a marquee.
TEST_F(TextProgress, FillsTheDonePartWithTheBarColour)
{
    struct Case {
        const char* what;
        wxSize size;
        int style;
        int pos;
        wxPoint onBar, offBar;
    };
    // Inside the 2-pixel frame a 200-pixel bar is 196 long: a quarter is 49
    // pixels (2..50); a marquee block of 20% is 39 pixels ending at 2 + 98.
    const Case cases[] = {
        {"plain", {200, 20}, 0, 25, {50, 10}, {51, 10}},
        {"plain, start", {200, 20}, 0, 25, {2, 10}, {150, 10}},
        {"vertical", {20, 200}, CTextProgressCtrl::PBS_VERTICAL, 25, {10, 197}, {10, 140}},
        {"marquee", {200, 20}, CTextProgressCtrl::PBS_MARQUEE, 50, {2 + 70, 10}, {2 + 30, 10}},
        {"marquee, after", {200, 20}, CTextProgressCtrl::PBS_MARQUEE, 50, {2 + 97, 10}, {2 + 98, 10}},
    };
    for (const Case& c : cases) {
        CTextProgressCtrl* bar = MakeBar(c.size, c.style);
        bar->SetShowPercent(false);
        bar->SetBarColour(*wxRED);
        bar->SetBkColour(*wxBLUE);
        bar->SetRange(0, 100);
        bar->SetPos(c.pos);
        const wxImage picture = Picture(bar);
        EXPECT_EQ(At(picture, c.onBar.x, c.onBar.y), *wxRED) << c.what;
        EXPECT_EQ(At(picture, c.offBar.x, c.offBar.y), *wxBLUE) << c.what;
        bar->Destroy();
    }
}

// A text crossing the end of the bar changes colour exactly there.
TEST_F(TextProgress, TextOverTheBarTakesItsOwnColour)
{
    CTextProgressCtrl* bar = MakeBar(wxSize(300, 30));
    bar->SetFont(wxFontInfo(14).Bold());
    bar->SetLabel("MMMMMMMMMMMM");
    bar->SetShowPercent(false);
    bar->SetBarColour(*wxBLACK);
    bar->SetBkColour(*wxWHITE);
    bar->SetTextColour(*wxRED);
    bar->SetTextOnBarColour(*wxGREEN);
    bar->SetRange(0, 2);
    bar->SetPos(1);
    const wxImage picture = Picture(bar);
    const int end = 2 + 296 / 2;  // first pixel after the done part
    int red[2] = {0, 0}, green[2] = {0, 0};
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const wxColour c = At(picture, x, y);
            const int side = x < end ? 0 : 1;
            red[side] += c == *wxRED;
            green[side] += c == *wxGREEN;
        }
    EXPECT_GT(green[0], 0);
    EXPECT_EQ(red[0], 0);
    EXPECT_GT(red[1], 0);
    EXPECT_EQ(green[1], 0);
}

}  // namespace
