// Opening, creating and upgrading the project database "装修工程.vt", the
// recycle-bin database and a project's mark database.
//
// A project database carries its schema version in PRAGMA user_version.
// Opening checks the file before anything is written: a file that is not
// SQLite, is damaged, lacks the project tables or is of a newer version than
// this program knows is refused with ProjectDatabaseError (a message for the
// user) and left as it was. An older version is brought up to date in one
// transaction, so a failed upgrade leaves the file unchanged too. A
// transaction that a killed run left unfinished is rolled back by SQLite
// when the file is opened, so the file shows its last committed state.
//
//   platform::Database db = ordaline::OpenProjectDatabase(folder / ordaline::kProjectDatabaseName);
#pragma once

#include "platform/FolderLock.h"
#include "platform/Sqlite.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ordaline {

// File names (UTF-8).
inline constexpr std::string_view kProjectDatabaseName = "装修工程.vt";  // in a project folder
inline constexpr std::string_view kProjectSeedName = "sysfileDQ.vt";     // in the program folder
inline constexpr std::string_view kRecycleFolderName = "垃圾筒";          // in the program folder
inline constexpr std::string_view kRecycleDatabaseName = "垃圾筒.vt";     // in the program folder
inline constexpr std::string_view kMarkDatabaseName = "标志.vt";          // in a project folder
inline constexpr std::string_view kProjectLockName = "装修工程.lock";      // in a project folder, while open

// The schema version this program writes and understands.
int ProjectSchemaVersion() noexcept;

class ProjectDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's message for a failure SQLite reported on `file`: damaged when
// SQLite found damage, else that it cannot be opened, with SQLite's reason.
ProjectDatabaseError ProjectDatabaseErrorFor(const platform::DbError& e, const std::filesystem::path& file);

// Another program has the project open: the message names who and where the
// lock file is.
class ProjectInUseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the lock of the project folder `folder`; throws ProjectInUseError
// when another program holds it, ProjectDatabaseError when the folder cannot
// take a lock file.
std::shared_ptr<platform::FolderLock> LockProjectFolder(const std::filesystem::path& folder);

// How much of a file is read before it is used: Full reads every page
// (quick_check), Light only the header, the table list and the version (and
// everything when an older version is to be upgraded).
enum class ProjectCheck { Full, Light };

// Opens an existing project (or recycle-bin) database for reading and
// writing, upgrading an older schema first. Throws ProjectDatabaseError
// when the file is missing, foreign, damaged, lacks the project tables or is
// newer than this program, or cannot be opened at all (locked,
// write-protected: the message says which); DbError when the upgrade itself
// fails (rolled back).
platform::Database OpenProjectDatabase(const std::filesystem::path& file,
                                       ProjectCheck check = ProjectCheck::Full);

// The full check of an open project database (every page, the tables, the
// version), for a file opened with ProjectCheck::Light; throws
// ProjectDatabaseError as OpenProjectDatabase does.
void CheckProjectDatabase(platform::Database& db);

// Opens an existing project database to read its project record at
// start-up: no page check and no upgrade, read-only unless an unfinished
// transaction has to be rolled back first. Refuses missing, foreign and newer
// files as above; damage shows only where the reading meets it. `version`,
// when given, receives the file's schema version.
platform::Database OpenProjectDatabaseForReading(const std::filesystem::path& file, int* version = nullptr);

// Reads the file's schema version after the full check, without changing
// it (beyond rolling back an unfinished transaction).
int ReadProjectDatabaseVersion(const std::filesystem::path& file);

// Creates `file` as a copy of the seed (refusing to overwrite an existing
// file) and opens it. Throws ProjectDatabaseError when the seed is missing or
// the target exists; nothing is left behind on failure.
platform::Database CreateProjectDatabase(const std::filesystem::path& file,
                                         const std::filesystem::path& seed);

// Writes a fresh, empty project database of the current version to `file`
// (which must not exist): how the build makes the seed.
void WriteProjectSeed(const std::filesystem::path& file);

// Opens the recycle-bin database of the program folder, creating it from the
// seed when it is missing.
platform::Database OpenRecycleDatabase(const std::filesystem::path& programFolder);

// Opens the mark database of a project folder, creating it when missing.
platform::Database OpenMarkDatabase(const std::filesystem::path& projectFolder);

// The embedded schema scripts (generated from schema/*.sql at build time).
namespace schema {
extern const std::string_view kProject;  // every project table; idempotent
extern const std::string_view kProject2;  // version 2: confirmed quantities
extern const std::string_view kProject3;  // version 3: texts looked for in base drawings
extern const std::string_view kProject4;  // version 4: rows' norm and bill codes
extern const std::string_view kProject5;  // version 5: the unit of a reconciliation link's line
extern const std::string_view kMark;
}  // namespace schema

}  // namespace ordaline
