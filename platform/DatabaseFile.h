// Taking in a database file from outside (a template file the user chose, a
// seed an update brought, a copy of a project) and putting a file in the
// place of one in use.
//
// Opening a file and finding its tables reads only a few pages: a file whose
// other pages are damaged passes that and fails only later, when the data is
// read. A file taken in is therefore read whole first, as a copy beside the
// file it is to replace, and only then takes that file's place:
//
//   platform::ReplaceFileChecked(chosen, working, [](const auto& copy) { platform::CheckDatabaseFileWhole(copy); });
//   // DamagedDatabaseError: refused, `working` as it was
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>

class JinduState;

namespace platform {

class Database;

// A database SQLite found damage in. what() says so in the program's words,
// with SQLite's finding after it.
class DamagedDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads every page, record and index of the open database (integrity_check:
// an index that disagrees with its table is damage too, at any size). Throws
// DamagedDatabaseError when the check finds damage or SQLite meets damage
// while checking; DbError for anything else that stops the check. The check
// of a large file takes a while: with `progress` it steps that state as it
// reads (it cannot count ahead) and stops, throwing DbError, once a cancel
// is requested there.
void CheckDatabaseWhole(Database& db, JinduState* progress = nullptr);

// The same for a file, opened read-only (a file cut short is damaged too). A
// file that cannot be opened, or is no SQLite database at all
// (SQLITE_NOTADB), throws DbError: what to call such a file is the caller's
// to say.
void CheckDatabaseFileWhole(const std::filesystem::path& file, JinduState* progress = nullptr);

// Puts the finished file `fresh` (beside `file`, on its file system) in the
// place of `file`: a journal a killed writer left beside the database `file`
// is first played into it (rolled back, or a WAL written in), so that `file`
// is whole on its own should the replacement be killed; any journal still
// beside `file` (a journal left behind would be played into the new file)
// is then moved aside, then
// `fresh` is forced to disk and renamed over `file` in one step, so the name
// always holds the old file or the new one. Throws
// std::filesystem::filesystem_error when a step fails: `fresh` is then
// removed and `file` and its journals are back as they were.
void PutFileInPlace(const std::filesystem::path& fresh, const std::filesystem::path& file);

// Copies `from` onto `to` so that `to` is either the old file or a whole new
// one: the bytes go to a scratch file beside `to`, which `check` (when given)
// reads back and may refuse by throwing, and which then takes the place of
// `to` (PutFileInPlace). On any failure the scratch file is removed, `to` is
// unchanged and the exception propagates.
void ReplaceFileChecked(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::function<void(const std::filesystem::path& copy)>& check = {});

}  // namespace platform
