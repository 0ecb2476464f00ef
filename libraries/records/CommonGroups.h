// Common groups: main items the estimator uses again and again, each stored
// with the related items that come with it, per project type, in the
// common-groups database "配置/Changyong.cy" of the program folder (a
// SQLite file made from the seed "Changyong.cy"; the data-add page copies
// it in place before the dialog opens). No window code: the dialog
// (DialogChangyong.h) keeps these records behind its grid rows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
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
