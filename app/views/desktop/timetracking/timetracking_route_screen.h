#pragma once

#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class TimetrackingRouteScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit TimetrackingRouteScreen(QString category, std::optional<QString> sub, QWidget *parent = nullptr);

    const QString &category() const { return _category; }
    const std::optional<QString> &sub() const { return _sub; }

private:
    QString _category;
    std::optional<QString> _sub;
};

} // namespace palvero
