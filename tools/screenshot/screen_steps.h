#pragma once

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

namespace palvero::screenshot {

/// Runs `step` on the first widget of `window` of type `T` named `name` (any name when empty)
/// once it is shown and enabled, the way a user acts once a page has loaded; nothing when the
/// window goes first.
template <typename T>
void onceShown(QWidget &window, const QString &name, std::function<void(T &)> step)
{
    auto *timer = new QTimer(&window);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, name, step = std::move(step)] {
        const QList<T *> found = name.isEmpty() ? window.findChildren<T *>() : window.findChildren<T *>(name);
        for (T *widget : found) {
            if (widget->isVisible() && widget->isEnabled()) {
                timer->stop();
                timer->deleteLater();
                step(*widget);
                return;
            }
        }
    });
    timer->start();
}

/// Clicks the button of `window` named `name` once it is shown and enabled.
inline void clickOnceShown(QWidget &window, const QString &name)
{
    onceShown<QAbstractButton>(window, name, [](QAbstractButton &button) { button.click(); });
}

} // namespace palvero::screenshot
