#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QUrl>

namespace palvero {

class EngineContext;

/// Opens the URL with the system's handler for it (never through a command interpreter), using
/// the context's URL opener when one is set. False for an empty URL, when the system reports an
/// error, or when the opener throws; never raises.
QCoro::Task<bool> openExternalUrl(EngineContext &context, QUrl uri);

} // namespace palvero
