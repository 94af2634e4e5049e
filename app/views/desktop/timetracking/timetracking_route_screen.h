#pragma once

#include <QtWidgets/QWidget>
#include <QtCore/QString>
#include <optional>

class QLabel;

namespace palvero {

class TimetrackingRouteScreen final : public QWidget {
    Q_OBJECT
public:
    explicit TimetrackingRouteScreen(QString category, std::optional<QString> sub, QWidget *parent = nullptr);

    const QString &category() const { return _category; }
    const std::optional<QString> &sub() const { return _sub; }

private:
    void sync();

    QLabel *_label;
    QString _category;
    std::optional<QString> _sub;
};

} // namespace palvero
