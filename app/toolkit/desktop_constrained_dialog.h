#pragma once

#include <QtCore/QMargins>
#include <QtCore/QSize>
#include <QtWidgets/QDialog>

namespace palvero {

/// A dialog whose content is `child` with `padding` around it, never larger than `maximum`.
/// Open it with `DialogHost`, which keeps it inside the window as well.
class DesktopConstrainedDialog final : public QDialog {
    Q_OBJECT
public:
    DesktopConstrainedDialog(QWidget *child, QSize maximum, QMargins padding, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }

private:
    QWidget *_child;
};

} // namespace palvero
