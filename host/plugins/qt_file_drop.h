#pragma once

#include "engine/file_drop.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;

/// Files dropped from other programs onto the engine's window.
class QtFileDrop final : public QObject, public engine::FileDrop {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::FileDrop)
public:
    explicit QtFileDrop(EngineViewController &controller);

    void setDropListener(DropListener listener) override;

private:
    bool handleWindowEvent(QEvent *event);

    EngineViewController &_controller;
    DropListener _listener;
};

} // namespace palvero::host
