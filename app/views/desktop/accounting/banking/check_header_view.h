#pragma once

#include <QtWidgets/QHeaderView>

namespace palvero {

/// A column header with a check box in its first section, as selectable data tables have: the
/// box shows whether every row is ticked, and a click on it emits `toggled` (the page decides
/// what ticking means).
class CheckHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    explicit CheckHeaderView(QWidget *parent = nullptr);

    Qt::CheckState checkState() const { return _state; }
    void setCheckState(Qt::CheckState state);
    /// Where the box sits in the first section.
    QRect boxRect() const;

Q_SIGNALS:
    void toggled();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QRect boxIn(const QRect &section) const;

    Qt::CheckState _state = Qt::Unchecked;
    bool _pressedOnBox = false;
};

} // namespace palvero
