#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class GlobalChatLauncher final : public QWidget {
    Q_OBJECT
public:
    explicit GlobalChatLauncher(QWidget *parent = nullptr);


private:
    void sync();

    QLabel *_label;
};

} // namespace palvero
