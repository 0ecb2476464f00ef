// Changes the control's tools work out and hand over unmade, made by the
// drawing window as their undo steps: duct lines extended to the walls
// (通风管道延伸) and duplicates given a colour (查找重复测量图元), each run
// through its menu command on a window whose project stores rows and
// elements.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "Ordaline/UndoPayloads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "support/WxTestUtil.h"
#include "ui/CommandIds.h"
#include "ui/DialogFindChongfu.h"

#include <wx/app.h>
#include <wx/string.h>
#include <wx/toplevel.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace managertest;

namespace {

class ToolStepsTest : public UndoReplayWindowTest {
protected:
    // A stored element moved to the line from (bx, by) to (ex, ey), in memory and in its record.
    void PlaceStored(int number, double bx, double by, double ex, double ey)
    {
        CCeliangLine& e = *element[number];
        e.dbBx = bx, e.dbBy = by, e.dbEx = ex, e.dbEy = ey;
        ManageFile(view->m_strAppFolderA).Access_UpdataCL(Db(), e, "一层");
    }
    // 查找重复测量图元 answered with 变颜色 in the dialog's colour (magenta).
    void ColourDuplicates()
    {
        wxTheApp->CallAfter([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CDialogFindChongfu*>(w); d && d->IsModal()) {
                    testsupport::ClickCheckBox(*d, CDialogFindChongfu::IDC_RECOLOR);
                    testsupport::PressButton(*d, wxID_OK);
                }
        });
        Command(frame, cmd::ID_FIND_DUPLICATES);
    }
    std::map<int, int> StoredRed() const
    {
        std::map<int, int> red;
        auto q = Db().Prepare("SELECT iNum, red FROM celiangbiao WHERE strDrawName='一层'");
        while (q.Step())
            red[q.GetInt(0)] = q.GetInt(1);
        return red;
    }
    static std::tuple<int, int, int> Colour(const CCeliangLine* e)
    {
        return {e->color.red, e->color.green, e->color.blue};
    }
};

// The copy reaching the wall takes its line's place in the current
// measurement and, after what stays selected, in the selection; the line
// itself is left as it was, for the step's undo.
TEST_F(ToolStepsTest, ExtendedDuctTakesItsLinesPlace)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CCeliangLine* duct = Current();
    duct->dbBx = 500, duct->dbBy = -1000, duct->dbEx = 500, duct->dbEy = -200;
    duct->strBeizhu = "送风";
    Select({element[1], duct});

    Command(frame, cmd::ID_EXTEND_DUCT);

    EXPECT_TRUE(m_messages.Shown().empty());
    ASSERT_EQ(Undo().size(), 1u);
    ASSERT_EQ(Undo().front()->m_iKind, undo_kind::kReplace);
    const UndoReplacePayload& step = *Undo().front()->Payload<UndoReplacePayload>();
    ASSERT_EQ(step.before, UndoElements{duct});
    ASSERT_EQ(step.after.size(), 1u);
    CCeliangLine* extended = step.after.front();
    EXPECT_EQ(std::tie(extended->dbBx, extended->dbBy, extended->dbEx), std::make_tuple(500.0, -1000.0, 500.0));
    EXPECT_NEAR(extended->dbEy, 0.0, 1e-9) << "the free end reaches the wall";
    EXPECT_EQ(extended->strBeizhu, "送风");
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), std::set<int>{extended->iNum});
    EXPECT_EQ(cad->CurrentElement(extended->iNum), extended);
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[1], extended}));
    EXPECT_EQ(std::tie(element[1]->m_bSelected, duct->m_bSelected, extended->m_bSelected), std::make_tuple(1, 0, 1));
    EXPECT_EQ(std::tie(duct->dbBx, duct->dbBy, duct->dbEx, duct->dbEy), std::make_tuple(500.0, -1000.0, 500.0, -200.0));
    EXPECT_FALSE(Plan().StoresCeliang(*extended)) << "a line of the current measurement is not stored";
}

// The duplicates' new colour in memory and, for the stored ones, in the
// project, all of them or none: a refused write leaves every colour as it
// was, says so once and makes no step.
TEST_F(ToolStepsTest, DuplicatesTakeTheirColourStoredAllOrNone)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Element 3 lies on element 1, a drawn line on element 4.
    PlaceStored(1, 0, 0, 100, 0);
    PlaceStored(3, 0, 0, 100, 0);
    PlaceStored(2, 0, 200, 100, 200);
    PlaceStored(4, 0, 300, 100, 300);
    PlaceStored(6, 0, 400, 100, 400);
    CCeliangLine* drawn = Current();
    drawn->dbBx = 0, drawn->dbBy = 300, drawn->dbEx = 100, drawn->dbEy = 300;
    drawn->color = {1, 2, 3};
    cad->ElementsChanged();
    const std::map<int, int> redBefore = StoredRed();
    const std::string before = Dump();

    struct Case {
        const char* name;
        bool refused;
    };
    for (const Case c : {Case{"write refused", true}, Case{"stored", false}}) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        if (c.refused)
            Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON celiangbiao BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .Run();
        ColourDuplicates();
        if (c.refused) {
            Db().Prepare("DROP TRIGGER refuse").Run();
            ASSERT_EQ(m_messages.Shown().size(), 1u);
            EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("重复测量图元的颜色没有保存。")))
                << m_messages.Shown()[0].text;
            EXPECT_TRUE(Undo().empty());
            EXPECT_EQ(Dump(), before);
            EXPECT_EQ(Colour(drawn), std::make_tuple(1, 2, 3));
            EXPECT_EQ(StoredRed(), redBefore);
            continue;
        }
        EXPECT_TRUE(m_messages.Shown().empty());
        ASSERT_EQ(Undo().size(), 1u);
        EXPECT_EQ(Undo().front()->m_iKind, undo_kind::kModify);
        for (int n : {1, 2, 4, 5, 6})
            EXPECT_NE(std::get<0>(Colour(element[n])), 255) << n;
        EXPECT_EQ(Colour(element[3]), std::make_tuple(255, 0, 255));
        EXPECT_EQ(Colour(drawn), std::make_tuple(255, 0, 255));
        std::map<int, int> red = redBefore;
        red[3] = 255;
        EXPECT_EQ(StoredRed(), red);
    }
}

}  // namespace
