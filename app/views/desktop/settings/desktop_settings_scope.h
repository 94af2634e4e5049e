#pragma once

#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class DesktopSettingsScope final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit DesktopSettingsScope(QWidget * child, QWidget *parent = nullptr);


private:
};

} // namespace palvero
