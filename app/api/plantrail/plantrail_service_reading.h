#pragma once

// How the project module's calls read their answers and write their bodies, shared by the
// files of `PlantrailService`.

#include "api/api_reply.h"
#include "api/plantrail/plantrail_service.h"
#include "utils/query_encoder.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero::plantrail_reading {

using mervane_shared::PlantrailTaskSubtask;

enum class Reading { First, Status, Guarded };
/// Which single-object test of an answer runs first.
enum class Prefer { WholeAnswer, KeyedObject };

Json text(const QString &value);

Json textOrNullWhenBlank(const std::optional<QString> &value);

QString withQuery(const char *path, const QueryEncoder::Params &params);

/// The ISO-8601 text of a date-time: without a zone for a local time, with "Z" for UTC.
QString isoText(const QDateTime &time);

[[noreturn]] void unreadable(int status);

/// The answer's body, or none for the call's failure result.
std::optional<Json> bodyOf(const std::optional<ApiReply> &reply, Reading reading);

/// The array under `key`, or none for a missing key; a wrong kind raises unless guarded.
std::optional<Json> arrayUnder(std::optional<Json> &body, const char *key, Reading reading);

PlantrailMaps mapsUnder(std::optional<Json> body, const char *key, Reading reading);

QList<PlantrailTaskSubtask> subtasksUnder(std::optional<Json> body, Reading reading);

std::optional<PlantrailMap> singleOf(std::optional<Json> body, const char *key, Prefer prefer);

/// Only the object under `key`; the whole answer never stands in for it.
std::optional<PlantrailMap> objectUnder(std::optional<Json> body, const char *key);

std::optional<PlantrailTaskSubtask> subtaskOf(std::optional<Json> body);

bool isTrueUnder(const std::optional<Json> &body, const char *key);

/// An integer as it is, another number truncated, anything else parsed from its text.
std::optional<int> countOf(const Json &value);

PlantrailWorkload workloadOf(const Json &object);

QStringList nonBlank(const QStringList &ids, bool trim);

Json textList(const QStringList &values);

/// Percent escapes decoded as UTF-8; a malformed escape or byte sequence is refused.
std::optional<QString> percentDecoded(const QString &encoded);

/// Only the name itself: a server-given path must not lead the save elsewhere.
QString bareFileName(const QString &name);

} // namespace palvero::plantrail_reading
