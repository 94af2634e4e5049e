#pragma once

#include "views/common/placeholder_panel.h"

namespace palvero {

/// The project module's main screen (stand-in until the module exists).
class DesktopPlantrailScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit DesktopPlantrailScreen(bool embedded, QWidget *parent = nullptr)
        : PlaceholderPanel(QStringLiteral("DesktopPlantrailScreen"), nullptr, parent), _embedded(embedded)
    {
    }

    bool embedded() const { return _embedded; }

private:
    bool _embedded;
};

} // namespace palvero
