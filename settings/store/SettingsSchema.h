// The files of the settings database and of the norm database, and how the
// build writes their seeds. No window code: the seed tool builds on it.
//
// Files (UTF-8 names):
//   <program folder>/配置/Set.vt   the settings database the program runs on
//   <program folder>/Set.vt        its seed, the factory settings, copied on a first start
//   <program folder>/定额库.vt      the norm database (volumes, chapters, items);
//                                   the build writes it empty
//   <program folder>/ZiDongDuiying.zd the assignment templates (Data_Leibie,
//                                   Data_Duiying); the build writes it empty,
//                                   the program never creates it
//
// The settings schema version is the text of table BANBEN ("6" now).
#pragma once

#include <filesystem>
#include <string_view>

namespace settingsdb {

inline constexpr std::string_view kSettingsFolderName = "配置";
inline constexpr std::string_view kSettingsFileName = "Set.vt";
inline constexpr std::string_view kNormDatabaseName = "定额库.vt";

// The schema version this program writes and reads.
inline constexpr std::string_view kSettingsSchemaVersion = "6";

std::filesystem::path SettingsDatabasePath(const std::filesystem::path& programFolder);  // 配置/Set.vt
std::filesystem::path SettingsSeedPath(const std::filesystem::path& programFolder);      // Set.vt
std::filesystem::path NormDatabasePath(const std::filesystem::path& programFolder);      // 定额库.vt

// Writes a settings database with the factory rows to `file` (replacing it),
// through a temporary file so that a failure leaves no half-written file.
// `version` 3, 4 or 5 writes the older schema that a file of that version
// holds (without Set_Beifen at 3, without Linshi_Paixu.fFudian at 3 and 4,
// without Set_TablePanes at 3 to 5), for the upgrade's tests; anything else
// throws std::invalid_argument.
void WriteSettingsSeed(const std::filesystem::path& file, int version = 6);

// Writes an empty norm database to `file` (replacing it), the same way.
void WriteNormSeed(const std::filesystem::path& file);

// Writes a database made by an SQL script to `file` (replacing it), the same
// way: the seeds of the library databases ("Changyong.cy").
void WriteSeedFromScript(const std::filesystem::path& file, std::string_view script);
// Writes empty assignment templates to `file` (replacing it), the same way.

void WriteZidongSeed(const std::filesystem::path& file);

// The embedded schema scripts (generated from schema/*.sql at build time).
namespace schema {
extern const std::string_view kSettings;
extern const std::string_view kNorm;
extern const std::string_view kZidong;
}  // namespace schema

}  // namespace settingsdb
