#include "toolkit/styled_shadow_effect.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>
#include <QtWidgets/qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace palvero {

namespace {

/// How far into the widget its background's shape may differ from a straight edge: style
/// sheet margin and corner radius together.
constexpr int kCorner = 32;

/// Three box passes along one line of `length` values `stride` apart: close to a Gaussian.
void blurLine(uchar *line, int length, int stride, int radius, std::vector<int> &scratch)
{
    scratch.assign(length, 0);
    const int width = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < length; ++i)
            scratch[i] = line[i * stride];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? scratch[i] : 0;
        for (int i = 0; i < length; ++i) {
            line[i * stride] = uchar((sum + width / 2) / width);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum += (entering < length ? scratch[entering] : 0) - (leaving >= 0 ? scratch[leaving] : 0);
        }
    }
}

void blurAlpha(QImage &alpha, int radius)
{
    if (radius <= 0)
        return;
    std::vector<int> scratch;
    const int stride = int(alpha.bytesPerLine());
    for (int y = 0; y < alpha.height(); ++y)
        blurLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
    for (int x = 0; x < alpha.width(); ++x)
        blurLine(alpha.bits() + x, alpha.height(), stride, radius, scratch);
}

/// Whether a widget shown inside `widget` runs an effect of its own.
bool paintsEffects(const QWidget &widget)
{
    const QList<QWidget *> inside = widget.findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), [&widget](const QWidget *child) {
        return child->graphicsEffect() && child->graphicsEffect()->isEnabled() && child->isVisibleTo(&widget);
    });
}

} // namespace

StyledShadowEffect::StyledShadowEffect(QWidget *widget) : QGraphicsDropShadowEffect(widget), _widget(widget)
{
    const auto forget = [this] { _tile = QPixmap(); };
    connect(this, &QGraphicsDropShadowEffect::blurRadiusChanged, this, forget);
    connect(this, &QGraphicsDropShadowEffect::colorChanged, this, forget);
    if (widget)
        widget->installEventFilter(this);
}

bool StyledShadowEffect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _widget && event->type() == QEvent::StyleChange)
        _tile = QPixmap();
    return QGraphicsDropShadowEffect::eventFilter(watched, event);
}

bool StyledShadowEffect::fitsNinePatch(QSize size) const
{
    return size.width() > 2 * kCorner && size.height() > 2 * kCorner;
}

const QPixmap &StyledShadowEffect::tile(qreal devicePixelRatio)
{
    if (!_tile.isNull() && qFuzzyCompare(_tile.devicePixelRatio(), devicePixelRatio))
        return _tile;
    // The widget's background alone, drawn at the smallest size that still has all its corners
    // and one pixel of straight edge between them.
    const int pad = int(std::ceil(blurRadius()));
    const int side = 2 * kCorner + 1;
    QImage shape(QSize(side + 2 * pad, side + 2 * pad) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(devicePixelRatio);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        QStyleOption option;
        option.initFrom(_widget);
        option.rect = QRect(pad, pad, side, side);
        _widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, _widget);
    }
    QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    // Three box passes of this radius spread about as far as the stock blur of the same radius.
    blurAlpha(alpha, int(std::lround(blurRadius() * devicePixelRatio / 4.0)));
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color());
    {
        QPainter painter(&shadow);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    _tile = QPixmap::fromImage(std::move(shadow));
    _tile.setDevicePixelRatio(devicePixelRatio);
    return _tile;
}

void StyledShadowEffect::drawShadow(QPainter *painter, const QRect &box)
{
    const QPixmap &pixmap = tile(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    const int pad = int(std::ceil(blurRadius()));
    const int edge = pad + kCorner;
    const QMargins margins(edge, edge, edge, edge);
    const QRect target = box.adjusted(-pad, -pad, pad, pad).translated(offset().toPoint());
    const QRect source(QPoint(0, 0), pixmap.deviceIndependentSize().toSize());
    qDrawBorderPixmap(painter, target, margins, pixmap, source, margins, QTileRules(Qt::StretchTile));
}

void StyledShadowEffect::draw(QPainter *painter)
{
    if (!_widget || !painter->isActive() || blurRadius() <= 0 || !fitsNinePatch(_widget->size())) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    drawShadow(painter, _widget->rect());
    if (!paintsEffects(*_widget)) {
        drawSource(painter);
        return;
    }
    // Drawn straight onto the page, a widget inside that runs an effect of its own (a nested
    // card, a fade) would get a painter that never began: the source goes through a pixmap.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, source);
    painter->restore();
}

} // namespace palvero
