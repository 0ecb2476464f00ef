// The one owner of the records all windows of a project share: the increment
// variables (ZJ_Leibie, ZJ_Val), the value lists (楼层, 房号, 描述, 高度,
// 倍数, 属性描述, 底图文字查找) and the added main and related items. Every
// window reads them here and changes them by change (added, renamed, removed,
// set; ListChange for the lists), never by handing over the list it once
// read: a change is made on what is stored at the moment of the save, inside
// the writer's transaction, so what another window saved meanwhile stays.
// After the commit the writer tells the owner, which tells every window that
// listens, and each reads again what it shows.
//
//   ProjectRecords& records = RecordsOf(project);
//   const int id = records.Listen([&](SharedRecord what) { ... read again ... });
//   // in the commit object's transaction:
//   records.WriteIncrementEdits(store, db, edits);
//   // after the commit:
//   records.Tell(SharedRecord::IncrementVariables);
#pragma once

#include "calc/IncrementVariables.h"
#include "Ordaline/ListChange.h"
#include "Ordaline/Records.h"
#include "platform/Listeners.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ManageFile;
class Project;
namespace platform {
class Database;
}

// One change of the increment variables, by the names it had when the user
// read them.
struct IncrementEdit {
    enum class Kind {
        AddCategory,      // category
        RenameCategory,   // category → text
        RemoveCategory,   // category with its variables
        AddVariable,      // category, name, text (value), remark
        RenameVariable,   // category, name → text
        SetValue,         // category, name, text
        SetRemark,        // category, name, text
        RemoveVariable,   // category, name
        OrderCategories,  // order: the categories' names as the user left them
        OrderVariables,   // category, order: its variables' names
    };
    Kind kind = Kind::AddCategory;
    std::string category;
    std::string name;
    std::string text;
    std::string remark;
    std::vector<std::string> order;
};

// The variables as stored: each category once, in order; the values grouped
// by category in category order, iShunxu 0, 1, 2, …
struct IncrementTable {
    std::vector<std::string> categories;
    std::vector<ZJ_Val> values;
};

// `table` with the edits made in turn. An edit of a category or variable
// that is no longer there (another window removed or renamed it) changes
// nothing; an added name that is there already takes the added value.
IncrementTable ApplyIncrementEdits(IncrementTable table, const std::vector<IncrementEdit>& edits);

// The project's value lists a user edits as lists (the configuration-list
// manager's seven).
enum class SharedList { Fenbu, Buwei, Yongtu, Liguan, Beishu, Miaoshu, Find };

// What changed, as the windows are told.
enum class SharedRecord { IncrementVariables, ValueList, AddedMainItems, AddedRelatedItems };

using AddedMainItem = std::array<std::string, 5>;      // name, 规格, bill item, norm item, unit
using AddedRelatedItem = std::array<std::string, 8>;   // name, 规格, rule, feature, norm, bill, unit, H

class ProjectRecords {
public:
    explicit ProjectRecords(Project& project) : m_project(project) {}
    ProjectRecords(const ProjectRecords&) = delete;
    ProjectRecords& operator=(const ProjectRecords&) = delete;

    // ---- reads: what is stored now; throw when the store cannot be read --
    IncrementTable Increments();
    std::vector<std::string> Values(SharedList list);
    std::vector<AddedMainItem> AddedMainItems();
    std::vector<AddedRelatedItem> AddedRelatedItems();

    // ---- changes, made in the caller's transaction through its store -----
    void WriteIncrementEdits(ManageFile& store, platform::Database& db, const std::vector<IncrementEdit>& edits);
    void WriteValueChange(ManageFile& store, platform::Database& db, SharedList list,
                          const ListChange<std::string>& change);
    void WriteAddedMainChange(ManageFile& store, platform::Database& db, const ListChange<AddedMainItem>& change);
    void WriteAddedRelatedChange(ManageFile& store, platform::Database& db,
                                 const ListChange<AddedRelatedItem>& change);

    // ---- the windows told, after a change was committed -----------------
    int Listen(std::function<void(SharedRecord)> listener) { return m_told.Listen(std::move(listener)); }
    void Forget(int id) { m_told.Forget(id); }
    void Tell(SharedRecord what) { m_told.Tell(what); }

private:
    Project& m_project;
    Listeners<SharedRecord> m_told;
};

// The project's owner, made on first need.
ProjectRecords& RecordsOf(Project& project);
