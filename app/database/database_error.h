#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace palvero {

/// The failure of a statement, of opening a database file or of its schema procedure.
/// `code()` is SQLite's extended result code, or 0 for failures outside SQLite (file system,
/// a closed database).
class DatabaseError final : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, int code = 0);

    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return _code; }

private:
    int _code;
};

} // namespace palvero
