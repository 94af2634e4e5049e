#pragma once

#include <QtWidgets/QWidget>

namespace palvero {

class EngineContext;

/// An unseen mark in the application's root that lets the tray service show its one-time
/// close-to-tray hint over the root's screens; while it is gone, there is no screen to show
/// the hint over.
class CloseToTrayHintAnchor final : public QWidget {
    Q_OBJECT
public:
    CloseToTrayHintAnchor(EngineContext &context, QWidget *parent);
};

} // namespace palvero
