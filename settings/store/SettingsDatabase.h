// Start-up reading of the settings database "配置/Set.vt" (settings block,
// related items, project register) and of the norm volume list.
//
//   std::vector<std::string> messages = LoadSettingsAndProjects(
//       programFolder, *m_pManageFile, m_dbSet, AppSettings, m_listXgx, m_listProject);
//   for (const auto& text : messages) platform::Inform(platform::ToWx(text));
//   if (auto text = LoadNormVolumes(settingsdb::NormDatabasePath(programFolder), m_listFenlei); !text.empty())
//       platform::Inform(platform::ToWx(text));
//
// Nothing here shows a window: problems come back as texts for the user, so
// the loading runs and is tested without the application object.
#pragma once

#include "settings/store/AppSettings.h"
#include "settings/store/SettingsSchema.h"
#include "platform/Sqlite.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ManageFile;
class Project;
struct Xgx;
struct FENLEI;

// The settings database could not be raised to the current schema; the file
// is left exactly as it was. The text is meant for the user.
class SettingsUpgradeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raises the settings database at `file` to schema version "5": from "3" it
// adds Set_Beifen (one row "不限") and Linshi_Paixu.fFudian, from "4" the
// column; any other version is left alone. Each step is skipped when what it
// adds is already there, and all of it is one transaction.
// Throws SettingsUpgradeError when the file cannot be opened or a step fails.
void UpgradeSettingsSchema(const std::filesystem::path& file);

// Start-up: makes sure "配置/Set.vt" exists under `programFolder` (the folder
// and a copy of the seed "Set.vt" are created when missing; a damaged or
// foreign file is renamed aside and replaced by a fresh copy), upgrades it,
// opens it into `dbSet` for the run and loads `settings`, `listXgx` (in
// iShunxu order) and `listProject` (the registered projects in register
// order, each read with ManageFile::ReadProjectFromFile by store objects for
// the program folder of `store`, a few folders at a time on helper threads).
// Register rows whose folder holds no readable project, or a project without
// a name, are removed from the register.
// The outputs are filled in place: settings keep their values before loading
// where the database has no row, and the lists are appended to.
// Returns the messages to show the user, in order; none on a clean start.
// When the database cannot be opened at all, `dbSet` stays empty, nothing is
// loaded and a message says so.
std::vector<std::string> LoadSettingsAndProjects(const std::filesystem::path& programFolder, ManageFile& store,
                                                 std::optional<platform::Database>& dbSet,
                                                 SettingsBlock& settings,
                                                 std::vector<std::shared_ptr<Xgx>>& listXgx,
                                                 std::vector<std::unique_ptr<Project>>& listProject);

// Reads the norm volumes, their chapters and the chapters' items from the
// norm database `file` into `listFenlei` (appended). A missing file gives no
// volumes and no message; a file that cannot be read gives no volumes and
// the message returned (empty otherwise).
std::string LoadNormVolumes(const std::filesystem::path& file, std::vector<std::unique_ptr<FENLEI>>& listFenlei);

// Stores whether drawing windows show their formula pane: "1" shown, "0"
// hidden, in Set_JisuanshiShow (a file that lost the row gets it back) and,
// once committed, in `settings.m_setJisuanshiShow`. Throws platform::DbError
// when it cannot be written; `settings` then keeps its value.
void StoreJisuanshiShow(platform::Database& dbSet, SettingsBlock& settings, bool shown);

// Stores the data table's twenty column widths in Set_Row (a file that
// lost the row gets it back) and, once committed, in `settings.m_setRow`.
// Throws platform::DbError when it cannot be written; `settings` then keeps
// its widths.
void StoreRowWidths(platform::Database& dbSet, SettingsBlock& settings, const SetRow& widths);
// The same for the column widths of the quantity summaries (Set_Kuandu,
// `settings.m_setKuandu`).
void StoreSummaryWidths(platform::Database& dbSet, SettingsBlock& settings, const SetKuandu& widths);

// The same for the sizes of the quantity table window's panes
// (Set_TablePanes, `settings.m_setTablePanes`).
void StoreTablePanes(platform::Database& dbSet, SettingsBlock& settings, const SetTablePanes& sizes);

// Remembers a rule of a project type for one use ("相关项") in Set_Guize,
// unless those three texts are there already. Throws platform::DbError when
// it cannot be read or written.
void StoreRuleOnce(platform::Database& dbSet, const std::string& type, const std::string& rule,
                   const std::string& use);

namespace settingsdb {

// Text conversions of the settings loader: the integer of a text's leading
// digits (optional blanks and sign first; 0 when it starts with no digit,
// clamped to the int range) and the leading decimal number (0 when none).
int LeadingInt(std::string_view text) noexcept;
double LeadingDouble(std::string_view text) noexcept;

// The last `count` characters of a UTF-8 text (the whole text when shorter).
std::string LastCharacters(std::string_view text, size_t count);

}  // namespace settingsdb
