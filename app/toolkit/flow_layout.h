#pragma once

#include <QtWidgets/QLayout>

#include <QtCore/QList>

namespace palvero {

/// Lays its items out left to right and wraps them onto further lines when the width runs out;
/// with `setAlignment(Qt::AlignRight)` each line ends at the right edge. An item wider than a line
/// is given the line's width, but never less than its minimum size.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    /// Moves an item to another place in the flow; out-of-range places do nothing.
    void moveItem(int from, int to);
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    /// Places the items (or only measures them) and answers the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _hSpacing;
    int _vSpacing;
};

} // namespace palvero
