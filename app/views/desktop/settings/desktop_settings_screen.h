#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class DesktopSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopSettingsScreen(QString category, QWidget *parent = nullptr);

    const QString &category() const { return _category; }

private:
    void sync();

    QLabel *_label;
    QString _category;
};

} // namespace palvero
