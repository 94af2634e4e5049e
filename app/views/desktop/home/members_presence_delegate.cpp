/*
 * Draws the rows of a two-level member list and tells the view how high each one is. Both sizeHint
 * and paint ask the model whether an index is a section and branch on the answer; the content
 * comes from the index's roles, the place and base font from the style option. Height and drawing
 * are worked out separately, so both must use the same fonts and padding, or text gets cut off.
 * The base class's paint is not called, so a row shows what is drawn here and nothing else.
 */
#include "views/desktop/home/members_presence_delegate.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/home/members_presence_model.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

namespace palvero {

namespace {

constexpr int kMemberSectionHeight = 28;
constexpr int kMemberRowPadding = 4;
constexpr int kMemberIconSize = 18;
constexpr int kMemberEmailPixelSize = 12;
constexpr int kMemberPillPixelSize = 11;
constexpr int kMemberPillPaddingX = 8;
constexpr int kMemberPillPaddingY = 2;
constexpr int kMemberGap = 8;

// Works on a copy of the row's font, so sizeHint and paintMember derive the same e-mail font and
// the option stays unchanged.
QFont memberEmailFont(QFont font)
{
    font.setPixelSize(kMemberEmailPixelSize);
    return font;
}

QFont memberPillFont(QFont font)
{
    font.setPixelSize(kMemberPillPixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

QColor MembersPresenceDelegate::dotColor(const QString &group, const QColor &outline)
{
    // The comparison is exact and case-sensitive; a name that matches none of the three falls
    // through to `outline`.
    if (group == u"online")
        return QColor::fromRgba(0xFF12B76A);
    if (group == u"away")
        return QColor::fromRgba(0xFFF79009);
    if (group == u"dnd")
        return QColor::fromRgba(0xFFF04438);
    return outline;
}

QSize MembersPresenceDelegate::sizeHint(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (MembersPresenceModel::isSection(index))
        return {option.rect.width(), kMemberSectionHeight};
    // The e-mail line counts only when there is one. With lines of 16 and 14 pixels the row is
    // max(18, 30) + 8 = 38 high; without the e-mail the icon decides, max(18, 16) + 8 = 26.
    int height = option.fontMetrics.height();
    if (!index.data(MembersPresenceModel::EmailRole).toString().isEmpty())
        height += QFontMetrics(memberEmailFont(option.font)).height();
    return {option.rect.width(), std::max(kMemberIconSize, height) + 2 * kMemberRowPadding};
}

void MembersPresenceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // The view uses one painter for many rows, so the pen, brush, font and hint set here must be
    // undone. paintMember's early return comes back to this method, so the restore still runs.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (MembersPresenceModel::isSection(index))
        paintSection(painter, option, index);
    else
        paintMember(painter, option, index);
    painter->restore();
}

void MembersPresenceDelegate::paintSection(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const ThemeColors colors = themeColorsOf(option.widget);
    QStyleOption arrow;
    arrow.rect = QRect(option.rect.left(), option.rect.center().y() - 6, 12, 12);
    arrow.palette = option.palette;
    // Changed in the arrow's own palette, so the colour does not reach the view's option.
    arrow.palette.setColor(QPalette::ButtonText, colors.onSurface);
    arrow.state = QStyle::State_Enabled;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The tree view sets State_Open on the option of an expanded row, which is how the arrow
    // follows the section without asking the view.
    style->drawPrimitive(option.state & QStyle::State_Open ? QStyle::PE_IndicatorArrowDown
                                                           : QStyle::PE_IndicatorArrowRight,
                         &arrow, painter, option.widget);
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    painter->setPen(colors.onSurface);
    // The title starts after the 12 pixel arrow and the gap, 20 pixels from the row's left edge.
    const QRect text = option.rect.adjusted(12 + kMemberGap, 0, 0, 0);
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
}

void MembersPresenceDelegate::paintMember(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    const ThemeColors colors = themeColorsOf(option.widget);
    const QRect row = option.rect.adjusted(0, kMemberRowPadding, 0, -kMemberRowPadding);
    const int middle = row.center().y();

    paintLineIcon(*painter, LineIcon::person,
                  QRectF(row.left(), middle - kMemberIconSize / 2, kMemberIconSize, kMemberIconSize),
                  colors.onSurfaceVariant);
    // Without a pen neither the dot nor the pill's shape gets an outline. Text needs a pen, so one
    // is set again before each part that writes.
    painter->setPen(Qt::NoPen);
    painter->setBrush(
        dotColor(index.data(MembersPresenceModel::GroupRole).toString(), colors.outline));
    // The dot ends two pixels before the leading area does: 36 - 10 - 2 puts its left edge at 24,
    // to the right of the 18 pixel icon.
    painter->drawEllipse(QRect(row.left() + kLeadingWidth - kDotSize - 2, middle - kDotSize / 2,
                               kDotSize, kDotSize));

    // `right` is the edge the text may reach; the pill moves it left. In a row from 0 to 199, a
    // pill 40 wide starts at 160, so the text ends at 152 and, starting at 44, has 108 pixels.
    int right = row.right();
    const QString pill = index.data(MembersPresenceModel::RolePillRole).toString();
    if (!pill.isEmpty()) {
        const QFont font = memberPillFont(option.font);
        const QFontMetrics metrics(font);
        const QSize size(metrics.horizontalAdvance(pill) + 2 * kMemberPillPaddingX,
                         metrics.height() + 2 * kMemberPillPaddingY);
        // QRect's right() is the last pixel inside the rectangle, hence the + 1 that puts the
        // pill's last column on it.
        const QRect shape(right - size.width() + 1, middle - size.height() / 2, size.width(),
                          size.height());
        painter->setBrush(colors.primaryContainer);
        painter->drawRoundedRect(shape, size.height() / 2.0, size.height() / 2.0);
        painter->setFont(font);
        painter->setPen(colors.onPrimaryContainer);
        painter->drawText(shape, Qt::AlignCenter, pill);
        right = shape.left() - kMemberGap;
    }

    const int left = row.left() + kLeadingWidth + kMemberGap;
    // A row too narrow for the pill and the leading area would give a negative width; it is held
    // at zero.
    const int width = std::max(0, right - left);
    const QString email = index.data(MembersPresenceModel::EmailRole).toString();
    const QFontMetrics nameMetrics(option.font);
    const QFont small = memberEmailFont(option.font);
    const QFontMetrics emailMetrics(small);
    const int textHeight = nameMetrics.height() + (email.isEmpty() ? 0 : emailMetrics.height());
    // Name and e-mail are centred as one block, so a name without an e-mail sits in the middle of
    // the row.
    int top = middle - textHeight / 2;
    painter->setFont(option.font);
    painter->setPen(colors.onSurface);
    painter->drawText(QRect(left, top, width, nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    if (email.isEmpty())
        return;
    top += nameMetrics.height();
    painter->setFont(small);
    painter->setPen(colors.onSurfaceVariant);
    painter->drawText(QRect(left, top, width, emailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      emailMetrics.elidedText(email, Qt::ElideRight, width));
}

} // namespace palvero
