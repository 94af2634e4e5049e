// The painting of the week calendar's grid: day columns, hour lines, absence hatch, blocks with
// their texts and badges, the creation preview, the time label and the now line; and the
// badges' tooltips.
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include "toolkit/clock.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "views/desktop/timetracking/timetracking_absence_painting.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QHelpEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QStaticText>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace palvero {

using namespace week_calendar;

namespace {

// Inset on each side between a segment's rect and the box drawn for it. event() and paintBlock()
// both apply it, and the badge positions are measured from the inset box, so the two must stay in
// step.
constexpr double kBlockMargin = 2;
constexpr double kBlockRadius = 4;

struct BlockColors {
    QColor fill;
    QColor outline;
    QColor text;
};

// The ordinary state leaves the switch and gets the primary colours at the end, so every path
// returns a full set of fill, outline and text colour.
BlockColors blockColors(BlockState state, const ThemeColors &theme)
{
    switch (state) {
    case BlockState::cancelledAppointment:
        return {theme.surfaceContainerHighest, theme.outline, theme.onSurfaceVariant};
    case BlockState::bookedAppointment:
        return {theme.tertiaryContainer, theme.tertiary, theme.onTertiaryContainer};
    case BlockState::bookedFromAppointment:
        return {theme.secondaryContainer, theme.secondary, theme.onSecondaryContainer};
    case BlockState::ordinary:
        break;
    }
    return {theme.primaryContainer, theme.primary, theme.onPrimaryContainer};
}

/// The drawn icons of the badges: shift, booked from an appointment, location.
LineIcon badgeIcon(BadgeKind kind)
{
    switch (kind) {
    case BadgeKind::shift:
        return LineIcon::swapHoriz;
    case BadgeKind::bookedFromAppointment:
        return LineIcon::check;
    case BadgeKind::location:
        break;
    }
    return LineIcon::place;
}

// Places badge number `index` in the bottom right corner of the box, counting leftwards with 2 px
// between neighbours. At the full size of 14, badge 0 starts 16 px left of the right edge and
// badge 1 starts 32 px left of it; compact badges of 12 start at 14 and 28. Painting and tooltip
// lookup share this function.
QRectF badgeRect(const QRectF &box, int index, bool compact)
{
    const double size = compact ? 12 : 14;
    return QRectF(box.right() - 2 - (index + 1) * size - index * 2, box.bottom() - 2 - size, size, size);
}

} // namespace

/// The block texts' fonts and metrics, made once per paint.
struct TimetrackingWeekGrid::BlockFonts {
    explicit BlockFonts(const QFont &base)
        : compact(sized(base, 9, false)), title(sized(base, 11, true)), small(sized(base, 10, false)),
          regular(sized(base, 11, false)), compactBadge(sized(base, 10, false)), badge(sized(base, 12, false)),
          compactMetrics(compact), titleMetrics(title), smallMetrics(small), regularMetrics(regular)
    {
    }
    // Takes the font by value, so the widget's own font stays as it is.
    static QFont sized(QFont font, int pixels, bool bold)
    {
        font.setPixelSize(pixels);
        font.setBold(bold);
        return font;
    }
    // The fonts must stay declared before the metrics: members are initialised in declaration
    // order, and each metrics object is built from one of these fonts.
    QFont compact, title, small, regular, compactBadge, badge;
    QFontMetricsF compactMetrics, titleMetrics, smallMetrics, regularMetrics;
};

// Answers tooltip requests by working out the badge positions again from the segment under the
// cursor, since painting stores none. Other events go to QWidget unchanged.
bool TimetrackingWeekGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<EntrySegment> segment = segmentAt(help->pos())) {
            const QRectF box = blockRect(*segment).adjusted(kBlockMargin, kBlockMargin, -kBlockMargin, -kBlockMargin);
            // The margins are added back because the compact decision is made on the full block
            // height, not on the inset box. The result picks the badge size, so a wrong one would
            // shift the areas that react to the cursor.
            const bool compact = isCompactBlock(*segment, box.height() + 2 * kBlockMargin);
            const QList<Badge> badges = blockBadges(*segment->entry, _inputs.highlightBookedFromAppointment);
            for (int i = 0; i < badges.size(); ++i) {
                if (badgeRect(box, i, compact).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), badges.at(i).tooltip, this);
                    return true;
                }
            }
        }
        // No badge lies under the cursor: a tooltip still showing is removed, and the ignored
        // event lets Qt offer the request to the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// Paints in layers, each over the one before: the day columns, the blocks, the veil over closed
// days and the now line. Changing the order changes what covers what.
void TimetrackingWeekGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const ThemeColors theme = themeColorsOf(this);
    paintDays(painter, theme);
    const BlockFonts fonts(font());
    const QRectF exposed = event->rect();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Where blocks overlap, the one painted later lies on top; the hovered entry's key goes into
    // that order.
    for (const EntrySegment &segment : sortedSegmentsForZ(_segments, _hoveredEntryKey)) {
        // Blocks outside the exposed area are skipped, which also saves laying out their texts on
        // a partial repaint.
        if (blockRect(segment).intersects(exposed))
            paintBlock(painter, theme, fonts, segment);
    }
    const double columnWidth = dayColumnWidth();
    for (int i = 0; i < _inputs.days.size(); ++i) {
        // The translucent surface colour goes over the finished blocks, so a closed day fades
        // together with its entries; the now line comes later and is not faded.
        if (isDayClosed(i))
            painter.fillRect(QRectF(i * columnWidth, 0, columnWidth, kGridHeight), withOpacity(theme.surface, 0.45));
    }
    if (const std::optional<double> y = nowLineY(_inputs.days, _clock.now())) {
        const int today = todayIndex(_inputs.days, _clock.today());
        const QColor line = withOpacity(theme.primary, 0.85);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(line, 1.5));
        painter.drawLine(QPointF(today * columnWidth, *y), QPointF((today + 1) * columnWidth, *y));
        painter.setPen(Qt::NoPen);
        painter.setBrush(line);
        // A dot of 7 px, starting 2 px inside today's column and centred about on the line. The
        // clamp keeps it from starting above the grid: a line at y = 1 gives a top of 0 instead of
        // -2.
        painter.drawEllipse(QRectF(today * columnWidth + 2, std::clamp(*y - 3, 0.0, kGridHeight), 7, 7));
    }
}

// Paints what lies beneath the blocks. Each column gets its hatch, lines, time label and creation
// preview in that order, and the absence bars follow in a loop of their own.
void TimetrackingWeekGrid::paintDays(QPainter &painter, const ThemeColors &theme)
{
    const double columnWidth = dayColumnWidth();
    const int today = todayIndex(_inputs.days, _clock.today());
    // A negative index means that none of the shown days is today, so no column is tinted.
    if (today >= 0)
        painter.fillRect(QRectF(today * columnWidth, 0, columnWidth, kGridHeight), withOpacity(theme.primary, 0.06));
    const QColor divider = withOpacity(theme.outlineVariant.isValid() ? theme.outlineVariant : theme.outline, 0.4);
    for (int i = 0; i < _inputs.days.size(); ++i) {
        const QRectF column(i * columnWidth, 0, columnWidth, kGridHeight);
        const timetracking::AbsenceMarker marker = _inputs.absenceMarkersByDay.value(_inputs.days.at(i));
        if (marker.any())
            paintAbsenceBackground(painter, column, absenceColors(marker, theme), 0.1);
        // Set again for each column, because the preview in an earlier column turns antialiasing
        // on and, like the time label, leaves another pen behind.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(divider, 0.5));
        for (int hour = 0; hour < 24; ++hour)
            painter.drawLine(QPointF(column.left(), hour * kHourHeight), QPointF(column.right(), hour * kHourHeight));
        painter.drawLine(QPointF(column.right(), 0), QPointF(column.right(), kGridHeight));
        // In the column of a running creation the label follows the end being dragged and takes
        // precedence over the hover position; the other columns can still show the hover label.
        if (_creation && _creation->dayIndex == i)
            paintTimeLabel(painter, theme, i, _creation->endMinutes);
        else if (_hoverDayIndex == i && _hoverMinutes)
            paintTimeLabel(painter, theme, i, *_hoverMinutes);
        if (_creation && _creation->dayIndex == i) {
            // The end may lie before the start when the drag goes upwards: from 600 to 540 gives
            // low 540 and span 60.
            const int low = std::min(_creation->startMinutes, _creation->endMinutes);
            // The lower bound keeps a preview visible when start and end are still equal; the
            // upper bound is the 1440 minutes of one day.
            const int span = std::clamp(std::abs(_creation->endMinutes - _creation->startMinutes), kGridMinutes, 1440);
            // The span is turned into a height with yOfMinutes() too, which relies on positions
            // being proportional to minutes, with minute 0 at the top of the grid.
            const QRectF preview(column.left() + 2, yOfMinutes(low), column.width() - 4, yOfMinutes(span));
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(withOpacity(theme.primary, 0.55), 1));
            painter.setBrush(withOpacity(theme.primaryContainer, 0.55));
            painter.drawRoundedRect(preview, 4, 4);
        }
    }
    // The absence bars stay under the header while the grid scrolls; blocks pass over them.
    const double top = visibleTop();
    // A separate loop, so that the bars lie over the time labels and previews of all columns.
    for (int i = 0; i < _inputs.days.size(); ++i) {
        const timetracking::AbsenceMarker marker = _inputs.absenceMarkersByDay.value(_inputs.days.at(i));
        if (marker.any())
            paintAbsenceBar(painter, QRectF(i * columnWidth + 4, top, columnWidth - 8, 36), marker,
                            absenceColors(marker, theme), font());
    }
}

// Draws the time in the middle of a band 18 px high around the given minute, with a line running
// from each column edge towards the text.
void TimetrackingWeekGrid::paintTimeLabel(QPainter &painter, const ThemeColors &theme, int dayIndex, int minutes)
{
    const double columnWidth = dayColumnWidth();
    // Keeps the whole band inside the grid: for a position of y = 4 the top becomes 0 instead of
    // -5, so the label moves off its exact minute near the edges.
    const double top = std::clamp(yOfMinutes(minutes) - 9, 0.0, kGridHeight - 18);
    const QRectF band(dayIndex * columnWidth, top, columnWidth, 18);
    const QString text = timeLabelText(_inputs.days.value(dayIndex), minutes);
    QFont small = font();
    small.setPixelSize(11);
    const double textWidth = QFontMetricsF(small).horizontalAdvance(text);
    // The 16 px are a gap of 8 on each side of the text. With a column of 120 and a text of 60
    // each line is 22 long, and the text runs from 30 to 90. If the text is too wide, the lines
    // shrink to nothing instead of turning negative.
    const double lineWidth = std::max(0.0, (band.width() - textWidth - 16) / 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(withOpacity(theme.onSurfaceVariant, 0.35), 1));
    const double mid = band.center().y();
    painter.drawLine(QPointF(band.left(), mid), QPointF(band.left() + lineWidth, mid));
    painter.drawLine(QPointF(band.right() - lineWidth, mid), QPointF(band.right(), mid));
    painter.setFont(small);
    painter.setPen(withOpacity(theme.onSurfaceVariant, 0.9));
    painter.drawText(QRectF(band.left() + lineWidth + 8, band.top(), textWidth, band.height()), Qt::AlignCenter, text);
}

/// A block's texts cut to its width and laid out once, with what they were made from.
struct TimetrackingWeekGrid::BlockTexts {
    // The key the texts were built from; paintBlock() lays them out again when it no longer
    // matches.
    QString source;
    QStaticText title;
    QStaticText duration;
    // Stays empty for compact blocks, which show just title and duration.
    QStaticText times;
    QStaticText description;
};

namespace {

// Cuts the text with an ellipsis and lays it out in advance. A width of zero or less gives an
// empty line.
QStaticText staticLine(const QFontMetricsF &metrics, const QFont &font, const QString &text, double width)
{
    QStaticText line(width > 0 ? metrics.elidedText(text, Qt::ElideRight, width) : QString());
    // Without this, QStaticText would guess the format, and a project name or description
    // containing markup could be rendered as rich text.
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    // The layout holds for this font and an untransformed painter. paintBlock() therefore sets the
    // same font before drawing each line, as another one would force a new layout, and it reads
    // size() for positioning.
    line.prepare(QTransform(), font);
    return line;
}

} // namespace

// Draws one segment from the layout stored under its key in _blocks: first the box, then the
// texts, cached in _texts, and the badges last. A segment without a layout, or with an empty rect,
// draws nothing.
void TimetrackingWeekGrid::paintBlock(QPainter &painter, const ThemeColors &theme, const BlockFonts &fonts,
                                      const EntrySegment &segment)
{
    const auto found = _blocks.constFind(segment.key);
    if (found == _blocks.constEnd() || found->rect.isEmpty())
        return;
    const BlockLayout &layout = *found;
    const QRectF rect = layout.rect;
    const TimeEntry &entry = *segment.entry;
    // Hover is matched by the entry's key, layout and texts by the segment's key, so all segments
    // of one entry light up together.
    const bool hovered = _hoveredEntryKey == entry.key;
    const BlockState state = blockState(entry, _inputs.highlightBookedFromAppointment);
    const BlockColors colors = blockColors(state, theme);
    // Running comes first, then hover, then the booked states. A booked block goes from 0.85 to
    // 0.9 under the cursor, an ordinary one from 1.0 to 0.9, and a running one from 0.55 to 0.65.
    double fillOpacity = 1.0;
    if (entry.running)
        fillOpacity = hovered ? 0.65 : 0.55;
    else if (hovered)
        fillOpacity = 0.9;
    else if (state == BlockState::bookedAppointment || state == BlockState::bookedFromAppointment)
        fillOpacity = 0.85;
    QPen outline;
    if (hovered)
        outline = QPen(entry.running ? withOpacity(colors.outline, 0.45) : colors.outline, 1.5);
    else
        outline = QPen(withOpacity(colors.outline, entry.running || state == BlockState::cancelledAppointment ? 0.35 : 0.6), 1);

    const QRectF box = rect.adjusted(kBlockMargin, kBlockMargin, -kBlockMargin, -kBlockMargin);
    painter.setPen(outline);
    painter.setBrush(withOpacity(colors.fill, fillOpacity));
    painter.drawRoundedRect(box, kBlockRadius, kBlockRadius);

    const bool compact = layout.compact;
    const double vertical = compact ? 2 : 4;
    // A compact block 20 px high leaves a box of 16 and a text area of 12; the 6 px at the sides
    // apply to both kinds.
    const QRectF inner = box.adjusted(6, vertical, -6, -vertical);
    // With no room inside, the block stays a bare box, without texts and badges.
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    // The texts are cut to the block's width; lines below its bottom are left out.
    const QString &description = entry.description;
    // The separator keeps neighbouring fields apart, so "ab" + "c" and "a" + "bc" give different
    // keys. Anything new that shapes the texts has to join this key, or the old layout would be
    // kept after it changes.
    const QString source = entry.projectName + u'\x1f' + layout.duration + u'\x1f' + layout.times + u'\x1f' +
                           description + u'\x1f' + QString::number(inner.width(), 'f', 1);
    // A key seen for the first time inserts a null pointer here, which the next check treats like
    // outdated texts.
    std::shared_ptr<BlockTexts> &texts = _texts[segment.key];
    if (!texts || texts->source != source) {
        texts = std::make_shared<BlockTexts>();
        texts->source = source;
        if (compact) {
            // The duration is measured first and the title gets the rest less a gap of 4: with 100
            // px inside and a duration of 30, the title is cut at 66.
            const double durationWidth = fonts.compactMetrics.horizontalAdvance(layout.duration);
            texts->title = staticLine(fonts.compactMetrics, fonts.compact, entry.projectName,
                                      std::max(0.0, inner.width() - durationWidth - 4));
            // The extra pixel keeps rounding from cutting a text that was measured at exactly this
            // width.
            texts->duration = staticLine(fonts.compactMetrics, fonts.compact, layout.duration, durationWidth + 1);
        } else {
            const double durationWidth = fonts.smallMetrics.horizontalAdvance(layout.duration);
            texts->title = staticLine(fonts.titleMetrics, fonts.title, entry.projectName,
                                      std::max(0.0, inner.width() - durationWidth - 4));
            texts->duration = staticLine(fonts.smallMetrics, fonts.small, layout.duration, durationWidth + 1);
            texts->times = staticLine(fonts.regularMetrics, fonts.regular, layout.times, inner.width());
            // simplified() turns line breaks and runs of blanks into single spaces, so a
            // description of several lines fits on one.
            if (!description.isEmpty())
                texts->description =
                    staticLine(fonts.regularMetrics, fonts.regular, description.simplified(), inner.width());
        }
    }
    painter.setPen(colors.text);
    // Only a block too narrow for its duration needs the (costly) clip.
    const bool tight = texts->title.size().width() + 4 + texts->duration.size().width() > inner.width();
    // With 20 px inside and a duration of 30 the title is already empty, yet 4 + 30 still exceeds
    // 20, so the duration would run out of the box.
    if (tight) {
        painter.save();
        painter.setClipRect(box);
    }
    if (compact) {
        painter.setFont(fonts.compact);
        painter.drawStaticText(QPointF(inner.left(), inner.top()), texts->title);
        painter.drawStaticText(QPointF(inner.left() + texts->title.size().width() + 4, inner.top()), texts->duration);
    } else {
        double y = inner.top();
        painter.setFont(fonts.title);
        painter.drawStaticText(QPointF(inner.left(), y), texts->title);
        painter.setFont(fonts.small);
        // Right-aligned here, whereas a compact block puts the duration directly behind the title.
        // The offset centres the smaller font in the title line: heights of 16 and 12 move it down
        // by 2.
        painter.drawStaticText(QPointF(inner.right() - texts->duration.size().width(),
                                       y + (fonts.titleMetrics.height() - fonts.smallMetrics.height()) / 2),
                               texts->duration);
        y += fonts.titleMetrics.height();
        painter.setFont(fonts.regular);
        // A line may reach 2 px below the text area. With the bottom at 60 and y at 46, a line of
        // 15 ends at 61 and is drawn; one of 17 would end at 63 and is left out.
        if (y + fonts.regularMetrics.height() <= inner.bottom() + 2)
            painter.drawStaticText(QPointF(inner.left(), y), texts->times);
        // Advances even when the times were left out, so the description never takes their place.
        y += fonts.regularMetrics.height();
        if (!description.isEmpty() && y + fonts.regularMetrics.height() <= inner.bottom() + 2)
            painter.drawStaticText(QPointF(inner.left(), y), texts->description);
    }
    if (tight)
        painter.restore();
    // Painted after the clip is lifted and over the texts. The list and its order must match those
    // in event(), or a tooltip would describe the wrong badge.
    const QList<Badge> badges = blockBadges(entry, _inputs.highlightBookedFromAppointment);
    for (int i = 0; i < badges.size(); ++i)
        paintLineIcon(painter, badgeIcon(badges.at(i).kind), badgeRect(box, i, compact),
                      badges.at(i).emphasised ? theme.tertiary : colors.text);
}

} // namespace palvero
