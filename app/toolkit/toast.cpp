/*
 * Shows a short message in a child widget near the bottom of its host and deletes it when a
 * single-shot timer fires. The constructor schedules older toasts of the host for deletion and
 * watches the host, so that place() can recompute the geometry on a resize. A pointer from
 * showSnack() or showErrorSnack() is valid only until that deletion.
 */
#include "toolkit/toast.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace palvero {

namespace {
constexpr int kMargin = 16;
constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;
constexpr int kMaxWidth = 560;
constexpr int kRadius = 4;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
} // namespace

Toast::Toast(QWidget *host, const QString &text, std::chrono::milliseconds duration, ToastTone tone)
    : QWidget(host), _text(text), _tone(tone)
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // This toast is already a child of the host, so the search finds it as well.
    for (Toast *other : host->findChildren<Toast *>(Qt::FindDirectChildrenOnly)) {
        if (other != this)
            other->deleteLater();
    }
    host->installEventFilter(this);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QObject::deleteLater);
    _timer.start(duration);
    place();
    show();
    // Replaced toasts live on until the event loop deletes them; raising puts the new one above
    // them.
    raise();
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void Toast::place()
{
    const QRect host = parentWidget()->rect();
    const int width = qMin(kMaxWidth, host.width() - 2 * kMargin);
    // Measured with the flags and inner width that painting uses; 10000 only leaves room to grow
    // downwards.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, width - 2 * kPaddingH, 10000), kTextFlags, _text);
    const int height = text.height() + 2 * kPaddingV;
    // bottom() is the last row inside, hence the + 1: in a host 600 high, a toast 44 high gets y =
    // 599 - 16 - 44 + 1 = 540, leaving 16 rows below.
    setGeometry(host.x() + (host.width() - width) / 2, host.bottom() - kMargin - height + 1, width, height);
}

QRect Toast::textRect() const
{
    return rect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
}

void Toast::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    const bool error = _tone == ToastTone::error;
    painter.fillPath(path, error ? colors.error : colors.inverseSurface);
    painter.setPen(error ? colors.onError : colors.onInverseSurface);
    painter.drawText(textRect(), kTextFlags, _text);
}

Toast *showSnack(QWidget *anchor, const QString &text, std::chrono::milliseconds duration)
{
    return new Toast(anchor->window(), text, duration);
}

Toast *showErrorSnack(QWidget *anchor, const QString &text, std::chrono::milliseconds duration)
{
    return new Toast(anchor->window(), text, duration, ToastTone::error);
}

} // namespace palvero
