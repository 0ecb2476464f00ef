/*
 * Loads and stores groups made of a main item and its related items, kept apart by project type in
 * the tables Zhuxiang and Xiangguanxiang. A related row finds its main row through iZhuCount,
 * which holds the main row's iCount. Groups also exist as plain values without numbers or parent
 * pointers; CommonGroupValue and CommonGroupRecord convert between the two forms. CommonGroupOwner
 * works on the values: it opens the database for each call, merges a list change into what is
 * stored, rewrites that project type and then tells its listeners.
 */
#include "libraries/records/CommonGroups.h"

#include "platform/ProgramFolder.h"
#include "platform/Sqlite.h"

namespace fs = std::filesystem;

fs::path CommonGroupsPath(const fs::path& programFolder)
{
    return programFolder / platform::Utf8Path("配置") / "Changyong.cy";
}

platform::Database OpenCommonGroups(const fs::path& file)
{
    return platform::Database::Open(file, platform::OpenMode::ReadWrite);
}

// Reads the main rows first and then the related rows of each group. Since related rows are found
// by iCount, that number has to be unique within a project type, or two groups would receive the
// same related items.
std::vector<std::unique_ptr<ZUHE_DATA>> ReadCommonGroups(platform::Database& db, const std::string& projectType)
{
    std::vector<std::unique_ptr<ZUHE_DATA>> groups;
    // Rows with equal iShunxu fall back to their stored order, so the result is the same on each
    // read.
    auto mains = db.Prepare(
        "SELECT iCount, iShunxu, strTezheng, strMingcheng, strGuige, strGuize, strDanwei, strQingdan, strDinge, "
        "strXiaoshu, strDingeCode, strQingdanCode FROM Zhuxiang WHERE strProjectType = ? ORDER BY iShunxu, rowid");
    mains.BindAll(projectType);
    while (mains.Step()) {
        auto group = std::make_unique<ZUHE_DATA>();
        group->iCount = mains.GetInt("iCount");
        group->iShunxu = mains.GetInt("iShunxu");
        group->strTezheng = mains.GetText("strTezheng");
        group->strMingcheng = mains.GetText("strMingcheng");
        group->strGuige = mains.GetText("strGuige");
        group->strGuize = mains.GetText("strGuize");
        group->strDanwei = mains.GetText("strDanwei");
        group->strQingdan = mains.GetText("strQingdan");
        group->strDinge = mains.GetText("strDinge");
        group->strXiaoshu = mains.GetText("strXiaoshu");
        group->strDingeCode = mains.GetText("strDingeCode");
        group->strQingdanCode = mains.GetText("strQingdanCode");
        groups.push_back(std::move(group));
    }
    auto children = db.Prepare(
        "SELECT iCount, strTezheng, strMingcheng, strGuige, strGuize, strDanwei, strQingdan, strDinge, strDingeCode, "
        "strQingdanCode FROM Xiangguanxiang WHERE iZhuCount = ? AND strProjectType = ? ORDER BY rowid");
    // One prepared statement is bound anew for each group's number.
    for (auto& group : groups) {
        children.BindAll(group->iCount, projectType);
        while (children.Step()) {
            auto child = std::make_unique<ZUHE_DATA_CHILD>();
            child->iCount = children.GetInt("iCount");
            child->strTezheng = children.GetText("strTezheng");
            child->strMingcheng = children.GetText("strMingcheng");
            child->strGuige = children.GetText("strGuige");
            child->strGuize = children.GetText("strGuize");
            child->strDanwei = children.GetText("strDanwei");
            child->strQingdan = children.GetText("strQingdan");
            child->strDinge = children.GetText("strDinge");
            child->strDingeCode = children.GetText("strDingeCode");
            child->strQingdanCode = children.GetText("strQingdanCode");
            // A plain pointer back to the parent, which owns the child. It survives growth of the
            // list because the group itself is on the heap and only its unique_ptr moves.
            child->pZhuxiang = group.get();
            group->listChildren.push_back(std::move(child));
        }
    }
    return groups;
}

// Replaces the groups of one project type and leaves those of other types alone. The numbers held
// in the records are ignored: groups with iCount 4, 9 and 2 are stored as 1, 2 and 3 in list
// order, and their related rows get the same new numbers in iZhuCount.
void WriteCommonGroups(platform::Database& db, const std::string& projectType,
                       const std::vector<const ZUHE_DATA*>& groups)
{
    platform::Transaction tx(db);
    // Both deletions filter by project type because the two tables hold all types together.
    db.Prepare("DELETE FROM Xiangguanxiang WHERE strProjectType = ?").BindAll(projectType).Run();
    db.Prepare("DELETE FROM Zhuxiang WHERE strProjectType = ?").BindAll(projectType).Run();
    auto main = db.Prepare(
        "INSERT INTO Zhuxiang (iCount, iShunxu, strTezheng, strMingcheng, strGuige, strGuize, strDanwei, strQingdan, "
        "strDinge, strXiaoshu, strDingeCode, strQingdanCode, strProjectType) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto related = db.Prepare(
        "INSERT INTO Xiangguanxiang (iCount, iZhuCount, strTezheng, strMingcheng, strGuige, strGuize, strDanwei, "
        "strQingdan, strDinge, strDingeCode, strQingdanCode, strProjectType) "
        "VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int number = 0;
    for (const ZUHE_DATA* group : groups) {
        ++number;
        // The number goes into iCount as the key for the related rows and into iShunxu as the sort
        // position.
        main.BindAll(number, number, group->strTezheng, group->strMingcheng, group->strGuige, group->strGuize,
                     group->strDanwei, group->strQingdan, group->strDinge, group->strXiaoshu, group->strDingeCode,
                     group->strQingdanCode, projectType)
            .Run();
        for (const auto& child : group->listChildren)
            related
                .BindAll(number, child->strTezheng, child->strMingcheng, child->strGuige, child->strGuize,
                         child->strDanwei, child->strQingdan, child->strDinge, child->strDingeCode,
                         child->strQingdanCode, projectType)
                .Run();
    }
    tx.Commit();
}

// The positions used here are a contract with CommonGroupRecord and must change in both together.
// A main item has ten texts and a related item nine, as strXiaoshu exists for the main item alone;
// strDingeCode is therefore at index 8 in the main list but at 7 in a related one. The numbers
// iCount and iShunxu are not carried over.
CommonGroup CommonGroupValue(const ZUHE_DATA& g)
{
    CommonGroup value;
    value.main = {g.strTezheng, g.strMingcheng, g.strGuige,    g.strQingdan,   g.strDinge,
                  g.strDanwei,  g.strGuize,     g.strXiaoshu,  g.strDingeCode, g.strQingdanCode};
    for (const auto& c : g.listChildren)
        value.related.push_back({c->strTezheng, c->strMingcheng, c->strGuige, c->strQingdan, c->strDinge,
                                 c->strDanwei, c->strGuize, c->strDingeCode, c->strQingdanCode});
    return value;
}

// Rebuilds a record from its value, using the given number as both key and sort position. Related
// items keep the iCount their type starts with, which WriteCommonGroups does not read.
std::unique_ptr<ZUHE_DATA> CommonGroupRecord(const CommonGroup& value, int number)
{
    auto g = std::make_unique<ZUHE_DATA>();
    g->iCount = g->iShunxu = number;
    const auto& m = value.main;
    g->strTezheng = m[0];
    g->strMingcheng = m[1];
    g->strGuige = m[2];
    g->strQingdan = m[3];
    g->strDinge = m[4];
    g->strDanwei = m[5];
    g->strGuize = m[6];
    g->strXiaoshu = m[7];
    g->strDingeCode = m[8];
    g->strQingdanCode = m[9];
    for (const auto& r : value.related) {
        auto c = std::make_unique<ZUHE_DATA_CHILD>();
        c->strTezheng = r[0];
        c->strMingcheng = r[1];
        c->strGuige = r[2];
        c->strQingdan = r[3];
        c->strDinge = r[4];
        c->strDanwei = r[5];
        c->strGuize = r[6];
        c->strDingeCode = r[7];
        c->strQingdanCode = r[8];
        // Stays valid after the return, which hands over ownership without moving the group in
        // memory.
        c->pZhuxiang = g.get();
        g->listChildren.push_back(std::move(c));
    }
    return g;
}

namespace {

std::vector<CommonGroup> GroupValues(platform::Database& db, const std::string& projectType)
{
    std::vector<CommonGroup> values;
    for (const auto& group : ReadCommonGroups(db, projectType))
        values.push_back(CommonGroupValue(*group));
    return values;
}

}  // namespace

fs::path CommonGroupOwner::File() const
{
    // The folder is asked for on each call, so a changed program folder takes effect at the next
    // read or write.
    return CommonGroupsPath(m_programFolder());
}

std::vector<CommonGroup> CommonGroupOwner::Read(const std::string& projectType)
{
    platform::Database db = OpenCommonGroups(File());
    return GroupValues(db, projectType);
}

// Applies a change to the list as it is stored now, not to a copy the caller read earlier. Reading
// and rewriting share one transaction, so the stored list and the change stay matched.
void CommonGroupOwner::Write(const std::string& projectType, const ListChange<CommonGroup>& change)
{
    {
        // The enclosing block ends the transaction and closes the database before the listeners
        // are told, so they can open the file themselves.
        platform::Database db = OpenCommonGroups(File());
        platform::Transaction tx(db);
        // Read even for no change, so that a file that holds no groups is
        // refused all the same.
        const std::vector<CommonGroup> stored = GroupValues(db, projectType);
        // Leaves the whole method, so an empty change writes nothing and tells nobody.
        if (change.Empty())
            return;
        const std::vector<CommonGroup> after = ApplyListChange(stored, change);
        // records owns the rebuilt groups, while groups holds the plain pointers WriteCommonGroups
        // expects; records must live until that call is done.
        std::vector<std::unique_ptr<ZUHE_DATA>> records;
        std::vector<const ZUHE_DATA*> groups;
        for (const CommonGroup& group : after) {
            // The size is taken before the new record is added, so the first group gets number 1,
            // the second 2.
            records.push_back(CommonGroupRecord(group, static_cast<int>(records.size()) + 1));
            groups.push_back(records.back().get());
        }
        WriteCommonGroups(db, projectType, groups);
        tx.Commit();
    }
    // Reached only after the commit; an exception above skips it, and listeners do not hear of a
    // change that was not stored.
    m_told.Tell(projectType);
}
