// The assignment templates: categories of rules that give the summary rows of
// a quantity table their bill and norm codes, kept in "ZiDongDuiying.zd" of
// the program folder (tables Data_Leibie and Data_Duiying, every column a
// text). The editor (libraries/DialogZidongDinge.h) keeps them, the table
// view's assignment (tables/fill/AutoAssign.h) applies them.
#pragma once

#include "platform/Sqlite.h"

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class JinduState;

// One rule, its seven texts in the order of the table's columns.
struct ZIDONG_QD_DE {
    std::string strData;         // 关键字: keywords separated by ";"
    std::string strQingdanNum;   // the bill code a matched row takes
    std::string strQingdanName;  // 清单名称
    std::string strDataDinge;    // 定额关键字: the text sought in the norm library
    std::string strTiaojian;     // 条件: how the numbers pick one norm candidate
    std::string strVal;          // 唯一数据对应: a fixed norm code
    std::string strFenwei;       // 查找范围: volume, or volume￥chapter, or volume￥chapter￥item

    // The texts in column order (editor columns 2 to 8).
    std::array<std::string*, 7> Texts();
    std::array<const std::string*, 7> Texts() const;
};

// One category with its rules in order.
struct ZIDONG_QD_DE_FENLEI {
    std::string strLeibie;
    std::vector<std::unique_ptr<ZIDONG_QD_DE>> listRule;
};

using AutoAssignTemplates = std::vector<std::unique_ptr<ZIDONG_QD_DE_FENLEI>>;

// A file that is not an assignment template database (no tables
// Data_Leibie and Data_Duiying with their columns, or not a database).
class AutoAssignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file name of the assignment templates in the program folder.
inline constexpr std::string_view kAutoAssignDatabaseName = "ZiDongDuiying.zd";

// <program folder>/ZiDongDuiying.zd.
std::filesystem::path AutoAssignDatabasePath();

// Opens the templates read-write (never creating the file). Throws
// AutoAssignFileError when the file is missing or is not one.
platform::Database OpenAutoAssignDatabase(const std::filesystem::path& file);
// Throws AutoAssignFileError unless `file` is a database holding both
// tables with all their columns, platform::DamagedDatabaseError when any of
// its pages is damaged; opens it read-only and writes nothing. The check of
// the pages reports to `progress` and stops at its cancel
// (platform::CheckDatabaseFileWhole).
void CheckAutoAssignFile(const std::filesystem::path& file, JinduState* progress = nullptr);

// The category names in stored order.
std::vector<std::string> ReadAutoAssignCategories(platform::Database& db);
// The rules of the named categories, category after category in the order
// given, each category's rules in stored order.
std::vector<ZIDONG_QD_DE> ReadAutoAssignRules(platform::Database& db, const std::vector<std::string>& categories);
// Every category with its rules (a name stored twice is read once).
AutoAssignTemplates ReadAutoAssignTemplates(platform::Database& db);
// Replaces both tables with the categories and rules in order, in one
// transaction: on failure the stored templates stay as they were.
void WriteAutoAssignTemplates(platform::Database& db, const AutoAssignTemplates& templates);
