#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace palvero {

/// A screen that is not built yet: its name, centred, and an optional child below it.
class PlaceholderPanel : public QWidget {
    Q_OBJECT
public:
    PlaceholderPanel(const QString &name, const QString &details, QWidget *child = nullptr,
                     QWidget *parent = nullptr);

    QWidget *child() const { return _child; }

private:
    QWidget *_child;
};

} // namespace palvero
