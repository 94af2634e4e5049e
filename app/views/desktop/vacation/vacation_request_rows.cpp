/*
 * Builds and paints the rows that show vacation requests and sick notes, plus the veil laid over a
 * list while it loads. The wide row is assembled from child widgets and shares its column widths
 * and margins with a separate header, while the compact row composes its strings once and paints
 * them itself. Both take labels, range text and status tone from the vacation_lists rules and turn
 * the tone into a colour through one shared mapping. A row copies its request on construction and
 * has no setter, so a changed request or busy state needs a new row. Clicks leave the wide row
 * through callbacks handed in by its creator.
 */
#include "views/desktop/vacation/vacation_request_rows.h"

#include "toolkit/line_icon.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "views/desktop/vacation/vacation_icons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestType;
namespace lists = vacation_lists;

namespace vacation_rows {

// Amber and green are fixed values that stay the same in each theme; the other tones follow the
// theme. The secondary tone breaks out of the switch and takes the final return, which also
// catches a value no case names.
QColor statusColor(const ThemeColors &colors, lists::StatusTone tone)
{
    switch (tone) {
    case lists::StatusTone::amber:
        return QColor::fromRgba(kAmber);
    case lists::StatusTone::green:
        return QColor::fromRgba(kGreen);
    case lists::StatusTone::error:
        return colors.error;
    case lists::StatusTone::outline:
        // An invalid QColor means the theme sets no outline, so the text colour on surfaces stands
        // in.
        return colors.outline.isValid() ? colors.outline : colors.onSurface;
    case lists::StatusTone::secondary:
        break;
    }
    return colors.secondary;
}

QPixmap typeIcon(VacationRequestType type, const QColor &colour, int size)
{
    // Sick notes are the special case here; any other type gets the beach icon.
    return lineIcon(type == VacationRequestType::sick ? LineIcon::sick : LineIcon::beachAccess, colour, size)
        .pixmap(size, size);
}

} // namespace vacation_rows

namespace vr = vacation_rows;

// ---- status pill -------------------------------------------------------------------------------

VacationStatusPill::VacationStatusPill(const VacationRequest &request, QWidget *parent)
    : QWidget(parent), _text(lists::statusLabel(request)), _tone(lists::statusTone(request))
{
    setObjectName(QStringLiteral("vacationStatusPill"));
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(_text);
}

QSize VacationStatusPill::sizeHint() const
{
    // The 28 px cover the 12 px that painting insets on both sides plus 4 px of slack: a text 100
    // px wide asks for 128 px and is then drawn into 104 px, so it is not elided at its hinted
    // width.
    return {fontMetrics().horizontalAdvance(_text) + 28, 32};
}

void VacationStatusPill::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    const QColor colour = vr::statusColor(colors, _tone);
    QColor fill = colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest : colors.surface;
    fill.setAlphaF(0.2f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the stroke on whole pixels
    // and keeps it inside the widget. A pill of 210 x 32 gives a box of 209 x 31 and a radius of
    // min(18, 15.5) = 15.5, which makes the ends full half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(18, box.height() / 2);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(colour);
    const QRect textBox = rect().adjusted(12, 0, -12, 0);
    // A narrow pill cuts its label here; the tooltip still holds all of it.
    painter.drawText(textBox, Qt::AlignCenter, fontMetrics().elidedText(_text, Qt::ElideRight, textBox.width()));
}

// ---- wide rows ---------------------------------------------------------------------------------

namespace {

// Makes one text cell. A positive width fixes the column and elides the text once, here; a width
// of 0 marks the flexible column, whose Ignored policy keeps a long text from widening the row.
QLabel *cell(const QString &objectName, const QString &text, int width, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(text);
    if (width > 0)
        label->setFixedWidth(width);
    else
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's own text may be the elided one, so the uncut string is kept as a property.
    label->setProperty("fullText", text);
    label->setText(width > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, width) : text);
    return label;
}

/// A label that cuts its one line to the width it is given.
class ReasonLabel final : public QLabel {
public:
    ReasonLabel(const QString &objectName, const QString &text, QWidget *parent) : QLabel(parent), _full(text)
    {
        setObjectName(objectName);
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setProperty("fullText", text);
        // The Ignored policy keeps the text's length out of the layout. Without it, the text set
        // on each resize would change the size hint and feed back into the width it was cut for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // With the Ignored policy the layout could shrink the label to nothing; this is its floor.
        setMinimumWidth(40);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The first text appears with the first resize, as the constructor sets none. Cutting
        // starts from the stored full string and not from the shown text, so widening the row
        // brings the words back.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString _full;
};

// Header and rows both get their layout here; different margins or spacing in one of them would
// shift its columns against the other.
QHBoxLayout *columns(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(vr::kColumnGap);
    return layout;
}

} // namespace

QWidget *wideRowHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("vacationColumnHeader"));
    QHBoxLayout *layout = columns(header);
    auto bold = [header](QLabel *label) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    // An empty widget holds the place of the icon column so that the names start above their
    // cells.
    auto *icon = new QWidget(header);
    icon->setFixedWidth(vr::kIconWidth);
    layout->addWidget(icon);
    layout->addWidget(bold(cell(QStringLiteral("vacationHeaderRange"), QStringLiteral("Buchung"), vr::kRangeWidth, header)));
    layout->addWidget(bold(cell(QStringLiteral("vacationHeaderType"), QStringLiteral("Typ"), vr::kTypeWidth, header)));
    layout->addWidget(bold(cell(QStringLiteral("vacationHeaderReason"), QStringLiteral("Begründung"), 0, header)), 1);
    layout->addWidget(bold(cell(QStringLiteral("vacationHeaderStatus"), QStringLiteral("Status"), vr::kStatusWidth, header)));
    layout->addSpacing(vr::kBeforeActions);
    QLabel *actions = bold(cell(QStringLiteral("vacationHeaderActions"), QStringLiteral("Aktionen"), vr::kActionsWidth, header));
    actions->setAlignment(Qt::AlignCenter);
    layout->addWidget(actions);
    return header;
}

// Lays out the cells in the order of the header, with the reason taking the spare width. The
// request decides which action buttons exist, and busy decides whether they can be clicked.
VacationWideRow::VacationWideRow(const VacationRequest &request, bool busy, Actions actions, QWidget *parent)
    : QWidget(parent), _request(request)
{
    setObjectName(QStringLiteral("vacationWideRow"));
    QHBoxLayout *layout = columns(this);
    const QColor colour = vr::statusColor(themeColorsOf(parent ? parent : this), lists::statusTone(request));
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("vacationRowIcon"));
    icon->setFixedWidth(vr::kIconWidth);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(vr::typeIcon(request.type, colour, 18));
    layout->addWidget(icon);
    layout->addWidget(cell(QStringLiteral("vacationRowRange"), lists::rangeText(request), vr::kRangeWidth, this));
    layout->addWidget(cell(QStringLiteral("vacationRowType"), lists::typeLabel(request.type), vr::kTypeWidth, this));
    // A missing reason and one of blanks alone both end up as an empty cell.
    layout->addWidget(new ReasonLabel(QStringLiteral("vacationRowReason"), request.reason.value_or(QString()).trimmed(), this), 1);
    auto *pill = new VacationStatusPill(request, this);
    pill->setFixedWidth(vr::kStatusWidth);
    layout->addWidget(pill);
    layout->addSpacing(vr::kBeforeActions);

    // The box keeps its full width however many buttons it holds, so the columns before it do not
    // move. The stretches at both ends centre the buttons.
    auto *box = new QWidget(this);
    box->setFixedWidth(vr::kActionsWidth);
    auto *buttons = new QHBoxLayout(box);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    const lists::OwnActions shown = lists::ownActions(request);
    auto add = [&](bool visible, const char *name, const QString &tip, LineIcon drawn, std::function<void()> action) {
        if (!visible)
            return;
        auto *button = new QToolButton(box);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        setVacationIcon(button, drawn);
        // A busy row keeps its buttons in view but disabled, so the row does not change shape.
        button->setEnabled(!busy);
        // The connection owns the callback, since the Actions argument is gone after construction.
        // An empty std::function throws when called, hence the check.
        connect(button, &QToolButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        buttons->addWidget(button);
    };
    add(shown.requestCancellation, "vacationRowRequestCancellation", QStringLiteral("Storno anfragen"),
        LineIcon::undo, std::move(actions.requestCancellation));
    add(shown.edit, "vacationRowEdit", QStringLiteral("Bearbeiten"), LineIcon::edit, std::move(actions.edit));
    add(shown.remove, "vacationRowDelete", QStringLiteral("Löschen"), LineIcon::deleteOutline, std::move(actions.remove));
    buttons->addStretch(1);
    layout->addWidget(box);
}

// ---- compact rows ------------------------------------------------------------------------------

namespace {

constexpr int kCompactIcon = 22;
constexpr int kCompactPad = 8;

// Measuring and painting both use this font, so the reserved height fits the drawn lines. A base
// of 10 pt gives 8.8 pt.
QFont smallFont(const QFont &base)
{
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.88);
    return small;
}

} // namespace

VacationCompactRow::VacationCompactRow(const VacationRequest &request, int collisions, const QString &extraLine,
                                       QWidget *parent)
    : QWidget(parent), _request(request), _extra(extraLine)
{
    setObjectName(QStringLiteral("vacationCompactRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _title = request.userDisplayName() + QStringLiteral(" · ") + lists::rangeText(request);
    _subtitle = lists::typeLabel(request.type) + QStringLiteral(" · ") + lists::statusLabel(request);
    const QString reason = request.reason.value_or(QString()).trimmed();
    if (!reason.isEmpty())
        _subtitle += QStringLiteral(" · ") + reason;
    // Sick notes show no collision line, whatever the count passed in.
    if (collisions > 0 && request.type == VacationRequestType::vacation)
        _collision = QStringLiteral("Kollision: %1").arg(collisions);
    setToolTip(_title + u'\n' + _subtitle);
    // Must come after the strings are set, because the height depends on whether the collision and
    // extra lines are empty.
    setFixedHeight(sizeHint().height());
}

QSize VacationCompactRow::sizeHint() const
{
    const int line = fontMetrics().height();
    const int small = QFontMetrics(smallFont(font())).height();
    int height = kCompactPad * 2 + line + small + 2;
    if (!_collision.isEmpty())
        height += std::max(small, 16) + 2;
    if (!_extra.isEmpty())
        height += small + 2;
    return {320, height};
}

QSize VacationCompactRow::minimumSizeHint() const
{
    // The row may get much narrower than its hint because painting elides each text, but its
    // height must not shrink.
    return {120, sizeHint().height()};
}

void VacationCompactRow::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor status = vr::statusColor(colors, lists::statusTone(_request));
    const int line = fontMetrics().height();
    // With a line of 16 px the icon starts at 8 + (16 - 11) / 2 = 10 and ends at 32, so it stands
    // beside both text lines.
    painter.drawPixmap(QPoint(kCompactPad, kCompactPad + (line - kCompactIcon / 2) / 2),
                       vr::typeIcon(_request.type, status, kCompactIcon));
    const int left = kCompactPad * 2 + kCompactIcon + 4;
    // Clamped because a very narrow row would otherwise give a negative width. At 320 px the text
    // starts at 42 and has 270 px.
    const int width = std::max(0, this->width() - left - kCompactPad);
    const QColor text = palette().color(QPalette::WindowText);
    QColor muted = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : text;
    int y = kCompactPad;
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(_title, Qt::ElideRight, width));
    y += line + 2;
    const QFont small = smallFont(font());
    const QFontMetrics smallMetrics(small);
    painter.setFont(small);
    painter.setPen(muted);
    painter.drawText(QRect(left, y, width, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     smallMetrics.elidedText(_subtitle, Qt::ElideRight, width));
    y += smallMetrics.height() + 2;
    if (!_collision.isEmpty()) {
        // The line is at least as tall as its 16 px icon; the text begins 20 px in, which leaves a
        // gap of 4 px.
        const int h = std::max(smallMetrics.height(), 16);
        const QColor amber = QColor::fromRgba(vr::kAmber);
        paintLineIcon(painter, LineIcon::warning, QRectF(left, y + (h - 16) / 2.0, 16, 16), amber);
        painter.setPen(amber);
        const QRect box(left + 20, y, std::max(0, width - 20), h);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(_collision, Qt::ElideRight, box.width()));
        y += h + 2;
    }
    if (!_extra.isEmpty()) {
        painter.setPen(muted);
        painter.drawText(QRect(left, y, width, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(_extra, Qt::ElideRight, width));
    }
}

// ---- veil --------------------------------------------------------------------------------------

VacationListVeil::VacationListVeil(QWidget *target) : InputBarrier(target), _spinner(new Spinner(this))
{
    setObjectName(QStringLiteral("vacationListVeil"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Starts hidden, so a list is covered once its owner shows the veil.
    hide();
}

void VacationListVeil::paintEvent(QPaintEvent *)
{
    QColor veil = themeColorsOf(this).surface;
    // Partly transparent, so the old rows stay faintly visible below the spinner.
    veil.setAlphaF(0.55f);
    QPainter(this).fillRect(rect(), veil);
}

} // namespace palvero
