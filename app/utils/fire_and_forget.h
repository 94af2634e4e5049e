#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>

namespace palvero {

class SessionLog;

/// Lets a started task run to its end from a slot or a timer, where nobody awaits it. A failure
/// is logged as "<what>: <reason>" at ERROR and handed to `onFailure` (the screen's message)
/// when one is given; nothing is ever swallowed silently while the log lives. A failure that
/// ends the task after its log (its engine) is gone is dropped with it.
void fireAndForget(QCoro::Task<> task, SessionLog &log, QString what,
                   std::function<void(const QString &reason)> onFailure = {});

/// The reason an exception carries, for logs and messages: `what()` of a standard exception,
/// else "unknown error".
QString exceptionReason(std::exception_ptr error);

} // namespace palvero
