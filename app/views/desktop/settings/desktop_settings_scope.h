#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopSettingsScope final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopSettingsScope(QWidget * child, QWidget *parent = nullptr);


private:
    void sync();

    QLabel *_label;
};

} // namespace palvero
