#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace palvero {

class Clock;
class SessionLog;
class SickNoteForm;
class TimetrackingVacationViewModel;
class VacationRequestForm;

/// The time-tracking screen's vacation tab: the sub-tabs "Urlaubsanträge" and "Krankmeldung",
/// and "Manage" for owners and administrators, kept in line with the route's sub-tab name.
/// The two request forms sit on the first two; the request lists below them and the manage
/// sub-tab come in through `requestsListSlot()`, `sickListSlot()` and `managePage()`.
class TimetrackingVacationTab final : public QWidget {
    Q_OBJECT
public:
    /// Set by the screen on every sync; only what changed is acted on.
    struct Inputs {
        QString companyId;
        /// Owner or administrator of the company: adds "Manage".
        bool manager = false;
        TimetrackingVacationViewModel *viewModel = nullptr;
        /// The screen's reload of the vacation lists.
        std::function<void()> reload;
        /// The sub-tab named in the route.
        QString sub;
        std::function<void(const QString &)> onSubChanged;
        QString manageSearch;
        std::function<void(const QString &)> onManageSearchChanged;
        const Clock *clock = nullptr;
        SessionLog *log = nullptr;
    };

    explicit TimetrackingVacationTab(QWidget *parent = nullptr);
    ~TimetrackingVacationTab() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }

    /// Route name to sub-tab: "manage" only with `canManage`, anything unknown the first.
    static int innerIndexFromSub(const QString &sub, bool canManage);
    /// "requests", "sick" or "manage"; the index clamped to the tabs there are.
    static QString subForInnerIndex(int index, bool canManage);

    QTabBar *subTabs() const { return _tabBar; }
    /// The sub-tab name last taken over from the route.
    const QString &currentSub() const { return _currentSub; }
    /// The manage sub-tab's search text, trimmed.
    const QString &searchText() const { return _searchText; }
    VacationRequestForm *requestForm() const { return _requestForm; }
    SickNoteForm *sickForm() const { return _sickForm; }
    QWidget *requestsListSlot() const { return _requestsList; }
    QWidget *sickListSlot() const { return _sickList; }
    QWidget *managePage() const { return _manage; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildTabBar();
    void applySubFromRouteIfNeeded();
    void onInnerTabChanged(int index);
    void syncForms();
    void maybeStartFirstLoads();
    QCoro::Task<> firstLoads(QString companyId);
    QCoro::Task<> reloadForCompany(QString companyId);

    Inputs _inputs;
    bool _hasInputs = false;
    bool _firstLoadsStarted = false;
    bool _applyingRoute = false;
    QString _currentSub = QStringLiteral("requests");
    QString _searchText;
    QVBoxLayout *_layout;
    QTabBar *_tabBar = nullptr;
    QStackedWidget *_pages;
    VacationRequestForm *_requestForm;
    SickNoteForm *_sickForm;
    QWidget *_requestsList;
    QWidget *_sickList;
    QWidget *_manage;
    QMetaObject::Connection _vmConnection;
};

} // namespace palvero
