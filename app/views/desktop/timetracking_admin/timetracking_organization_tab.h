#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "viewmodels/timetracking_admin/gps_location_picker_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace palvero {

class Clock;
class SessionLog;
class ToggleSwitch;
class TimetrackingGpsLocationsViewModel;

namespace admin_widgets {
class ErrorLine;
}

/// What the GPS dialogs need beyond the view model.
struct GpsDialogEnvironment {
    const Clock *clock = nullptr;
    SessionLog *log = nullptr;
    QUrl geocoderBase;
    /// Opens the map picker; the real picker when not set (tests put their own).
    std::function<QCoro::Task<std::optional<GpsPickResult>>(QWidget *anchor, std::optional<double> latitude,
                                                             std::optional<double> longitude, int radiusM)>
        openPicker;
    /// Root of the picker's map tiles; none: the map shows its grid alone.
    QUrl tileBase;
};

/// Creates a GPS location or edits `initial`.
class GpsLocationUpsertDialog final : public QDialog {
    Q_OBJECT
public:
    using GpsLocation = mervane_shared::TimeTrackingGpsLocation;

    GpsLocationUpsertDialog(QString companyId, TimetrackingGpsLocationsViewModel &vm, GpsDialogEnvironment env,
                            std::optional<GpsLocation> initial, QWidget *parent = nullptr);

    /// The radius now typed; 100 when empty or unreadable.
    int currentRadiusMeters() const;
    const std::optional<double> &latitude() const { return _latitude; }
    const std::optional<double> &longitude() const { return _longitude; }
    bool isSaving() const { return _saving; }
    QCoro::Task<> save();
    QCoro::Task<> pickLocation();

private:
    void sync();

    QString _companyId;
    TimetrackingGpsLocationsViewModel &_vm;
    GpsDialogEnvironment _env;
    std::optional<GpsLocation> _initial;
    std::optional<double> _latitude;
    std::optional<double> _longitude;
    bool _saving = false;
    QLineEdit *_name;
    QLabel *_nameCheck;
    QLineEdit *_radius;
    QLabel *_radiusCheck;
    ToggleSwitch *_active;
    QPushButton *_pick;
    QLabel *_position;
    admin_widgets::ErrorLine *_error;
    QPushButton *_cancel;
    QPushButton *_save;
};

/// Opens the upsert dialog over the window of `anchor`; completes when it closed.
QCoro::Task<> openGpsLocationUpsertDialog(QWidget *anchor, QString companyId, TimetrackingGpsLocationsViewModel &vm,
                                          GpsDialogEnvironment env,
                                          std::optional<mervane_shared::TimeTrackingGpsLocation> initial = std::nullopt);

/// The company's GPS locations with a search; with the manage flag each row can be edited and
/// deleted.
class TimetrackingOrganizationTab final : public QWidget {
    Q_OBJECT
public:
    using GpsLocation = mervane_shared::TimeTrackingGpsLocation;

    struct Inputs {
        QString companyId;
        bool manage = false;
        TimetrackingGpsLocationsViewModel *vm = nullptr;
        std::function<void(const QString &)> onSearchChanged;
        GpsDialogEnvironment env;
    };

    explicit TimetrackingOrganizationTab(QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }

    QCoro::Task<> openCreateDialog();
    QCoro::Task<> editLocation(GpsLocation location);
    QCoro::Task<> confirmDelete(GpsLocation location);
    QLineEdit *searchField() const { return _search; }

private:
    void sync();
    QCoro::Task<> showError(QString message);

    Inputs _inputs;
    QString _lastSearch;
    QMetaObject::Connection _vmConnection;
    QStackedWidget *_body;
    QLineEdit *_search;
    QStackedWidget *_listOrNone;
    QVBoxLayout *_list;
};

} // namespace palvero
