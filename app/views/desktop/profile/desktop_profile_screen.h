#pragma once

#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class DesktopProfileScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit DesktopProfileScreen(QString category, QWidget *parent = nullptr);

    const QString &category() const { return _category; }

private:
    QString _category;
};

} // namespace palvero
