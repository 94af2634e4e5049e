/*
 * Turns a long press on a dashboard item into a drag and paints the item's handle and loading
 * cover. A left press on the item or its handle starts a single-shot timer; if the button is still
 * held when it fires, the item grabs the mouse and follows the pointer. Release ends both cases
 * through the same path, which reports a drop only after a drag. The item moves only itself:
 * reordering and settling it into its final place are left to whoever receives the signals.
 */
#include "views/desktop/plantrail/plantrail_dashboard_items.h"

#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

PlantrailDashboardItem::PlantrailDashboardItem(QString id, std::chrono::milliseconds longPress,
                                               QWidget *parent)
    : QFrame(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("dashboardItem_") + _id);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    _longPress.setSingleShot(true);
    _longPress.setInterval(longPress);
    connect(&_longPress, &QTimer::timeout, this, &PlantrailDashboardItem::startDrag);
}

void PlantrailDashboardItem::beginPress(const QPoint &globalPos)
{
    _pressed = true;
    _pressGlobal = globalPos;
    _longPress.start();
    Q_EMIT pressStarted();
}

// Runs when the press timer fires. The position is taken here but the pointer origin dates from
// the press, so with the item at (100, 50), a press at (400, 300) and the pointer now at (430,
// 310), the first move puts it at (130, 60). Grabbing the mouse brings later events to the item
// even if the press began on the handle.
void PlantrailDashboardItem::startDrag()
{
    if (!_pressed)
        return;
    _dragging = true;
    _startPos = pos();
    raise();
    setCursor(Qt::ClosedHandCursor);
    grabMouse();
    Q_EMIT dragStarted();
}

// A release before the timeout stops the timer, so no drag starts. The flags are cleared and the
// mouse released before the signals go out, so receivers find the item idle; the end of the press
// is reported before the drop.
void PlantrailDashboardItem::endPress(const QPoint &globalPos)
{
    _longPress.stop();
    if (!_pressed)
        return;
    _pressed = false;
    const bool dragged = _dragging;
    _dragging = false;
    if (dragged) {
        releaseMouse();
        unsetCursor();
    }
    Q_EMIT pressEnded();
    if (dragged)
        Q_EMIT dropped(globalPos);
}

void PlantrailDashboardItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        beginPress(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PlantrailDashboardItem::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging)
        move(_startPos + event->globalPosition().toPoint() - _pressGlobal);
    QFrame::mouseMoveEvent(event);
}

void PlantrailDashboardItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endPress(event->globalPosition().toPoint());
    QFrame::mouseReleaseEvent(event);
}

PlantrailDashboardHandle::PlantrailDashboardHandle(PlantrailDashboardItem *item,
                                                   const QString &tooltip, QWidget *parent)
    : QWidget(parent), _item(item)
{
    setObjectName(QStringLiteral("dashboardHandle"));
    setFixedSize(20, 20);
    setCursor(Qt::SizeAllCursor);
    setToolTip(tooltip);
}

void PlantrailDashboardHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).outline);
    // Dot centres lie at x 7.5 and 12.5 and y 5, 10 and 15, which centres the grid in the 20 by 20
    // handle.
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            painter.drawEllipse(QPointF(7.5 + 5 * column, 5 + 5 * row), 1.6, 1.6);
}

void PlantrailDashboardHandle::mousePressEvent(QMouseEvent *event)
{
    if (_item && event->button() == Qt::LeftButton) {
        _item->beginPress(event->globalPosition().toPoint());
        event->accept();
    }
}

void PlantrailDashboardHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (_item && _item->_dragging)
        _item->move(_item->_startPos + event->globalPosition().toPoint() - _item->_pressGlobal);
}

void PlantrailDashboardHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (_item && event->button() == Qt::LeftButton)
        _item->endPress(event->globalPosition().toPoint());
}

// Accepting the press keeps Qt from passing it on to the parent, where it could begin a long
// press.
void PlantrailPressSink::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// Mouse events pass through the layer and its spinner, so a loading item can still be pressed and
// dragged.
PlantrailLoadingLayer::PlantrailLoadingLayer(QWidget *item) : QWidget(item)
{
    setObjectName(QStringLiteral("dashboardLoading"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *spinner = new Spinner(this, 22);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    setGeometry(item->rect());
    item->installEventFilter(this);
    raise();
}

bool PlantrailLoadingLayer::eventFilter(QObject *watched, QEvent *event)
{
    // The layer is in no layout, so it follows the item's size here; the event itself still
    // reaches the item.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PlantrailLoadingLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor surface = themeColorsOf(this).surface;
    surface.setAlpha(140);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, surface);
}

} // namespace palvero
