#include "toolkit/dialog_host.h"

#include "toolkit/next_signal.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>

#include <QtCore/QHash>

#include <algorithm>

namespace palvero {

namespace {

constexpr double kBarrierOpacity = 0.54;

bool isInputField(const QWidget *widget)
{
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSlider *>(widget);
}

/// `widgets` of `frame` in reading order: rows top to bottom, a widget whose top lies within
/// half the height of a row's first widget below that widget's top belonging to its row; each
/// row left to right.
template <typename Widget>
QList<Widget *> inReadingOrder(const QWidget *frame, const QList<Widget *> &widgets)
{
    struct Placed {
        Widget *widget;
        QRect box;
    };
    QList<Placed> placed;
    placed.reserve(widgets.size());
    for (Widget *widget : widgets)
        placed.append({widget, QRect(widget->mapTo(frame, QPoint()), widget->size())});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.box.top() < b.box.top(); });
    QList<Widget *> order;
    order.reserve(placed.size());
    for (auto row = placed.begin(); row != placed.end();) {
        const QRect first = row->box;
        auto end = std::find_if(row + 1, placed.end(), [&first](const Placed &p) {
            return p.box.top() - first.top() > first.height() / 2;
        });
        std::stable_sort(row, end, [](const Placed &a, const Placed &b) { return a.box.left() < b.box.left(); });
        for (auto it = row; it != end; ++it)
            order.append(it->widget);
        row = end;
    }
    return order;
}

/// `stops` of `frame` in reading order, where a scroll area is read as one block at its place:
/// its fields in the order of its content, however far it is scrolled.
QList<QWidget *> inReadingOrderByArea(const QWidget *frame, const QList<QWidget *> &stops)
{
    QList<QWidget *> items;
    QHash<QWidget *, QList<QWidget *>> inArea;
    for (QWidget *stop : stops) {
        QScrollArea *outermost = nullptr;
        for (QWidget *up = stop->parentWidget(); up && up != frame; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(stop))
                outermost = area;
        }
        if (!outermost) {
            items.append(stop);
            continue;
        }
        if (!inArea.contains(outermost))
            items.append(outermost);
        inArea[outermost].append(stop);
    }
    QList<QWidget *> order;
    for (QWidget *item : inReadingOrder(frame, items)) {
        if (const auto area = inArea.constFind(item); area != inArea.cend())
            order.append(inReadingOrderByArea(static_cast<QScrollArea *>(item)->widget(), *area));
        else
            order.append(item);
    }
    return order;
}

} // namespace

QCoro::Task<int> DialogHost::finishedOf(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    // A dialog taken down with its window never finishes; its awaiter must still resume.
    const std::optional<int> result = co_await NextSignal(dialog.data(), &QDialog::finished);
    co_return result.value_or(QDialog::Rejected);
}

QCoro::Task<int> DialogHost::openAndWait(QWidget *anchor, QDialog *dialog, bool barrierDismissible)
{
    QPointer<QDialog> guard(dialog);
    open(anchor, dialog, barrierDismissible);
    return finishedOf(guard);
}

QCoro::Task<int> DialogHost::openFullScreenAndWait(QWidget *anchor, QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    openFullScreen(anchor, dialog);
    return finishedOf(guard);
}

DialogHost *DialogHost::open(QWidget *anchor, QDialog *dialog, bool barrierDismissible)
{
    return present(new DialogHost(anchor->window(), dialog, barrierDismissible, false), dialog);
}

DialogHost *DialogHost::openFullScreen(QWidget *anchor, QDialog *dialog)
{
    return present(new DialogHost(anchor->window(), dialog, false, true), dialog);
}

DialogHost *DialogHost::present(DialogHost *host, QDialog *dialog)
{
    // Not QDialog::open(): window modality on an embedded child would block its own window;
    // the barrier is the modality here. Placed first, so that the barrier showing reads the
    // dialog's widgets where they stand when it picks the focus.
    dialog->setResult(0);
    dialog->show();
    host->placeDialog();
    host->show();
    return host;
}

DialogHost::DialogHost(QWidget *window, QDialog *dialog, bool barrierDismissible, bool fullScreen)
    : InputBarrier(window), _dialog(dialog), _dismissible(barrierDismissible), _fullScreen(fullScreen)
{
    setObjectName(QStringLiteral("dialogHost"));
    // Reparenting forgets the field the dialog gave the focus to; and the dialog's own show
    // may move the focus before the barrier would note where it was.
    _chosenFocus = dialog->focusWidget();
    setReturnFocus(window->focusWidget());
    dialog->setParent(this, Qt::Widget);
    // Full screen it paints every pixel opaque: the page beneath counts as covered, so neither
    // it nor its animations repaint behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, fullScreen);
    if (!fullScreen)
        dialog->setProperty("styleRole", QStringLiteral("dialogPanel"));
    dialog->installEventFilter(this);
    // Awaiters of `finished` (QCoro) resume through a queued call on the dialog, posted after
    // this slot ran; deleting only after one more hop lets that call arrive first.
    connect(dialog, &QDialog::finished, this, [this] {
        hide();
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    });
}

QList<QWidget *> DialogHost::tabOrder() const
{
    QList<QWidget *> stops;
    for (QWidget *child : _dialog->findChildren<QWidget *>()) {
        // A spin box's or a combo box's own line edit hands its focus to its owner.
        if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy() && !child->isWindow() &&
            child->isEnabled() && child->isVisibleTo(_dialog))
            stops.append(child);
    }
    // A scroll area around fields is no stop of its own: Tab goes to the fields in it. One with
    // nothing to focus inside stays a stop, for scrolling by keys.
    stops.removeIf([&stops](const QWidget *stop) {
        return std::any_of(stops.cbegin(), stops.cend(),
                           [stop](const QWidget *other) { return other != stop && stop->isAncestorOf(other); });
    });
    return inReadingOrderByArea(_dialog.data(), stops);
}

QPushButton *DialogHost::findDefaultButton() const
{
    QList<QPushButton *> autoDefaults;
    for (QPushButton *button : _dialog->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(_dialog))
            continue;
        if (button->isDefault())
            return button;
        if (button->autoDefault())
            autoDefaults.append(button);
    }
    // A dialog that is a window makes an auto-default button its default; embedded it does
    // not, and keeps whichever auto-default button last had the focus. The last one in reading
    // order is the dialog's main action.
    const QList<QPushButton *> order = inReadingOrder(_dialog.data(), autoDefaults);
    return order.isEmpty() ? nullptr : order.last();
}

QWidget *DialogHost::focusTarget()
{
    if (!_dialog || !_dialog->isVisible())
        return this;
    if (_chosenFocus && _dialog->isAncestorOf(_chosenFocus) && _chosenFocus->isVisible() &&
        _chosenFocus->isEnabled())
        return _chosenFocus;
    const QList<QWidget *> order = tabOrder();
    if (auto field = std::find_if(order.begin(), order.end(), isInputField); field != order.end())
        return *field;
    if (_defaultButton && _defaultButton->isVisible() && _defaultButton->isEnabled())
        return _defaultButton;
    return order.isEmpty() ? static_cast<QWidget *>(_dialog.data()) : order.first();
}

bool DialogHost::focusNextPrevChild(bool next)
{
    if (!isVisible())
        return InputBarrier::focusNextPrevChild(next);
    if (!_dialog || !_dialog->isVisible()) {
        // The dialog closing with the focus inside: we hold it until we go and give it back.
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QList<QWidget *> order = tabOrder();
    if (order.isEmpty())
        return true;
    const QWidget *focus = QApplication::focusWidget();
    const auto at = std::find_if(order.begin(), order.end(), [focus](const QWidget *stop) {
        return focus && (stop == focus || stop->isAncestorOf(focus));
    });
    const qsizetype count = order.size();
    qsizetype to = next ? 0 : count - 1;
    if (at != order.end())
        to = ((at - order.begin()) + (next ? 1 : count - 1)) % count;
    QWidget *target = order.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *parent = target->parentWidget(); parent && parent != _dialog; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            area->ensureWidgetVisible(target);
    }
    return true;
}

bool DialogHost::pressDefault()
{
    if (!_defaultButton || !_defaultButton->isVisible())
        return false;
    if (_defaultButton->isEnabled())
        _defaultButton->click();
    return true;
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    // The event type comes first: a dialog being destroyed still sends events (its children
    // leaving) while it is no longer a QDialog, and `_dialog` must not be read then.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::LayoutRequest) && watched == _dialog) {
        if (type == QEvent::KeyPress) {
            // Keys the focused widget left alone; Enter in a multi-line text never gets here.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!_dismissible && key->key() == Qt::Key_Escape)
                return true;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (enter && modifiers == Qt::NoModifier && pressDefault())
                return true;
        }
        if (type == QEvent::LayoutRequest)
            placeDialog();
    }
    return InputBarrier::eventFilter(watched, event);
}

void DialogHost::showEvent(QShowEvent *event)
{
    // Before anything in the dialog has the focus: an auto-default button that gets it turns
    // into a default one.
    if (_dialog && !_defaultButton)
        _defaultButton = findDefaultButton();
    // Tab moves on from a multi-line text in a form, as from any other field; Enter still
    // breaks its line.
    if (_dialog) {
        for (QTextEdit *text : _dialog->findChildren<QTextEdit *>())
            text->setTabChangesFocus(true);
        for (QPlainTextEdit *text : _dialog->findChildren<QPlainTextEdit *>())
            text->setTabChangesFocus(true);
    }
    InputBarrier::showEvent(event);
}

void DialogHost::barrierPressed(const QPoint &pos)
{
    if (_dismissible && _dialog && !_dialog->geometry().contains(pos))
        _dialog->reject();
}

void DialogHost::resizeEvent(QResizeEvent *event)
{
    InputBarrier::resizeEvent(event);
    placeDialog();
}

void DialogHost::placeDialog()
{
    if (!_dialog)
        return;
    if (_fullScreen) {
        _dialog->setGeometry(rect());
        return;
    }
    const QRect area = rect().adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    // A dialog of a set size (setFixedSize, a minimum) is centred at that size, not at its hint.
    QSize size = _dialog->sizeHint()
                     .expandedTo(_dialog->minimumSizeHint())
                     .expandedTo(_dialog->minimumSize())
                     .boundedTo(_dialog->maximumSize())
                     .boundedTo(area.size());
    if (_dialog->hasHeightForWidth())
        size.setHeight(qMin(area.height(), qMax(size.height(), _dialog->heightForWidth(size.width()))));
    QRect geometry(QPoint(), size);
    geometry.moveCenter(rect().center());
    if (geometry == _dialog->geometry())
        return;
    // The panel painted around the dialog moves with it.
    update(_dialog->geometry().united(geometry));
    _dialog->setGeometry(geometry);
}

void DialogHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_fullScreen) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const ThemeColors colors = themeColorsOf(this);
    QColor barrier = colors.scrim;
    barrier.setAlphaF(float(kBarrierOpacity));
    painter.fillRect(rect(), barrier);
    if (!_dialog || !_dialog->isVisible())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(_dialog->geometry()), kPanelRadius, kPanelRadius);
    painter.fillPath(panel, colors.surfaceContainerHigh);
}

} // namespace palvero
