/*
 * Draws one task as a card and handles its clicks, its menu and its drag. setTask() turns the task
 * map into a PlantrailCardContent, layoutCard() turns that content, a font and a width into a
 * CardGeometry, and paintCard() draws the geometry for both the widget and its drag image. Height
 * queries run the same layout, so the height a card asks for matches what it paints; the cached
 * results hold until the content or the font changes. The busy flag swaps the menu for a faded
 * look with a moving line and blocks opening, dragging and menu actions. Quick edit and archive
 * run as coroutines on their own copy of the task.
 */
#include "views/desktop/plantrail/plantrail_task_card.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace palvero {

namespace task_card_parts {

constexpr int kPadding = 12;
// The name wraps 4 pixels short of this square, and the name block is kept at least 4 pixels less
// than it in height, so text and chips stay clear of the button.
constexpr int kMenuSize = 28;
constexpr int kChipGap = 8;
// Upper limit in pixels for a chip's text alone; a narrow card lowers it further to its inner
// width less 30.
constexpr int kChipMaxText = 210;
constexpr int kIconSize = 12;
constexpr int kLineGap = 6;
/// Rows at the top and bottom of a card that hold its rounded corners.
constexpr int kRoundedEnd = 14;

/// `text` wrapped to `width`, at most `maxLines` lines, the last cut with an ellipsis.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Empty text or a width of zero or less gives no lines, which callers count as zero height.
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no text length until its width is set, so this has to come before
        // textStart() and textLength() are used.
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        // Only the last allowed line with text left over is elided. It takes all the remaining
        // text, not just this line's share, so elidedText() sees an overflow and adds the
        // ellipsis; simplified() folds line breaks in that rest into spaces to keep it on one
        // line.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size())
            piece = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        lines << piece.trimmed();
    }
    layout.endLayout();
    return lines;
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

QFont smallOf(QFont font)
{
    // Needs a font sized in points: pointSizeF() returns -1 for one sized in pixels.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

// A pill with an icon and a label. The text is already elided to fit the rectangle, so the painter
// draws it as it stands.
struct Chip {
    QRect rect;
    QString text;
};

/// Where everything of a card goes at `width`.
struct CardGeometry {
    QStringList nameLines;
    QStringList descriptionLines;
    Chip assignee;
    Chip due;
    // Stays null when the task has no subtasks, which tells paintCard() to skip the line; the
    // attachments line works the same way. All rectangles count from the card's top left corner.
    QRect subtasksLine;
    QRect attachmentsLine;
    int height = 0;
};

CardGeometry layoutCard(const QFont &font, int width, const PlantrailCardContent &content)
{
    CardGeometry geometry;
    const QFont bold = boldOf(font);
    const QFont small = smallOf(font);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(font);
    const QFontMetrics smallMetrics(small);
    // Held at 1 or more so that a card narrower than its padding still gets rectangles of positive
    // width.
    const int inner = std::max(1, width - 2 * kPadding);
    int y = kPadding;
    geometry.nameLines = wrappedLines(content.name, bold, inner - kMenuSize - 4, 2);
    // The floor of 24 puts the next block at 36 or lower, below the menu button, which
    // resizeEvent() places from 6 to 34.
    y += std::max(int(geometry.nameLines.size()) * boldMetrics.lineSpacing(), kMenuSize - 4);
    if (!content.description.trimmed().isEmpty()) {
        geometry.descriptionLines = wrappedLines(content.description, font, inner, 3);
        y += kLineGap + int(geometry.descriptionLines.size()) * metrics.lineSpacing();
    }
    y += kLineGap + 2;
    const int chipHeight = smallMetrics.height() + 8;
    QFont alert = small;
    alert.setWeight(QFont::DemiBold);
    const QFontMetrics alertMetrics(alert);
    const auto chip = [&](const QString &label, bool bolder) {
        // Measured in the weight it is drawn with, so an overdue date is not cut.
        const QFontMetrics &chipMetrics = bolder ? alertMetrics : smallMetrics;
        Chip made;
        made.text = label.trimmed().isEmpty() ? QStringLiteral("—") : label;
        // One spare pixel on the measured width keeps rounding from eliding a label that fits.
        const int textWidth =
            std::min(chipMetrics.horizontalAdvance(made.text) + 1, std::min(kChipMaxText, inner - 30));
        made.text = chipMetrics.elidedText(made.text, Qt::ElideRight, textWidth);
        // Padding 10, icon 12, gap 4, text, padding 10: a label 60 wide makes a chip of 96.
        // paintCard() takes the same 36 off again to find the text's width, so the two sums must
        // change together.
        made.rect = QRect(0, 0, 10 + kIconSize + 4 + textWidth + 10, chipHeight);
        return made;
    };
    geometry.assignee = chip(content.assignee, false);
    geometry.due = chip(content.due, content.overdue);
    geometry.assignee.rect.moveTo(kPadding, y);
    // Both chips share a row if they fit. At a card width of 240 the inner width is 216, so chips
    // of 96 and 100 need 204 and stay together; at 96 and 120 they need 224 and the due date moves
    // to a second row.
    if (geometry.assignee.rect.width() + kChipGap + geometry.due.rect.width() <= inner) {
        // QRect::right() is the last column inside the rectangle, hence the extra 1: a chip at 12
        // with width 96 ends at 107 and the next starts at 116.
        geometry.due.rect.moveTo(geometry.assignee.rect.right() + 1 + kChipGap, y);
    } else {
        y += chipHeight + kChipGap;
        geometry.due.rect.moveTo(kPadding, y);
    }
    y += chipHeight;
    const int lineHeight = std::max(smallMetrics.height(), kIconSize);
    if (content.subtasks > 0) {
        y += kLineGap;
        geometry.subtasksLine = QRect(kPadding, y, inner, lineHeight);
        y += lineHeight;
    }
    if (content.attachments > 0) {
        y += kLineGap;
        geometry.attachmentsLine = QRect(kPadding, y, inner, lineHeight);
        y += lineHeight;
    }
    geometry.height = y + kPadding;
    return geometry;
}

enum class Glyph { person, calendar, checklist, clip };

// Restores the painter on the way out, so callers keep the pen, brush and render hints they had
// set.
void paintGlyph(QPainter &painter, Glyph glyph, const QRect &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by a pixel so that the 1.4 wide pen stays within the box.
    const QRectF r = QRectF(box).adjusted(1, 1, -1, -1);
    switch (glyph) {
    case Glyph::person:
        painter.drawEllipse(QRectF(r.center().x() - r.width() / 5, r.top(), r.width() * 2 / 5,
                                   r.height() * 2 / 5));
        // Angles are in sixteenths of a degree. The arc is the upper half of an ellipse that
        // starts halfway down the box, so the shoulders end exactly at its bottom edge.
        painter.drawArc(QRectF(r.left(), r.top() + r.height() / 2, r.width(), r.height()), 0,
                        180 * 16);
        break;
    case Glyph::calendar:
        painter.drawRoundedRect(r, 1.5, 1.5);
        painter.drawLine(QPointF(r.left(), r.top() + r.height() / 3),
                         QPointF(r.right(), r.top() + r.height() / 3));
        break;
    case Glyph::checklist:
        painter.drawRect(r);
        painter.drawPolyline(QPolygonF({QPointF(r.left() + 2, r.center().y()),
                                        QPointF(r.center().x() - 1, r.bottom() - 2),
                                        QPointF(r.right() - 2, r.top() + 2)}));
        break;
    case Glyph::clip:
        painter.drawRoundedRect(QRectF(r.center().x() - r.width() / 4, r.top(), r.width() / 2,
                                       r.height()),
                                r.width() / 4, r.width() / 4);
        break;
    }
    painter.restore();
}

// Holds references, so whatever is passed must outlive the paintCard() call. Callers fill it by
// position in a braced list; the two texts share a type, so swapping those fields would compile
// and exchange the lines.
struct PaintInputs {
    const PlantrailCardContent &content;
    const CardGeometry &geometry;
    const QFont &font;
    const ThemeColors &colors;
    QString subtasksText;
    QString attachmentsText;
    bool busy = false;
    int busyPhase = 0;
    /// The busy look's strength: 1 fully busy, 0 not at all, between while it fades.
    qreal busyLevel = 0;
};

void paintCard(QPainter &painter, const QRect &rect, const PaintInputs &in)
{
    const ThemeColors &c = in.colors;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal level = in.busyLevel;
    // Multiplies the opacity already set by the caller: a card painted at 0.35 while dragged ends
    // at 0.245 when fully busy.
    if (level > 0)
        painter.setOpacity(painter.opacity() * (1 - 0.3 * level));
    QColor border = c.outlineVariant;
    if (level > 0)
        border.setAlphaF(float(border.alphaF() * (1 - 0.5 * level)));
    // The half pixel puts the one pixel pen on whole pixel columns. The bottom gives up one more
    // row, where the shadow shows.
    const QRectF body = QRectF(rect).adjusted(0.5, 0.5, -0.5, -1.5);
    // The raster engine hands antialiased fills taller than about a hundred rows to worker
    // threads and waits for them, which a scroll step pays for every card it exposes. An opaque
    // card draws its rounded ends as such and its straight middle as plain rectangles.
    const bool plainMiddle = level <= 0 && painter.opacity() >= 1.0 && c.surfaceContainerLow.alpha() == 255 &&
                             border.alpha() == 255 && rect.height() > 2 * kRoundedEnd + 4;
    // Each end of 14 rows covers the corner radius of 12 plus the 1.5 pixels left free at the
    // bottom. A card 167 high keeps rows 14 to 152 for the plain middle.
    const QRect middle = rect.adjusted(0, kRoundedEnd, 0, -kRoundedEnd);
    if (plainMiddle) {
        painter.save();
        // The shadow and the rounded body below are now drawn only at the two ends. The middle
        // gets no shadow, which is why the shortcut requires an opaque card.
        painter.setClipRegion(QRegion(rect) - middle, Qt::IntersectClip);
    }
    if (level < 1) {
        // Elevation 1: a faint shadow under the card, gone when busy.
        QColor shadow = c.shadow;
        shadow.setAlphaF(float(0.10 * (1 - level)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 1.5, -0.5, 0.5), 12, 12);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(c.surfaceContainerLow);
    painter.drawRoundedRect(body, 12, 12);
    if (plainMiddle) {
        // Drops the clip, without which the middle rectangles would not appear.
        painter.restore();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The outermost columns are left to the border fills that follow, which line up with the
        // straight sides of the rounded outline at both ends.
        painter.fillRect(middle.adjusted(1, 0, -1, 0), c.surfaceContainerLow);
        painter.fillRect(QRect(middle.left(), middle.top(), 1, middle.height()), border);
        painter.fillRect(QRect(middle.right(), middle.top(), 1, middle.height()), border);
        painter.setRenderHint(QPainter::Antialiasing);
    }

    const QFont bold = boldOf(in.font);
    const QFont small = smallOf(in.font);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(in.font);
    const QFontMetrics smallMetrics(small);
    const int inner = rect.width() - 2 * kPadding;
    const QPoint origin = rect.topLeft();
    int y = kPadding;
    painter.setPen(c.onSurface);
    painter.setFont(bold);
    for (const QString &line : in.geometry.nameLines) {
        painter.drawText(origin + QPoint(kPadding, y + boldMetrics.ascent()), line);
        y += boldMetrics.lineSpacing();
    }
    // Set afresh rather than carried on from the loop, because a one-line name may be shorter than
    // the space layoutCard() reserved beside the menu button.
    y = kPadding + std::max(int(in.geometry.nameLines.size()) * boldMetrics.lineSpacing(), kMenuSize - 4);
    if (!in.geometry.descriptionLines.isEmpty()) {
        y += kLineGap;
        painter.setFont(in.font);
        painter.setPen(c.onSurfaceVariant);
        for (const QString &line : in.geometry.descriptionLines) {
            painter.drawText(origin + QPoint(kPadding, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
    }
    const auto chip = [&](const Chip &chip, Glyph glyph, bool alert) {
        const QRect box = chip.rect.translated(origin);
        painter.setPen(QPen(c.outlineVariant, 1));
        painter.setBrush(c.surfaceContainerHigh);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2.0,
                                box.height() / 2.0);
        const QColor ink = alert ? c.error : c.onSurfaceVariant;
        paintGlyph(painter, glyph,
                   QRect(box.left() + 10, box.center().y() - kIconSize / 2, kIconSize, kIconSize), ink);
        QFont font = small;
        // The same weight layoutCard() measured an overdue date with; a different one here could
        // make the text overrun its chip.
        if (alert)
            font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(alert ? c.error : c.onSurface);
        painter.drawText(QRect(box.left() + 10 + kIconSize + 4, box.top(),
                               box.width() - 24 - kIconSize, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, chip.text);
    };
    chip(in.geometry.assignee, Glyph::person, false);
    chip(in.geometry.due, Glyph::calendar, in.content.overdue);
    const auto line = [&](const QRect &at, Glyph glyph, const QString &text) {
        if (at.isNull())
            return;
        const QRect box = at.translated(origin);
        paintGlyph(painter, glyph, QRect(box.left(), box.center().y() - kIconSize / 2, kIconSize, kIconSize),
                   c.onSurfaceVariant);
        painter.setFont(small);
        painter.setPen(c.onSurfaceVariant);
        painter.drawText(box.adjusted(kIconSize + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         smallMetrics.elidedText(text, Qt::ElideRight, inner - kIconSize - 6));
    };
    line(in.geometry.subtasksLine, Glyph::checklist, in.subtasksText);
    line(in.geometry.attachmentsLine, Glyph::clip, in.attachmentsText);

    if (level > 0) {
        // Laid over the finished card, so it mutes text and chips too, up to an alpha of 0.35 when
        // fully busy.
        QColor veil = c.surface;
        veil.setAlphaF(float(0.35 * level));
        painter.setPen(Qt::NoPen);
        painter.setBrush(veil);
        painter.drawRoundedRect(body, 12, 12);
    }
    if (in.busy) {
        // The indeterminate line along the top edge.
        QPainterPath clip;
        clip.addRoundedRect(body, 12, 12);
        // Keeps the line inside the rounded top corners. It replaces the current clip and lasts
        // until the final restore().
        painter.setClipPath(clip);
        QColor track = c.primary;
        track.setAlphaF(0.25);
        painter.fillRect(QRectF(body.left(), body.top(), body.width(), 3), track);
        const double span = body.width() / 3;
        // The segment is a third of the width and travels from just outside the left edge to just
        // outside the right. On a body 300 wide it starts at -100 for phase 0, at 100 for phase 50
        // and at 292 for phase 98, so the jump back to 0 happens almost out of sight.
        const double start = body.left() - span + (body.width() + span) * (in.busyPhase % 100) / 100.0;
        painter.fillRect(QRectF(start, body.top(), span, 3), c.primary);
    }
    painter.restore();
}

} // namespace task_card_parts

using namespace task_card_parts;

// Reduces the map to just the values a card shows, so that setTask() can tell a visible change
// from one in other fields. Whether the date is overdue is settled here, against the given
// `today`.
PlantrailCardContent PlantrailCardContent::of(const PlantrailMap &task, const QDate &today)
{
    PlantrailCardContent content;
    content.name = task.text("name");
    content.description = task.text("description");
    content.assignee = plantrail_board::assigneeLabel(task);
    content.due = plantrail_board::dueDateLabel(task);
    content.overdue = plantrail_board::isDueDateOverdue(task, today);
    const auto counts = plantrail_board::cardCounts(task);
    content.subtasks = counts.subtasks;
    content.subtasksDone = counts.subtasksDone;
    content.attachments = counts.attachments;
    return content;
}

PlantrailTaskCard::PlantrailTaskCard(EngineContext &context, PlantrailViewModel &viewModel,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _menu(new QToolButton(this)),
      _busyFade(new QVariantAnimation(this))
{
    _busyFade->setDuration(120);
    // Each animation step stores the level that paintEvent() passes on, so the busy look fades in
    // and out over 120 ms.
    connect(_busyFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _busyLevel = value.toReal();
        update();
    });
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag layouts would not ask heightForWidth(), and the card's height would not
    // follow its text as it wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _menu->setObjectName(QStringLiteral("plantrailCardMenu"));
    _menu->setToolTip(plantrail_ui::text(context, "plantrail.screen.kanban.actions"));
    plantrail_icons::setIcon(_menu, LineIcon::moreVertical);
    _menu->setAutoRaise(true);
    _menu->setFixedSize(kMenuSize, kMenuSize);
    // A board holds hundreds of cards: each one's menu is built on its first click, not with it.
    connect(_menu, &QToolButton::clicked, this, &PlantrailTaskCard::popUpMenu);
    _busyTick.setInterval(30);
    connect(&_busyTick, &QTimer::timeout, this, [this] {
        // Two steps every 30 ms take the line across in 1.5 seconds.
        _busyPhase = (_busyPhase + 2) % 100;
        // The line is 3 pixels high and starts half a pixel down, so 4 rows cover it and the rest
        // of the card is not repainted on each tick.
        update(0, 0, width(), 4);
    });
}

void PlantrailTaskCard::setTask(const PlantrailMap &task, bool busy)
{
    // Most notifies leave a card's map untouched: no reading, no repaint.
    if (busy == _busy && task == _task)
        return;
    const PlantrailCardContent content = PlantrailCardContent::of(task, _context.clock().today());
    // Stored before the next check, so the menu, the drag and opening use the new map even when
    // nothing visible changed.
    _task = task;
    if (content == _content && busy == _busy)
        return;
    const bool resized = !(content == _content);
    _content = content;
    // Compares with the old flag, so it must run before `_busy` is assigned.
    if (busy != _busy) {
        _busyFade->stop();
        // Starts from the level reached so far: a card that stops being busy at 0.4 fades from 0.4
        // to 0 without a jump.
        _busyFade->setStartValue(_busyLevel);
        _busyFade->setEndValue(busy ? 1.0 : 0.0);
        _busyFade->start();
    }
    _busy = busy;
    _menu->setVisible(!busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        _busyTick.start();
    else
        _busyTick.stop();
    // The layout depends on content, font and width but not on the busy flag, so a mere busy
    // change keeps the cached geometry and asks for no new layout.
    if (resized) {
        forgetGeometry();
        updateGeometry();
    }
    update();
}

// Defined here because `_geometry` owns a CardGeometry, and deleting it needs the complete type,
// which only this source defines.
PlantrailTaskCard::~PlantrailTaskCard() = default;

void PlantrailTaskCard::popUpMenu()
{
    // Built once and then reused. The actions read `_task` when they are triggered, so they act on
    // the latest task and not on the one from the first click.
    if (!_actions) {
        _actions = new QMenu(_menu);
        QAction *edit = _actions->addAction(plantrail_ui::text(_context, "plantrail.screen.kanban.quickEdit"));
        edit->setObjectName(QStringLiteral("action_quickEdit"));
        QAction *archive = _actions->addAction(plantrail_ui::text(_context, "plantrail.screen.kanban.archive"));
        archive->setObjectName(QStringLiteral("action_archive"));
        connect(edit, &QAction::triggered, this, [this] {
            // Checked again on trigger, since the card can become busy while its menu is open.
            if (!_busy)
                fireAndForget(quickEdit(this, _context, _viewModel, _task), _context.log(),
                              QStringLiteral("Plantrail quick edit failed"));
        });
        connect(archive, &QAction::triggered, this, [this] {
            if (!_busy)
                fireAndForget(archiveDialog(this, _context, _viewModel, _task), _context.log(),
                              QStringLiteral("Plantrail task not archived"));
        });
    }
    _actions->popup(_menu->mapToGlobal(QPoint(0, _menu->height())));
}

// Caches the layout for one width. The returned reference is good until a call with another width
// or forgetGeometry() replaces the object.
const CardGeometry &PlantrailTaskCard::geometryAt(int width) const
{
    if (!_geometry || width != _geometryWidth) {
        _geometry = std::make_unique<CardGeometry>(layoutCard(font(), width, _content));
        _geometryWidth = width;
    }
    return *_geometry;
}

void PlantrailTaskCard::forgetGeometry()
{
    _geometry.reset();
    // No real width equals -1, so the next lookup cannot match by chance.
    _geometryWidth = -1;
    _heights.clear();
}

// Gives a card's height without needing a card. It goes through the same layoutCard() as the
// widget, so equal font, width and content give an equal height.
int PlantrailTaskCard::heightFor(const QFont &font, int width, const PlantrailCardContent &content)
{
    return layoutCard(font, width, content).height;
}

int PlantrailTaskCard::heightForWidth(int width) const
{
    // Looks in the painted layout first, then among recently computed heights, and lays out only
    // if both miss. The result goes to `_heights` and not to `_geometry`, so a query for another
    // width does not throw away the layout that painting uses.
    if (_geometry && width == _geometryWidth)
        return _geometry->height;
    for (const auto &[known, height] : _heights)
        if (known == width)
            return height;
    const int height = layoutCard(font(), width, _content).height;
    // When the list is full its oldest entry goes first, so it does not grow past its capacity.
    if (_heights.size() == _heights.capacity())
        _heights.remove(0);
    _heights.append({width, height});
    return height;
}

QSize PlantrailTaskCard::sizeHint() const
{
    // Hints at no less than 240 wide, with the height that belongs to the width it returns.
    const int width = std::max(this->width(), 240);
    return {width, heightForWidth(width)};
}

QPixmap PlantrailTaskCard::dragImage() const
{
    const CardGeometry geometry = layoutCard(font(), kDragWidth, _content);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels while the painting below stays in logical ones: at a ratio of 2 a
    // card 167 high gets 334 rows. The ratio must be set before the painter opens.
    QPixmap pixmap(QSize(kDragWidth, geometry.height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and the area around the rounded corners is never painted
    // over.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(0.92);
    const QString subtasks = QString::number(_content.subtasksDone) + u'/' +
                             QString::number(_content.subtasks) +
                             plantrail_ui::text(_context, "plantrail.screen.kanban.subtasksDone");
    const QString attachments = QString::number(_content.attachments) +
                                plantrail_ui::text(_context, "plantrail.screen.kanban.attachments");
    // Painted with the full busy look whatever the card's state. The line is frozen at phase 30,
    // which puts the segment's start about a fifteenth of the way in.
    paintCard(painter, QRect(0, 0, kDragWidth, geometry.height),
              {_content, geometry, font(), themeColorsOf(this), subtasks, attachments, true, 30, 1.0});
    return pixmap;
}

void PlantrailTaskCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_dragging)
        painter.setOpacity(0.35);
    const CardGeometry &geometry = geometryAt(width());
    const QString subtasks = QString::number(_content.subtasksDone) + u'/' +
                             QString::number(_content.subtasks) +
                             plantrail_ui::text(_context, "plantrail.screen.kanban.subtasksDone");
    const QString attachments = QString::number(_content.attachments) +
                                plantrail_ui::text(_context, "plantrail.screen.kanban.attachments");
    // While dragged, the card left behind takes the full busy look at once, without waiting for
    // the fade.
    paintCard(painter, rect(),
              {_content, geometry, font(), themeColorsOf(this), subtasks, attachments,
               _busy || _dragging, _busyPhase, _dragging ? 1.0 : _busyLevel});
}

void PlantrailTaskCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _busy)
        return QWidget::mousePressEvent(event);
    // The base handler is skipped because it ignores the event; by keeping the press accepted, the
    // card also receives the moves and the release that follow.
    _pressed = true;
    _pressAt = event->position().toPoint();
}

void PlantrailTaskCard::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 5 down
    // counts as 11 and starts the drag.
    if (!_pressed || _busy || _dragging || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance())
        return QWidget::mouseMoveEvent(event);
    // Cleared before the drag starts, so a release that arrives later is not taken for a tap.
    _pressed = false;
    startDrag();
}

void PlantrailTaskCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press that did not turn into a drag and a release inside the card; moving
    // off the card before letting go cancels it.
    const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped && !_busy)
        open();
    QWidget::mouseReleaseEvent(event);
}

void PlantrailTaskCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Leaves the button 6 pixels from the top and right edges: on a card 240 wide its left edge is
    // at 206 and its right at 234.
    _menu->move(width() - kPadding - kMenuSize + 6, kPadding - 6);
}

void PlantrailTaskCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // Line breaks and heights were measured with the old font, so they are dropped before the
        // layout asks again.
        forgetGeometry();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void PlantrailTaskCard::startDrag()
{
    auto *mime = new QMimeData;
    // The whole task travels as JSON under the card's own mime type, so a drop target can read it
    // without access to this widget.
    mime->setData(QString::fromLatin1(kMimeType), QByteArray::fromStdString(_task.json().dump()));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragImage());
    drag->setHotSpot(QPoint(0, 0));
    Mounted mounted(this);
    _dragging = true;
    update();
    // Runs until the drop or a cancel and processes events meanwhile, in which the card may be
    // deleted. Members are therefore touched afterwards only if `mounted` still holds.
    drag->exec(Qt::MoveAction);
    if (!mounted)
        return;
    _dragging = false;
    update();
}

void PlantrailTaskCard::open()
{
    plantrail_tasks::openFullTaskPage(this, _context, _viewModel, _task);
}

// Takes the task by value, so the coroutine keeps its own copy while the card may be given
// another. The context and the view model are references and must outlive it.
QCoro::Task<> PlantrailTaskCard::quickEdit(QWidget *anchor, EngineContext &context,
                                           PlantrailViewModel &viewModel, PlantrailMap task)
{
    co_await plantrail_task_dialogs::quickEdit(anchor, context, viewModel, task);
}

QCoro::Task<> PlantrailTaskCard::archiveDialog(QWidget *anchor, EngineContext &context,
                                               PlantrailViewModel &viewModel, PlantrailMap task)
{
    const QString taskId = task.trimmedId();
    // A task without an id cannot be archived, so no question is asked.
    if (taskId.isEmpty())
        co_return;
    auto asking = ConfirmDialog::ask(anchor, plantrail_ui::text(context, "plantrail.screen.kanban.archiveTitle"),
                                     plantrail_ui::text(context, "plantrail.screen.kanban.archiveText"),
                                     plantrail_ui::text(context, "plantrail.screen.kanban.archive"),
                                     plantrail_ui::text(context, "plantrail.screen.cancel"));
    if (!co_await asking)
        co_return;
    // Reached only after a yes. From here on just the view model and the copied id are used,
    // neither the anchor nor the card, so either may be gone by the time the answer comes.
    co_await viewModel.archiveTask(taskId);
}

} // namespace palvero
