#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopProfileScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopProfileScreen(QString category, QWidget *parent = nullptr);

    const QString &category() const { return _category; }

private:
    void sync();

    QLabel *_label;
    QString _category;
};

} // namespace palvero
