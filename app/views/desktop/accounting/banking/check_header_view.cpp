/*
 * A horizontal table header with a check box in front of the first section's text. The box shows
 * the state its owner passes to `setCheckState`; a click only emits `toggled` and leaves `_state`
 * alone, so the owner must answer by setting the new state. Painting and hit testing both place
 * the box through `boxIn`.
 */
#include "views/desktop/accounting/banking/check_header_view.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

namespace palvero {

CheckHeaderView::CheckHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("checkHeaderView"));
    setSectionsClickable(false);
}

void CheckHeaderView::setCheckState(Qt::CheckState state)
{
    if (state == _state)
        return;
    _state = state;
    viewport()->update();
}

QRect CheckHeaderView::boxIn(const QRect &section) const
{
    QStyleOptionButton option;
    // The size comes from the current style, so the box fits the platform's look and is not a
    // fixed number.
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    return {section.left() + 6, section.center().y() - indicator.height() / 2, indicator.width(), indicator.height()};
}

QRect CheckHeaderView::boxRect() const
{
    const int first = logicalIndex(0);
    // A header without sections has no first index, and the empty rectangle then matches no click.
    if (first < 0)
        return {};
    return boxIn(QRect(sectionViewportPosition(first), 0, sectionSize(first), height()));
}

void CheckHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section's own text moves right of the box.
    const QRect box = boxIn(rect);
    QStyleOptionHeader header;
    initStyleOption(&header);
    header.rect = rect;
    header.section = logicalIndex;
    header.text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    header.textAlignment = defaultAlignment();
    painter->save();
    // Order matters: the section's background goes first, then label and box on top of it.
    style()->drawControl(QStyle::CE_HeaderSection, &header, painter, this);
    // With a 16 px box, the box covers 6 to 22 px and the label starts at 24 px, which leaves a 2
    // px gap.
    header.rect = rect.adjusted(box.width() + 8, 0, 0, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &header, painter, this);
    painter->restore();
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = box;
    option.state |= _state == Qt::Checked ? QStyle::State_On
                    : _state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                     : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, this);
}

QSize CheckHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Adds the same width by which `paintSection` shifts the label, so a column fitted to its
    // contents does not cut the text.
    if (logicalIndex == 0)
        size.rwidth() += boxIn(QRect(0, 0, 0, size.height())).width() + 8;
    return size;
}

void CheckHeaderView::mousePressEvent(QMouseEvent *event)
{
    // A press on the box is kept from the base class, so it cannot also start a column resize
    // there.
    _pressedOnBox = event->button() == Qt::LeftButton && boxRect().contains(event->position().toPoint());
    if (!_pressedOnBox)
        QHeaderView::mousePressEvent(event);
}

void CheckHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // Both press and release must land on the box, so dragging off it cancels the click. The flag
    // is cleared either way and cannot affect the next click.
    const bool onBox = _pressedOnBox && boxRect().contains(event->position().toPoint());
    _pressedOnBox = false;
    if (onBox) {
        Q_EMIT toggled();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace palvero
