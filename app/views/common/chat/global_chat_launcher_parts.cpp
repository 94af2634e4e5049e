#include "views/common/chat/global_chat_launcher_parts.h"

#include "toolkit/theme_colors_of.h"
#include "views/common/chat/chat_launcher_rules.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace palvero::chat_launcher {

namespace {

constexpr int kPillHeight = 18;

} // namespace

QString launcherTrimmedId(const std::optional<QString> &id)
{
    return id.value_or(QString()).trimmed();
}

QColor statusColour(UiStatus status, const QWidget *widget)
{
    switch (status) {
    case UiStatus::online:
        return QColor(0xFF12B76A);
    case UiStatus::away:
        return QColor(0xFFF79009);
    case UiStatus::dnd:
        return QColor(0xFFF04438);
    case UiStatus::offline:
        break;
    }
    return themeColorsOf(widget).outline;
}

const char *statusKey(UiStatus status)
{
    switch (status) {
    case UiStatus::online:
        return "messenger.status.online";
    case UiStatus::away:
        return "messenger.status.away";
    case UiStatus::dnd:
        return "messenger.status.dnd";
    case UiStatus::offline:
        break;
    }
    return "messenger.status.offline";
}

LauncherStatusDot::LauncherStatusDot(int box, int diameter, QWidget *parent) : QWidget(parent), _diameter(diameter)
{
    setFixedSize(box, box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LauncherStatusDot::setStatus(UiStatus status)
{
    _status = status;
    setProperty("status", int(status));
    update();
}

void LauncherStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusColour(_status, this));
    QRectF circle(0, 0, _diameter, _diameter);
    circle.moveCenter(QRectF(rect()).center());
    painter.drawEllipse(circle);
}

LauncherPressLayer::LauncherPressLayer(std::function<void()> onPress, QWidget *parent)
    : QWidget(parent), _onPress(std::move(onPress))
{
}

void LauncherPressLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_onPress)
        _onPress();
}

LauncherResizeStrip::LauncherResizeStrip(std::function<void(double)> onDrag, QWidget *parent)
    : QWidget(parent), _onDrag(std::move(onDrag))
{
    setObjectName(QStringLiteral("chatLauncherResize"));
    setCursor(Qt::SizeHorCursor);
    setFixedWidth(10);
}

void LauncherResizeStrip::mousePressEvent(QMouseEvent *event)
{
    _lastX = event->globalPosition().x();
}

void LauncherResizeStrip::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->globalPosition().x();
    if (_onDrag)
        _onDrag(x - _lastX);
    _lastX = x;
}

void LauncherResizeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect grip(0, 0, 2, 44);
    grip.moveCenter(rect().center());
    painter.fillRect(grip, themeColorsOf(this).outlineVariant);
}

QLabel *launcherAvatar(const QString &initials, QWidget *parent, int size)
{
    auto *label = new QLabel(initials, parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("border-radius: %1px; background: palette(midlight); font-weight: bold;").arg(size / 2));
    return label;
}

QLabel *launcherPill(int count, const QWidget *themed, QWidget *parent)
{
    auto *label = new QLabel(chat::unreadPillText(count), parent);
    label->setObjectName(QStringLiteral("chatUnreadPill"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setVisible(count > 0);
    const ThemeColors colors = themeColorsOf(themed);
    // Fully rounded: a style sheet drops a radius above half the height, so the height is fixed.
    label->setFixedHeight(kPillHeight);
    label->setMinimumWidth(kPillHeight + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: 0 7px; "
                                        "font-weight: bold; font-size: 11px; margin-right: 8px;")
                             .arg(colors.primary.name(), colors.onPrimary.name())
                             .arg(kPillHeight / 2));
    return label;
}

QToolButton *launcherIconButton(const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace palvero::chat_launcher
