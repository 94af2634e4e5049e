#pragma once

#include "views/common/placeholder_panel.h"

namespace palvero {

/// Provides the project module's service and view model (stand-in until the module exists).
class PlantrailScope final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit PlantrailScope(QWidget *child, QWidget *parent = nullptr)
        : PlaceholderPanel(QStringLiteral("PlantrailScope"), child, parent)
    {
    }
};

} // namespace palvero
