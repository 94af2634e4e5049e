#pragma once

#include <QtCore/QHash>

// Helpers for the record tests: a read-then-write check and a sweep of wrong-kind values.

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <string>

namespace palvero::test {

/// What a read followed by `toJson` gives, compactly dumped; "FAIL" when the read fails.
template <typename T>
QByteArray readWrite(const QByteArray &json)
{
    const std::optional<T> record = T::fromJson(Json::parse(json.toStdString()));
    if (!record)
        return QByteArrayLiteral("FAIL");
    return QByteArray::fromStdString(record->toJson().dump());
}

/// Values of every JSON kind, including texts that look like numbers, dates and lists.
inline QList<Json> wrongKinds()
{
    return {nullptr,
            true,
            false,
            0,
            -7,
            2.5,
            -1e300,
            1e300,
            18446744073709551615ull,
            "",
            "   ",
            "abc",
            "1",
            "12,5",
            "{a,\"b\"}",
            "2024-03-01",
            "2024-13-45T99:99:99",
            Json::array(),
            Json::array({1, "a", nullptr, true, Json::object(), Json::array()}),
            Json::object(),
            Json::object({{"id", 5}, {"name", Json::array()}})};
}

/// Feeds `T::fromJson` the fixture with each of its keys replaced by each wrong kind, and a
/// few non-objects. Returns the first case that threw, or an empty text when none did.
template <typename T>
QString sweepWrongKinds(const Json &fixture)
{
    const auto attempt = [](const Json &input) -> QString {
        try {
            if (const std::optional<T> record = T::fromJson(input))
                (void)record->toJson().dump();
            return {};
        } catch (const std::exception &e) {
            return QString::fromStdString(input.dump() + ": " + e.what());
        }
    };
    for (const Json &value : wrongKinds()) {
        if (QString problem = attempt(value); !problem.isEmpty())
            return problem;
        for (auto it = fixture.begin(); it != fixture.end(); ++it) {
            Json copy = fixture;
            copy[it.key()] = value;
            if (QString problem = attempt(copy); !problem.isEmpty())
                return problem;
        }
    }
    return {};
}

/// One record kind's read-then-write, picked by name from a table.
using ReadWrite = QByteArray (*)(const QByteArray &);

inline QByteArray readWriteAs(const QHash<QString, ReadWrite> &readers, const QString &kind, const QByteArray &input)
{
    const ReadWrite read = readers.value(kind);
    return read ? read(input) : QByteArrayLiteral("unknown kind");
}

/// The written form of one key: its compact JSON, "absent", or "FAIL" when the read fails.
inline QByteArray writtenField(const QHash<QString, ReadWrite> &readers, const QString &kind,
                               const QByteArray &input, const char *key)
{
    const QByteArray written = readWriteAs(readers, kind, input);
    if (written == "FAIL")
        return written;
    const Json out = Json::parse(written.toStdString());
    return out.contains(key) ? QByteArray::fromStdString(out[key].dump()) : QByteArrayLiteral("absent");
}

} // namespace palvero::test
