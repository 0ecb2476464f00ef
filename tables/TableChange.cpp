/*
 * Writes column changes of project rows to the database and copies them into the row objects once
 * the transaction is committed. MakeTableChange wraps that step, turns a standard exception from
 * it into one message and a false result, and otherwise hands the changed rows to ShowTableChange.
 * Callers that use StoreTableChange directly have to catch its exceptions and announce the rows
 * themselves.
 */
#include "tables/TableChange.h"

#include "Ordaline/ColumnSetters.h"
#include "Ordaline/ManageFile.h"
#include "Ordaline/Records.h"
#include "platform/Message.h"
#include "platform/Sqlite.h"
#include "settings/store/ProgramState.h"
#include "tables/TableFrame.h"
#include "ui/WindowSlots.h"

#include <wx/string.h>

#include <cstddef>
#include <stdexcept>
#include <unordered_set>

std::string_view RowColumnOf(std::string RowData::*field)
{
    for (const auto& column : kSettableRowColumns)
        if (column.text == field)
            return column.name;
    throw std::invalid_argument("row field not settable");
}

void StoreTableChange(Project& project, const TableChange& change)
{
    platform::Database& db = project.Db();
    ManageFile store;
    platform::Transaction transaction(db);
    if (change.records)
        change.records(db);
    // A row's columns that follow one another are one statement.
    std::vector<ColumnValue> values;
    // The inner loop moves i on, so the outer one has no step. Changes listed for rows A, A, B, A
    // make three statements, as only neighbours are joined.
    for (std::size_t i = 0; i < change.rows.size();) {
        RowData* row = change.rows[i].row;
        if (!row)
            throw std::invalid_argument("change of no row");
        values.clear();
        for (; i < change.rows.size() && change.rows[i].row == row; ++i) {
            const RowColumnChange& one = change.rows[i];
            // Points into change.rows instead of copying the text; change must stay unaltered
            // until the statement has run.
            values.push_back({one.column, one.stored ? &*one.stored : &one.value});
        }
        store.Access_SetRowColumns(db, values, *row);
    }
    transaction.Commit();
    // Every column was accepted by the store, which takes the same table:
    // memory accepts them too.
    for (const RowColumnChange& one : change.rows)
        SetRowColumnValue(*one.row, one.column, one.value);
    if (change.after)
        change.after();
}

bool MakeTableChange(Project* project, const TableChange& change, CTableFrame* here, wxWindow* parent,
                     const wxString& failure)
{
    try {
        // Thrown inside the try so that a missing project takes the same path as a refusing store.
        if (!project)
            throw std::runtime_error("没有打开工程。");
        StoreTableChange(*project, change);
    } catch (const std::exception& e) {
        platform::ShowFailure(parent, failure, e);
        return false;
    }
    // A change of records alone ends here: no drawing is redrawn and no refresh requested.
    if (change.rows.empty())
        return true;
    std::vector<RowData*> rows;
    // A row changed in several columns is reported once, at the place of its first change.
    std::unordered_set<const RowData*> listed;
    for (const RowColumnChange& one : change.rows)
        if (listed.insert(one.row).second)
            rows.push_back(one.row);
    ShowTableChange(*project, rows, here);
    return true;
}

void ShowTableChange(const Project& project, const std::vector<RowData*>& rows, CTableFrame* here)
{
    openers::ShowRowsInDrawings(project, rows);
    if (here)
        here->RowsChangedHere();
    else
        Program().RequestTableRefresh();
}
