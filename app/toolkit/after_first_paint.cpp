/*
 * Runs a piece of work once after a widget's window has painted, by way of an event filter on the
 * whole application. The filter object is a child of the widget, so it goes with the widget and
 * the work is then dropped. The first event that counts takes the filter off, queues the work and
 * lets the object delete itself.
 */
#include "toolkit/after_first_paint.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <utility>

namespace palvero {

namespace {

// It watches the whole application because a covered widget gets no paint of its own.
class AfterFirstPaintOnScreen final : public QObject {
public:
    AfterFirstPaintOnScreen(QWidget *widget, std::function<void()> work)
        : QObject(widget), _widget(widget), _work(std::move(work))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == _widget && type == QEvent::Show)
            _shown = true;
        bool due = watched == _widget && type == QEvent::Hide && _shown;
        if (type == QEvent::Paint && watched->isWidgetType()) {
            const auto *painted = static_cast<QWidget *>(watched);
            due = painted->isVisible() && painted->window() == _widget->window();
        }
        if (due && _work) {
            qApp->removeEventFilter(this);
            // The exchange leaves `_work` empty, so an event arriving before the deferred deletion
            // cannot queue it twice. With the widget as context, the queued call is dropped if the
            // widget is destroyed first.
            QTimer::singleShot(0, _widget, std::exchange(_work, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    QWidget *_widget;
    std::function<void()> _work;
    bool _shown = false;
};

} // namespace

void runAfterFirstPaintOnScreen(QWidget *widget, std::function<void()> work)
{
    new AfterFirstPaintOnScreen(widget, std::move(work));
}

} // namespace palvero
