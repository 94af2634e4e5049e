#pragma once

#include "global/startup_flags.h"
#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopLoginScreen;
class DesktopLoginScope final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopLoginScope(DesktopLoginScreen * screen, StartupFlags startupFlags, QWidget *parent = nullptr);

    const StartupFlags &startupFlags() const { return _startupFlags; }

private:
    void sync();

    QLabel *_label;
    StartupFlags _startupFlags;
};

} // namespace palvero
