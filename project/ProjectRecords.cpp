/*
 * Reads and rewrites the lists kept in a project's database: increment categories with their
 * variables, plain value lists, and added main and related items. Changes arrive as edits or list
 * changes rather than finished lists; each write method reads the stored list again, applies the
 * change and stores the whole result. Increment tables pass through ApplyIncrementEdits on reading
 * as well as writing, so both sides see the same grouping and numbering. The write methods start
 * no transaction themselves and work on the store and database the caller hands in.
 */
#include "project/ProjectRecords.h"

#include "Ordaline/ManageFile.h"
#include "Ordaline/ProjectReads.h"
#include "Ordaline/Records.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using Kind = IncrementEdit::Kind;

// The last value of the category with that name (the one the variable map
// takes), or end.
std::vector<ZJ_Val>::iterator FindValue(std::vector<ZJ_Val>& values, const std::string& category,
                                        const std::string& name)
{
    // Walks backwards, stepping before it looks, so an empty vector goes straight to end. With the
    // same name at positions 0 and 3, position 3 is returned.
    for (auto it = values.end(); it != values.begin();) {
        --it;
        if (it->strLeibie == category && it->strName == name)
            return it;
    }
    return values.end();
}

bool HasCategory(const std::vector<std::string>& categories, const std::string& name)
{
    return std::find(categories.begin(), categories.end(), name) != categories.end();
}

// `names` first in the order given (those that are there), then the others
// as they stood.
template <class T, class NameOf>
void PutInOrder(std::vector<T>& items, const std::vector<std::string>& names, NameOf nameOf)
{
    // Items B, A, C with names C, X, A become C, A, B: X matches nothing and is skipped, and B,
    // which was not named, follows.
    std::vector<T> ordered;
    for (const std::string& name : names) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return nameOf(item) == name; });
        if (found != items.end()) {
            ordered.push_back(std::move(*found));
            // A taken item leaves the list at once, so its moved-from remains are neither matched
            // by a later name nor appended with the rest.
            items.erase(found);
        }
    }
    ordered.insert(ordered.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items = std::move(ordered);
}

void ApplyEdit(IncrementTable& t, const IncrementEdit& e)
{
    auto& values = t.values;
    switch (e.kind) {
    case Kind::AddCategory:
        if (!HasCategory(t.categories, e.category))
            t.categories.push_back(e.category);
        break;
    case Kind::RenameCategory:
        // Renaming to the same name must stop here: the branch below would find the name taken and
        // erase the category itself.
        if (!HasCategory(t.categories, e.category) || e.category == e.text)
            break;
        // A rename onto an existing category merges the two: the old name goes, the existing one
        // keeps its place, and the variables move over below.
        if (HasCategory(t.categories, e.text))
            std::erase(t.categories, e.category);
        else
            std::replace(t.categories.begin(), t.categories.end(), e.category, e.text);
        for (ZJ_Val& v : values)
            if (v.strLeibie == e.category)
                v.strLeibie = e.text;
        break;
    case Kind::RemoveCategory:
        std::erase(t.categories, e.category);
        std::erase_if(values, [&](const ZJ_Val& v) { return v.strLeibie == e.category; });
        break;
    case Kind::AddVariable: {
        if (!HasCategory(t.categories, e.category))
            t.categories.push_back(e.category);
        // A named variable already in the category is updated in place. One without a name is
        // appended each time, so several unnamed ones can stand side by side.
        if (!e.name.empty())
            if (const auto known = FindValue(values, e.category, e.name); known != values.end()) {
                known->strVal = e.text;
                known->strBeizhu = e.remark;
                break;
            }
        // After the category's last variable; the order is put right at the end.
        values.push_back({e.category, e.name, e.text, e.remark, 0});
        break;
    }
    case Kind::RenameVariable:
        // A new name already used in the category leaves the variable as it was, since two equal
        // names would later be merged into one. An empty new name is accepted, because unnamed
        // variables are not merged.
        if (const auto known = FindValue(values, e.category, e.name);
            known != values.end() && (e.text.empty() || FindValue(values, e.category, e.text) == values.end()))
            known->strName = e.text;
        break;
    case Kind::SetValue:
        if (const auto known = FindValue(values, e.category, e.name); known != values.end())
            known->strVal = e.text;
        break;
    case Kind::SetRemark:
        if (const auto known = FindValue(values, e.category, e.name); known != values.end())
            known->strBeizhu = e.text;
        break;
    case Kind::RemoveVariable:
        // Removes every match, not just the last one, so no earlier duplicate comes back into
        // view. An empty name removes all unnamed variables of the category.
        std::erase_if(values, [&](const ZJ_Val& v) { return v.strLeibie == e.category && v.strName == e.name; });
        break;
    case Kind::OrderCategories:
        PutInOrder(t.categories, e.order, [](const std::string& name) -> const std::string& { return name; });
        break;
    case Kind::OrderVariables: {
        // Putting this category's values behind all others does no harm: ApplyIncrementEdits
        // groups by category order afterwards, and only the order within a category carries
        // through.
        std::vector<ZJ_Val> own;
        std::vector<ZJ_Val> others;
        for (ZJ_Val& v : values)
            (v.strLeibie == e.category ? own : others).push_back(std::move(v));
        PutInOrder(own, e.order, [](const ZJ_Val& v) -> const std::string& { return v.strName; });
        others.insert(others.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        values = std::move(others);
        break;
    }
    }
}

}  // namespace

IncrementTable ApplyIncrementEdits(IncrementTable table, const std::vector<IncrementEdit>& edits)
{
    for (const IncrementEdit& edit : edits)
        ApplyEdit(table, edit);
    // Each category once; the values grouped in category order, numbered.
    std::vector<std::string> categories;
    for (std::string& name : table.categories)
        if (!HasCategory(categories, name))
            categories.push_back(std::move(name));
    // A category known only from its values is added at the end; otherwise the grouping below
    // would drop those values.
    for (const ZJ_Val& v : table.values)
        if (!HasCategory(categories, v.strLeibie))
            categories.push_back(v.strLeibie);
    // A variable stored twice is one, where it first stands, with the value
    // and remark stored last (as the variable map reads them).
    std::vector<ZJ_Val> values;
    values.reserve(table.values.size());
    // With categories A, B and values B/x=1, A/y=2, B/x=3, the result is A/y=2 with iShunxu 0 and
    // B/x=3 with iShunxu 1. Numbers run on through the whole table and do not restart per
    // category.
    for (const std::string& category : categories)
        for (const ZJ_Val& v : table.values) {
            if (v.strLeibie != category)
                continue;
            // Unnamed variables skip the merge, so each keeps its own entry.
            if (!v.strName.empty())
                if (const auto known = FindValue(values, v.strLeibie, v.strName); known != values.end()) {
                    known->strVal = v.strVal;
                    known->strBeizhu = v.strBeizhu;
                    continue;
                }
            values.push_back(v);
            values.back().iShunxu = static_cast<int>(values.size()) - 1;
        }
    return {std::move(categories), std::move(values)};
}

namespace {

// With no edits the table is still regrouped and renumbered, so iShunxu follows from the position
// here, not from the stored number.
IncrementTable ReadIncrements(ProjectReads& store, platform::Database& db)
{
    // A category or variable stored twice by earlier saves is read once.
    return ApplyIncrementEdits({store.Access_ReadZJLeibie(db), store.Access_ReadZJVal(db)}, {});
}

// Liguan has its own read and replace calls; the other lists share one call and differ by
// ValueList. A new SharedList value needs a case here and in WriteValueChange.
std::vector<std::string> ReadValues(ManageFile& store, platform::Database& db, SharedList list)
{
    switch (list) {
    case SharedList::Fenbu: return store.Access_ReadValues(db, ValueList::Fenbu);
    case SharedList::Buwei: return store.Access_ReadValues(db, ValueList::Buwei);
    case SharedList::Yongtu: return store.Access_ReadValues(db, ValueList::Yongtu);
    case SharedList::Liguan: return store.Access_ReadLiguan(db);
    case SharedList::Beishu: return store.Access_ReadValues(db, ValueList::Beishu);
    case SharedList::Miaoshu: return store.Access_ReadValues(db, ValueList::Miaoshu);
    case SharedList::Find: return store.Access_ReadValues(db, ValueList::Find);
    }
    return {};
}

}  // namespace

IncrementTable ProjectRecords::Increments()
{
    ProjectReads store;
    return ReadIncrements(store, m_project.Db());
}

std::vector<std::string> ProjectRecords::Values(SharedList list)
{
    ManageFile store;
    return ReadValues(store, m_project.Db(), list);
}

std::vector<AddedMainItem> ProjectRecords::AddedMainItems()
{
    return ProjectReads().Access_ReadQingdanDingeAdded(m_project.Db());
}

std::vector<AddedRelatedItem> ProjectRecords::AddedRelatedItems()
{
    return ProjectReads().Access_ReadXiangguanxiangAdded(m_project.Db());
}

void ProjectRecords::WriteIncrementEdits(ManageFile& store, platform::Database& db,
                                         const std::vector<IncrementEdit>& edits)
{
    // Edits apply to what the database holds now, not to a table the caller read earlier, so
    // entries the edits do not touch keep their stored values. An empty edit list still writes the
    // normalised table back.
    const IncrementTable after = ApplyIncrementEdits(ReadIncrements(store, db), edits);
    store.Access_WriteZJ(db, after.categories, after.values);
}

void ProjectRecords::WriteValueChange(ManageFile& store, platform::Database& db, SharedList list,
                                      const ListChange<std::string>& change)
{
    if (change.Empty())
        return;
    // Reading and replacing must name the same list, or one list would overwrite another.
    const std::vector<std::string> after = ApplyListChange(ReadValues(store, db, list), change);
    switch (list) {
    case SharedList::Fenbu: store.Access_ReplaceValues(db, ValueList::Fenbu, after); break;
    case SharedList::Buwei: store.Access_ReplaceValues(db, ValueList::Buwei, after); break;
    case SharedList::Yongtu: store.Access_ReplaceValues(db, ValueList::Yongtu, after); break;
    case SharedList::Liguan: store.Access_ReplaceLiguan(db, after); break;
    case SharedList::Beishu: store.Access_ReplaceValues(db, ValueList::Beishu, after); break;
    case SharedList::Miaoshu: store.Access_ReplaceValues(db, ValueList::Miaoshu, after); break;
    case SharedList::Find: store.Access_ReplaceValues(db, ValueList::Find, after); break;
    }
}

void ProjectRecords::WriteAddedMainChange(ManageFile& store, platform::Database& db,
                                          const ListChange<AddedMainItem>& change)
{
    // An empty change neither reads nor writes.
    if (!change.Empty())
        store.Access_ReplaceQingdanDingeAdded(db, ApplyListChange(store.Access_ReadQingdanDingeAdded(db), change));
}

void ProjectRecords::WriteAddedRelatedChange(ManageFile& store, platform::Database& db,
                                             const ListChange<AddedRelatedItem>& change)
{
    if (!change.Empty())
        store.Access_ReplaceXiangguanxiangAdded(db,
                                                ApplyListChange(store.Access_ReadXiangguanxiangAdded(db), change));
}

ProjectRecords& RecordsOf(Project& project)
{
    // Created on first use and kept in the project, so later calls return the same object.
    if (!project.records)
        project.records = std::make_shared<ProjectRecords>(project);
    return *project.records;
}
