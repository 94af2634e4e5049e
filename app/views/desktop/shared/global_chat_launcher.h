#pragma once

#include <QtWidgets/QWidget>

namespace palvero {

/// The messenger launcher that floats above every page. The messenger is not built yet, so it
/// takes no room and draws nothing; the root already lays it out and keeps it on top.
class GlobalChatLauncher final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalChatLauncher(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }
};

} // namespace palvero
