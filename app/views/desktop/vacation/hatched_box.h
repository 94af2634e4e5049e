#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace palvero {

/// Parallel stripes at 45 degrees, running down to the right, clipped to a rounded rectangle.
/// Repaints only when the stripe colour or the corner radius change.
class HatchedStripesPainter final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kStrokeWidth = 1.25;
    static constexpr qreal kSpacing = 9;

    explicit HatchedStripesPainter(QWidget *parent = nullptr);
    void setStripes(const QColor &colour, qreal radius);
    const QColor &stripeColor() const { return _colour; }
    qreal radius() const { return _radius; }
    /// Draws the stripes for a box of `size` (the painter's origin at its top left).
    static void paintStripes(QPainter &painter, const QSizeF &size, const QColor &colour, qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    qreal _radius = 0;
};

/// A rounded box in four layers: background, stripes, the child, the border on top. Stripes
/// and border take no clicks.
class HatchedBox final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor stripes;
        QColor border;
        qreal radius = 8;
        qreal borderWidth = 1;
    };
    explicit HatchedBox(const Look &look, QWidget *child = nullptr, QWidget *parent = nullptr);
    void setLook(const Look &look);
    const Look &look() const { return _look; }
    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Border;
    Look _look;
    HatchedStripesPainter *_stripes;
    QWidget *_child;
    Border *_border;
};

} // namespace palvero
