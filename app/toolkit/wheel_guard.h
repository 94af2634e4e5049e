#pragma once

#include <QtCore/QObject>

class QApplication;
class QWheelEvent;
class QWidget;

namespace palvero {

/// One rule for the whole application: the wheel over a closed drop-down, spin box or date/time
/// field that does not have the keyboard focus scrolls the form around it and leaves the value
/// alone; with the focus it changes the value as usual. Installed once on the application by
/// the composition root.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    /// Installs the guard on `app` unless it is there already.
    static void install(QApplication &app);
    /// Hands the wheel to the widgets around `control`, nearest first, as the toolkit hands
    /// on a wheel that a widget does not take.
    static void passOn(QWidget *control, QWheelEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent) : QObject(parent) {}
};

} // namespace palvero
