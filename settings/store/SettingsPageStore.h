// What the settings window's pages write into the settings database beyond
// the one-row tables of ManageFile. Each call is one transaction: a failure
// throws platform::DbError and leaves the table as it was; the settings
// block is changed only after the commit.
#pragma once

#include "settings/store/AppSettings.h"
#include "platform/Sqlite.h"

#include <array>
#include <string>
#include <vector>

namespace settingsdb {

// The one-row switch tables of the table window's pages.
void StoreHuizong(platform::Database& dbSet, const SetHuizong& values);
void StoreTongji(platform::Database& dbSet, const SetTongji& values);
void StoreMingxi(platform::Database& dbSet, const SetMingxi& values);

// Set_Xiala through ManageFile and Set_QingdanDinge, together.
void StoreXiala(platform::Database& dbSet, const SetXiala& xiala, const SetQingdanDinge& qingdanDinge);

// Set_Celiang and Set_SelectCL, together.
void StoreCeliang(platform::Database& dbSet, const SetCeliang& celiang, const SetSelectCL& selectCL);

// Texts are stored as typed (quotes and all).
void StoreBeifen(platform::Database& dbSet, SettingsBlock& settings, const std::string& value);
void StoreTuyuanMoren(platform::Database& dbSet, SettingsBlock& settings, const SetTuyuanMoren& values);

// Set_ColorI becomes exactly ten rows, iI 0 to 9 in that order: the loader
// takes colour n from the n-th row.
void StoreColorI(platform::Database& dbSet, SettingsBlock& settings, const std::array<SetColor, 10>& colours);

// The grouping levels (Set_Fenzu) and sort columns (Set_Paixu), in order.
void StoreFenzu(platform::Database& dbSet, SettingsBlock& settings, const std::vector<std::string>& levels);
void StorePaixu(platform::Database& dbSet, SettingsBlock& settings, const std::vector<std::string>& columns);

// One calculation rule of a project type (Set_Guize).
struct RuleEntry {
    std::string strGuize;
    std::string strFlag;    // "主项" or "相关项"
    std::string strBeizhu;
    bool operator==(const RuleEntry&) const = default;
};
// The rules of a project type, in stored order.
std::vector<RuleEntry> ReadRules(platform::Database& dbSet, const std::string& type);
// Replaces the rules of that project type; other types' rules stay.
void StoreRules(platform::Database& dbSet, const std::string& type, const std::vector<RuleEntry>& rules);

}  // namespace settingsdb
