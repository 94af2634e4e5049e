#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

namespace palvero {

/// A one-choice segmented control: joined segments of equal width in one outline, the chosen one
/// filled and ticked. Given less width than it asks for, it draws itself scaled down (never up)
/// to that width, its segments answering the pointer where they are drawn.
class PlantrailGanttSegmented final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit PlantrailGanttSegmented(const QStringList &labels, QWidget *parent = nullptr);

    int current() const { return _current; }
    void setCurrent(int index);
    int count() const { return int(_labels.size()); }
    QString label(int index) const { return _labels.value(index); }
    /// What the drawing is scaled by: 1 at the full width, less when narrower.
    double scale() const;
    /// Where segment `index` is drawn, in widget coordinates.
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A segment was pressed and released (the chosen one too).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double segmentWidth() const;
    /// The drawing's top left and scale inside the widget.
    QPointF origin() const;
    int segmentAt(const QPointF &pos) const;

    QStringList _labels;
    int _current = 0;
    int _pressed = -1;
    int _hovered = -1;
};

} // namespace palvero
