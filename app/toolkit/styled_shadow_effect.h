#pragma once

#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsDropShadowEffect>

class QWidget;

namespace palvero {

/// A drop shadow of a widget whose only shape is its styled background (a card of the style
/// sheet): the shadow is blurred once from that background's corners and drawn as a nine-patch
/// around the widget, which then paints straight onto the page. The stock effect renders the
/// widget with all its children into a pixmap and blurs it at every paint, which cost more
/// than the rest of a page's first frame and kept a cached copy of every card in memory.
class StyledShadowEffect final : public QGraphicsDropShadowEffect {
public:
    explicit StyledShadowEffect(QWidget *widget);

protected:
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Whether the shadow's corners (background shape plus blur) fit into a widget of `size`.
    bool fitsNinePatch(QSize size) const;
    const QPixmap &tile(qreal devicePixelRatio);
    void drawShadow(QPainter *painter, const QRect &box);

    QPointer<QWidget> _widget;
    QPixmap _tile;
};

} // namespace palvero
