// Preloaded into the real program by the walk-through test (LD_PRELOAD), never linked into it:
// once the application runs, it answers each connection on the local socket named by
// PALVERO_WIDGET_PROBE with the named widgets that are shown, one JSON array, so the test can
// find widgets by their objectName and click where they are. On the socket named the same with
// ".frames" appended it keeps, between a line "start" and a line "stop", the longest stretch the
// event loop went without turning: the longest frame a user saw.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->toPlainText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->text();
    return {};
}

/// The cells an item view shows, with their text and where they are in `window`: rows are
/// painted, not widgets, so this is how a test finds one.
QJsonArray shownCells(const QAbstractItemView *view, const QWidget *window)
{
    QJsonArray cells;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return cells;
    const QRect viewport = view->viewport()->rect();
    const QPoint origin = view->viewport()->mapTo(window, QPoint());
    // From the row at the top of the view to the first one past its end: a report of 60,000
    // rows is not walked whole at every look.
    const QModelIndex top = view->indexAt(QPoint(viewport.left() + 1, viewport.top() + 1));
    for (int row = top.isValid() && !top.parent().isValid() ? top.row() : 0;
         row < model->rowCount() && cells.size() < 400; ++row) {
        if (const QRect first = view->visualRect(model->index(row, 0));
            !first.isEmpty() && first.top() > viewport.bottom())
            break;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect rect = view->visualRect(index) & viewport;
            if (rect.isEmpty())
                continue;
            cells.append(QJsonArray{row, column, index.data(Qt::DisplayRole).toString(), rect.x() + origin.x(),
                                    rect.y() + origin.y(), rect.width(), rect.height()});
        }
    }
    return cells;
}

/// The tabs of a tab bar, as cells: they are painted, not widgets either.
QJsonArray shownTabs(const QTabBar *bar, const QWidget *window)
{
    QJsonArray cells;
    const QPoint origin = bar->mapTo(window, QPoint());
    for (int index = 0; index < bar->count(); ++index) {
        const QRect rect = bar->tabRect(index) & bar->rect();
        if (rect.isEmpty() || !bar->isTabVisible(index))
            continue;
        cells.append(QJsonArray{index, 0, bar->tabText(index), rect.x() + origin.x(), rect.y() + origin.y(),
                                rect.width(), rect.height()});
    }
    return cells;
}

QJsonObject describe(const QWidget *widget, const QWidget *window)
{
    const QPoint topLeft = widget == window ? QPoint() : widget->mapTo(window, QPoint());
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    // Its rectangle as far as its parents do not clip it (scroll areas, tool bars); siblings on
    // top are not subtracted.
    QRect shown(topLeft, widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent && widget != window;
         parent = parent == window ? nullptr : parent->parentWidget())
        shown &= QRect(parent == window ? QPoint() : parent->mapTo(window, QPoint()), parent->size());
    QJsonObject description{
        {QStringLiteral("name"), widget->objectName()},
        {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
        // The native window as it is now: a window whose flags changed after it was shown has a new one.
        {QStringLiteral("window"), QString::number(window->windowHandle() ? window->windowHandle()->winId() : window->winId())},
        {QStringLiteral("title"), window->windowTitle()},
        {QStringLiteral("x"), topLeft.x()},
        {QStringLiteral("y"), topLeft.y()},
        {QStringLiteral("w"), widget->width()},
        {QStringLiteral("h"), widget->height()},
        {QStringLiteral("text"), shownText(widget)},
        {QStringLiteral("enabled"), widget->isEnabled()},
        {QStringLiteral("checked"), button && button->isChecked()},
        // The part not scrolled or clipped away, where a click reaches the widget.
        {QStringLiteral("shown"), QJsonArray{shown.x(), shown.y(), shown.width(), shown.height()}},
    };
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
        const QScrollBar *bar = area->verticalScrollBar();
        description.insert(QStringLiteral("scroll"), QJsonArray{bar->value(), bar->maximum()});
    }
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
        description.insert(QStringLiteral("cells"), shownCells(view, window));
        description.insert(QStringLiteral("rows"), view->model() ? view->model()->rowCount() : 0);
    }
    else if (const auto *bar = qobject_cast<const QTabBar *>(widget))
        description.insert(QStringLiteral("cells"), shownTabs(bar, window));
    return description;
}

QByteArray snapshot()
{
    QJsonArray widgets;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->internalWinId())
            continue;
        widgets.append(describe(window, window));
        for (const QWidget *child : window->findChildren<QWidget *>()) {
            // Item views also unnamed: a combo box's popup list is one.
            if (child->isVisible() && (!child->objectName().isEmpty() || qobject_cast<const QAbstractItemView *>(child)))
                widgets.append(describe(child, window));
        }
    }
    return QJsonDocument(widgets).toJson(QJsonDocument::Compact) + '\n';
}

/// A precise timer that cannot fire while the event loop is busy: the longest gap between two of
/// its ticks is the longest the loop went without painting or taking input.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QObject *parent) : QObject(parent)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(4);
        connect(&_timer, &QTimer::timeout, this, &FrameWatch::tick);
    }

    QByteArray command(const QByteArray &line)
    {
        if (line == "start") {
            _longest = 0;
            _ticks = 0;
            _clock.start();
            _last = 0;
            _timer.start();
            return "{}\n";
        }
        if (!_timer.isActive())
            return "{\"error\":\"not started\"}\n";
        tick();
        _timer.stop();
        const QJsonObject answer{{QStringLiteral("longest_ms"), double(_longest) / 1e6},
                                 {QStringLiteral("span_ms"), double(_last) / 1e6},
                                 {QStringLiteral("ticks"), _ticks}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
    }

private:
    void tick()
    {
        const qint64 now = _clock.nsecsElapsed();
        _longest = std::max(_longest, now - _last);
        _last = now;
        ++_ticks;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
    int _ticks = 0;
};

void listenForFrames(const QString &name)
{
    auto *server = new QLocalServer(qApp);
    if (!server->listen(name)) {
        qWarning("widget probe: cannot listen on %s", qPrintable(name));
        return;
    }
    auto *watch = new FrameWatch(server);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, watch] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, watch] {
                if (!socket->canReadLine())
                    return;
                socket->write(watch->command(socket->readLine().trimmed()));
                socket->disconnectFromServer();
            });
        }
    });
}

void listen()
{
    const QString name = qEnvironmentVariable("PALVERO_WIDGET_PROBE");
    if (name.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A later start of the program (a deep link handed over) finds the name taken and stays out.
    auto *server = new QLocalServer(qApp);
    if (!server->listen(name)) {
        qWarning("widget probe: cannot listen on %s", qPrintable(name));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(snapshot());
            socket->disconnectFromServer();
        }
    });
    listenForFrames(name + QStringLiteral(".frames"));
}

// Runs from the application's constructor; the server starts with the event loop.
void scheduleProbe()
{
    QTimer::singleShot(0, qApp, &listen);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleProbe)
