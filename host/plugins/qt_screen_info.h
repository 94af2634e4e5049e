#pragma once

#include "engine/screen_info.h"

#include <QtCore/QObject>

namespace palvero::host {

/// The desktop's screens as the toolkit knows them.
class QtScreenInfo final : public QObject, public engine::ScreenInfo {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::ScreenInfo)
public:
    using QObject::QObject;

    QList<engine::DisplayInfo> displays() const override;
    engine::DisplayInfo primaryDisplay() const override;
    QPoint cursorPosition() const override;
};

} // namespace palvero::host
