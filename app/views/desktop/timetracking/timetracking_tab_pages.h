#pragma once

#include "mervane_shared/models/user.h"
#include "views/common/placeholder_panel.h"

#include <QtCore/QSet>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace palvero {

class EngineContext;
class TimetrackingScreenViewModel;
class TimetrackingScope;
class TimetrackingShiftPlanningTab;
class TimetrackingShiftPlanningViewModel;
class TimetrackingVacationViewModel;
struct ThemeColors;

/// What every tab page is synced from.
struct TimetrackingTabContext {
    TimetrackingScreenViewModel &screen;
    TimetrackingScope &scope;
    /// The selected company's id; none without a selected company.
    std::optional<QString> companyId;
    QString ownUserId;
    bool manager = false;
    QList<mervane_shared::User> members;
};

/// A page of the time-tracking screen's tab area.
class TimetrackingTabPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void syncFrom(const TimetrackingTabContext &context) = 0;
};

/// The seam where the tabs' modules plug in: the page of each tab, made once with the screen.
/// Until a tab's module exists its page shows the shell's "not available yet" notice.
namespace timetracking_tabs {
TimetrackingTabPage *makeAppointmentsPage(EngineContext &context, TimetrackingScreenViewModel &screen,
                                          TimetrackingScope &scope, QWidget *parent);
/// `tab`, when given, receives the shift-planning tab inside the page.
TimetrackingTabPage *makeShiftPlanningPage(QWidget *parent, TimetrackingShiftPlanningTab **tab = nullptr);
TimetrackingTabPage *makeVacationPage(QWidget *parent);
TimetrackingTabPage *makeAdministrationPage(QWidget *parent);
} // namespace timetracking_tabs

/// The controls of the visible range: previous, today, next, the range label and the
/// "Tag", "Woche", "Monat" switch.
class TimetrackingRangeBar final : public QWidget {
    Q_OBJECT
public:
    explicit TimetrackingRangeBar(TimetrackingScreenViewModel &screen, QWidget *parent = nullptr);
    void sync();

protected:
    void changeEvent(QEvent *event) override;

private:
    void styleViewModes(const ThemeColors &colors);

    TimetrackingScreenViewModel &_screen;
    QToolButton *_prev;
    QToolButton *_today;
    QToolButton *_next;
    QColor _iconColor;
    QColor _selectedModeColor;
    QLabel *_label;
    QButtonGroup *_modes;
};

/// A toolbar above a body with a small gap; the body takes the remaining height.
class TimetrackingTabScaffold final : public QWidget {
    Q_OBJECT
public:
    TimetrackingTabScaffold(QWidget *toolbar, QWidget *body, QWidget *parent = nullptr);
};

} // namespace palvero
