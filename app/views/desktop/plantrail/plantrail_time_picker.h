#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QTime>

#include <optional>

class QWidget;

namespace palvero {

/// Asks for an hour and a minute over the window of `anchor`; none when cancelled.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *anchor, QTime initial, QString confirmText,
                                           QString cancelText);

} // namespace palvero
