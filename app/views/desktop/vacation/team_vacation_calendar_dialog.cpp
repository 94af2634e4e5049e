/*
 * Shows a month calendar around one vacation request, so that other people's approved and open
 * absences can be compared with it. The constructor builds the frame, legend and weekday row once
 * and then shows the month in which the request starts. Each change of month goes through
 * showMonth to rebuild, which asks the view model for the requests again, sorts them into maps by
 * day and replaces the day cells. A click on a cell leads to showDayDetails, which reads the maps
 * left by the latest rebuild, so cells and maps must always be renewed together.
 */
#include "views/desktop/vacation/team_vacation_calendar_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "viewmodels/vacation/vacation_day_rules.h"
#include "viewmodels/vacation/vacation_list_rules.h"
#include "views/desktop/vacation/hatched_box.h"
#include "views/desktop/vacation/vacation_icons.h"
#include "views/desktop/vacation/vacation_request_rows.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::VacationRequest;
namespace cal = team_calendar;

namespace team_calendar_detail {

// The colours are written as alpha, red, green, blue and are fully opaque; withOpacity replaces
// the alpha where a tint is needed.
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kDarkGreen = 0xFF388E3C;
constexpr QRgb kAmberLight = 0xFFFFC107;
constexpr QRgb kAmberDark = 0xFFFF8F00;
constexpr int kRowHeight = 54;
constexpr int kGap = 6;

QColor withOpacity(QRgb rgb, qreal opacity)
{
    // The given opacity replaces the alpha of the constant and is not multiplied with it: 0.22
    // gives an alpha of about 56 out of 255.
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(opacity));
    return colour;
}

/// A rounded box without stripes: fill and border.
class PlainBox final : public QWidget {
public:
    PlainBox(QColor fill, QColor border, qreal borderWidth, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent), _fill(fill), _border(border), _borderWidth(borderWidth), _radius(radius)
    {
        setObjectName(QStringLiteral("plainBox"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The rectangle shrinks by half the border width on each side, because the stroke is
        // centred on it and its outer half would otherwise be cut off at the widget's edge.
        const qreal half = _borderWidth / 2;
        // A pen of width 0 still draws a line one pixel wide in Qt, so a box without a border
        // needs NoPen.
        painter.setPen(_borderWidth > 0 ? QPen(_border, _borderWidth) : QPen(Qt::NoPen));
        // An invalid colour means no fill. The legend's sample for the requested vacation and days
        // without any request rely on this.
        painter.setBrush(_fill.isValid() ? QBrush(_fill) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), _radius, _radius);
    }

private:
    QColor _fill;
    QColor _border;
    qreal _borderWidth;
    qreal _radius;
};

/// The sample in a box of 22 by 16, a gap of 6 and the label in small text.
QWidget *legendSwatch(QWidget *sample, const QString &label, const QString &objectName)
{
    auto *entry = new QWidget;
    entry->setObjectName(objectName);
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    sample->setFixedSize(22, 16);
    // The layout belongs to the entry, so adding the sample also makes the entry its parent and
    // owner.
    layout->addWidget(sample);
    auto *text = new QLabel(label, entry);
    QFont small = text->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    text->setFont(small);
    layout->addWidget(text);
    return entry;
}

/// The title's calendar, painted in the text colour of the theme shown.
class TitleIcon final : public QWidget {
public:
    explicit TitleIcon(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("vacationCalendarIcon"));
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is read at each paint and not stored, so a repaint after a theme change shows
        // the new one.
        paintLineIcon(painter, LineIcon::calendarToday, QRectF(rect()), themeColorsOf(this).onSurface);
    }
};

/// The press feedback over a day: the cell's rounded shape, tinted while the button is down.
class PressSplash final : public QWidget {
public:
    explicit PressSplash(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("vacationCalendarSplash"));
        // The splash covers the whole cell while the button is down; without this attribute it
        // would take mouse events meant for the cell.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor tint = themeColorsOf(this).primary;
        tint.setAlphaF(0.12f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        // The radius of 10 matches the one rebuild gives the day boxes, so the tint does not stick
        // out at the corners.
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

/// One day of the month; a click asks for the day's people.
class DayCell final : public QWidget {
public:
    DayCell(const QDate &day, std::function<void(QDate)> onClick, QWidget *parent)
        : QWidget(parent), _day(day), _onClick(std::move(onClick)), _splash(new PressSplash(this))
    {
        setObjectName(QStringLiteral("vacationCalendarDay"));
        setProperty("day", day);
        setCursor(Qt::PointingHandCursor);
    }
    // Takes ownership of the box and lets it fill the cell. Call it once per cell, since a widget
    // accepts only one layout. The box becomes a child after the splash and would cover it, hence
    // the raise at the end.
    void setBox(QWidget *box)
    {
        box->setParent(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);
        _splash->raise();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler is not called, because it would ignore the press and pass it on to the
        // parent. By keeping the press, the cell also receives the release, even when the pointer
        // has left it by then.
        if (event->button() == Qt::LeftButton) {
            // The splash is in no layout, so it takes the cell's current size at each press.
            _splash->setGeometry(rect());
            _splash->raise();
            _splash->show();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The splash goes away before the position is checked, so it also disappears when the
        // release does not count as a click.
        _splash->hide();
        // Releasing outside the cell cancels the click, as with a normal button.
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick(_day);
    }

private:
    QDate _day;
    std::function<void(QDate)> _onClick;
    PressSplash *_splash;
};

// Builds the day number at the top left and, for a count above 0, the number of requests at the
// bottom right. The result has no parent yet; the box that takes it in becomes its owner.
QWidget *cellContent(const QDate &day, int count)
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    auto *number = new QLabel(QString::number(day.day()), content);
    number->setObjectName(QStringLiteral("vacationCalendarDayNumber"));
    QFont medium = number->font();
    medium.setWeight(QFont::Medium);
    number->setFont(medium);
    layout->addWidget(number, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch takes the free height and so pushes the count to the bottom edge.
    layout->addStretch(1);
    if (count > 0) {
        auto *badge = new QLabel(QString::number(count), content);
        badge->setObjectName(QStringLiteral("vacationCalendarDayCount"));
        QFont small = badge->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        badge->setFont(small);
        layout->addWidget(badge, 0, Qt::AlignRight | Qt::AlignBottom);
    }
    return content;
}

/// The people of one day, under "Genehmigt" and "Offen (schraffiert)".
class DayDialog final : public QDialog {
public:
    // The lists are read only while the labels are built. The open dialog therefore does not
    // depend on the calendar's maps, which a later rebuild replaces.
    DayDialog(const QDate &day, const QList<VacationRequest> &approved, const QList<VacationRequest> &open)
    {
        setObjectName(QStringLiteral("vacationDayDialog"));
        const QString title = vacation_days::fmtDate(day);
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(6);
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("vacationDayTitle"));
        QFont big = heading->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.2);
        heading->setFont(big);
        layout->addWidget(heading);
        auto *content = new QWidget(this);
        content->setObjectName(QStringLiteral("vacationDayContent"));
        content->setFixedWidth(520);
        auto *lines = new QVBoxLayout(content);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(4);
        // Adds a bold caption and one line per request. The references it captures are valid
        // because it is called only inside this constructor.
        auto group = [&](const char *name, const QString &label, const QList<VacationRequest> &requests) {
            auto *caption = new QLabel(label, content);
            caption->setObjectName(QString::fromLatin1(name));
            QFont bold = caption->font();
            bold.setBold(true);
            caption->setFont(bold);
            lines->addWidget(caption);
            for (const VacationRequest &request : requests) {
                auto *line = new QLabel(QStringLiteral("• ") + request.userDisplayName(), content);
                line->setObjectName(QStringLiteral("vacationDayPerson"));
                // Display names are data: with the automatic format, a name that looks like markup
                // would be rendered as rich text.
                line->setTextFormat(Qt::PlainText);
                lines->addWidget(line);
            }
        };
        if (!approved.isEmpty()) {
            group("vacationDayApprovedHeading", QStringLiteral("Genehmigt"), approved);
            lines->addSpacing(12);
        }
        if (!open.isEmpty())
            group("vacationDayOpenHeading", QStringLiteral("Offen (schraffiert)"), open);
        layout->addWidget(content);
        auto *close = new QPushButton(QStringLiteral("Schließen"), this);
        close->setObjectName(QStringLiteral("vacationDayClose"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace team_calendar_detail

namespace tcd = team_calendar_detail;

TeamVacationCalendarDialog::TeamVacationCalendarDialog(const TimetrackingVacationViewModel &vm, VacationRequest examined,
                                                       SessionLog *log, QWidget *parent)
    : QDialog(parent), _vm(vm), _examined(std::move(examined)), _log(log), _monthLabel(new QLabel(this)), _others(new QLabel(this)),
      _gridLayout(nullptr)
{
    setObjectName(QStringLiteral("teamVacationCalendarDialog"));
    // The parameter has been moved from in the initialiser list, so the name must come from the
    // member.
    const QString title = QStringLiteral("Urlaubskalender (") + _examined.userDisplayName() + u')';
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new tcd::TitleIcon(this));
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("vacationCalendarTitle"));
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    heading->setFont(big);
    titleRow->addWidget(heading, 1);
    layout->addLayout(titleRow);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("vacationCalendarContent"));
    // The fixed size keeps the dialog from changing its height between months. Six rows of days
    // need 6 * 54 + 5 * 6 = 354 pixels; the stretch below the grid takes what is left over.
    content->setFixedSize(760, 520);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    auto *nav = new QHBoxLayout;
    auto *previous = new QToolButton(content);
    previous->setObjectName(QStringLiteral("vacationCalendarPrevious"));
    previous->setToolTip(QStringLiteral("Vorheriger Monat"));
    setVacationIcon(previous, LineIcon::chevronLeft, 22);
    previous->setAutoRaise(true);
    auto *next = new QToolButton(content);
    next->setObjectName(QStringLiteral("vacationCalendarNext"));
    next->setToolTip(QStringLiteral("Nächster Monat"));
    setVacationIcon(next, LineIcon::chevronRight, 22);
    next->setAutoRaise(true);
    _monthLabel->setObjectName(QStringLiteral("vacationCalendarMonth"));
    _monthLabel->setAlignment(Qt::AlignCenter);
    QFont medium = _monthLabel->font();
    medium.setBold(true);
    medium.setPointSizeF(medium.pointSizeF() * 1.1);
    _monthLabel->setFont(medium);
    nav->addWidget(previous);
    nav->addWidget(_monthLabel, 1);
    nav->addWidget(next);
    inner->addLayout(nav);
    connect(previous, &QToolButton::clicked, this, &TeamVacationCalendarDialog::previousMonth);
    connect(next, &QToolButton::clicked, this, &TeamVacationCalendarDialog::nextMonth);

    const QColor primary = themeColorsOf(this).primary;
    auto *legendRow = new QHBoxLayout;
    auto *legend = new QWidget(content);
    auto *flow = new FlowLayout(legend, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(tcd::legendSwatch(new tcd::PlainBox(tcd::withOpacity(tcd::kGreen, 0.22),
                                                        QColor::fromRgba(tcd::kDarkGreen), 1, 8),
                                      QStringLiteral("Genehmigt"), QStringLiteral("vacationLegendApproved")));
    // The values follow the field order of Look: background, stripes, border, radius, border
    // width. Background and stripes equal those rebuild uses for a day with open requests only, so
    // change both places together.
    flow->addWidget(tcd::legendSwatch(new HatchedBox({tcd::withOpacity(tcd::kAmberLight, 0.10),
                                                      tcd::withOpacity(tcd::kAmberDark, 0.25),
                                                      tcd::withOpacity(tcd::kAmberDark, 0.55), 8, 1}),
                                      QStringLiteral("Offen (schraffiert)"), QStringLiteral("vacationLegendOpen")));
    // No fill and a border of 2 in the primary colour: the frame that rebuild draws around the
    // days of the examined request.
    flow->addWidget(tcd::legendSwatch(new tcd::PlainBox(QColor(), primary, 2, 8), QStringLiteral("Angefragter Urlaub"),
                                      QStringLiteral("vacationLegendRequested")));
    legendRow->addWidget(legend, 1);
    _others->setObjectName(QStringLiteral("vacationCalendarOthers"));
    QFont small = _others->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    _others->setFont(small);
    legendRow->addWidget(_others, 0, Qt::AlignRight | Qt::AlignVCenter);
    inner->addLayout(legendRow);

    // The weekday names have a layout of their own because rebuild empties the day grid
    // completely. Both grids use the same gap and equal column stretches, which keeps the names
    // above their days.
    auto *weekdays = new QGridLayout;
    weekdays->setHorizontalSpacing(tcd::kGap);
    int column = 0;
    for (const char *name : {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}) {
        auto *label = new QLabel(QString::fromLatin1(name), content);
        label->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(label, 0, column);
        // The column is advanced only here, after the label and its stretch have both used the
        // same value.
        weekdays->setColumnStretch(column++, 1);
    }
    inner->addLayout(weekdays);
    auto *gridHolder = new QWidget(content);
    gridHolder->setObjectName(QStringLiteral("vacationCalendarGrid"));
    _gridLayout = new QGridLayout(gridHolder);
    _gridLayout->setContentsMargins(0, 0, 0, 0);
    _gridLayout->setSpacing(tcd::kGap);
    for (int c = 0; c < 7; ++c)
        _gridLayout->setColumnStretch(c, 1);
    inner->addWidget(gridHolder);
    inner->addStretch(1);
    layout->addWidget(content);

    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("vacationCalendarClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // This has to come last: rebuild writes to both labels and fills the grid layout, which is
    // null until it is created above. A request from 28 March to 5 April opens on March.
    showMonth(_examined.startDate);
}

void TeamVacationCalendarDialog::showMonth(const QDate &anyDayOfMonth)
{
    // Storing the first of the month, such as 1 May for 17 May, keeps paging exact. From the 31st,
    // addMonths would shorten the date to the last day of a shorter month.
    _month = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    rebuild();
}

void TeamVacationCalendarDialog::previousMonth()
{
    // addMonths also crosses the year: 1 January becomes 1 December of the year before.
    showMonth(_month.addMonths(-1));
}

void TeamVacationCalendarDialog::nextMonth()
{
    showMonth(_month.addMonths(1));
}

void TeamVacationCalendarDialog::rebuild()
{
    // The department check is handed over as a callback, which asks the view model whether two
    // users have a department in common.
    const auto share = [this](const QString &a, const QString &b) { return _vm.usersShareAnyDepartment(a, b); };
    const QList<VacationRequest> requests = cal::calendarRequests(
        _examined, vacation_lists::collisionCandidates(_vm.pendingRequests(), _vm.approvedRequests()), share);
    // The grid comes first, since its first and last day of the month bound the day maps. Both are
    // members because the maps are needed again when a day is clicked.
    _grid = cal::monthGrid(_month.year(), _month.month());
    _maps = cal::dayMaps(requests, _grid.monthStart, _grid.monthEnd);
    _monthLabel->setText(cal::monthLabel(_month));
    // The count is taken from the requests before they are limited to the month shown, so paging
    // alone does not change it.
    _others->setText(QStringLiteral("Andere: %1 Personen").arg(cal::otherPeopleCount(requests)));

    // A layout item does not own its widget, so both are deleted. The cells go at once, not
    // through the event loop; a cell's click handler must therefore not call rebuild, or it would
    // delete the cell it is running in.
    while (QLayoutItem *item = _gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ThemeColors colors = themeColorsOf(this);
    // Themes without an outline variant fall back to the palette's middle tone; either colour is
    // then made half transparent.
    QColor divider = colors.outlineVariant.isValid() ? colors.outlineVariant : palette().color(QPalette::Mid);
    divider.setAlphaF(0.5f);
    for (int index = 0; index < _grid.cellCount; ++index) {
        const QDate day = _grid.dayOfCell(index);
        QWidget *cell = nullptr;
        // Positions without a date get an empty widget, so each index keeps its place: if the
        // first valid day has index 2, it stands in the third column, under "Mi".
        if (!day.isValid()) {
            cell = new QWidget;
            cell->setObjectName(QStringLiteral("vacationCalendarBlank"));
        } else {
            // A day without requests has no entry in the map, and value then returns an empty
            // list.
            const QList<VacationRequest> approved = _maps.approved.value(day);
            const QList<VacationRequest> open = _maps.open.value(day);
            // Both ends belong to the range: a request from 10 to 12 June frames three days.
            const bool inRange = day >= _examined.startDate && day <= _examined.endDate;
            const QColor border = inRange ? colors.primary : divider;
            const qreal borderWidth = inRange ? 2 : 1;
            QWidget *content = tcd::cellContent(day, int(approved.size() + open.size()));
            QWidget *box = nullptr;
            // One open request is enough for the hatching, even beside approved ones. With two
            // approved and one open, the day gets amber stripes on a faint green ground and the
            // count 3; with approved ones only, it is a plain, stronger green.
            if (!open.isEmpty()) {
                box = new HatchedBox({approved.isEmpty() ? tcd::withOpacity(tcd::kAmberLight, 0.10)
                                                         : tcd::withOpacity(tcd::kGreen, 0.08),
                                      tcd::withOpacity(tcd::kAmberDark, 0.25), border, 10, borderWidth},
                                     content);
            } else {
                box = new tcd::PlainBox(approved.isEmpty() ? QColor() : tcd::withOpacity(tcd::kGreen, 0.22), border,
                                        borderWidth, 10);
                // HatchedBox sizes its child itself in resizeEvent; PlainBox does not, so it needs
                // a layout for the content.
                auto *layout = new QVBoxLayout(box);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(content);
            }
            // The box and its labels cover the whole cell, so presses must pass through them to
            // reach DayCell.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setProperty("inRange", inRange);
            // The cell has no parent here; adding it to the grid layout gives it one. The callback
            // may hold this because the cells are children inside the dialog and are destroyed
            // with it. Without a log a click opens nothing, since fireAndForget is given the log
            // by reference.
            auto *dayCell = new tcd::DayCell(day, [this](QDate picked) {
                if (_log)
                    fireAndForget(showDayDetails(picked), *_log, QStringLiteral("Vacation calendar day"));
            }, nullptr);
            dayCell->setBox(box);
            cell = dayCell;
        }
        cell->setFixedHeight(tcd::kRowHeight);
        // Seven cells make a row: index 9 goes to row 1, column 2.
        _gridLayout->addWidget(cell, index / 7, index % 7);
    }
}

// The day is passed by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<> TeamVacationCalendarDialog::showDayDetails(QDate day)
{
    const QList<VacationRequest> approved = _maps.approved.value(day);
    const QList<VacationRequest> open = _maps.open.value(day);
    // A day without people opens no dialog, although its cell still shows the press feedback.
    if (approved.isEmpty() && open.isEmpty())
        co_return;
    QCoro::Task<int> shown = DialogHost::openAndWait(this, new tcd::DayDialog(day, approved, open), false);
    co_await std::move(shown);
}

} // namespace palvero
