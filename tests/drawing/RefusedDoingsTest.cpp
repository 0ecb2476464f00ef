// Doings the store refuses, walked as the user meets them: one message,
// and the drawing, the rows, the selection and the undo history stay as
// they were, so that the next 撤销 takes back the step before.
#include "drawing/RowsWindowFixture.h"
#include "drawing/ChildFrame.h"
#include "drawing/VeltranoView.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/panes/PropertiesWnd.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/Message.h"
#include "platform/vuravo/VuRaVO.h"
#include "ui/CommandIds.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace managertest;

namespace {

class RefusedDoingsTest : public UndoReplayWindowTest {
protected:
    void Refuse(const std::string& trigger)
    {
        Db().Prepare("CREATE TRIGGER refuse " + trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    }
};

// A tool's two new lines join the current measurement beside a line of the
// user's own (33); the store refuses the tool's rows of them (316). The
// lines stay measured, and 撤销 then takes back the step that measured them.
TEST_F(RefusedDoingsTest, RefusedToolRowsLeaveTheLinesMeasuredAndTheirStepUndoable)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const CCeliangLine* own = Current();
    std::vector<CCeliangLine*> made;
    for (int i = 0; i < 2; ++i) {
        CCeliangLine* e = cad->NewElement(0);
        e->iLineCount = 1;
        made.push_back(e);
    }
    const std::size_t steps = Undo().size();
    const std::string before = Dump();
    cad->SendNewElements(33, made);
    ASSERT_EQ(Undo().size(), steps + 1);
    const std::string measured = Dump();

    Refuse("BEFORE INSERT ON Row");
    HandOverPendingRow(made, made);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    m_messages.Clear();
    EXPECT_EQ(Dump(), measured);
    EXPECT_EQ(Keys(cad->CurrentMeasurement()), (std::set<int>{own->iNum, made[0]->iNum, made[1]->iNum}));
    EXPECT_EQ(Undo().size(), steps + 1);

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Shown().front().text;
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Undo().size(), steps);
    EXPECT_EQ(Redo().size(), 1u);
}

// 变更 (Ctrl+D) of selected linked elements, the store refusing a write
// late in the step (a row stored again, a row taken out): the message says
// nothing changed, and nothing did, the selection included.
TEST_F(RefusedDoingsTest, ARefusedTakeOutKeepsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Element 2 leaves row 10, which keeps element 1 and is stored again;
    // row 11 is emptied and leaves.
    for (const char* trigger : {"BEFORE UPDATE ON Row", "BEFORE DELETE ON Row"}) {
        SCOPED_TRACE(trigger);
        Select({element[2], element[3], element[4]});
        const std::string before = Dump();
        Refuse(trigger);
        m_messages.Clear();
        Command(frame, cmd::ID_CHANGE_ELEMENT);
        EXPECT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{element[2], element[3], element[4]}));
        EXPECT_EQ(Dump(), before);
        EXPECT_TRUE(Undo().empty());
        Db().Prepare("DROP TRIGGER refuse").Run();
    }
}

// The window's small writes that keep no step: a row's mark toggled by a
// double click on its mark cell, the element sizes the settings give, a
// text looked for in the base drawing. With the store refusing each, one
// message, and memory and store stay as they were; once it takes writes
// again, the same doing changes both alike.
TEST_F(RefusedDoingsTest, RefusedWritesWithoutAStepLeaveMemoryAndStoreAlike)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const long line = table->LineOfRow(Row(11));
    ASSERT_GT(line, 0);
    const std::string& drawing = view->m_pDrawing->strName;
    const auto texts = [](const auto& values) {
        std::string joined;
        for (const auto& value : values)
            joined += std::to_string(value) + " ";
        return joined;
    };
    struct Case {
        const char* name;
        std::function<void()> doing;
        // What memory (the window and the project) and the store hold.
        std::function<std::pair<std::string, std::string>()> state;
    };
    const Case cases[] = {
        {"row mark",
         [&] {
             CVuRaVOEvent event(EVT_VURAVO_DBLCLICK, COutputWnd::kGridId);
             event.nRow = line;
             event.nCol = 2;
             table->GetEventHandler()->ProcessEvent(event);
         },
         [&] {
             const std::string shown = table->Grid().CellGetValue(line, 2).utf8_string() == "√" ? "1" : "0";
             const std::string stored = StoredText("Row", "strFlag", 11);
             return std::pair{Row(11)->strFlag + "/" + shown, stored + "/" + stored};
         }},
        {"element sizes", [&] { frame->m_wndAddPage->WriteElementSizes(1, 2, 3, 4, 5, 6); },
         [&] {
             float stored[6] = {};
             ProjectReads().Access_ReadCeliangChicun(Db(), drawing, stored[0], stored[1], stored[2], stored[3],
                                                     stored[4], stored[5]);
             return std::pair{texts(view->m_fCeliangChicun), texts(stored)};
         }},
        {"find text", [&] { cad->RememberFindText("墙"); },
         [&] {
             std::string stored;
             for (const std::string& text : ProjectReads().Access_ReadValues(Db(), ValueList::Find))
                 stored += text + " ";
             std::string offered;
             for (const std::string& text : cad->FindHistory())
                 offered += text + " ";
             return std::pair{offered, stored};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = c.state();
        m_messages.Clear();
        Db().Execute("PRAGMA query_only=1");
        c.doing();
        Db().Execute("PRAGMA query_only=0");
        EXPECT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(c.state(), before);

        m_messages.Clear();
        c.doing();
        EXPECT_TRUE(m_messages.Shown().empty());
        const auto after = c.state();
        EXPECT_NE(after.second, before.second);
        EXPECT_EQ(after.first, after.second);
    }
}

}  // namespace
