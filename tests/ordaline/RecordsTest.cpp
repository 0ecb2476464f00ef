// The row table's lookups by row id stay right while the list changes
// under them: rows appended, taken out one by one or many at once, and a
// row given another id. A copy of a row takes exactly the fields it names.
#include "Ordaline/Records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

RowData* Append(TableClass& table, int id)
{
    auto row = std::make_unique<RowData>();
    row->iCount = id;
    table.listRow.push_back(std::move(row));
    return table.listRow.back().get();
}

std::vector<int> Ids(const TableClass& table)
{
    std::vector<int> ids;
    for (const auto& row : table.listRow)
        ids.push_back(row->iCount);
    return ids;
}

}  // namespace

TEST(RowTable, FindRowFollowsTheListAsItChanges)
{
    TableClass table;
    std::vector<RowData*> rows;
    for (int id = 1; id <= 6; ++id)
        rows.push_back(Append(table, id * 10));
    EXPECT_EQ(table.FindRow(30), rows[2]);
    EXPECT_EQ(table.FindRow(35), nullptr);

    // Taken out: the lookups of the rows after it still answer.
    EXPECT_EQ(table.RemoveVal(rows[1]).get(), rows[1]);
    EXPECT_EQ(table.FindRow(20), nullptr);
    EXPECT_EQ(table.FindRow(60), rows[5]);
    // Appended after the index was built, and a row given a new id.
    RowData* late = Append(table, 70);
    EXPECT_EQ(table.FindRow(70), late);
    rows[3]->iCount = 45;
    EXPECT_EQ(table.FindRow(40), nullptr);
    EXPECT_EQ(table.FindRow(45), rows[3]);
    // A row put in front of the others.
    auto front = std::make_unique<RowData>();
    front->iCount = 5;
    RowData* first = front.get();
    table.listRow.insert(table.listRow.begin(), std::move(front));
    EXPECT_EQ(table.FindRow(5), first);
    EXPECT_EQ(table.FindRow(10), rows[0]);
}

TEST(RowTable, RemoveRowsTakesManyRowsOutInOnePassKeepingTheOrder)
{
    TableClass table;
    std::vector<RowData*> rows;
    for (int id = 1; id <= 8; ++id)
        rows.push_back(Append(table, id));
    RowData stranger;
    const auto taken = table.RemoveRows({rows[6], rows[1], &stranger, rows[2], rows[6]});
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].get(), rows[1]);
    EXPECT_EQ(taken[1].get(), rows[2]);
    EXPECT_EQ(taken[2].get(), rows[6]);
    EXPECT_EQ(Ids(table), (std::vector<int>{1, 4, 5, 6, 8}));
    EXPECT_EQ(table.FindRow(8), rows[7]);
    EXPECT_EQ(table.FindRow(3), nullptr);
    EXPECT_TRUE(table.RemoveRows({}).empty());
    EXPECT_EQ(table.RemoveVal(&stranger), nullptr);
}

namespace {

// Every field of a row by name, so a copy's result reads as the list of
// fields that differ from a new row's.
std::vector<std::pair<RowFields, std::string>> FieldValues(const RowData& r)
{
    using namespace row_fields;
    std::string cl;
    for (int n : r.listCL)
        cl += std::to_string(n) + ",";
    return {
        {kCount, std::to_string(r.iCount)},
        {kQingdan, r.strQingdan},
        {kDinge, r.strDinge},
        {kXitong, r.strXitong},
        {kZhilu, r.strZhilu},
        {kBuwei, r.strBuwei},
        {kNeirong, r.strNeirong},
        {kMingcheng, r.strMingcheng},
        {kGuige, r.strGuige},
        {kXishu, r.strXishu},
        {kDanwei, r.strDanwei},
        {kGong, r.strGong},
        {kYuliu1, r.strYuliu1},
        {kHoudu, r.strHoudu},
        {kDrawName, r.strDrawName},
        {kYuliu2, r.strYuliu2},
        {kXGongshi, r.strXGongshi},
        {kXR, r.strXR},
        {kFenbu, r.strFenbu},
        {kDian, r.strDian},
        {kFlag, r.strFlag},
        {kShunxu, std::to_string(r.iShunxu)},
        {kBeizhu, r.strBeizhu},
        {kYuliu3, r.strYuliu3},
        {kShijian, r.strShijian},
        {kRowColor, std::to_string(r.iRowColor)},
        {kDelFlag, std::to_string(r.iDelFlag)},
        {kXiugai, r.strXiugai},
        {kOldJisuanshi, r.strOldJisuanshi},
        {kOldBeishu, r.strOldBeishu},
        {kDingeCode, r.strDingeCode},
        {kQingdanCode, r.strQingdanCode},
        {kCL, cl},
    };
}

// The fields of `r` that differ from a new row's.
RowFields ChangedFields(const RowData& r)
{
    const RowData fresh;
    const auto now = FieldValues(r);
    const auto before = FieldValues(fresh);
    RowFields changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].second != before[i].second)
            changed |= now[i].first;
    return changed;
}

// A row whose every field holds a value of its own, unlike a new row's.
std::unique_ptr<RowData> FilledRow()
{
    auto r = std::make_unique<RowData>();
    r->iID = 99;
    r->iCount = 7;
    r->iShunxu = 3;
    r->iRowColor = 0x00FF00;
    r->iDelFlag = 2;
    std::string* texts[] = {&r->strQingdan, &r->strDinge,    &r->strXitong,   &r->strZhilu,        &r->strBuwei,
                            &r->strNeirong, &r->strMingcheng, &r->strGuige,   &r->strXishu,        &r->strDanwei,
                            &r->strGong,    &r->strYuliu1,   &r->strHoudu,    &r->strDrawName,     &r->strYuliu2,
                            &r->strXGongshi, &r->strXR,      &r->strFenbu,    &r->strDian,         &r->strFlag,
                            &r->strBeizhu,  &r->strYuliu3,   &r->strShijian,  &r->strXiugai,       &r->strOldJisuanshi,
                            &r->strOldBeishu, &r->strDingeCode, &r->strQingdanCode};
    int n = 0;
    for (std::string* text : texts)
        *text = "t" + std::to_string(++n);
    r->listCL = {4, 5};
    r->AddChild(std::make_unique<RowData>());
    return r;
}

}  // namespace

TEST(RowCopy, EachFieldBitCopiesItsOwnFieldAndNoOther)
{
    const auto source = FilledRow();
    ASSERT_EQ(ChangedFields(*source), row_fields::kAll) << "the source must fill every field";
    for (const auto& [bit, value] : FieldValues(*source)) {
        RowData copy;
        CopyRowFields(copy, *source, bit);
        EXPECT_EQ(ChangedFields(copy), bit) << "field " << value;
    }
}

TEST(RowCopy, CopyingAllFieldsTakesEveryStoredFieldButNotWhereTheRowIs)
{
    const auto source = FilledRow();
    RowData copy;
    CopyRowFields(copy, *source, row_fields::kAll);
    EXPECT_EQ(FieldValues(copy), FieldValues(*source));
    // The record key, the related rows and the parent say where a row is.
    EXPECT_EQ(copy.iID, 0);
    EXPECT_TRUE(copy.listChild.empty());
    EXPECT_EQ(copy.pParent, nullptr);

    // Fields left out keep what the target held.
    RowData kept;
    kept.strGong = "1+2=3";
    CopyRowFields(kept, *source, row_fields::kTexts);
    EXPECT_EQ(kept.strGong, "1+2=3");
    EXPECT_EQ(kept.strMingcheng, source->strMingcheng);
}
