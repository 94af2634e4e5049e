#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace palvero {

/// A refusal of the self-update: a manifest, a package or a layout that failed a check. Its text
/// is what the update log shows.
class UpdateError final : public std::runtime_error {
public:
    explicit UpdateError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace palvero
