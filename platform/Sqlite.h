// SQLite 3 access for every store of the program.
//
// Values never become part of SQL text: they are bound to parameters
// (Statement::Bind/BindAll), and results are read by column name. Every
// failure throws DbError, whose message names the database file and the SQL.
//
//   platform::Database db = platform::Database::Open(path, platform::OpenMode::ReadWrite);
//   {
//       platform::Transaction tx(db);
//       auto insert = db.Prepare("INSERT INTO Fenbu(strName, iShunxu) VALUES(?, ?)");
//       for (const auto& f : floors) insert.BindAll(f.name, f.order).Run();
//       tx.Commit();  // leaving the scope without Commit rolls back
//   }
//   auto query = db.Prepare("SELECT strName, iShunxu FROM Fenbu WHERE iShunxu > ?");
//   query.BindAll(0);
//   while (query.Step()) Use(query.GetText("strName"), query.GetInt("iShunxu"));
//
// A Database and its Statements belong to one thread at a time.
//
// Preparing is a large share of a small write, so a Database keeps the
// statements of recently used SQL: a Statement that goes out of scope is
// reset, loses its values and waits for the next Prepare of the same text.
// Nothing of this shows to callers: each Prepare gives a statement no one
// else holds (the same SQL held twice at once is prepared twice), without
// values and not running; a kept statement follows schema changes as a
// fresh one would (SQL that changes the schema drops the kept ones, and
// SQLite re-prepares a statement whose tables changed under it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // The SQLite result code (SQLITE_CONSTRAINT, SQLITE_NOTADB, ...); SQLITE_MISUSE
    // for a wrong use of these classes.
    int Code() const noexcept { return code_; }

private:
    int code_;
};

enum class OpenMode {
    ReadWrite,        // the file must exist
    ReadWriteCreate,  // created empty when missing
    ReadOnly,
};

using Blob = std::vector<std::byte>;

// True for names of the form [A-Za-z_][A-Za-z0-9_]*: the only table and
// column names we accept where a name has to be checked.
bool IsPlainIdentifier(std::string_view name) noexcept;

namespace detail {
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;
template <class> inline constexpr bool kAlwaysFalse = false;
class StatementCache;
}  // namespace detail

// One prepared SQL statement. Obtained from Database::Prepare; move-only.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds one parameter; indexes start at 1, names may be given with or
    // without their prefix (":id" or "id"). Accepted values: integers, bool,
    // floating point, UTF-8 text (std::string, std::string_view, const char*),
    // std::nullopt / nullptr for NULL, std::optional<T> (NULL when empty) and
    // bytes (Blob, std::span<const std::byte>). Characters, enums and unsigned
    // 64-bit numbers do not compile: convert them on purpose. Text that is
    // not valid UTF-8 throws (GBK bytes from a file must be converted first).
    template <class T>
    Statement& Bind(int index, const T& value);
    template <class T>
    Statement& Bind(std::string_view name, const T& value) {
        return Bind(ParameterIndex(name), value);
    }

    // Starts the statement afresh (Reset) and binds every parameter, 1..N in
    // order; N must equal the statement's parameter count.
    template <class... Args>
    Statement& BindAll(const Args&... values);

    // True when a row is ready to read, false when the statement is done.
    bool Step();
    // Steps to the end, for statements whose rows (if any) are not wanted.
    void Run();
    // Back to the freshly prepared state: not running, no values bound.
    Statement& Reset();

    // Column reads of the current row, by name (ASCII case ignored) or by
    // 0-based index. A name that is not a column, a name shared by two
    // columns, or a read without a current row throws DbError. Values are
    // converted by SQLite's own rules; GetText gives "" for NULL; GetInt
    // throws when the value does not fit an int.
    int GetInt(std::string_view column) const { return GetInt(ColumnIndex(column)); }
    std::int64_t GetInt64(std::string_view column) const { return GetInt64(ColumnIndex(column)); }
    double GetDouble(std::string_view column) const { return GetDouble(ColumnIndex(column)); }
    std::string GetText(std::string_view column) const { return GetText(ColumnIndex(column)); }
    bool IsNull(std::string_view column) const { return IsNull(ColumnIndex(column)); }
    Blob GetBlob(std::string_view column) const { return GetBlob(ColumnIndex(column)); }

    int GetInt(int column) const;
    std::int64_t GetInt64(int column) const;
    double GetDouble(int column) const;
    std::string GetText(int column) const;
    bool IsNull(int column) const;
    Blob GetBlob(int column) const;

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    std::string Sql() const;

private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, std::shared_ptr<detail::StatementCache> cache, std::string key) noexcept
        : stmt_(stmt), cache_(std::move(cache)), key_(std::move(key)) {}
    // Gives the statement back to its database's cache, or finalizes it.
    void Release() noexcept;

    void BindNull(int index);
    void BindInteger(int index, std::int64_t value);
    void BindReal(int index, double value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, std::span<const std::byte> value);
    void CheckBindResult(int rc, int index);
    void CheckParameterCount(int count) const;
    int ParameterIndex(std::string_view name) const;
    int ColumnIndex(std::string_view name) const;
    void Rewind();  // Reset without clearing the bindings
    int CheckedColumn(int column) const;
    [[noreturn]] void Fail(int code, const std::string& what) const;

    sqlite3_stmt* stmt_ = nullptr;
    // Where the statement goes when done (null: finalized), under its SQL text.
    std::shared_ptr<detail::StatementCache> cache_;
    std::string key_;
    bool hasRow_ = false;
    int rowColumnCount_ = 0;  // columns of the current row
    struct ResultColumn {
        std::string name;
        bool ambiguous = false;
    };
    // Filled on the first read by name. Readers take columns in much the same
    // order row after row, so the lookup first tries the column after the one
    // found last: one comparison per read instead of a scan.
    mutable std::vector<ResultColumn> columnNames_;
    mutable size_t nextColumnHint_ = 0;
    // Bound texts, one slot per parameter, sized once (SQLite keeps pointers
    // into them): the buffer `bound` is the one SQLite reads, the other takes
    // the next text.
    struct TextSlot {
        std::string buffers[2];
        int bound = 0;
    };
    std::vector<TextSlot> texts_;
};

// An open SQLite database; closes on destruction. Move-only.
class Database {
public:
    // Opens `path` (or ":memory:"), sets a 5 s busy timeout and switches
    // foreign keys on. A missing file (except with ReadWriteCreate) and a file
    // that is not a database both throw DbError here, not on first use.
    static Database Open(const std::filesystem::path& path, OpenMode mode);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs fixed SQL without values, possibly several statements (a schema script).
    void Execute(std::string_view sql);
    // Prepares exactly one statement; trailing text other than comments throws.
    Statement Prepare(std::string_view sql);

    std::int64_t LastInsertRowId() const;
    int Changes() const;  // rows changed by the last INSERT, UPDATE or DELETE

    // Names are checked with IsPlainIdentifier (DbError otherwise) and
    // compared ignoring ASCII case, as SQLite does.
    bool TableExists(std::string_view table);
    bool ColumnExists(std::string_view table, std::string_view column);

    const std::filesystem::path& Path() const noexcept { return path_; }
    // The raw connection, for the online-backup API; null once moved from.
    sqlite3* Handle() const noexcept { return db_; }

private:
    friend class Transaction;
    Database(sqlite3* db, std::filesystem::path path);
    sqlite3* Checked() const;
    void Close() noexcept;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    // Statements kept for reuse; shared with the statements out, which
    // finalize themselves instead once the database has closed.
    std::shared_ptr<detail::StatementCache> cache_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless Commit() was called. Inside
// a transaction already open on the database it becomes a SAVEPOINT, so
// functions that each use a Transaction can call one another; rolling back
// an inner one keeps the outer one's work. Transactions of one database end
// in reverse order of their start, as scopes do. The Database must outlive it.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Throws DbError on failure (the work is then rolled back on destruction),
    // and when called twice.
    void Commit();

private:
    Database& db_;
    std::string savepoint_;  // empty for the outermost transaction
    bool committed_ = false;
};

template <class T>
Statement& Statement::Bind(int index, const T& value) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, std::nullopt_t> || std::is_same_v<U, std::nullptr_t>) {
        BindNull(index);
    } else if constexpr (detail::IsOptional<U>::value) {
        if (value)
            Bind(index, *value);
        else
            BindNull(index);
    } else if constexpr (std::is_same_v<U, bool>) {
        BindInteger(index, value ? 1 : 0);
    } else if constexpr (detail::kIsCharacter<U>) {
        static_assert(detail::kAlwaysFalse<U>, "bind a character as text or as a number, on purpose");
    } else if constexpr (std::is_integral_v<U>) {
        static_assert(std::is_signed_v<U> || sizeof(U) < sizeof(std::int64_t),
                      "an unsigned 64-bit value may not fit an SQLite integer: convert it on purpose");
        BindInteger(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        BindReal(index, static_cast<double>(value));
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if (value)
            BindText(index, value);
        else
            BindNull(index);
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        BindText(index, std::string_view(value));
    } else if constexpr (std::is_convertible_v<const U&, std::span<const std::byte>>) {
        BindBlob(index, std::span<const std::byte>(value));
    } else {
        static_assert(detail::kAlwaysFalse<U>, "no SQLite binding for this type");
    }
    return *this;
}

template <class... Args>
Statement& Statement::BindAll(const Args&... values) {
    // Every parameter is bound again below, so the old values need no clearing.
    Rewind();
    CheckParameterCount(static_cast<int>(sizeof...(Args)));
    [[maybe_unused]] int index = 0;
    (Bind(++index, values), ...);
    return *this;
}

}  // namespace platform
