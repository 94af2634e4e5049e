#pragma once

#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class DesktopSettingsScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit DesktopSettingsScreen(QString category, QWidget *parent = nullptr);

    const QString &category() const { return _category; }

private:
    QString _category;
};

} // namespace palvero
