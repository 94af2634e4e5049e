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
class VacationManagePage;
class VacationOwnList;
class VacationRequestActions;
class VacationRequestForm;

/// The time-tracking screen's vacation tab: the sub-tabs "Urlaubsanträge" and "Krankmeldung",
/// and "Manage" for owners and administrators, kept in line with the route's sub-tab name.
/// The two request forms sit on the first two with the user's own lists below them; the lists'
/// buttons open the dialogs of `actions()`.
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
    VacationOwnList *requestsList() const { return _requestsList; }
    VacationOwnList *sickList() const { return _sickList; }
    VacationManagePage *managePage() const { return _manage; }
    VacationRequestActions *actions() const { return _actions; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildTabBar();
    void applySubFromRouteIfNeeded();
    void onInnerTabChanged(int index);
    void syncForms();
    void syncLists();
    void setListContexts();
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
    VacationRequestActions *_actions;
    VacationOwnList *_requestsList;
    VacationOwnList *_sickList;
    VacationManagePage *_manage;
    QMetaObject::Connection _vmConnection;
};

} // namespace palvero
