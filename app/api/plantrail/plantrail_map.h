#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <string_view>

namespace palvero {

/// One object of the project module (space, project, column, task, member, comment, event,
/// dependency, attachment, tag, user) exactly as the server sent it. Shared and read-only:
/// a copy of a list of thousands of tasks copies no JSON, and a change builds a new map.
class PlantrailMap final {
public:
    PlantrailMap() : _json(std::make_shared<const Json>(Json::object())) {}
    explicit PlantrailMap(Json object) : _json(std::make_shared<const Json>(std::move(object))) {}

    const Json &json() const { return *_json; }
    const Json &operator*() const { return *_json; }
    const Json *operator->() const { return _json.get(); }

    /// The value under `key`; JSON null when absent.
    const Json &value(std::string_view key) const;
    /// The value under `key`, else (when that is absent or null) under `fallback`.
    const Json &value(std::string_view key, std::string_view fallback) const;
    /// The text form of the value under `key` (a number as written, absent as ""), untrimmed.
    QString text(std::string_view key) const;
    /// `text` trimmed; the way ids are compared.
    QString trimmedId() const { return text("id").trimmed(); }

    bool operator==(const PlantrailMap &other) const
    {
        return _json == other._json || *_json == *other._json;
    }

private:
    std::shared_ptr<const Json> _json;
};

using PlantrailMaps = QList<PlantrailMap>;
/// Column id to the number of tasks in it, in the order the server listed the columns (the
/// workload chart breaks ties by that order).
class PlantrailWorkload final {
public:
    using Entry = std::pair<QString, int>;

    PlantrailWorkload() = default;
    PlantrailWorkload(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries)
            insert(entry.first, entry.second);
    }

    /// A key seen before keeps its place and takes the new count.
    void insert(const QString &key, int count)
    {
        for (Entry &entry : _entries) {
            if (entry.first == key) {
                entry.second = count;
                return;
            }
        }
        _entries.append({key, count});
    }
    int value(const QString &key, int fallback = 0) const
    {
        for (const Entry &entry : _entries) {
            if (entry.first == key)
                return entry.second;
        }
        return fallback;
    }
    bool isEmpty() const { return _entries.isEmpty(); }
    qsizetype size() const { return _entries.size(); }
    QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return _entries.cend(); }
    bool operator==(const PlantrailWorkload &other) const { return _entries == other._entries; }

private:
    QList<Entry> _entries;
};
/// Project id to its workload.
using PlantrailProjectsWorkload = QHash<QString, PlantrailWorkload>;

} // namespace palvero
