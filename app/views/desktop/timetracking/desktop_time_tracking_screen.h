#pragma once

#include "views/common/placeholder_panel.h"

#include <optional>

namespace palvero {

/// The main time-tracking screen (stand-in until the module exists).
class DesktopTimeTrackingScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    DesktopTimeTrackingScreen(bool embedded, QString initialCategory, std::optional<QString> initialSub,
                              QWidget *parent = nullptr)
        : PlaceholderPanel(QStringLiteral("DesktopTimeTrackingScreen"), nullptr, parent),
          _embedded(embedded), _initialCategory(std::move(initialCategory)), _initialSub(std::move(initialSub))
    {
    }

    bool embedded() const { return _embedded; }
    const QString &initialCategory() const { return _initialCategory; }
    const std::optional<QString> &initialSub() const { return _initialSub; }

private:
    bool _embedded;
    QString _initialCategory;
    std::optional<QString> _initialSub;
};

} // namespace palvero
