/*
 * Sorts items by writing them to a scratch table and reading their numbers back through an ORDER
 * BY with a collation registered on the same connection. Columns, keys and value counts are
 * checked before the database is touched; then emptying, filling and reading run in one
 * transaction. The rows of one ordering stay in the table until the next call deletes them.
 */
#include "tables/fill/ScratchOrder.h"

#include "platform/Sqlite.h"
#include "tables/fill/SummaryEntries.h"
#include "platform/TextOrder.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The columns an ordering fills besides the number iCount.
constexpr std::array<std::string_view, 11> kScratchColumns = {
    "strFenbu",  "strBuwei",   "strXitong",  "strDinge",  "strMingcheng", "strGuige",
    "strDanwei", "strQingdan", "strTezheng", "strYongtu", "fFudian"};

// Column names are pasted into the SQL text, where parameters cannot stand, so a name outside the
// fixed list must be stopped here.
void CheckScratchColumns(std::span<const std::string> names)
{
    for (const std::string& name : names)
        if (std::find(kScratchColumns.begin(), kScratchColumns.end(), name) == kScratchColumns.end())
            throw std::invalid_argument("not a column an ordering may fill: " + name);
}

}  // namespace

std::vector<int> OrderThroughScratchTable(platform::Database& settings, std::span<const std::string> columns,
                                          const std::vector<ScratchItem>& items, std::span<const std::string> keys,
                                          ScratchTextOrder texts)
{
    CheckScratchColumns(columns);
    CheckScratchColumns(keys);
    // A shorter item would otherwise leave parameters of its insert without a value of its own.
    for (const ScratchItem& item : items)
        if (item.values.size() != columns.size())
            throw std::invalid_argument("an item's values do not match the ordering's columns");

    std::vector<int> ids;
    ids.reserve(items.size());
    for (const ScratchItem& item : items)
        ids.push_back(item.id);

    // The collation has to be registered before the SELECT that names it is prepared.
    const char* collation = "GBK";
    if (texts == ScratchTextOrder::GroupValues) {
        collation = "GROUPVALUES";
        platform::RegisterCollation(settings, collation, CompareGroupValues);
    } else {
        platform::RegisterGbkCollation(settings);
    }
    platform::Transaction transaction(settings);
    settings.Execute("DELETE FROM Linshi_Paixu");
    // Nothing to sort: the given order is the answer, but the emptied table is still committed.
    if (items.size() < 2 || keys.empty()) {
        transaction.Commit();
        return ids;
    }

    std::string names = "iCount";
    std::string parameters = "?";
    for (const std::string& column : columns) {
        names += "," + column;
        parameters += ",?";
    }
    auto insert = settings.Prepare("INSERT INTO Linshi_Paixu (" + names + ") VALUES (" + parameters + ")");
    for (const ScratchItem& item : items) {
        insert.Reset();
        insert.Bind(1, item.id);
        // Parameter 1 is the item's number, so its values start at 2, in the order of the columns.
        int index = 1;
        for (const ScratchValue& value : item.values) {
            ++index;
            if (const auto* text = std::get_if<std::string>(&value))
                insert.Bind(index, *text);
            else
                insert.Bind(index, std::get<double>(value));
        }
        insert.Run();
    }

    // The rowid keeps items of equal keys in the order they were given.
    std::string order;
    // The number column sorts without a collation. Keys strFenbu and fFudian under GBK give
    // "strFenbu COLLATE GBK ASC, fFudian ASC, rowid".
    for (const std::string& key : keys)
        order += key + (key == "fFudian" ? std::string(" ASC, ") : " COLLATE " + std::string(collation) + " ASC, ");
    auto select = settings.Prepare("SELECT iCount FROM Linshi_Paixu ORDER BY " + order + "rowid");
    ids.clear();
    while (select.Step())
        ids.push_back(select.GetInt(0));
    transaction.Commit();
    return ids;
}
