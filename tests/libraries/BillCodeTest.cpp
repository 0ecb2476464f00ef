// The 12-digit bill code a picked 9-digit bill item takes among the codes the
// project's other rows hold, and the item a code stands for.
#include "libraries/records/LibraryRecords.h"
#include "Ordaline/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(BillCode, APickedItemTakesTheCodeOfItsRowsOfTheSameUnitAndFeatureElseAFreeSerial)
{
    const std::vector<BillCodeUse> others = {
        {"011302001001", "m2", ""},      {"011302001002", "m2", "轻钢龙骨"}, {"011302001004", "m2", "木龙骨"},
        {"011302002001", "m2", ""},      {"0113020010", "m2", "石膏板"},      {"01130200100A", "m2", "铝扣板"},
        {"030412001001", "套", "吸顶"},
    };
    struct Case {
        const char* what;
        const char* picked;
        const char* unit;
        const char* feature;
        const char* current;
        const char* expected;
    };
    const Case cases[] = {
        {"same unit and feature", "011302001", "m2", "", "", "011302001001"},
        {"same feature, found past other serials", "011302001", "m2", "木龙骨", "", "011302001004"},
        {"another feature: the lowest free serial", "011302001", "m2", "石膏板", "", "011302001003"},
        {"another unit is another line", "011302001", "m", "", "", "011302001003"},
        {"the rows' own serial while no other row holds it", "011302001", "m2", "石膏板", "011302001009",
         "011302001009"},
        {"a held serial of the rows' own is left", "011302001", "m2", "石膏板", "011302001002", "011302001003"},
        {"the rows' code of another item is left", "011302001", "m2", "石膏板", "011302002007",
         "011302001003"},
        {"an item no row holds", "030404034", "个", "", "", "030404034001"},
        {"a code of 12 digits as it is", "011302001005", "m2", "", "", "011302001005"},
        {"a code that is not 9 digits as it is", "03B001", "m2", "", "", "03B001"},
        {"nine characters not all digits as they are", "01130200A", "m2", "", "", "01130200A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialBillCode(c.picked, c.unit, c.feature, c.current, others), c.expected) << c.what;
}

TEST(BillCode, EveryHeldSerialLeavesTheItemsCodeAlone)
{
    std::vector<std::string> codes;
    for (int serial = 1; serial <= 999; ++serial)
        codes.push_back("011302001" + std::string(serial < 10 ? "00" : serial < 100 ? "0" : "") +
                        std::to_string(serial));
    std::vector<BillCodeUse> others;
    for (const std::string& code : codes)
        others.push_back({code, "m2", code});
    EXPECT_EQ(SerialBillCode("011302001", "m2", "", "", others), "011302001");
    others.pop_back();
    EXPECT_EQ(SerialBillCode("011302001", "m2", "", "", others), "011302001999");
}

// Rows made together (a page's row with its related rows, rows made from a
// drawing) take their codes one after another: each sees the project's
// rows and the codes given before it.
TEST(BillCode, NewRowsTakeTheProjectsCodesAndShareTheSerialsTheyGiveEachOther)
{
    TableClass project;
    const auto row = [](const char* code, const char* unit, const char* feature) {
        auto made = std::make_unique<RowData>();
        made->strQingdanCode = code;
        made->strDanwei = unit;
        made->strNeirong = feature;
        return made;
    };
    project.listRow.push_back(row("011302001002", "m2", ""));
    project.listRow.back()->AddChild(row("011302001001", "m2", "轻钢龙骨"));

    // The first new row and its related rows, then a second new row.
    auto first = row("011302001", "m2", "");
    first->AddChild(row("011302001", "m2", "木龙骨"));
    first->AddChild(row("011302001", "m2", "木龙骨"));
    first->AddChild(row("030412001", "套", "吸顶"));
    first->AddChild(row("", "m", ""));
    first->AddChild(row("Q9", "m", ""));
    auto second = row("011302001", "m2", "轻钢龙骨");
    second->AddChild(row("030412001", "套", ""));
    second->AddChild(row("030412001005", "套", ""));
    RowData* const made[] = {first.get(), second.get()};
    GiveProjectBillCodes(made, project);

    std::vector<std::string> codes;
    for (const RowData* main : made)
        ForEachRowPart(*main, [&codes](const RowData& part) { codes.push_back(part.strQingdanCode); });
    EXPECT_EQ(codes, (std::vector<std::string>{"011302001002", "011302001003", "011302001003", "030412001001", "",
                                               "Q9", "011302001001", "030412001002", "030412001005"}));
}

// A change of many rows (an assignment run over a summary) gives each row
// the code SerialBillCode gives it among the project's other rows and the
// codes given before it in the change: the change's own rows are not
// others, the codes given come before the project's, and a code given as
// it is counts for the rows after it.
TEST(BillCode, RowsOfOneChangeTakeTheCodesTheyWouldTakeOneByOne)
{
    TableClass project;
    const auto row = [](std::string code, const char* unit, const char* feature) {
        auto made = std::make_unique<RowData>();
        made->strQingdanCode = std::move(code);
        made->strDanwei = unit;
        made->strNeirong = feature;
        return made;
    };
    const char* const units[] = {"m2", "m", "个"};
    const char* const features[] = {"", "木龙骨", "轻钢龙骨"};
    for (int i = 0; i < 40; ++i) {
        const std::string serial = std::to_string(100 + (i * 7) % 23).substr(1);
        project.listRow.push_back(row((i % 2 ? "011302001" : "030412001") + std::string("0") + serial,
                                      units[i % 3], features[i % 5 % 3]));
        if (i % 4 == 0)
            project.listRow.back()->AddChild(row(i % 8 ? "" : "0113020010A1", units[(i + 1) % 3], features[i % 3]));
    }
    // The rows of the change: every third main row of the project, with
    // its related rows, so their own codes take no part.
    std::vector<RowData*> own;
    for (std::size_t i = 0; i < project.listRow.size(); i += 3)
        ForEachRowPart(*project.listRow[i], [&own](RowData& part) { own.push_back(&part); });

    std::vector<BillCodeUse> others;
    for (const auto& main : project.listRow)
        ForEachRowPart(static_cast<const RowData&>(*main), [&](const RowData& part) {
            if (!part.strQingdanCode.empty() && std::find(own.begin(), own.end(), &part) == own.end())
                others.push_back({part.strQingdanCode, part.strDanwei, part.strNeirong});
        });
    const char* const picks[] = {"011302001", "030412001", "011302001005", "011302001", "03B001", "030412001"};
    ProjectBillCodes codes(project, own);
    std::vector<std::string> given;
    given.reserve(own.size());  // `earlier` views them
    std::vector<BillCodeUse> earlier;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const RowData& part = *own[i];
        const char* picked = picks[i % std::size(picks)];
        std::vector<BillCodeUse> seen = earlier;
        seen.insert(seen.end(), others.begin(), others.end());
        const std::string expected = SerialBillCode(picked, part.strDanwei, part.strNeirong, part.strQingdanCode, seen);
        given.push_back(codes.Give(picked, part));
        EXPECT_EQ(given.back(), expected) << "row " << i << " picking " << picked;
        earlier.push_back({given.back(), part.strDanwei, part.strNeirong});
    }
    EXPECT_EQ(ProjectBillCode("011302001", *own[1], project, own),
              SerialBillCode("011302001", own[1]->strDanwei, own[1]->strNeirong, own[1]->strQingdanCode, others));
}

TEST(BillCode, ATwelveDigitCodeStandsForItsNineDigitItem)
{
    EXPECT_EQ(BillItemCode("011302001003"), "011302001");
    EXPECT_EQ(BillItemCode("011302001"), "011302001");
    EXPECT_EQ(BillItemCode("2-4"), "2-4");
    EXPECT_EQ(BillItemCode(""), "");
}

}  // namespace
