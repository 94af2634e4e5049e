#pragma once

#include "views/common/placeholder_panel.h"

namespace palvero {

/// Provides the time-tracking services to the screen below it (stand-in until the module exists).
class TimetrackingScope final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit TimetrackingScope(QWidget *child, QWidget *parent = nullptr)
        : PlaceholderPanel(QStringLiteral("TimetrackingScope"), child, parent)
    {
    }
};

} // namespace palvero
