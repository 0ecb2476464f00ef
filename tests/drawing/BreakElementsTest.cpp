// Breaking the highlighted lines at a cutting element (510), driven as the
// user does it: the break command on the selection, then a click on the
// cutting line. Row 12 顶棚 (element 6, a line from (0,0) to (1000,0)) has
// the related rows 21 清理 and 22 找平; elements 3 and 4 of row 11 are
// upright lines crossing it at x = 400 and x = 700.
#include "drawing/RowsWindowFixture.h"
#include "Ordaline/control/CadTool.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace managertest;

namespace {

class BreakElementsTest : public UndoReplayWindowTest {
protected:
    void OpenCrossing()
    {
        ASSERT_NO_FATAL_FAILURE(Open([this](Project&) {
            const auto place = [this](int number, CadPoint from, CadPoint to) {
                CCeliangLine& e = *elements[number - 1];
                e.dbBx = from.x, e.dbBy = from.y, e.dbEx = to.x, e.dbEy = to.y;
            };
            place(6, {0, 0}, {1000, 0});
            place(3, {400, -100}, {400, 100});
            place(4, {700, -100}, {700, 100});
        }));
    }

    // The break command on the selection, then a click on the cutting line
    // away from the lines it cuts.
    void BreakAt(std::vector<CCeliangLine*> targets, const CCeliangLine& cutter)
    {
        Select(std::move(targets));
        Command(frame, 37312);
        ASSERT_NE(cad->ActiveTool(), nullptr);
        ordaline::ToolPoint click;
        click.world = click.snapped = {cutter.dbBx, 90};
        cad->ActiveTool()->OnLeftDown(*cad, click);
    }

    // The elements of the drawing that are not the fixture's: the pieces.
    std::vector<CCeliangLine*> Pieces() const
    {
        std::vector<CCeliangLine*> found;
        for (const auto& [n, e] : Plan().m_mapCeliang)
            if (!element.count(n))
                found.push_back(e);
        return found;
    }

    std::vector<std::string> Formulas(std::initializer_list<int> rows)
    {
        std::vector<std::string> texts;
        for (int id : rows) {
            const bool child = id >= 20;
            const RowData* row = child ? Row(12)->listChild[id - 21].get() : Row(id);
            texts.push_back(row->strGong);
            EXPECT_EQ(StoredText(child ? "RowChild" : "Row", "strGong", id), row->strGong) << id;
        }
        return texts;
    }
};

TEST_F(BreakElementsTest, BreakingALineRebuildsItsRowAndRelatedRowsAndUndoesAsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenCrossing());
    const std::string before = Dump();
    const std::vector<std::string> formulas = Formulas({12, 21, 22});

    ASSERT_NO_FATAL_FAILURE(BreakAt({element[6]}, *element[3]));
    EXPECT_TRUE(m_messages.Shown().empty());

    // Two pieces, 400 and 600 long, take element 6's place everywhere.
    std::vector<CCeliangLine*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    std::sort(pieces.begin(), pieces.end(), [](auto* l, auto* r) { return l->dbBx < r->dbBx; });
    EXPECT_EQ(Plan().m_mapCeliang.count(6), 0u);
    EXPECT_EQ(StoredElements().count(6), 0u);
    EXPECT_EQ(Row(12)->listCL, (std::vector<int>{pieces[0]->iNum, pieces[1]->iNum}));
    EXPECT_EQ(StoredLinks(12), (std::set<int>{pieces[0]->iNum, pieces[1]->iNum}));
    CCeliangLine whole = *element[6];
    ASSERT_TRUE(view->ComputeElementLength(whole));
    for (CCeliangLine* piece : pieces) {
        EXPECT_EQ(piece->iRowNum, 12);
        EXPECT_EQ(StoredText("celiangbiao", "strL", piece->iNum), piece->strL);
    }
    EXPECT_NEAR(std::stod(pieces[0]->strL) / std::stod(whole.strL), 0.4, 1e-6);
    EXPECT_NEAR(std::stod(pieces[1]->strL) / std::stod(whole.strL), 0.6, 1e-6);
    EXPECT_TRUE(cad->BreakPieces().empty());
    // The pieces' numbers are stored as taken, so that reopening the
    // project never hands them out again.
    auto counter = Db().Prepare("SELECT iCLJNum FROM Drawing WHERE strName='一层'");
    ASSERT_TRUE(counter.Step());
    EXPECT_EQ(counter.GetInt(0), Plan().m_iCeliangNum);

    // Three formulas rebuilt over the pieces and stored; the related rows
    // take the main row's new elements.
    const std::vector<std::string> broken = Formulas({12, 21, 22});
    EXPECT_EQ(formulas, (std::vector<std::string>(3, "6.00")));
    // The main row's sum is bare (its rule is the keyword alone), a related
    // row's always in parentheses, as the data-add page writes them.
    EXPECT_EQ(broken, (std::vector<std::string>{"40.00+60.00", "(40.00+60.00)", "(40.00+60.00)"}));
    // The grid shows them: the main row's line and its related rows' below it.
    const long line = table->LineOfRow(Row(12));
    const long formulaColumn = platform::FindVuRaVOColumn(table->Grid(), wxString::FromUTF8("计算式"), 1);
    ASSERT_GT(line, 0);
    ASSERT_GE(formulaColumn, 0);
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(platform::ToUtf8(table->Grid().CellGetValue(line + i, formulaColumn)),
                  broken[i].substr(0, broken[i].find('=')))
            << i;

    ASSERT_EQ(Undo().size(), 1u);
    ASSERT_EQ(Undo().back()->m_iKind, 10);
    const std::string after = Dump();

    UndoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Formulas({12, 21, 22}), formulas);
    RedoCommand();
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_EQ(Dump(), after);
    EXPECT_EQ(Formulas({12, 21, 22}), broken);
}

TEST_F(BreakElementsTest, ASecondBreakCutsOnlyWhatItIsOfferedAndNeverRelinksEarlierPieces)
{
    ASSERT_NO_FATAL_FAILURE(OpenCrossing());
    ASSERT_NO_FATAL_FAILURE(BreakAt({element[6]}, *element[3]));
    std::vector<CCeliangLine*> first = Pieces();
    ASSERT_EQ(first.size(), 2u);
    std::sort(first.begin(), first.end(), [](auto* l, auto* r) { return l->dbBx < r->dbBx; });

    // A piece an earlier break left in the control's list is not this break's.
    CCeliangLine* stale = cad->NewElement(0);
    stale->iRowNum = 12;
    cad->AddBreakPiece(stale);
    // The event as the control sends it: the right piece highlighted and cut
    // at x = 700; the left one is selected but not offered.
    Select({first[0], first[1]});
    first[1]->m_bHighlight = 1;
    cad->SetCuttingElement(element[4]);
    view->OnDrawingEvent(510, 0);
    cad->SetCuttingElement(nullptr);
    EXPECT_TRUE(m_messages.Shown().empty());
    EXPECT_TRUE(cad->BreakPieces().empty());
    EXPECT_EQ(Selected(), (std::vector<CCeliangLine*>{first[0]})) << "a cut element leaves the selection";

    std::vector<CCeliangLine*> now = Pieces();
    std::sort(now.begin(), now.end(), [](auto* l, auto* r) { return l->dbBx < r->dbBx; });
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], first[0]);
    EXPECT_EQ(std::count(now.begin(), now.end(), stale), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), first[1]), 0);
    std::vector<int> links = Row(12)->listCL;
    std::sort(links.begin(), links.end());
    std::vector<int> numbers;
    for (CCeliangLine* e : now)
        numbers.push_back(e->iNum);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(links, numbers);
    EXPECT_EQ(StoredLinks(12), std::set<int>(numbers.begin(), numbers.end()));
    EXPECT_EQ(Undo().size(), 2u);
}

TEST_F(BreakElementsTest, ARefusedWriteShowsOneMessageAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenCrossing());
    // The last write of the break, a related row's formula, is refused.
    Db().Prepare("CREATE TRIGGER refuse BEFORE UPDATE ON RowChild BEGIN SELECT RAISE(ABORT, 'refused'); END").Run();
    const std::string before = Dump();
    const auto storedCounter = [this] {
        auto q = Db().Prepare("SELECT iCLJNum FROM Drawing WHERE strName='一层'");
        return q.Step() ? q.GetInt(0) : -1;
    };
    const int counter = storedCounter();

    ASSERT_NO_FATAL_FAILURE(BreakAt({element[6]}, *element[3]));

    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_TRUE(m_messages.Shown()[0].text.StartsWith(wxString::FromUTF8("图元未能打断，图纸和数据没有改变。")))
        << m_messages.Shown()[0].text;
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(cad->BreakPieces().empty());
    EXPECT_TRUE(Undo().empty());
    EXPECT_EQ(storedCounter(), counter);
}

}  // namespace
