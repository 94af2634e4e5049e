#pragma once

#include "views/common/placeholder_panel.h"
#include <QtCore/QString>
#include <optional>

namespace palvero {

class ProfileScope final : public PlaceholderPanel {
    Q_OBJECT
public:
    explicit ProfileScope(QWidget * child, QWidget *parent = nullptr);


private:
};

} // namespace palvero
