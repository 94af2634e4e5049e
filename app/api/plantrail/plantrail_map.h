#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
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
/// Column id to the number of tasks in it.
using PlantrailWorkload = QHash<QString, int>;
/// Project id to its workload.
using PlantrailProjectsWorkload = QHash<QString, PlantrailWorkload>;

} // namespace palvero
