#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopLoginScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopLoginScreen(QWidget *parent = nullptr);


private:
    void sync();

    QLabel *_label;
};

} // namespace palvero
