#pragma once

#include "viewmodels/appointments/appointment_calendar_rules.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedWidget;

namespace palvero {

/// What the appointments calendar hands back to its tab.
struct AppointmentsCalendarHandlers {
    std::function<void(const appointments::CalendarItem &)> open;
    /// A finished drag of an item, with its new local start and end.
    std::function<void(const appointments::CalendarItem &, const QDateTime &, const QDateTime &)> timeChanged;
    /// A tap on the empty background (end none) or a range dragged across it (at least 15 min).
    std::function<void(const QDateTime &start, const std::optional<QDateTime> &end)> create;
    std::function<void(const QDate &)> dayTapped;
    std::function<void(const QDate &)> dayLongPressed;
    /// The item's action buttons, parented to the card.
    std::function<QWidget *(const appointments::CalendarItem &, QWidget *card)> actions;
};

/// The appointments as a day or week grid (quarter hours, 64 px an hour) or as a month of day
/// cells. Planned items that are not shifts move in quarter-hour steps while editing is on.
class AppointmentsCalendarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHourHeight = 64;

    explicit AppointmentsCalendarView(AppointmentsCalendarHandlers handlers, QWidget *parent = nullptr);

    /// The day or week grid of `days`; `editing` allows creating on the background and moving.
    void showDays(const QList<QDate> &days, const QList<appointments::CalendarItem> &items, bool editing);
    void showMonth(const QDate &monthStart, const QList<appointments::CalendarItem> &items);

private:
    AppointmentsCalendarHandlers _handlers;
    QStackedWidget *_stack;
    QScrollArea *_gridScroll;
    QWidget *_grid = nullptr;
    QWidget *_month = nullptr;
    QWidget *_dayHeader = nullptr;
    bool _scrolledToMorning = false;
};

} // namespace palvero
