// One reconciliation action (a link made from the match tree, a group
// correspondence picked, links or correspondences undone), planned before
// anything changes. The plan holds the submitted rows' records as the action
// leaves them, the correspondences it stores or deletes, and what the window
// shows afterwards; the table window's one change routine (TableChange)
// stores it in one transaction and only then gives memory and grid their new
// state. A refused store so leaves the window exactly as it was.
//
//   ReconcileChange change;
//   change.Edit(submitted).iFlag = 1;      // reads below see the 1
//   change.Store(submitted);
//   change.Then([&] { ShowReconcileLink(submitted, line); });
//   ApplyReconcileChange(change);          // false: one message, nothing changed
#pragma once

#include "Ordaline/ManageFile.h"
#include "tables/fill/SummaryEntries.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Database;
}

class ReconcileChange {
public:
    using NameSpecMap = std::map<std::string, std::unique_ptr<BIDUI_MING_GUI>>;

    // The record of `row` as the action leaves it, copied from the row on
    // first use. Stored with the action only once Store(row) is called: a
    // group remembered in reconciliation against a project lives in memory.
    ReconcileRowRecord& Edit(DUILIANG_ROW& row);
    void Store(DUILIANG_ROW& row);
    // The record as the action leaves it so far.
    const ReconcileRowRecord& Seen(const DUILIANG_ROW& row) const;

    // Name/location correspondences (DL_MingGui) as the action leaves those
    // of `stored`, the view's map: the key of the one that stands for an own
    // name and location (null when none does), one set, one deleted.
    const std::string* NameSpecKeyOf(const NameSpecMap& stored, const std::string& ownName,
                                     const std::string& ownLocation) const;
    void SetNameSpec(const std::string& key, const BIDUI_MING_GUI& correspondence);
    void DeleteNameSpec(const std::string& key);
    // Group correspondences (DL_Buwei and its kin) stored or deleted; the
    // view's maps change in a Then step.
    void SaveGroup(const std::string& kind, const std::string& submitted, const std::string& own,
                   const std::string& previous);
    void DeleteCorrespondence(const std::string& kind, const std::string& value);

    // What the window does once memory holds the action: grid cells, match
    // tree, the view's group maps. Runs in the order given; must not throw.
    void Then(std::function<void()> show);

    bool Empty() const;
    // Every store write of the action, inside the caller's transaction:
    // correspondences in the order given, then the rows stored.
    void Write(platform::Database& db) const;
    // Memory takes the action: the records, the name/location map of the
    // view, then the Then steps.
    void Give(NameSpecMap& nameSpecs);

private:
    struct EditedRow {
        DUILIANG_ROW* row;
        ReconcileRowRecord record;
        bool stored = false;
    };
    EditedRow& EditOf(DUILIANG_ROW& row);

    std::vector<EditedRow> m_rows;
    std::unordered_map<const DUILIANG_ROW*, std::size_t> m_rowIndex;
    // Key → the correspondence as the action leaves it (nullopt: deleted).
    std::map<std::string, std::optional<BIDUI_MING_GUI>> m_nameSpecs;
    std::vector<std::function<void(platform::Database&)>> m_writes;
    std::vector<std::function<void()>> m_then;
};
