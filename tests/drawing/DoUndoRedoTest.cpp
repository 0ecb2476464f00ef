// Each change the drawing window makes through its undo step, done as a user
// does it, then taken back and made again: the window's memory, the data
// table and the project's stored rows, related rows and elements must be
// as after the first doing, and the undo as before it. One case per kind of
// change made by its step.
#include "drawing/RowsWindowFixture.h"
#include "drawing/Chexiao.h"
#include "drawing/ChildFrame.h"
#include "drawing/panes/OutputWnd.h"
#include "drawing/VeltranoView.h"
#include "Ordaline/control/Ordaline.h"
#include "platform/WxText.h"
#include "platform/vuravo/VuRaVOSetup.h"

#include <wx/event.h>

#include <sstream>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class DoUndoRedoTest;

struct Kind {
    const char* name;
    int undoKind;
    // Readies the window (a current measurement) when not null, then makes the change.
    void (DoUndoRedoTest::*ready)();
    void (DoUndoRedoTest::*make)();
};

class DoUndoRedoTest : public UndoReplayWindowTest, public ::testing::WithParamInterface<Kind> {
public:
    // The kinds, each as a user makes it.
    // Two elements drawn, linked by a double click on a main row's 关联 cell.
    void DrawTwo()
    {
        CCeliangLine* first = Current();
        CCeliangLine* second = Current();
        first->strX = second->strX = "1";
        first->strL = "7";
        second->strL = "8";
    }
    void LinkCurrentToRow() { DoubleClick(table->LineOfRow(Row(11)), "关联"); }
    // One element drawn, linked through a related row to its main row.
    void DrawOne()
    {
        CCeliangLine* e = Current();
        e->strX = "1";
        e->strL = "9";
    }
    void LinkCurrentThroughRelatedRow() { DoubleClick(table->LineOfRow(Row(10)->listChild[0].get()), "关联"); }
    // A row taken into the data-add page for change (修改).
    void TakeRowIntoPageForChange() { OnLine(Row(11), 32996); }
    // Two stored elements selected and given a preset colour (红色).
    void SelectTwo() { Select({element[1], element[3]}); }
    void PresetColour() { Command(frame, 32963); }

protected:
    // Every stored record of the rows, related rows and elements, column by
    // column, with the drawing's element counter.
    std::string Records() const
    {
        std::ostringstream out;
        for (const char* sql : {"SELECT * FROM Row ORDER BY iCount", "SELECT * FROM RowChild ORDER BY iCount",
                                "SELECT * FROM celiangbiao ORDER BY strDrawName, iNum"}) {
            out << sql << '\n';
            auto q = Db().Prepare(sql);
            while (q.Step()) {
                for (int column = 0; column < q.ColumnCount(); ++column)
                    out << (column ? "|" : "") << q.GetText(column);
                out << '\n';
            }
        }
        auto counter = Db().Prepare("SELECT strName, iCLJNum FROM Drawing ORDER BY strName");
        while (counter.Step())
            out << "counter " << counter.GetText(0) << ' ' << counter.GetInt(0 + 1) << '\n';
        return out.str();
    }
    // Every cell of the data table, as the user reads it.
    std::string Cells() const
    {
        CVuRaVO& grid = table->Grid();
        std::ostringstream out;
        for (long line = 0; line < grid.RowGetCount(); ++line) {
            for (long column = 0; column < grid.ColumnGetCount(); ++column)
                out << platform::ToUtf8(grid.CellGetValue(line, column)) << '|';
            out << '\n';
        }
        return out.str();
    }
    // What the current measurement's elements are: number, row, colour.
    std::string CurrentElements() const
    {
        std::ostringstream out;
        for (const auto& [number, e] : *cad->m_pCurrentMap)
            out << number << " row " << e->iRowNum << " colour " << e->color.red << ',' << e->color.green << ','
                << e->color.blue << '\n';
        return out.str();
    }
    std::string Everything() const { return Dump() + Records() + Cells() + CurrentElements(); }
    void OnLine(const RowData* row, int command)
    {
        table->Grid().GridSelectRow(table->LineOfRow(row));
        wxCommandEvent event(wxEVT_MENU, command);
        table->GetEventHandler()->ProcessEvent(event);
    }
    void DoubleClick(long line, const char* header)
    {
        CVuRaVOEvent event(EVT_VURAVO_DBLCLICK, COutputWnd::kGridId);
        event.nRow = line;
        event.nCol = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8(header), 1);
        table->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_P(DoUndoRedoTest, DoingUndoingAndRedoingIsDoingItOnce)
{
    const Kind& kind = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (kind.ready)
        (this->*kind.ready)();
    const std::string before = Dump();
    (this->*kind.make)();
    ASSERT_EQ(Undo().size(), 1u);
    EXPECT_EQ(Undo().front()->m_iKind, kind.undoKind);
    EXPECT_TRUE(m_messages.Shown().empty());
    const std::string done = Everything();

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    const std::string undone = Everything();
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Everything(), done);
    // And once more: a redone step is undone as the first doing was.
    UndoCommand();
    EXPECT_EQ(Everything(), undone);
    RedoCommand();
    EXPECT_EQ(Everything(), done);
    EXPECT_TRUE(m_messages.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DoUndoRedoTest,
                         ::testing::Values(Kind{"LinkCurrentToRow", undo_kind::kAdd, &DoUndoRedoTest::DrawTwo,
                                                &DoUndoRedoTest::LinkCurrentToRow},
                                           Kind{"LinkCurrentThroughRelatedRow", undo_kind::kAdd, &DoUndoRedoTest::DrawOne,
                                                &DoUndoRedoTest::LinkCurrentThroughRelatedRow},
                                           Kind{"TakeRowIntoPageForChange", undo_kind::kModify, nullptr,
                                                &DoUndoRedoTest::TakeRowIntoPageForChange},
                                           Kind{"PresetColourOfSelectedElements", undo_kind::kModify,
                                                &DoUndoRedoTest::SelectTwo, &DoUndoRedoTest::PresetColour}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
