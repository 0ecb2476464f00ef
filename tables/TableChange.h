// The one way the table window changes a project's rows: the store first,
// in one transaction on the project's connection (the one the drawing
// windows write through), then the rows in memory, then every open window
// of the project hears of it. The drawing windows hold these same rows in
// their data tables and undo steps; a change made in any other order left
// memory and store apart when the store refused, or a drawing window
// showing what the store no longer held.
//
//   TableChange change;
//   for (RowData* row : rows)
//       change.rows.push_back({row, "strFlag", "1"});
//   if (!MakeTableChange(project, change, frame, this, wxString::FromUTF8("标记没有保存。")))
//       return;   // one message shown; rows and store as they were
//   ... the grid shows the marks ...
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTableFrame;
class Project;
class RowData;
class wxString;
class wxWindow;

namespace platform {
class Database;
}

// One column of one row: a settable row column (Ordaline/ColumnSetters.h).
struct RowColumnChange {
    RowColumnChange(RowData* row, std::string_view column, std::string value,
                    std::optional<std::string> stored = std::nullopt)
        : row(row), column(column), value(std::move(value)), stored(std::move(stored))
    {
    }
    RowData* row;
    std::string_view column;
    std::string value;                  // what the row holds afterwards
    std::optional<std::string> stored;  // what its record holds, where that differs
};

struct TableChange {
    std::vector<RowColumnChange> rows;
    // The change's other records (a saved order renamed, a confirmed
    // quantity), written in the same transaction before the rows; memory
    // has not changed yet when it runs.
    std::function<void(platform::Database&)> records;
    // What else memory holds of the change (records the window keeps of its
    // own), given once the store took it, after the rows; must not throw.
    std::function<void()> after;
};

// The settable column a row field is stored in; throws std::invalid_argument
// for a field no change may set.
std::string_view RowColumnOf(std::string RowData::*field);

// Stores the change in one transaction on the project's database, then
// gives the rows their values. Throws when the store refuses (a record
// missing counts): rows and store are then as they were.
void StoreTableChange(Project& project, const TableChange& change);

// The project's open windows hear of rows a table window changed, stored
// and in memory: its drawing windows show their lines again, its table
// windows refill when next activated, all but `here` (the window that made
// the change and shows it already; may be null).
void ShowTableChange(const Project& project, const std::vector<RowData*>& rows, CTableFrame* here);

// StoreTableChange, then ShowTableChange of the changed rows. When the
// project is not open or the store refuses: one message (`failure` over
// `parent`), nothing changed, false.
bool MakeTableChange(Project* project, const TableChange& change, CTableFrame* here, wxWindow* parent,
                     const wxString& failure);
