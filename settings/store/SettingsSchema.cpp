/*
 * Builds the seed databases from SQL scripts and gives the paths of the settings and norm files
 * under the program folder. Each writer passes a fill function to WriteThroughTemporary, which
 * runs it in one transaction on a temporary file and then renames that over the target. An older
 * settings schema is made by building the current one and taking away what later versions added.
 */
#include "settings/store/SettingsSchema.h"
#include "platform/ProgramFolder.h"

#include "platform/Sqlite.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace settingsdb {
namespace {

using platform::Utf8Path;

// Runs `fill` on a fresh database at file + ".part" and renames it over
// `file` only once it is complete.
template <class Fill>
void WriteThroughTemporary(const fs::path& file, Fill fill)
{
    fs::path temp = file;
    temp += ".part";
    std::error_code ec;
    // A leftover from an interrupted run would otherwise be opened with its old tables still in
    // it.
    fs::remove(temp, ec);
    try {
        platform::Database db = platform::Database::Open(temp, platform::OpenMode::ReadWriteCreate);
        platform::Transaction tx(db);
        fill(db);
        tx.Commit();
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
    // The database was closed at the end of the try block; Windows would refuse to rename a file
    // still open.
    fs::rename(temp, file);
}

}  // namespace

fs::path SettingsDatabasePath(const fs::path& programFolder)
{
    return programFolder / Utf8Path(kSettingsFolderName) / Utf8Path(kSettingsFileName);
}

fs::path SettingsSeedPath(const fs::path& programFolder)
{
    return programFolder / Utf8Path(kSettingsFileName);
}

fs::path NormDatabasePath(const fs::path& programFolder)
{
    return programFolder / Utf8Path(kNormDatabaseName);
}

void WriteSettingsSeed(const fs::path& file, int version)
{
    if (version < 3 || version > 6)
        throw std::invalid_argument("no settings schema of version " + std::to_string(version));
    WriteThroughTemporary(file, [version](platform::Database& db) {
        db.Execute(schema::kSettings);
        if (version == 6)
            return;
        // The older files differ from the current one only by what the
        // upgrade adds.
        db.Execute("DROP TABLE Set_TablePanes");
        // Version 4, for example, loses Set_TablePanes and fFudian but keeps Set_Beifen, and
        // BANBEN then reads "4".
        if (version < 5)
            db.Execute("ALTER TABLE Linshi_Paixu DROP COLUMN fFudian");
        if (version == 3)
            db.Execute("DROP TABLE Set_Beifen");
        db.Prepare("UPDATE BANBEN SET strVal = ?").BindAll(std::to_string(version)).Run();
    });
}

void WriteNormSeed(const fs::path& file)
{
    WriteSeedFromScript(file, schema::kNorm);
}

void WriteSeedFromScript(const fs::path& file, std::string_view script)
{
    // The lambda holds only a view, which suffices because it runs before this call returns.
    WriteThroughTemporary(file, [script](platform::Database& db) { db.Execute(script); });
}

void WriteZidongSeed(const fs::path& file)
{
    WriteSeedFromScript(file, schema::kZidong);
}

}  // namespace settingsdb
