/*
 * Gathers an action's effects as copied records and queued steps, then plays them out in two
 * calls. Write sends them to the database and leaves the plan and memory as they are; Give moves
 * them into memory, runs the queued steps and empties the plan. Write must come first, since
 * nothing is left to store after Give.
 */
#include "tables/reconcile/ReconcileChange.h"

#include "platform/Sqlite.h"

#include <utility>

ReconcileChange::EditedRow& ReconcileChange::EditOf(DUILIANG_ROW& row)
{
    const auto [at, added] = m_rowIndex.try_emplace(&row, m_rows.size());
    if (added)
        m_rows.push_back({&row, static_cast<const ReconcileRowRecord&>(row)});
    return m_rows[at->second];
}

// The reference holds only until another row is first edited or stored, as m_rows may then move
// its records.
ReconcileRowRecord& ReconcileChange::Edit(DUILIANG_ROW& row)
{
    return EditOf(row).record;
}

void ReconcileChange::Store(DUILIANG_ROW& row)
{
    // Write reads the record only when it runs, so edits made after this call are stored too.
    EditOf(row).stored = true;
}

const ReconcileRowRecord& ReconcileChange::Seen(const DUILIANG_ROW& row) const
{
    const auto at = m_rowIndex.find(&row);
    return at == m_rowIndex.end() ? row : m_rows[at->second].record;
}

const std::string* ReconcileChange::NameSpecKeyOf(const NameSpecMap& stored, const std::string& ownName,
                                                  const std::string& ownLocation) const
{
    // Keys in the plan are skipped, their stored texts being out of date: one changed from own
    // name A to B is found for B by the second loop, not for A.
    for (const auto& [key, correspondence] : stored)
        if (!m_nameSpecs.contains(key) && correspondence->strMing == ownName && correspondence->strGui == ownLocation)
            return &key;
    for (const auto& [key, correspondence] : m_nameSpecs)
        if (correspondence && correspondence->strMing == ownName && correspondence->strGui == ownLocation)
            return &key;
    return nullptr;
}

void ReconcileChange::SetNameSpec(const std::string& key, const BIDUI_MING_GUI& correspondence)
{
    m_nameSpecs[key] = correspondence;
    m_writes.push_back([key, correspondence](platform::Database& db) {
        ManageFile().Access_SaveNameSpecCorrespondence(db, key, correspondence);
    });
}

void ReconcileChange::DeleteNameSpec(const std::string& key)
{
    // Kept as an empty entry, not erased, so that NameSpecKeyOf passes over the stored one and
    // Give removes it.
    m_nameSpecs[key] = std::nullopt;
    DeleteCorrespondence("项目名称", key);
}

void ReconcileChange::SaveGroup(const std::string& kind, const std::string& submitted, const std::string& own,
                                const std::string& previous)
{
    m_writes.push_back([=](platform::Database& db) {
        ManageFile().Access_SaveGroupCorrespondence(db, kind, submitted, own, previous);
    });
}

void ReconcileChange::DeleteCorrespondence(const std::string& kind, const std::string& value)
{
    m_writes.push_back(
        [kind, value](platform::Database& db) { ManageFile().Access_DeleteCorrespondence(db, kind, value); });
}

void ReconcileChange::Then(std::function<void()> show)
{
    m_then.push_back(std::move(show));
}

bool ReconcileChange::Empty() const
{
    // m_nameSpecs needs no test, since each change to it also queues a write.
    return m_rows.empty() && m_writes.empty() && m_then.empty();
}

void ReconcileChange::Write(platform::Database& db) const
{
    for (const auto& write : m_writes)
        write(db);
    ManageFile store;
    for (const EditedRow& edited : m_rows)
        if (edited.stored)
            store.Access_UpdateReconcileRow(db, edited.record);
}

void ReconcileChange::Give(NameSpecMap& nameSpecs)
{
    // Only the record part is replaced; what DUILIANG_ROW adds to it stays.
    for (EditedRow& edited : m_rows)
        static_cast<ReconcileRowRecord&>(*edited.row) = std::move(edited.record);
    for (auto& [key, correspondence] : m_nameSpecs) {
        if (!correspondence) {
            nameSpecs.erase(key);
            continue;
        }
        auto& kept = nameSpecs[key];
        if (!kept)
            kept = std::make_unique<BIDUI_MING_GUI>();
        *kept = std::move(*correspondence);
    }
    for (const auto& show : m_then)
        show();
    m_rows.clear();
    m_rowIndex.clear();
    m_nameSpecs.clear();
    m_writes.clear();
    m_then.clear();
}
