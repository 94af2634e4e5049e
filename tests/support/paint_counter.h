/*
 * Filters events application-wide through qApp and tallies the paint events of one window's
 * widgets, letting every event pass on.
 */
#pragma once

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace palvero::test {

/// Counts the paint events of one window's widgets from its construction on, and names them.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget *window) : _window(window) { qApp->installEventFilter(this); }

    int count() const { return _count; }
    QString painted() const { return _painted.join(u','); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // window() stops at the nearest top-level widget, so a dialog parented to the window
            // is not counted.
            if (widget && widget->window() == _window) {
                ++_count;
                const QString name = widget->objectName().isEmpty()
                                         ? QString::fromLatin1(widget->metaObject()->className())
                                         : widget->objectName();
                // Each name is kept once, in first-paint order: two unnamed QLabels painting add 2
                // to the count but one "QLabel" here.
                if (!_painted.contains(name))
                    _painted << name;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Becomes null when the window is destroyed, after which no widget matches.
    QPointer<QWidget> _window;
    int _count = 0;
    QStringList _painted;
};

} // namespace palvero::test
