// Tables that hold exactly one row (the settings tables): the row is
// rewritten in place, and a table that lost it gets it back, so what was
// written is what the next start reads.
//
//   platform::RewriteOnlyRow(db, "Set_Beishu", {"iBeishu"}, value);
#pragma once

#include "platform/Sqlite.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// UPDATE every row of `table` with the values (bound, in column order), or
// INSERT one row when the table has none; one transaction. Table and column
// names are the program's own constants, never user text. Throws DbError.
template <class... Values>
void RewriteOnlyRow(Database& db, std::string_view table, std::initializer_list<std::string_view> columns,
                    const Values&... values)
{
    static_assert(sizeof...(Values) > 0);
    std::string update = "UPDATE " + std::string(table) + " SET ";
    std::string insert = "INSERT INTO " + std::string(table) + " (";
    std::string marks;
    bool first = true;
    // Appended piece by piece: GCC 12 took `"literal" + std::string` for a
    // copy of more than the address space and warned at -O2.
    for (std::string_view column : columns) {
        const std::string_view comma = first ? "" : ", ";
        update.append(comma).append(column).append("=?");
        insert.append(comma).append(column);
        marks.append(comma).append("?");
        first = false;
    }
    insert += ") VALUES (" + marks + ")";
    Transaction transaction(db);
    db.Prepare(update).BindAll(values...).Run();
    if (db.Changes() == 0)
        db.Prepare(insert).BindAll(values...).Run();
    transaction.Commit();
}

}  // namespace platform
