#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

class QAbstractButton;
class QLabel;
class QPainter;
class QRect;
class QRectF;

namespace palvero {

/// The pictograms of the record pages, drawn on the toolkit's line grid.
enum class RecordIcon {
    refresh,
    add,
    personAdd,
    search,
    clear,
    edit,
    deleteOutline,
    deleteBin,
    error,
    starFilled,
    starOutlined,
    dateRange,
    history,
    openInNew,
};

void paintRecordIcon(QPainter &painter, RecordIcon icon, const QRectF &box, const QColor &color);
/// The 24 px box that centres an icon in a painted button.
QRectF recordIconBox(const QRect &button);
QIcon recordIcon(RecordIcon icon, const QColor &color, int size = 18);

/// Puts `icon` on the button in its text colour, with its own disabled look, and draws it anew
/// whenever the button's palette changes (a theme switch).
void setRecordButtonIcon(QAbstractButton *button, RecordIcon icon, int size = 18);

/// Shows `icon` in the label, in the label's text colour, kept in step with its palette.
void setRecordLabelIcon(QLabel *label, RecordIcon icon, int size = 20);

} // namespace palvero
