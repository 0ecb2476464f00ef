// Common groups: main items the estimator uses again and again, each stored
// with the related items that come with it, per project type, in the
// common-groups database "配置/Changyong.cy" of the program folder (a
// SQLite file made from the seed "Changyong.cy"; the data-add page copies
// it in place before the dialog opens). No window code: the dialog
// (DialogChangyong.h) keeps these records behind its grid rows.
//
// The groups have one owner for the whole program
// (Program().CommonGroups()): every window reads them there and saves what
// its user changed (groups added, removed, changed, moved: a ListChange of
// CommonGroup values), never its list whole; the owner makes the change on
// what is stored at that moment, in one transaction, and tells every
// window, so a save in one window never puts back what another saved.
//
//   CommonGroupOwner& owner = Program().CommonGroups();
//   const std::vector<CommonGroup> read = owner.Read(type);
//   owner.Write(type, ListChangeBetween(read, edited));   // throws
#pragma once

#include "Ordaline/ListChange.h"
#include "platform/Listeners.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

struct ZUHE_DATA;

// One related item of a group.
struct ZUHE_DATA_CHILD {
    int iCount = 0;
    std::string strTezheng;   // 特征
    std::string strMingcheng; // 项目名称
    std::string strGuige;     // 项目位置
    std::string strQingdan;   // 扣减 (a formula)
    std::string strDinge;     // 增量 (a formula)
    std::string strDanwei;    // 单位
    std::string strGuize;     // 计算规则
    // The norm and bill codes of the library item it was picked from; never
    // its 增量 or 扣减.
    std::string strDingeCode;
    std::string strQingdanCode;
    ZUHE_DATA* pZhuxiang = nullptr;
};

// One main item of a group; it owns its related items.
struct ZUHE_DATA {
    int iCount = 0;
    int iShunxu = 0;
    std::string strTezheng;
    std::string strMingcheng;
    std::string strGuige;
    std::string strQingdan;
    std::string strDinge;
    std::string strDanwei;
    std::string strGuize;
    std::string strXiaoshu;   // 小数点
    std::string strDingeCode;
    std::string strQingdanCode;
    std::vector<std::unique_ptr<ZUHE_DATA_CHILD>> listChildren;
};

// "配置/Changyong.cy" under the program folder.
std::filesystem::path CommonGroupsPath(const std::filesystem::path& programFolder);

// Opens the common-groups database, which must exist; throws DbError for a
// missing or foreign file.
platform::Database OpenCommonGroups(const std::filesystem::path& file);

// The groups of one project type in their stored order, each with its
// related items in the order they were written.
std::vector<std::unique_ptr<ZUHE_DATA>> ReadCommonGroups(platform::Database& db, const std::string& projectType);

// Replaces the groups of one project type in one transaction: the main items
// numbered 1, 2, … in the given order (iCount and iShunxu alike), each with
// its related items in list order (iCount 0, iZhuCount the main item's
// number). A failure throws and leaves the stored groups as they were.
void WriteCommonGroups(platform::Database& db, const std::string& projectType,
                       const std::vector<const ZUHE_DATA*>& groups);

// A group as a value, what a save compares: the main item's texts (特征,
// 项目名称, 项目位置, 扣减, 增量, 单位, 计算规则, 小数点, norm code, bill
// code) and each related item's (the same but 小数点), in list order.
struct CommonGroup {
    std::array<std::string, 10> main;
    std::vector<std::array<std::string, 9>> related;
    bool operator==(const CommonGroup&) const = default;
};

CommonGroup CommonGroupValue(const ZUHE_DATA& group);
// A record of the value, numbered `number` (iCount and iShunxu alike).
std::unique_ptr<ZUHE_DATA> CommonGroupRecord(const CommonGroup& group, int number);

class CommonGroupOwner {
public:
    // The program folder is asked of the program state each time, which
    // knows it only once the program has started.
    explicit CommonGroupOwner(std::function<std::filesystem::path()> programFolder)
        : m_programFolder(std::move(programFolder))
    {
    }
    CommonGroupOwner(const CommonGroupOwner&) = delete;
    CommonGroupOwner& operator=(const CommonGroupOwner&) = delete;

    // "配置/Changyong.cy" of the program folder.
    std::filesystem::path File() const;
    // The groups of the project type as stored now; throws DbError for a
    // missing or foreign file.
    std::vector<CommonGroup> Read(const std::string& projectType);
    // The user's change made on what is stored at this moment, in one
    // transaction; then every listener is told the project type. Nothing
    // is written (and nobody told) for an empty change, but a file that
    // holds no groups throws all the same. A failure throws and leaves the
    // stored groups as they were.
    void Write(const std::string& projectType, const ListChange<CommonGroup>& change);

    int Listen(std::function<void(const std::string&)> listener) { return m_told.Listen(std::move(listener)); }
    void Forget(int id) { m_told.Forget(id); }

private:
    std::function<std::filesystem::path()> m_programFolder;
    Listeners<const std::string&> m_told;
};
