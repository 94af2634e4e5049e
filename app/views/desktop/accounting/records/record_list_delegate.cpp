/*
 * Paints each entry of a list page by hand and turns clicks and hovers on its painted button into
 * a signal or a tool tip. There is no button widget: painting, mouse handling and tool tips all
 * ask editButtonRect where the button lies, so the drawn place and the place that reacts stay the
 * same. The enabled flag, the tool tip and the icon are set from outside and hold for all entries
 * at once; the setters only store them, so the view has to be repainted afterwards. The keyboard's
 * row action ends in the same editClicked signal as a mouse click.
 */
#include "views/desktop/accounting/records/record_list_delegate.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

namespace record_list_delegate_local {

/// `font` grown by `factor`, whether the style gave its size in points or in pixels.
QFont grown(QFont font, qreal factor)
{
    // pointSizeF() is -1 for a font sized in pixels, which then takes the second branch: 20 px
    // times 1.05 gives 21 px.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

} // namespace record_list_delegate_local

RecordListDelegate::RecordListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// For a 400 x 60 entry at (0, 0), right() is 399 and center().y() is 29, so the button starts at x
// = 355 and y = 13.
QRect RecordListDelegate::editButtonRect(const QRect &entry)
{
    return {entry.right() - 12 - kButtonSize, entry.center().y() - kButtonSize / 2, kButtonSize, kButtonSize};
}

void RecordListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, colours.onSurface.isValid() ? QColor(colours.onSurface.red(), colours.onSurface.green(),
                                                                            colours.onSurface.blue(), 14)
                                                                   : option.palette.midlight().color());
    const QRect button = editButtonRect(option.rect);
    // The right inset is the button's 32 px plus 28, so in an entry 400 px wide the text runs from
    // x = 16 to 339 and stops short of the button at 355.
    const QRect text = option.rect.adjusted(16, 8, -(kButtonSize + 28), -8);
    const QFont titleFont = record_list_delegate_local::grown(option.font, 1.05);
    const QString subtitle = index.data(RecordListModel::SubtitleRole).toString();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(option.font);
    // Title and subtitle are centred as one block with 2 px between them; without a subtitle the
    // title alone is centred.
    const int block = titleMetrics.height() + (subtitle.isEmpty() ? 0 : subtitleMetrics.height() + 2);
    int y = text.top() + (text.height() - block) / 2;
    painter->setFont(titleFont);
    painter->setPen(colours.onSurface.isValid() ? colours.onSurface : option.palette.text().color());
    painter->drawText(QRect(text.left(), y, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    y += titleMetrics.height() + 2;
    if (!subtitle.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(colours.onSurfaceVariant.isValid() ? colours.onSurfaceVariant : option.palette.placeholderText().color());
        painter->drawText(QRect(text.left(), y, text.width(), subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(subtitle, Qt::ElideRight, text.width()));
    }
    QColor glyph = colours.primary.isValid() ? colours.primary : option.palette.highlight().color();
    // The glyph is faded by hand because no widget is there to draw a disabled look.
    if (!_enabled)
        glyph.setAlpha(90);
    if (_icon)
        paintLineIcon(*painter, *_icon, QRectF(button).adjusted(6, 6, -6, -6), glyph);
    else
        paintLineIcon(*painter, LineIcon::edit, QRectF(button).adjusted(6, 6, -6, -6), glyph);
    QColor divider = colours.outlineVariant.isValid() ? colours.outlineVariant : option.palette.mid().color();
    painter->setPen(divider);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize RecordListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: the list paints each entry across its viewport anyway, and the rect
    // handed in here is the whole view's, scroll bar included, which would scroll sideways.
    return {0, kRowHeight};
}

QList<RowAction> RecordListDelegate::rowActions(const QModelIndex &index)
{
    // The action runs later, when the list may have changed: a persistent index follows its entry
    // to a new row and turns invalid once the entry is removed, and then nothing is emitted.
    const QPersistentModelIndex entry = index;
    return {{_toolTip, _enabled,
             [this, entry] {
                 if (entry.isValid())
                     Q_EMIT editClicked(entry);
             },
             QStringLiteral("action_edit")}};
}

bool RecordListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A left release on the enabled button is consumed here; other events, and releases while
        // disabled, go on to the base class.
        if (_enabled && mouse->button() == Qt::LeftButton && editButtonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT editClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RecordListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // The enabled flag is not asked, so the tip also appears over a faded button.
    if (event->type() == QEvent::ToolTip && editButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), _toolTip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace palvero
