#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

/// A failure of the database; the server answers it with 500, or 507 when the disk is full.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const std::string &what, int code = 0) : std::runtime_error(what), code(code) {}
    /// SQLite's result code (0 when unknown).
    int code;
    bool diskFull() const;
};

/// One prepared statement. Values are only ever bound, never spliced into the text.
class Statement final {
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const std::optional<QString> &value);
    Statement &bind(int index, qint64 value);
    Statement &bindNull(int index);
    /// A floating-point value; named apart so that integer arguments stay unambiguous.
    Statement &bindReal(int index, double value);
    Statement &bindReal(int index, const std::optional<double> &value);

    /// True while a row is available.
    bool step();
    /// Runs a statement that yields no rows.
    void run();
    /// Runs it and makes it ready to take new values, for a statement run once per row.
    void runAgainLater();

    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    /// The text as stored, for answers that pass it on without looking at it.
    std::string utf8(int column) const;
    std::optional<std::string> optionalUtf8(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    sqlite3 *_db;
    sqlite3_stmt *_stmt = nullptr;
};

/// The database file of the server, opened for reading and writing (created when missing).
class Database final {
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Runs fixed statements (schema text written in this program, never input).
    void exec(const char *sql);
    Statement prepare(const char *sql) { return Statement(_db, sql); }

    /// Moves whenever rows of one table may have changed: on every row written to it through this
    /// connection, on every undone transaction or savepoint, and on every commit of another
    /// connection to the same file. Data derived from the table holds while its mark stays.
    struct ChangeMark {
        quint64 undos = 0;
        quint64 writes = 0;
        qint64 otherCommits = 0;
        bool operator==(const ChangeMark &) const = default;
    };
    ChangeMark changeMark(const std::string &table);

    /// Data derived from the tables (parsed documents, ...), kept with the connection under `key`.
    std::shared_ptr<void> &memo(const std::string &key) { return _memos[key]; }

    /// Runs `work` in one transaction; a throw rolls it back. Inside an open transaction it runs
    /// in a savepoint, so a throw undoes only its own writes and the outer work decides the rest.
    template <typename Work>
    auto transaction(Work &&work)
    {
        const bool nested = _depth > 0;
        const std::string savepoint = "SAVEPOINT s" + std::to_string(_depth);
        exec(nested ? savepoint.c_str() : "BEGIN IMMEDIATE");
        ++_depth;
        if constexpr (std::is_void_v<decltype(work())>) {
            try {
                work();
            } catch (...) {
                finish(nested, false);
                throw;
            }
            finish(nested, true);
        } else {
            std::optional<std::decay_t<decltype(work())>> result;
            try {
                result.emplace(work());
            } catch (...) {
                finish(nested, false);
                throw;
            }
            finish(nested, true);
            return std::move(*result);
        }
    }

private:
    /// Ends the innermost transaction or savepoint: keeps its writes or undoes them.
    void finish(bool nested, bool keep);

    static void noteWrite(void *self, int operation, const char *database, const char *table, qint64 rowid);
    static void noteRollback(void *self);

    sqlite3 *_db = nullptr;
    int _depth = 0;
    quint64 _undos = 0;
    std::map<std::string, quint64, std::less<>> _writes;
    std::map<std::string, std::shared_ptr<void>> _memos;
};

} // namespace devserver
