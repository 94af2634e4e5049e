#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace palvero {

/// A screen that is not built yet. With a child it only holds it; without one it shows a
/// notice in the user's language, which the shell around it sets (`setNotice`). Its object
/// name is the screen's name; nothing of it is shown.
class PlaceholderPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPanel(const QString &name, QWidget *child = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    /// The notice of a panel without a child; ignored by one that holds a child.
    void setNotice(const QString &text);
    QString notice() const;

private:
    QWidget *_child;
    QLabel *_notice = nullptr;
};

} // namespace palvero
