// The row table's lookups by row id stay right while the list changes
// under them: rows appended, taken out one by one or many at once, and a
// row given another id.
#include "Ordaline/Records.h"

#include <gtest/gtest.h>

#include <memory>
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
