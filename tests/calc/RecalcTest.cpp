/*
 * Checks the recalculation of quantity formulas at three levels. Single rows are evaluated over an
 * in-memory element map and compared with literal texts, lines are re-measured from their
 * coordinates and scales, and whole projects are recalculated in a project database and read back.
 * In the project tests elements must be stored before the recalculation, because rows pick them up
 * by drawing name and number, and a main row has to be settled before its related rows, which read
 * its formula text, element list and thickness. The last test compares the project commands with a
 * row-by-row reference over a generated project.
 */
#include "CalcFixture.h"
#include "StoreProject.h"

#include "calc/Formula.h"
#include "calc/Recalc.h"
#include "calc/RowFormula.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using namespace calctest;

// The whole formula text a row gets when its rule has a parameter without a value. It holds no
// "=", and a related row that reads it as its main row's formula takes G as 0.
const std::string kParametersEmpty = "等参数为空，请检查蓝色测量图元并赋值";

// ---- row evaluators over an element map ----------------------------------------

class RecalcRowTest : public ::testing::Test, public CalcFixture
{
protected:
    // Recalculates the row in place and returns its new formula text. Calling Alt afterwards on
    // the same row starts from the text this call left there, which the tests rely on being
    // harmless. The thickness arrives as finished text and is written for H unchanged.
    std::string Plain(RowData& row, const std::string& thickness = "0.000")
    {
        RecalcRowFormula(row, RecalcContext{project, elements}, thickness);
        return row.strGong;
    }
    std::string Alt(RowData& row, const std::string& thickness = "0.000")
    {
        RecalcRowFormulaAlt(row, RecalcContext{project, elements}, thickness);
        return row.strGong;
    }
};

TEST_F(RecalcRowTest, MainRowsInBothVariants)
{
    // The count element is the one with a Y, so rules using Y separate the two variants: for
    // (X+Y)*2 the plain one drops Y and gives 3*2=6, while the other gives (3+1)*2=8.
    auto& count = Element(1, kCount, "3");
    count.strY = "1";
    Element(2, kLine, "2");
    Element(3, kRiser, "4");
    struct Case
    {
        // The rule, the decimals text, the linked element numbers, and the formula expected from
        // each variant.
        const char* rule;
        const char* dian;
        std::initializer_list<int> numbers;
        std::string plain;
        std::string alt;
    };
    // Three outcomes without a value are kept apart here: a parameter that is empty gives the
    // message alone, a rule that cannot be parsed gives kBad followed by "=", and a decimals text
    // of 7 leaves just "=". Braces are understood by the second variant only; the plain one copies
    // {X*2}+1 as it stands and finds no value.
    const Case cases[] = {
        {"(X+Y)*2", "2", {1}, "3.00*2=6.00", "((3.00+1)*2)=8.00"},
        {"X+Y", "2", {1}, "3.00=3.00", "(3.00+1)=4.00"},
        {"{X*2}+1", "2", {1}, "{X*2}+1=", "(3.00*2)+1=7.00"},
        {"X", "", {1}, "3.00=3.00", "3.00=3.00"},    // no decimals: 2 here
        {"x", "0", {1}, "3=3", "3=3"},
        {"X", "2", {3, 2}, "4.00+2.00=6.00", "4.00+2.00=6.00"},  // risers join the one formula
        {"X*３", "2", {2}, "2.00*3=6.00", "2.00*3=6.00"},
        {"G+X", "2", {1}, kParametersEmpty, kParametersEmpty},
        {"X*A", "2", {1}, kParametersEmpty, kParametersEmpty},  // the check evaluation has no value
        {"X*", "2", {1}, kBad + "=", kBad + "="},
        {"2*3", "2", {1}, "2*3=6.00", "2*3=6.00"},
        {"X", "7", {1}, "=", "="},  // values written as nothing
    };
    for (const auto& c : cases) {
        RowData& row = Row(c.rule, c.dian, c.numbers);
        EXPECT_EQ(Plain(row), c.plain) << c.rule;
        EXPECT_EQ(Alt(row), c.alt) << c.rule;
    }
}

TEST_F(RecalcRowTest, GLeavesOutElementsDeletedInReview)
{
    // With iShenji set, an element whose iDelFlag is 1 is left out of G, so only the 1.00 is
    // doubled. With it cleared the same row counts both lines, and the sum gets parentheses before
    // the factor: (1+2)*2=6.
    project.iShenji = 1;
    Element(4, kLine, "1");
    Element(5, kLine, "2").iDelFlag = 1;
    RowData& row = Row("G*2", "2", {4, 5});
    EXPECT_EQ(Plain(row), "1.00*2=2.00");
    project.iShenji = 0;
    EXPECT_EQ(Plain(row), "(1.00+2.00)*2=6.00");
}

TEST_F(RecalcRowTest, RelatedRowsTakeTheMainRowsValueElementsAndThickness)
{
    Element(1, kLine, "3");
    Element(2, kRiser, "5");
    // The main row is never evaluated in this test. Its formula text is set by hand, so G can only
    // come from reading back the 6.00 in "2*3=6.00" and not from the elements, which add up to 8.
    RowData& main = Row("X", "", {1, 2});
    main.strGong = "2*3=6.00";
    struct Case
    {
        const char* rule;
        const char* dian;
        std::string plain;
        std::string alt;
    };
    // H is replaced by the thickness text as passed, hence 0.150 with three decimals although the
    // value is rounded to two. N becomes 2 for the two linked elements, while D stays in the text
    // and leaves the formula without a value. The order of terms depends on the rule: X*２ writes
    // the line's 3.0 first, the empty rule the riser's 5.00.
    const Case cases[] = {
        {"G*0.5", "2", "6.00*0.5=3.00", "6.00*0.5=3.00"},
        {"H", "2", "0.150=0.15", "0.150=0.15"},
        {"N*D", "2", "2*D=", "2*D="},
        {"X*２", "1", "3.0*2+5.0*2=16.0", "3.0*2+5.0*2=16.0"},  // digits fold here, unlike the live calculation
        {"", "2", "5.00+3.00=8.00", "5.00+3.00=8.00"},
        {"{}+1", "2", "{}+1=", "="},  // the empty rule becomes X before the braces are taken
        {"H+X", "2", kParametersEmpty, kParametersEmpty},
    };
    for (const auto& c : cases) {
        RowData& related = Related(main, c.rule, c.dian);
        // A wrong list is planted so that the comparison below proves the related row's own
        // numbers are replaced by the main row's, rather than merely having been equal from the
        // start.
        related.listCL = {7};
        EXPECT_EQ(Plain(related, "0.150"), c.plain) << c.rule;
        EXPECT_EQ(related.listCL, main.listCL);
        EXPECT_EQ(Alt(related, "0.150"), c.alt) << c.rule;
    }

    main.strGong = kParametersEmpty;  // a main row without a value gives G 0
    RowData& related = Related(main, "G+1", "2");
    EXPECT_EQ(Plain(related), "0.00+1=1.00");
}

// A main row kept without decimals is the whole number its value cuts to,
// and so is its related rows' G: 2.6 is 2, "G*2" counts 4, never 6.
TEST_F(RecalcRowTest, ARelatedRowTakesTheWholeNumberItsMainRowShows)
{
    Element(1, kLine, "1");
    RowData& main = Row("X", "0", {1});
    main.strGong = "2.6=2";
    // The main row's decimals decide the number, the related row's only how it is written: G is 2
    // in both rounds, shown as "2" or as "2.00".
    for (const char* dian : {"0", "2"}) {
        RowData& related = Related(main, "G*2", dian);
        EXPECT_EQ(Plain(related), std::string(dian) == "0" ? "2*2=4" : "2.00*2=4.00") << dian;
    }
    // The cut goes toward zero for negative values too: -2.7 becomes -2 and G*2 is -4, where
    // rounding down would give -6.
    main.strGong = "-2.7=-2";
    EXPECT_EQ(Plain(Related(main, "G*2", "0")), "-2*2=-4");
}

// An emptied 小数点 is the rows' default of 2 decimals for every builder of a
// row's formula: the project's recalculation in both variants, the drawing
// window's keyword formula and the row quantity of the exports all write
// what "2" writes, terms and value alike, never the terms cut to whole
// numbers (5.70+5.20+4.82+2.99 as 5+5+4+2).
TEST_F(RecalcRowTest, AnEmptyDecimalsTextBuildsWhatTwoDecimalsBuild)
{
    struct Measured {
        int number;
        const char* length;
    };
    for (const Measured m : {Measured{1, "5"}, Measured{2, "1.5"}, Measured{3, "5.7"}, Measured{4, "5.2"},
                             Measured{5, "4.82"}, Measured{6, "2.99"}}) {
        // Each length is held twice. Elements 1 to 6 carry it in L with X as a factor of 1, for
        // the 长度 rules; elements 11 to 16 carry it in X, for the variable rules.
        Element(m.number, kLine, "1").strL = m.length;
        Element(m.number + 10, kLine, m.length);  // the same length held in X
    }
    // A circuit's riser, as 电气快速布线 makes it: its length is its height.
    CCeliangLine& riser = Element(7, kRiser, "3.15");
    // With L at 1 and X at 3.15 the riser contributes 1.00*3.15, so 长度*3 over elements 1 and 7 is
    // (5+3.15)*3=24.45. A factor of 1 is not written out, which is why the 5.00 beside it stands
    // alone.
    riser.strL = "1";
    struct Case {
        const char* rule;
        std::initializer_list<int> numbers;
        const char* relatedRule;  // a related row's, built over the main row "长度"
        std::string stored;       // what the project's recalculation stores with "2"
    };
    // The rule's form decides where the factor goes. X*2 multiplies each term, 1.50*2+5.00*2,
    // while G*2 and 长度*2 multiply the bracketed sum, (5.00+1.50)*2; both come to 13.00.
    const Case cases[] = {
        {"长度*2", {1, 2}, nullptr, "(5.00+1.50)*2=13.00"},
        {"长度", {3, 4, 5, 6}, nullptr, "5.70+5.20+4.82+2.99=18.71"},
        {"X", {13, 14, 15, 16}, nullptr, "5.70+4.82+5.20+2.99=18.71"},  // terms in the counter's order
        {"X*2", {11, 12}, nullptr, "1.50*2+5.00*2=13.00"},
        {"(X+Y)*2", {11}, nullptr, "5.00*2=10.00"},
        {"G*2", {11, 12}, nullptr, "(5.00+1.50)*2=13.00"},
        {"长度*3", {1, 7}, nullptr, "(5.00+1.00*3.15)*3=24.45"},  // a circuit of three wires
        {"长度", {3, 4}, "G*0.5", "10.90*0.5=5.45"},
        {"长度", {3, 4}, "长度", "(5.70+5.20)=10.90"},
        {"X", {13, 14}, "X*2", "5.70*2+5.20*2=21.80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + (c.relatedRule ? std::string(" / ") + c.relatedRule : std::string()));
        // Only the texts for "2" are compared with a literal. The empty decimals text is then held
        // against the joined texts of "2", so a builder that treats it differently fails even
        // though its own output is not spelled out in the cases.
        std::map<std::string, std::string> built;  // by decimals text: every builder's texts joined
        for (const char* dian : {"2", ""}) {
            // For a related case the main row keeps "2" in both rounds, so any difference found
            // comes from the related row's own decimals text.
            RowData& main = Row(c.rule, c.relatedRule ? "2" : dian, c.numbers);
            // The main row's formula is given instead of calculated. G*0.5 takes its 10.90 and
            // gives 5.45.
            if (c.relatedRule)
                main.strGong = "5.70+5.20=10.90";
            RowData& row = c.relatedRule ? Related(main, c.relatedRule, dian) : main;
            std::string& texts = built[dian];
            const std::string plain = Plain(row);
            if (std::string(dian) == "2")
                EXPECT_EQ(plain, c.stored);
            texts += plain + " | " + Alt(row);
            std::string keyword;
            // A negative result means no keyword formula, and nothing is appended. Should that
            // happen for only one of the two decimals texts, the joined texts differ and the
            // comparison below still notices.
            if (BuildRowExpression(project, elements, row, keyword) >= 0)
                texts += " | " + keyword;
            const RowQuantity quantity = Quantity(row);
            texts += " | " + quantity.horizontalFormula + "=" + quantity.horizontalSubtotal;
        }
        EXPECT_EQ(built[""], built["2"]);
    }
}

// Covers how a length is derived from coordinates, extensions and scale, and which inputs leave
// the element untouched. Coordinates are multiplied by the scale's second number and divided by
// 1000, so 4 units at 1:1000 are 4 and at 1:500 are 2.
TEST(RecalcLineLengthTest, ExtensionsShortestDistanceAndScales)
{
    struct Case
    {
        int kind;
        double bx, by, ex, ey;
        // Which extensions count: 1 adds the one at the beginning, 2 the one at the end, 3 both.
        // The bb and be coordinates are the outer ends of those extensions.
        int pointFlag;
        double bbx, bby, bex, bey;
        double radius, angle;
        const char* horizontal;
        const char* vertical;
        // When 1, the path is replaced by the straight distance between its outermost points.
        int shortest;
        const char* expected;  // nullptr: left unchanged
    };
    // The first pair shows the two modes: the line from (0,0) to (4,0) with an extension starting
    // at (0,3) measures 3+4=7 along its path and 5 straight across. With both extensions 3+4+3=10
    // shrinks to 4. An arc takes radius times angle, 1000 at 90 degrees giving 1570.7963, or its
    // chord in the shortest mode: 1000 times the root of 2, at 1:1, is 1.414214. A scale that is
    // no number or starts with 0 changes nothing, nor does a kind other than 0 or 1.
    const Case cases[] = {
        {0, 0, 0, 4, 0, 1, 0, 3, 0, 0, 0, 0, "1:1000", "", 0, "7.000000"},
        {0, 0, 0, 4, 0, 1, 0, 3, 0, 0, 0, 0, "1:1000", "", 1, "5.000000"},
        {0, 0, 0, 4, 0, 2, 0, 0, 4, 3, 0, 0, "1:1000", "", 0, "7.000000"},
        {0, 0, 0, 4, 0, 2, 0, 0, 4, 3, 0, 0, "1:1000", "", 1, "5.000000"},
        {0, 0, 0, 4, 0, 3, 0, 3, 4, 3, 0, 0, "1:1000", "", 0, "10.000000"},
        {0, 0, 0, 4, 0, 3, 0, 3, 4, 3, 0, 0, "1:1000", "", 1, "4.000000"},
        {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, "1:1000", "1:500", 0, "2.000000"},  // upright: vertical scale
        {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, "1:1000", "", 0, "4.000000"},      // falls back to horizontal
        {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, "", "1:500", 0, "2.000000"},       // and the other way round
        {1, 0, 0, 1000, 1000, 0, 0, 0, 0, 0, 1000, 90, "1:1000", "", 0, "1570.796300"},
        {1, 0, 0, 1000, 1000, 0, 0, 0, 0, 0, 1000, 90, "1:1", "", 1, "1.414214"},
        {0, 0, 0, 4, 0, 1, 0, 3, 0, 0, 0, 0, "abc", "", 0, nullptr},
        {0, 0, 0, 4, 0, 1, 0, 3, 0, 0, 0, 0, "0:1", "", 0, nullptr},
        {2, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, "1:1000", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        CCeliangLine e;
        e.iFlag = c.kind;
        e.dbBx = c.bx, e.dbBy = c.by, e.dbEx = c.ex, e.dbEy = c.ey;
        e.iPointFlag = c.pointFlag;
        e.dbBBx = c.bbx, e.dbBBy = c.bby, e.dbBEx = c.bex, e.dbBEy = c.bey;
        e.dbRadii = c.radius, e.dbAngle = c.angle;
        // A marker text, so that an unchanged element can be told from one that was rewritten with
        // some default.
        e.strX = "old";
        const bool changed = RecalcLineLength(e, c.horizontal, c.vertical, c.shortest);
        EXPECT_EQ(changed, c.expected != nullptr);
        EXPECT_EQ(e.strX, c.expected ? c.expected : "old");
    }
}

// ---- whole projects in a project database ----------------------------------------

class RecalcProjectTest : public ::testing::Test
{
protected:
    // Builds two drawings, one with a usable scale and one whose scale "abc" cannot be read, and
    // stores everything in the database. The expected texts of the tests below all follow from the
    // numbers given here.
    RecalcProjectTest()
    {
        Drawing& first = AddDrawing("一层", "1:1000");
        Drawing& second = AddDrawing("二层", "abc");

        CCeliangLine& extended = AddElement(first, 1, kLine, "1");
        extended.dbEx = 4, extended.iPointFlag = 1, extended.dbBBy = 3;
        CCeliangLine& arc = AddElement(first, 2, kArc, "1");
        arc.dbEx = 1, arc.dbEy = 1, arc.dbRadii = 1, arc.dbAngle = 90;
        AddElement(first, 3, kRiser, "3");
        AddElement(first, 5, kCount, "1").strY = "2";
        AddElement(first, 6, kLine, "2.5").dbEx = 2;
        CCeliangLine& unscaled = AddElement(second, 1, kLine, "1");
        unscaled.dbEx = 4, unscaled.iPointFlag = 1, unscaled.dbBBy = 3;
        // Elements are written only now, after their coordinates have been filled in above.
        // AddElement does not store by itself, so one added after this loop has to be stored by
        // its test.
        for (auto& [drawing, element] : pending)
            store.Access_AddCL(db(), *element, drawing);

        // Thickness adds up down the related rows: 0.1 for the main row, 0.150 for row 101 and
        // 0.170 for row 102. Row 102 also needs the main row's value, 0.170*4.00=0.68.
        RowData& main = AddRow(1, "一层", "X", "2", {1, 3});
        main.strHoudu = "0.1";
        AddChild(main, 101, "H", "0.05");
        AddChild(main, 102, "H*G", "0.02");
        AddRow(2, "一层", "(X+Y)*2", "", {5});
        AddRow(3, "一层", "{X*2}+1", "2", {6});
        // Rows 4 to 6 cover the links: none at all, one found beside the unknown number 99, and
        // only 99. A row without a single found element must keep its text, which the "keep"
        // values reveal.
        AddRow(4, "一层", "X", "2", {}).strGong = "keep";
        AddRow(5, "一层", "X", "2", {2, 99});
        AddRow(6, "一层", "X", "2", {99}).strGong = "keep6";
        AddRow(7, "二层", "X", "2", {1});
        // Related rows are attached before this loop, since storing a main row stores its children
        // with it.
        for (const auto& row : project().pTable->listRow)
            store.Access_AddRow(db(), *row);
    }

    Project& project() { return fixture.project; }
    platform::Database& db() { return fixture.project.Db(); }

    Drawing& AddDrawing(const std::string& name, const std::string& scale)
    {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = name;
        drawing->strBilichi = scale;
        // Stored before the project takes ownership, because the pointer is empty after the move.
        store.Access_AddDraw(db(), *drawing);
        return project().AddDrawing(std::move(drawing));
    }

    CCeliangLine& AddElement(const Drawing& drawing, int number, int kind, const std::string& strX)
    {
        auto element = std::make_unique<CCeliangLine>();
        element->iNum = number;
        element->iFlag = kind;
        element->strX = strX;
        element->strDrawName = drawing.strName;
        // The vector holds pointers, so the returned reference stays valid while later elements
        // make it grow.
        pending.emplace_back(drawing.strName, std::move(element));
        return *pending.back().second;
    }

    RowData& AddRow(int id, const std::string& drawing, const std::string& rule, const std::string& dian,
                    std::initializer_list<int> numbers)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strDrawName = drawing;
        row->strXGongshi = rule;
        row->strDian = dian;
        row->listCL.assign(numbers);
        project().pTable->listRow.push_back(std::move(row));
        return *project().pTable->listRow.back();
    }

    static RowData& AddChild(RowData& main, int id, const std::string& rule, const std::string& houdu)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = id;
        row->strDrawName = main.strDrawName;
        row->strXGongshi = rule;
        row->strHoudu = houdu;
        return main.AddChild(std::move(row));
    }

    // Reads the formula from the database rather than from memory. "(none)" stands for a missing
    // record, which keeps it apart from a stored empty text. The table name is joined into the
    // statement because SQL parameters can stand for values only, so pass fixed names.
    std::string Stored(const char* table, int id, const std::string& drawing = "一层")
    {
        auto q = db().Prepare(std::string("SELECT strGong FROM ") + table + " WHERE iCount=? AND strDrawName=?");
        q.BindAll(id, drawing);
        return q.Step() ? q.GetText("strGong") : "(none)";
    }

    std::string StoredX(int number, const std::string& drawing)
    {
        auto q = db().Prepare("SELECT strX FROM celiangbiao WHERE iNum=? AND strDrawName=?");
        q.BindAll(number, drawing);
        return q.Step() ? q.GetText("strX") : "(none)";
    }

    // Declared before the members that follow, and therefore destroyed after them; it owns the
    // project and gives access to its database.
    StoreProject fixture;
    ManageFile store;
    std::vector<std::pair<std::string, std::unique_ptr<CCeliangLine>>> pending;
};

TEST_F(RecalcProjectTest, RowsOnly)
{
    const RecalcReport report = RecalcProjectRows(project());
    // The six are rows 1, 2, 5 and 7 with the related rows 101 and 102. Row 3 has no value in this
    // variant, and rows 4 and 6 have no element to calculate from. The two missing elements are
    // both number 99, counted once for row 5 and once for row 6.
    EXPECT_EQ(report.rowsStored, 6);
    EXPECT_EQ(report.elementsStored, 0);
    EXPECT_EQ(report.missingElements, 2);
    EXPECT_EQ(Stored("Row", 1), "3.00+1.00=4.00");
    EXPECT_EQ(Stored("RowChild", 101), "0.150=0.15");
    EXPECT_EQ(Stored("RowChild", 102), "0.170*4.00=0.68");
    EXPECT_EQ(Stored("Row", 2), "1.00*2=2.00");
    EXPECT_EQ(Stored("Row", 3), "") << "a formula without a value is not stored";
    EXPECT_EQ(report.keptRows, std::vector<const RowData*>{project().pTable->listRow[2].get()});
    EXPECT_EQ(Stored("Row", 4), "keep");
    EXPECT_EQ(Stored("Row", 5), "1.00=1.00");
    EXPECT_EQ(Stored("Row", 6), "keep6");
    EXPECT_EQ(Stored("Row", 7, "二层"), "1.00=1.00");
    EXPECT_EQ(project().pTable->listRow[0]->listChild[1]->strGong, "0.170*4.00=0.68");

    // Run on the same project, the second variant now counts Y, (1+2)*2=6, and resolves the braces
    // of row 3, 2.5*2+1=6. Row 1 uses neither and comes out as before.
    RecalcProjectRowsAlt(project());
    EXPECT_EQ(Stored("Row", 2), "((1.00+2)*2)=6.00");
    EXPECT_EQ(Stored("Row", 3), "(2.50*2)+1=6.00");
    EXPECT_EQ(Stored("Row", 1), "3.00+1.00=4.00");
}

// Rows the data-add page made (keyword rules, lengths in L, X the factor;
// batch-count marks without X) get back the formula the page gave them under
// every command; a row whose elements give its rule nothing keeps its formula
// and is reported.
TEST_F(RecalcProjectTest, KeywordRulesAreRebuiltAsTheDataAddPageWroteThem)
{
    struct Element {
        int number, kind;
        const char *x, *l, *s, *w;
    };
    // Elements 10 and 11 have a length in L, a height of 3 in W and the factor in X, so 长度*高度*2 is
    // (5*3+3*3*2)*2=66. The area element 14 has no W, which leaves 体积 without a value.
    for (const Element& e : {Element{10, kLine, "1", "5.000000", "", "3"}, Element{11, kLine, "2", "3.000000", "", "3"},
                             Element{12, kCount, "", "", "", ""}, Element{13, kCount, "", "", "", ""},
                             Element{14, kArea, "1", "4.000000", "1.000000", ""},
                             Element{15, kLine, "1", "7.000000", "", ""}}) {
        CCeliangLine& made = AddElement(*project().listDrawing[0], e.number, e.kind, e.x);
        made.strL = e.l, made.strS = e.s, made.strW = e.w;
        // Begin extension 3 plus length 4 is 7, the very length stored in L. Measuring it again
        // must therefore give row 25 the same formula.
        if (e.number == 15)  // measured with its begin extension: 555 would re-measure it
            made.dbEx = 4, made.iPointFlag = 1, made.dbBBy = 3;
        // The constructor's storing loop has already run, so these elements are written one by
        // one.
        store.Access_AddCL(db(), made, "一层");
    }
    struct Made {
        int id;
        const char *rule, *dian, *gong;
        std::initializer_list<int> numbers;
    };
    // Row 21 lists element 11 before 10, yet its expected formula starts with element 10: the
    // terms do not follow the order of the row's list.
    const Made rows[] = {
        {20, "长度", "2", "5.00+3.00*2=11.00", {10, 11}},
        {21, "长度*高度*2", "2", "(5.00*3+3.00*3*2)*2=66.00", {11, 10}},
        {22, "个数", "0", "1+1=2", {12, 13}},
        {23, "面积", "2", "1.00=1.00", {14}},
        {24, "体积", "2", "1.00*3=3.00", {14}},  // the room had no height: nothing to compute
        {25, "长度", "2", "7.00=7.00", {15}},
    };
    for (const Made& r : rows)
        AddRow(r.id, "一层", r.rule, r.dian, r.numbers).strGong = r.gong;
    RowData& skirting = AddChild(*project().pTable->FindRow(20), 120, "长度*0.5", "");
    skirting.strDian = "2";
    skirting.strGong = "(5.00+3.00*2)*0.5=5.50";
    // Storing waits until the formulas and the related row 120 are in place; a row stored earlier
    // would go into the database without them.
    for (const Made& r : rows)
        store.Access_AddRow(db(), *project().pTable->FindRow(r.id));

    // Both variants run one after the other on the same rows, so the second also shows that the
    // first left nothing changed behind. Row 24 is reported as kept each time.
    for (const auto& recalculate : {RecalcProjectRows, RecalcProjectRowsAlt}) {
        const RecalcReport report = recalculate(project());
        for (const Made& r : rows)
            EXPECT_EQ(Stored("Row", r.id), r.gong) << r.rule;
        EXPECT_EQ(Stored("RowChild", 120), "(5.00+3.00*2)*0.5=5.50");
        const RowData* volume = project().pTable->FindRow(24);
        EXPECT_EQ(volume->strGong, "1.00*3=3.00");
        EXPECT_NE(std::find(report.keptRows.begin(), report.keptRows.end(), volume), report.keptRows.end());
    }
    RecalcLinesAndRows(project());
    for (const Made& r : rows)
        EXPECT_EQ(Stored("Row", r.id), r.gong) << r.rule;
    EXPECT_EQ(StoredX(15, "一层"), "1") << "X is the factor of a keyword row's line, not its length";
    EXPECT_EQ(StoredX(1, "一层"), "7.000000") << "a line of the variable form is measured into X";
    EXPECT_EQ(KeptRowsText({project().pTable->FindRow(24)}),
              "有 1 行的计算规则和测量图元算不出工程量，保留了原来的计算式，请检查这些行的计算规则和图元：\n（一层）");
}

TEST_F(RecalcProjectTest, LinesAndRows)
{
    const auto shown = std::make_unique<CCeliangLine>();
    shown->strX = "1";
    // Stands for a drawing whose elements are already loaded elsewhere. It holds only element 1,
    // as a separate object from the stored one, and the lookup returns null for the other drawing.
    calc::ElementMap open{{1, shown.get()}};
    const LoadedElementsLookup lookup = [&](const Drawing& d) { return d.strName == "一层" ? &open : nullptr; };

    RecalcReport report = RecalcLinesAndRows(project(), lookup);
    // Elements 1 and 2 of the first drawing are measured and stored: 4+3=7, and a quarter circle
    // of radius 1, 1.570796. The one without scale is element 1 of the second drawing, whose row 7
    // is still calculated from its old X of 1.
    EXPECT_EQ(report.elementsStored, 2);
    EXPECT_EQ(report.elementsWithoutScale, 1);
    EXPECT_EQ(StoredX(1, "一层"), "7.000000");
    EXPECT_EQ(StoredX(2, "一层"), "1.570796");
    EXPECT_EQ(StoredX(6, "一层"), "2.5") << "a line without extensions keeps its value";
    EXPECT_EQ(StoredX(1, "二层"), "1") << "an unusable scale leaves the element alone";
    // The loaded copy gets the new length as well, so it agrees with the database afterwards.
    EXPECT_EQ(shown->strX, "7.000000");
    EXPECT_EQ(Stored("Row", 1), "7.00+3.00=10.00");
    EXPECT_EQ(Stored("RowChild", 102), "0.170*10.00=1.70");
    EXPECT_EQ(Stored("Row", 5), "1.57=1.57");
    EXPECT_EQ(Stored("Row", 7, "二层"), "1.00=1.00");

    // The lengths are taken from the coordinates again, not from the X just stored, so switching
    // the mode turns 7 into 5 and the arc into its chord, the root of 2.
    project().iZuiduanFlag = 1;
    RecalcLinesAndRows(project());
    EXPECT_EQ(StoredX(1, "一层"), "5.000000");
    EXPECT_EQ(StoredX(2, "一层"), "1.414214");
    EXPECT_EQ(Stored("Row", 1), "5.00+3.00=8.00");
}

TEST_F(RecalcProjectTest, AFailedStoreChangesNothing)
{
    RecalcProjectRows(project());
    RowData& main = *project().pTable->listRow[0];
    // Makes row 101 due for a new text, since H would now be 1.100. Without this change the checks
    // below could not tell an undone update from one that was not needed.
    main.listChild[0]->strHoudu = "1";
    AddRow(50, "一层", "X", "2", {1});  // never stored: its update finds no record
    // The exception must leave the database and the rows in memory as they were, including rows
    // handled before the failing one.
    EXPECT_ANY_THROW(RecalcProjectRows(project()));
    EXPECT_EQ(Stored("RowChild", 101), "0.150=0.15");
    EXPECT_EQ(main.listChild[0]->strGong, "0.150=0.15");
    EXPECT_EQ(project().pTable->listRow.back()->strGong, "");
}

TEST_F(RecalcProjectTest, AFailureInALaterDrawingUndoesTheEarlierOnes)
{
    RowData& main = *project().pTable->listRow[0];
    // The failing row belongs to the second drawing, so the first has been worked through by then.
    // Its formulas, the element numbers handed to related rows and the measured X must all be
    // taken back.
    AddRow(51, "二层", "X", "2", {1});  // never stored
    EXPECT_ANY_THROW(RecalcLinesAndRows(project()));
    EXPECT_EQ(main.strGong, "");
    EXPECT_TRUE(main.listChild[0]->listCL.empty());
    EXPECT_EQ(Stored("Row", 1), "");
    EXPECT_EQ(StoredX(1, "一层"), "1");
}

TEST_F(RecalcProjectTest, OnlyChangedTextsAreStored)
{
    RecalcLinesAndRows(project());
    // SQLite counts the rows changed on a connection since it was opened. An equal count
    // afterwards shows that not even an identical text was written, which comparing contents could
    // not show.
    const int changes = sqlite3_total_changes(db().Handle());
    RecalcReport again = RecalcLinesAndRows(project());
    EXPECT_EQ(again.rowsStored, 0);
    EXPECT_EQ(again.elementsStored, 0);
    EXPECT_EQ(sqlite3_total_changes(db().Handle()), changes) << "a recalculation that changes nothing writes nothing";

    // The thickness is handed down the related rows: both change.
    project().pTable->listRow[0]->listChild[0]->strHoudu = "0.1";
    again = RecalcProjectRows(project());
    // Rows 101 and 102 change, 0.1+0.1=0.200 and then 0.220, while their main row's text stays the
    // same and is not stored again.
    EXPECT_EQ(again.rowsStored, 2);
    EXPECT_EQ(Stored("RowChild", 101), "0.200=0.20");
    EXPECT_EQ(Stored("RowChild", 102), "0.220*10.00=2.20");
    EXPECT_EQ(Stored("Row", 1), "7.00+3.00=10.00");
}

// ---- a larger project against the row evaluators one row at a time ------------

// Builds the same varied project into any number of project databases.
void BuildVariedProject(Project& project)
{
    // The scales include one with only a horizontal part, one with only a vertical part, and one
    // that cannot be read, so fallback and failure both occur when the lines are measured.
    const char* const scales[][2] = {{"1:100", ""}, {"", "1:50"}, {"1:100", "1:20"}, {"abc", ""}, {"1:1", "1:1"}};
    const char* const mainRules[] = {"X",   "X*2", "(X+Y)*2", "G*2", "{X*2}+1", "X*I", "L*W",
                                     "X+Y", "S",   "G+X",     "X*A", "长度*2",  "X*",  "{(X+Y)}*3", "X*Y"};
    const char* const relatedRules[] = {"G*0.5", "H*G", "X*2", "N*D", "", "{}+1", "H+X"};
    const char* const values[] = {"1", "2.5", "2[a=b]", "0.333", "", "-2", "3*2"};
    const int kinds[] = {0, 1, 2, 3, 30, 28};
    const char* const decimals[] = {"2", "", "0", "3", "7"};
    ManageFile store;
    platform::Database& db = project.Db();
    // All inserts share one transaction, which takes effect only with the Commit at the end.
    platform::Transaction transaction(db);
    int rowId = 0;
    for (int d = 0; d < 5; ++d) {
        auto drawing = std::make_unique<Drawing>();
        drawing->strName = "图" + std::to_string(d);
        drawing->strBilichi = scales[d][0];
        drawing->strBilichiZ = scales[d][1];
        store.Access_AddDraw(db, *drawing);
        const Drawing& added = project.AddDrawing(std::move(drawing));
        for (int i = 0; i < 40; ++i) {
            // 17 and 40 have no common factor, so the 40 steps reach each number from 1 to 40
            // exactly once, in the order 1, 18, 35, 12 and so on.
            const int n = 1 + i * 17 % 40;  // stored out of number order
            CCeliangLine e;
            e.iNum = n;
            e.iFlag = kinds[(n + d) % std::size(kinds)];
            e.iPointFlag = n % 4;
            e.dbBx = n, e.dbBy = d, e.dbEx = n * 37 % 500, e.dbEy = n * 11 % 300;
            e.dbBBx = e.dbBx - 40, e.dbBBy = e.dbBy + 3, e.dbBEx = e.dbEx + 25, e.dbBEy = e.dbEy - 7;
            e.dbRadii = 100 + n, e.dbAngle = 15 * (n % 12);
            e.strX = values[(n * 3 + d) % std::size(values)];
            e.strY = n % 3 ? "" : n % 2 ? "0.5" : "2=3";  // a formula with "=" of its own
            e.strL = "3.6", e.strW = n % 5 ? "2.8" : "", e.strS = n % 2 ? "12.5" : "";
            e.iLineCount = n % 4;
            e.iDelFlag = n % 9 == 0 ? 1 : 0;
            store.Access_AddCL(db, e, added.strName);
        }
        for (int r = 0; r < 30; ++r) {
            auto row = std::make_unique<RowData>();
            row->iCount = ++rowId;
            row->strDrawName = added.strName;
            row->strXGongshi = mainRules[(r + d) % std::size(mainRules)];
            row->strDian = decimals[r % std::size(decimals)];
            row->strHoudu = r % 2 ? "0.1" : "";
            // Rows get one to four numbers. Where r leaves 6 on division by 7 they start at 90,
            // beyond the 40 stored elements, so such a row has no element at all and must be left
            // alone.
            for (int k = 0; k < 1 + r % 4; ++k)
                row->listCL.push_back(r % 7 == 6 ? 90 + k : 1 + (r * 5 + k * 13) % 40);  // some not stored
            if (r == 29) {
                // A formula whose "=" stands in a remark: its related rows
                // read the stored formula back only up to that "=".
                row->strXGongshi = "X*3";
                row->listCL = {1};
                // Steps to the first element whose X is "2[a=b]". With d at 0, elements 1, 2 and 3
                // have the values at index 3, 6 and 2, so it stops at 3. Multiplying by 3 runs
                // through all seven remainders of 7, so the search ends by number 7 at the latest.
                while (std::string_view(values[(row->listCL[0] * 3 + d) % std::size(values)]) != "2[a=b]")
                    ++row->listCL[0];
            }
            for (int c = 0; c < r % 3; ++c) {
                auto child = std::make_unique<RowData>();
                // A row has at most two related rows, so stepping by 3 keeps these ids distinct,
                // and the 1000 keeps them clear of the main rows' 1 to 150.
                child->iCount = 1000 + rowId * 3 + c;
                child->strDrawName = added.strName;
                child->strXGongshi = relatedRules[(r + c) % std::size(relatedRules)];
                child->strDian.assign(1, c ? '2' : '1');  // assign(1, ...): GCC 12 misreports a literal here (-Wrestrict)
                child->strHoudu = "0.05";
                child->strXR = "1.2";
                row->AddChild(std::move(child));
            }
            store.Access_AddRow(db, *row);
            project.pTable->listRow.push_back(std::move(row));
        }
    }
    transaction.Commit();
}

// The recalculation as each drawing's rows and elements describe it, one row
// at a time over the drawing's element map, without storing anything.
// Returns the element maps, by drawing name, with the elements they point to.
struct ElementsByDrawing
{
    // Owns the elements that the maps point to, so the maps are valid only as long as this struct
    // lives. Moving the struct leaves the elements where they are.
    std::vector<std::unique_ptr<CCeliangLine>> pool;
    std::map<std::string, calc::ElementMap> maps;
};

ElementsByDrawing RecalculateByRow(Project& project, bool alt, bool remeasure)
{
    ElementsByDrawing result;
    for (const auto& drawing : project.listDrawing) {
        calc::ElementMap& elements = result.maps[drawing->strName];
        for (auto& element : ManageFile().Access_ReadCL(project.Db(), drawing->strName)) {
            elements[element->iNum] = element.get();
            result.pool.push_back(std::move(element));
        }
        // Measuring comes before the rows are evaluated, because their formulas have to show the
        // new lengths.
        if (remeasure) {
            // The elements of keyword rows are measured into L (their X is a
            // factor), the others into X.
            std::set<int> keyword;
            for (const auto& row : project.pTable->listRow)
                if (row->strDrawName == drawing->strName && !KeywordRuleOf(*row).empty())
                    keyword.insert(row->listCL.begin(), row->listCL.end());
            for (auto& [number, e] : elements) {
                // Only lines with an extension and arcs are measured again; a plain line keeps the
                // length it has.
                if ((e->iFlag != 0 || e->iPointFlag < 1) && e->iFlag != 1)
                    continue;
                // RecalcLineLength writes its result into X, so it works on a copy. The text then
                // goes into the field that suits the element, and the factor in a keyword
                // element's X survives.
                CCeliangLine measured = *e;
                if (RecalcLineLength(measured, drawing->strBilichi, drawing->strBilichiZ, project.iZuiduanFlag))
                    MeasuredLengthText(*e, keyword.count(number) != 0 ? "长度" : "") = measured.strX;
            }
        }
        const RecalcContext context{project, elements};
        // A row whose new formula has no value keeps the one it had.
        const auto recalc = alt ? RecalcRowKeepingFormulaAlt : RecalcRowKeepingFormula;
        for (const auto& row : project.pTable->listRow) {
            // One linked number found in this drawing is enough for the row to be calculated; with
            // none it keeps its formula, and so do its related rows.
            const bool linked = std::any_of(row->listCL.begin(), row->listCL.end(),
                                            [&](int n) { return elements.count(n) != 0; });
            if (row->strDrawName != drawing->strName || !linked)
                continue;
            // The sum starts at the main row and grows with each related row in list order. The
            // main row has to be recalculated first, as its children read G from its new formula.
            double thickness = calc::ReadNumber(row->strHoudu);
            recalc(*row, context, platform::FormatFixed(thickness, 3));
            for (const auto& child : row->listChild) {
                thickness += calc::ReadNumber(child->strHoudu);
                recalc(*child, context, platform::FormatFixed(thickness, 3));
            }
        }
    }
    return result;
}

// Builds the same project twice, runs a command on one and the row-by-row reference on the other,
// then compares formulas in memory, formulas read back from the database, the element lists of
// related rows, and the elements' X and L.
TEST(RecalcVariedProjectTest, EveryCommandAgreesWithTheRowEvaluators)
{
    struct Command
    {
        const char* name;
        // A plain function pointer cannot carry an optional argument, so small lambdas give the
        // commands one common shape.
        RecalcReport (*run)(Project&);
        bool alt;
        bool remeasure;
    };
    const Command commands[] = {
        {"547", [](Project& p) { return RecalcProjectRows(p); }, false, false},
        {"548", [](Project& p) { return RecalcProjectRowsAlt(p); }, true, false},
        {"555", [](Project& p) { return RecalcLinesAndRows(p); }, false, true},
    };
    for (const Command& command : commands) {
        // Both projects are new for each command; otherwise the formulas left by one command would
        // serve as the kept formulas of the next.
        StoreProject recalculated;
        StoreProject expected;
        BuildVariedProject(recalculated.project);
        BuildVariedProject(expected.project);
        command.run(recalculated.project);
        const auto elements = RecalculateByRow(expected.project, command.alt, command.remeasure);

        TableClass stored;
        ManageFile().Access_ReadRows(recalculated.project.Db(), stored);
        const auto& rows = recalculated.project.pTable->listRow;
        const auto& reference = expected.project.pTable->listRow;
        // The sizes must agree before the loop below indexes all three lists with the same
        // position, so a mismatch ends the test here.
        ASSERT_EQ(rows.size(), reference.size());
        ASSERT_EQ(stored.listRow.size(), reference.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string where = std::string(command.name) + " " + rows[i]->strXGongshi;
            EXPECT_EQ(rows[i]->strGong, reference[i]->strGong) << where;
            EXPECT_EQ(stored.listRow[i]->strGong, reference[i]->strGong) << where;
            ASSERT_EQ(rows[i]->listChild.size(), reference[i]->listChild.size());
            for (size_t c = 0; c < rows[i]->listChild.size(); ++c) {
                const RowData& child = *rows[i]->listChild[c];
                EXPECT_EQ(child.strGong, reference[i]->listChild[c]->strGong) << where << " / " << child.strXGongshi;
                EXPECT_EQ(stored.listRow[i]->listChild[c]->strGong, child.strGong) << where;
                EXPECT_EQ(child.listCL, reference[i]->listChild[c]->listCL) << where;
            }
        }
        for (const auto& [name, reference] : elements.maps) {
            // The reference elements were measured in memory only, while these are read again from
            // the database the command wrote to. For 547 and 548 the comparison shows that they
            // leave X and L alone.
            for (const auto& element : ManageFile().Access_ReadCL(recalculated.project.Db(), name)) {
                EXPECT_EQ(element->strX, reference.at(element->iNum)->strX) << command.name << " " << name;
                EXPECT_EQ(element->strL, reference.at(element->iNum)->strL) << command.name << " " << name;
            }
        }
    }
}

}  // namespace
