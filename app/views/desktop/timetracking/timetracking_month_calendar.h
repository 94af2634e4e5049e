#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class Clock;
class OneShotTimer;
struct ThemeColors;

/// The month view of a time-tracking calendar: the focused month in weeks from Sunday, each
/// day with its total and number of entries, today and the hovered day tinted, absences
/// hatched, closed days dimmed and inert. A tap and a long press report the day.
class TimetrackingMonthCalendar final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongPressDelay{500};
    static constexpr int kHeaderHeight = 24;
    static constexpr int kCellGap = 2;

    struct Inputs {
        QDate monthStart;
        QDate nextMonthStart;
        /// In the caller's order.
        TimeEntries entries;
        timetracking::AbsenceMarkers absenceMarkers;
        timetracking::ClosedDayTest isClosedDay;
        std::function<void(const QDate &)> onLongPress;
        std::function<void(const QDate &)> onTap;
    };

    explicit TimetrackingMonthCalendar(const Clock &clock, QWidget *parent = nullptr,
                                       std::chrono::milliseconds longPressDelay = kLongPressDelay);
    ~TimetrackingMonthCalendar() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }
    const timetracking::MonthGrid &grid() const { return _grid; }
    const std::optional<QDate> &hoveredDay() const { return _hoveredDay; }
    /// The tile of a day of the shown month; empty for other days.
    QRectF cellRect(const QDate &day) const;
    /// The day under a point, invalid over an empty cell or the header.
    QDate dayAt(const QPointF &point) const;
    /// What a day's tile says: the total ("" when zero) and the count ("" without entries).
    QString totalText(const QDate &day) const;
    QString countText(const QDate &day) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isClosed(const QDate &day) const;
    void setHovered(std::optional<QDate> day);
    void paintDay(QPainter &painter, const ThemeColors &theme, const QDate &day, const QRectF &tile);

    const Clock &_clock;
    std::chrono::milliseconds _longPressDelay;
    Inputs _inputs;
    timetracking::MonthGrid _grid;
    QHash<QDate, timetracking::MonthDaySummary> _summaries;
    std::optional<QDate> _hoveredDay;
    QDate _pressedDay;
    bool _longPressFired = false;
    std::unique_ptr<OneShotTimer> _longPress;
};

/// "<hours>:<minutes>" with at least two hour digits; seconds dropped.
QString monthCalendarFmt(std::chrono::milliseconds duration);

} // namespace palvero
