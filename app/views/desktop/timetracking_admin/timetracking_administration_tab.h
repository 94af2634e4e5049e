#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace mervane_shared {
struct VacationMember;
struct TimetrackingDepartment;
} // namespace mervane_shared

namespace palvero {

class Clock;
class SessionLog;
class Spinner;
class TimetrackingClosingViewModel;
class TimetrackingGpsLocationsViewModel;
class TimetrackingOrganizationTab;
class TimetrackingVacationViewModel;
struct TimetrackingClosedMonthDto;

namespace admin_widgets {
class ErrorLine;
}

/// The time-tracking screen's administration tab. A manager (owner or admin) gets four sub-tabs:
/// members, departments, GPS locations and month closing, kept in line with the route's sub-tab
/// name in both directions; everybody else the GPS list alone, read only.
class TimetrackingAdministrationTab final : public QWidget {
    Q_OBJECT
public:
    /// Set by the screen on every sync; only what changed is acted on.
    struct Inputs {
        QString companyId;
        bool manager = false;
        TimetrackingVacationViewModel *vacation = nullptr;
        TimetrackingClosingViewModel *closing = nullptr;
        TimetrackingGpsLocationsViewModel *gpsLocations = nullptr;
        QString sub;
        std::function<void(const QString &)> onSubChanged;
        QString membersSearch;
        std::function<void(const QString &)> onMembersSearchChanged;
        QString departmentsSearch;
        std::function<void(const QString &)> onDepartmentsSearchChanged;
        std::function<void(const QString &)> onLocationsSearchChanged;
        const Clock *clock = nullptr;
        SessionLog *log = nullptr;
        /// Root of the place search of the location picker.
        QUrl geocoderBase;
        /// Root of the location picker's map tiles.
        QUrl tileBase;
    };

    explicit TimetrackingAdministrationTab(QWidget *parent = nullptr);
    ~TimetrackingAdministrationTab() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }

    /// The sub-tab bar; hidden for a user who is no manager.
    QTabBar *subTabs() const { return _tabBar; }
    int currentIndex() const;
    const QString &appliedSub() const { return _appliedSub; }
    int membersYear() const { return _membersYear; }
    TimetrackingOrganizationTab *organizationTab() const { return _organization; }

    /// Opens the member settings dialog; completes when it closed.
    QCoro::Task<> editMemberSettings(mervane_shared::VacationMember member);
    /// Opens the department dialog (none: a new one).
    QCoro::Task<> editDepartment(std::optional<mervane_shared::TimetrackingDepartment> department);
    QCoro::Task<> deleteDepartment(mervane_shared::TimetrackingDepartment department);
    QCoro::Task<> openCloseMonthDialog();
    QCoro::Task<> confirmReopen(TimetrackingClosedMonthDto month);
    /// "Speichern" of the closing settings.
    QCoro::Task<> saveClosingSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMembersPage();
    void buildDepartmentsPage();
    void buildLocationsPage();
    void buildClosingPage();
    void rebuildController();
    void onInnerTabChanged(int index);
    void applySubFromRouteIfNeeded();
    void maybeRefreshLocations();
    void maybeStartFirstLoads();
    /// The start's loads; the GPS list only while it shows, unless `anySubTab`.
    void startLoads(bool anySubTab);
    QCoro::Task<> refreshClosing(QString companyId);
    QCoro::Task<> changeYear(int year);
    void syncAll();
    void syncMembers();
    void syncDepartments();
    void syncLocationsHeader();
    void syncClosing();
    void ensureClosingEditorsInitialized();
    void start(QCoro::Task<> task, const QString &what);
    QDate today() const;

    Inputs _inputs;
    bool _hasInputs = false;
    bool _firstLoadsDone = false;
    bool _applyingRoute = false;
    QString _appliedSub = QStringLiteral("members");
    int _membersYear;
    QString _membersQuery;
    QString _departmentsQuery;
    // Month closing.
    QString _closingMode = QStringLiteral("manual");
    std::optional<QString> _closingEditorsCompany;
    /// The company whose settings the closing view model holds, once its load came back.
    std::optional<QString> _closingLoadedCompany;
    std::optional<QString> _closingError;
    QString _closeYearText;
    int _closeMonth;
    QString _closeNoteText;

    QVBoxLayout *_layout;
    QTabBar *_tabBar;
    QStackedWidget *_pages;
    QMetaObject::Connection _vacationConnection;
    QMetaObject::Connection _closingConnection;
    QMetaObject::Connection _gpsConnection;

    // Members page.
    QComboBox *_yearChoice = nullptr;
    QToolButton *_membersRefresh = nullptr;
    QLineEdit *_membersSearch = nullptr;
    admin_widgets::ErrorLine *_membersError = nullptr;
    QStackedWidget *_membersBody = nullptr;
    QVBoxLayout *_membersList = nullptr;
    QProgressBar *_membersProgress = nullptr;
    // Departments page.
    QToolButton *_departmentsRefresh = nullptr;
    QPushButton *_departmentsNew = nullptr;
    QLineEdit *_departmentsSearch = nullptr;
    admin_widgets::ErrorLine *_departmentsError = nullptr;
    QStackedWidget *_departmentsBody = nullptr;
    QVBoxLayout *_departmentsList = nullptr;
    QProgressBar *_departmentsProgress = nullptr;
    // Locations page.
    QLabel *_locationsCount = nullptr;
    Spinner *_locationsSpinner = nullptr;
    QToolButton *_locationsRefresh = nullptr;
    QPushButton *_locationsCreate = nullptr;
    TimetrackingOrganizationTab *_organization = nullptr;
    // Closing page.
    admin_widgets::ErrorLine *_closingVmError = nullptr;
    admin_widgets::ErrorLine *_closingValidation = nullptr;
    QRadioButton *_manualMode = nullptr;
    QRadioButton *_autoMode = nullptr;
    QLineEdit *_autoDay = nullptr;
    QLineEdit *_autoHour = nullptr;
    QLineEdit *_autoMinute = nullptr;
    QPushButton *_closingSave = nullptr;
    QProgressBar *_closingProgress = nullptr;
    QPushButton *_closeMonthButton = nullptr;
    QProgressBar *_closedProgress = nullptr;
    QLabel *_noClosedMonths = nullptr;
    QVBoxLayout *_closedList = nullptr;
};

} // namespace palvero
