#include "platform/Sqlite.h"

#include "platform/CodePage.h"

#include <climits>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

#include <sqlite3.h>

namespace platform {
namespace {

constexpr int kBusyTimeoutMs = 5000;

std::string FileName(sqlite3* db) {
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? name : ":memory:";
}

std::string SqlMessage(sqlite3* db, const std::string& what, std::string_view sql) {
    return what + " in \"" + FileName(db) + "\"; SQL: " + std::string(sql);
}

// sqlite3 stops reading SQL at a NUL, which would silently drop the rest.
void RejectNul(std::string_view sql) {
    if (sql.find('\0') != std::string_view::npos)
        throw DbError(SQLITE_MISUSE, "SQL text holds a NUL character");
}

void RequirePlainIdentifier(std::string_view name, const char* kind) {
    if (!IsPlainIdentifier(name))
        throw DbError(SQLITE_MISUSE, "\"" + std::string(name) + "\" is not a plain " + kind + " name");
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether SQL may change the schema: kept statements are dropped before it
// runs. A word found inside a text or a name only costs the kept statements.
bool MayChangeSchema(std::string_view sql) {
    static constexpr std::string_view kWords[] = {"CREATE", "DROP", "ALTER", "ATTACH", "DETACH", "VACUUM"};
    const auto wordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    for (size_t i = 0; i < sql.size(); ++i) {
        if (i > 0 && wordChar(sql[i - 1])) continue;
        for (std::string_view word : kWords) {
            const size_t end = i + word.size();
            if (end <= sql.size() && EqualsIgnoringAsciiCase(sql.substr(i, word.size()), word) &&
                (end == sql.size() || !wordChar(sql[end])))
                return true;
        }
    }
    return false;
}

}  // namespace

namespace detail {

// Idle prepared statements of one connection by SQL text, at most one per
// text and kCapacity in all (the least recently returned go first).
class StatementCache {
public:
    static constexpr size_t kCapacity = 64;

    // An idle statement of this text, taken out of the cache (the text moves
    // into `key`), or null.
    sqlite3_stmt* Take(std::string_view sql, std::string& key) {
        auto found = index_.find(sql);
        if (found == index_.end()) return nullptr;
        const auto entry = found->second;
        index_.erase(found);
        key = std::move(entry->sql);
        sqlite3_stmt* stmt = entry->stmt;
        idle_.erase(entry);
        return stmt;
    }

    // A statement its holder is done with. It is kept reset and without
    // values, unless the connection closed or one of its text is kept already.
    void Give(sqlite3_stmt* stmt, std::string key) noexcept {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (closed_ || key.empty() || index_.count(key)) {
            sqlite3_finalize(stmt);
            return;
        }
        try {
            idle_.push_front({std::move(key), stmt});
            try {
                index_.emplace(idle_.front().sql, idle_.begin());
            } catch (...) {
                idle_.pop_front();
                throw;
            }
        } catch (...) {
            sqlite3_finalize(stmt);
            return;
        }
        if (idle_.size() > kCapacity) {
            index_.erase(idle_.back().sql);
            sqlite3_finalize(idle_.back().stmt);
            idle_.pop_back();
        }
    }

    void Clear() noexcept {
        index_.clear();
        for (const Entry& e : idle_) sqlite3_finalize(e.stmt);
        idle_.clear();
    }

    // Before the connection closes: statements still out finalize themselves.
    void Close() noexcept {
        Clear();
        closed_ = true;
    }

    // Savepoints open through Transaction: their names are numbered by depth,
    // so that the same few texts recur and are prepared once.
    int savepointDepth = 0;

private:
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
    };
    std::list<Entry> idle_;  // most recently returned first; nodes never move
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // keys view idle_'s texts
    bool closed_ = false;
};

}  // namespace detail

bool IsPlainIdentifier(std::string_view name) noexcept {
    if (name.empty()) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name.front())) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

// ---------------------------------------------------------------- Statement

// Moving the text buffers moves the vector's storage as a whole, so the
// texts SQLite points at stay where they are.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::move(other.cache_)),
      key_(std::move(other.key_)),
      hasRow_(std::exchange(other.hasRow_, false)),
      rowColumnCount_(other.rowColumnCount_),
      columnNames_(std::move(other.columnNames_)),
      nextColumnHint_(other.nextColumnHint_),
      texts_(std::move(other.texts_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        Release();  // before the texts it may point at go
        stmt_ = std::exchange(other.stmt_, nullptr);
        cache_ = std::move(other.cache_);
        key_ = std::move(other.key_);
        hasRow_ = std::exchange(other.hasRow_, false);
        rowColumnCount_ = other.rowColumnCount_;
        columnNames_ = std::move(other.columnNames_);
        nextColumnHint_ = other.nextColumnHint_;
        texts_ = std::move(other.texts_);
    }
    return *this;
}

Statement::~Statement() {
    Release();
}

void Statement::Release() noexcept {
    if (!stmt_) return;
    // Values are cleared before the texts SQLite points at go.
    if (cache_)
        cache_->Give(stmt_, std::move(key_));
    else
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    cache_.reset();
}

void Statement::Fail(int code, const std::string& what) const {
    if (!stmt_) throw DbError(code, what);
    throw DbError(code, SqlMessage(sqlite3_db_handle(stmt_), what, sqlite3_sql(stmt_)));
}

bool Statement::Step() {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    hasRow_ = false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        // Asked once per row instead of at every column read.
        rowColumnCount_ = sqlite3_column_count(stmt_);
        return true;
    }
    if (rc == SQLITE_DONE) return false;
    Fail(rc, sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void Statement::Run() {
    while (Step()) {
    }
}

Statement& Statement::Reset() {
    Rewind();
    sqlite3_clear_bindings(stmt_);
    return *this;
}

void Statement::Rewind() {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    // sqlite3_reset repeats the error of a failed step, already reported by Step.
    sqlite3_reset(stmt_);
    hasRow_ = false;
    columnNames_.clear();  // a re-prepared SELECT * may have other columns
}

void Statement::CheckBindResult(int rc, int index) {
    if (rc == SQLITE_OK) return;
    if (rc == SQLITE_RANGE)
        Fail(rc, "no parameter " + std::to_string(index) + " (the statement takes " +
                     std::to_string(sqlite3_bind_parameter_count(stmt_)) + ")");
    if (rc == SQLITE_MISUSE) Fail(rc, "cannot bind while the statement runs; call Reset() first");
    Fail(rc, sqlite3_errstr(rc));
}

void Statement::BindNull(int index) {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    CheckBindResult(sqlite3_bind_null(stmt_, index), index);
}

void Statement::BindInteger(int index, std::int64_t value) {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    CheckBindResult(sqlite3_bind_int64(stmt_, index, value), index);
}

void Statement::BindReal(int index, double value) {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    CheckBindResult(sqlite3_bind_double(stmt_, index, value), index);
}

void Statement::BindText(int index, std::string_view value) {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    if (!IsValidUtf8(value))
        Fail(SQLITE_MISMATCH, "text for parameter " + std::to_string(index) + " is not valid UTF-8");
    // The text is copied into the statement's own buffer for the parameter
    // and bound without a further copy: SQLite would otherwise allocate and
    // free a copy at every bind, a noticeable share of a batch of updates.
    // The copy goes into the buffer not bound now, so a bind SQLite refuses
    // leaves the bound text intact.
    if (texts_.empty()) texts_.resize(static_cast<size_t>(sqlite3_bind_parameter_count(stmt_)));
    if (index < 1 || static_cast<size_t>(index) > texts_.size()) CheckBindResult(SQLITE_RANGE, index);
    TextSlot& slot = texts_[static_cast<size_t>(index) - 1];
    std::string& spare = slot.buffers[1 - slot.bound];
    spare.assign(value);  // c_str() of an empty text is "", never a null pointer (which would bind NULL)
    const int rc = sqlite3_bind_text64(stmt_, index, spare.c_str(), spare.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) slot.bound = 1 - slot.bound;
    CheckBindResult(rc, index);
}

void Statement::BindBlob(int index, std::span<const std::byte> value) {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    // As with text, a null pointer would bind NULL instead of an empty blob.
    const int rc = value.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT);
    CheckBindResult(rc, index);
}

void Statement::CheckParameterCount(int count) const {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (count != expected)
        Fail(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " values, " +
                               std::to_string(count) + " given");
}

int Statement::ParameterIndex(std::string_view name) const {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    if (!name.empty()) {
        const std::string_view prefixes = ":@$?";
        if (prefixes.find(name.front()) != std::string_view::npos) {
            if (int i = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str())) return i;
        } else {
            for (char prefix : prefixes.substr(0, 3)) {
                if (int i = sqlite3_bind_parameter_index(stmt_, (prefix + std::string(name)).c_str())) return i;
            }
        }
    }
    Fail(SQLITE_RANGE, "no parameter named \"" + std::string(name) + "\"");
}

int Statement::ColumnIndex(std::string_view name) const {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    if (columnNames_.empty()) {
        const int count = sqlite3_column_count(stmt_);
        columnNames_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* n = sqlite3_column_name(stmt_, i);
            if (!n) {
                columnNames_.clear();
                Fail(SQLITE_NOMEM, "out of memory reading column names");
            }
            columnNames_.push_back({n, false});
        }
        for (size_t i = 0; i < columnNames_.size(); ++i)
            for (size_t j = i + 1; j < columnNames_.size(); ++j)
                if (EqualsIgnoringAsciiCase(columnNames_[i].name, columnNames_[j].name))
                    columnNames_[i].ambiguous = columnNames_[j].ambiguous = true;
        nextColumnHint_ = 0;
    }
    size_t found = columnNames_.size();
    if (nextColumnHint_ < columnNames_.size() &&
        (columnNames_[nextColumnHint_].name == name ||
         EqualsIgnoringAsciiCase(columnNames_[nextColumnHint_].name, name))) {
        found = nextColumnHint_;
    } else {
        for (size_t i = 0; i < columnNames_.size(); ++i) {
            if (EqualsIgnoringAsciiCase(columnNames_[i].name, name)) {
                found = i;
                break;
            }
        }
    }
    if (found == columnNames_.size())
        Fail(SQLITE_RANGE, "no column named \"" + std::string(name) + "\" in the result");
    if (columnNames_[found].ambiguous)
        Fail(SQLITE_RANGE, "column name \"" + std::string(name) + "\" is ambiguous; give the columns distinct names");
    nextColumnHint_ = found + 1;
    return static_cast<int>(found);
}

int Statement::CheckedColumn(int column) const {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    if (!hasRow_) Fail(SQLITE_MISUSE, "no row to read: Step() has not returned true");
    if (column < 0 || column >= rowColumnCount_)
        Fail(SQLITE_RANGE, "no column " + std::to_string(column) + " in the result");
    return column;
}

int Statement::GetInt(int column) const {
    const std::int64_t value = GetInt64(column);
    if (value < INT_MIN || value > INT_MAX)
        Fail(SQLITE_RANGE, "value " + std::to_string(value) + " of column \"" + ColumnName(column) +
                               "\" does not fit an int");
    return static_cast<int>(value);
}

std::int64_t Statement::GetInt64(int column) const {
    return sqlite3_column_int64(stmt_, CheckedColumn(column));
}

double Statement::GetDouble(int column) const {
    return sqlite3_column_double(stmt_, CheckedColumn(column));
}

std::string Statement::GetText(int column) const {
    const int c = CheckedColumn(column);
    const unsigned char* text = sqlite3_column_text(stmt_, c);
    if (!text) {
        if (sqlite3_column_type(stmt_, c) == SQLITE_NULL) return {};
        Fail(SQLITE_NOMEM, "out of memory reading column \"" + ColumnName(column) + "\"");
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, c)));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, CheckedColumn(column)) == SQLITE_NULL;
}

Blob Statement::GetBlob(int column) const {
    const int c = CheckedColumn(column);
    const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(stmt_, c));
    const int size = sqlite3_column_bytes(stmt_, c);
    if (!data || size <= 0) return {};
    return Blob(data, data + size);
}

int Statement::ColumnCount() const {
    if (!stmt_) Fail(SQLITE_MISUSE, "statement was moved from");
    return sqlite3_column_count(stmt_);
}

std::string Statement::ColumnName(int column) const {
    if (column < 0 || column >= ColumnCount()) Fail(SQLITE_RANGE, "no column " + std::to_string(column) + " in the result");
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

std::string Statement::Sql() const {
    if (!stmt_) return {};
    const char* sql = sqlite3_sql(stmt_);
    return sql ? sql : "";
}

// ----------------------------------------------------------------- Database

Database Database::Open(const std::filesystem::path& path, OpenMode mode) {
    const std::string name = path.string();
    if (name.empty()) throw DbError(SQLITE_CANTOPEN, "cannot open a database without a file name");
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    // A connection belongs to one thread at a time, so SQLite's own locking
    // on every call is pure cost (a tenth of a large recalculation).
    flags |= SQLITE_OPEN_NOMUTEX;
    static std::once_flag configured;
    std::call_once(configured, [] {
        // Memory statistics take a global lock on every allocation; nothing
        // reads them. Fails harmlessly if SQLite was started already.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_initialize();
    });

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Database db(raw, path);  // owns the handle from here, also when open failed
    const auto fail = [&](int code, const std::string& why) {
        throw DbError(code, "cannot open database \"" + name + "\": " + why);
    };
    if (rc != SQLITE_OK) fail(rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));

    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Reading the schema version touches the file, so a file that is not a
    // database fails here rather than at its first use.
    const int check = sqlite3_exec(raw, "PRAGMA schema_version; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) fail(check, sqlite3_errmsg(raw));
    // SQLite quietly falls back to read-only for a write-protected file; say
    // so now instead of failing at the first save.
    if (mode != OpenMode::ReadOnly && sqlite3_db_readonly(raw, "main") == 1)
        fail(SQLITE_READONLY, "the file is write-protected");
    return db;
}

Database::Database(sqlite3* db, std::filesystem::path path)
    : db_(db), path_(std::move(path)), cache_(std::make_shared<detail::StatementCache>()) {}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)), cache_(std::move(other.cache_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

Database::~Database() {
    Close();
}

void Database::Close() noexcept {
    if (cache_) cache_->Close();
    cache_.reset();
    // close_v2 waits for statements still alive, so finalizing them later is safe.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3* Database::Checked() const {
    if (!db_) throw DbError(SQLITE_MISUSE, "database is not open (it was moved from)");
    return db_;
}

void Database::Execute(std::string_view sql) {
    sqlite3* db = Checked();
    RejectNul(sql);
    if (MayChangeSchema(sql)) cache_->Clear();
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string what = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw DbError(rc, SqlMessage(db, what, sql));
    }
}

Statement Database::Prepare(std::string_view sql) {
    sqlite3* db = Checked();
    // A kept statement of the same text passed every check below already.
    std::string key;
    if (sqlite3_stmt* kept = cache_->Take(sql, key)) return Statement(kept, cache_, std::move(key));

    RejectNul(sql);
    if (sql.size() > static_cast<size_t>(INT_MAX)) throw DbError(SQLITE_TOOBIG, "SQL text is too long");
    // SQL that changes the schema is not kept, and kept statements go
    // before it runs, as they would with Execute.
    const bool keep = !MayChangeSchema(sql);
    if (!keep) cache_->Clear();

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.empty() ? "" : sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Statement stmt(raw, nullptr, std::string());
    if (rc != SQLITE_OK) throw DbError(rc, SqlMessage(db, sqlite3_errmsg(db), sql));
    if (!raw) throw DbError(SQLITE_MISUSE, SqlMessage(db, "no SQL statement to prepare", sql));

    // Anything after the first statement would be ignored without a word.
    const char* end = sql.data() + sql.size();
    if (tail && tail < end) {
        sqlite3_stmt* extra = nullptr;
        const int rest = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, nullptr);
        sqlite3_finalize(extra);
        if (rest != SQLITE_OK || extra)
            throw DbError(SQLITE_MISUSE, SqlMessage(db, "Prepare takes one statement (use Execute for a script)", sql));
    }
    if (keep) {
        stmt.cache_ = cache_;
        stmt.key_.assign(sql);
    }
    return stmt;
}

std::int64_t Database::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(Checked());
}

int Database::Changes() const {
    return sqlite3_changes(Checked());
}

bool Database::TableExists(std::string_view table) {
    RequirePlainIdentifier(table, "table");
    auto query = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    query.BindAll(table);
    return query.Step();
}

bool Database::ColumnExists(std::string_view table, std::string_view column) {
    RequirePlainIdentifier(table, "table");
    RequirePlainIdentifier(column, "column");
    auto query = Prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
    query.BindAll(table, column);
    return query.Step();
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(db) {
    if (!db.Handle()) throw DbError(SQLITE_MISUSE, "database is not open (it was moved from)");
    if (sqlite3_get_autocommit(db.Handle())) {
        // IMMEDIATE takes the write lock now, so a busy database fails here
        // (after the busy timeout) instead of halfway through the work.
        db_.Prepare("BEGIN IMMEDIATE").Run();
    } else {
        // Named by depth: names differ between the savepoints open at the
        // same time (scopes end in reverse order), and the few texts recur.
        int& depth = db_.cache_->savepointDepth;
        savepoint_ = "brevanta_sp_" + std::to_string(depth + 1);
        db_.Prepare("SAVEPOINT " + savepoint_).Run();
        ++depth;
    }
}

void Transaction::Commit() {
    if (committed_) throw DbError(SQLITE_MISUSE, "transaction committed twice");
    db_.Prepare(savepoint_.empty() ? std::string("COMMIT") : "RELEASE SAVEPOINT " + savepoint_).Run();
    committed_ = true;
}

Transaction::~Transaction() {
    if (!savepoint_.empty() && db_.cache_) --db_.cache_->savepointDepth;
    if (committed_) return;
    try {
        if (savepoint_.empty())
            db_.Execute("ROLLBACK");
        else
            db_.Execute("ROLLBACK TO SAVEPOINT " + savepoint_ + "; RELEASE SAVEPOINT " + savepoint_);
    } catch (...) {
        // SQLite may already have rolled back after an I/O or memory error;
        // there is nothing left to undo then, and a destructor must not throw.
    }
}

}  // namespace platform
