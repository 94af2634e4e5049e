#pragma once

#include "engine/local_auth.h"

#include <QtCore/QObject>

namespace palvero::host {

/// This platform offers no local check of the present user to the application.
class LinuxLocalAuth final : public QObject, public engine::LocalAuth {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::LocalAuth)
public:
    using QObject::QObject;

    bool isAvailable() const override { return false; }
    QCoro::Task<Result> authenticate(QString reason) override;
};

} // namespace palvero::host
