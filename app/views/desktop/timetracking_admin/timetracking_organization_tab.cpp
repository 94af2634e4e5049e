/*
 * Lists a company's GPS locations with a search field and, for those who may manage them, lets
 * them create, edit and delete entries through dialogs. The tab redraws its list from the view
 * model whenever that signals a change, so the dialogs write to the view model and never touch the
 * rows. The upsert dialog gathers name, radius, active state and a point from the map picker,
 * checks them, and closes only after a successful save. Its steps are coroutines, so each one
 * checks after a wait that its widget still exists before using it.
 */
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"
#include "views/desktop/timetracking_admin/gps_location_picker_dialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace aw = admin_widgets;
using mervane_shared::TimeTrackingGpsLocation;

namespace organization_tab_detail {

// Prefills the radius of a new location and stands in for unreadable text when the picker needs a
// radius to draw.
constexpr int kDefaultRadius = 100;

// Returns the line as a plain QLabel, but save() casts it back to ErrorLine with static_cast, so
// the object created here must remain an ErrorLine.
QLabel *checkLine(const QString &objectName, QWidget *parent)
{
    auto *line = new aw::ErrorLine(objectName, parent);
    return line;
}

} // namespace organization_tab_detail

namespace otd = organization_tab_detail;

// Serves both creating and editing: without `initial` the fields start with defaults and save()
// creates, with it they are prefilled and save() updates. The view model is held by reference and
// has to outlive the dialog.
GpsLocationUpsertDialog::GpsLocationUpsertDialog(QString companyId, TimetrackingGpsLocationsViewModel &vm,
                                                 GpsDialogEnvironment env, std::optional<GpsLocation> initial,
                                                 QWidget *parent)
    : QDialog(parent), _companyId(std::move(companyId)), _vm(vm), _env(std::move(env)), _initial(std::move(initial))
{
    setObjectName(QStringLiteral("gpsLocationUpsertDialog"));
    setMinimumWidth(560);
    setMaximumWidth(560);
    // A new location starts without coordinates, which save() refuses until a point has been
    // picked.
    if (_initial) {
        _latitude = _initial->latitude;
        _longitude = _initial->longitude;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(aw::titleLabel(_initial ? QStringLiteral("GPS-Standort bearbeiten") : QStringLiteral("GPS-Standort anlegen"), this));
    // The form scrolls when the window is lower than the dialog; the title and actions stay.
    QVBoxLayout *formLayout = nullptr;
    // rowsScroll hands the inner layout back through `formLayout`; the fields take that layout's
    // widget as parent so that they scroll with it.
    QScrollArea *scroll = aw::rowsScroll(QStringLiteral("gpsFormScroll"), formLayout, this);
    formLayout->setSpacing(6);
    QWidget *form = formLayout->parentWidget();
    formLayout->addWidget(new QLabel(QStringLiteral("Name"), form));
    _name = new QLineEdit(_initial ? _initial->name : QString(), form);
    _name->setObjectName(QStringLiteral("gpsName"));
    formLayout->addWidget(_name);
    _nameCheck = otd::checkLine(QStringLiteral("gpsNameCheck"), form);
    formLayout->addWidget(_nameCheck);
    auto *radiusRow = new QHBoxLayout;
    auto *radiusColumn = new QVBoxLayout;
    radiusColumn->addWidget(new QLabel(QStringLiteral("Radius (m)"), form));
    _radius = new QLineEdit(_initial ? QString::number(_initial->radiusM) : QString::number(otd::kDefaultRadius), form);
    _radius->setObjectName(QStringLiteral("gpsRadius"));
    // Only a hint for on-screen keyboards. Letters can still be typed on a normal one, so the text
    // is parsed and checked wherever it is used.
    _radius->setInputMethodHints(Qt::ImhDigitsOnly);
    radiusColumn->addWidget(_radius);
    _radiusCheck = otd::checkLine(QStringLiteral("gpsRadiusCheck"), form);
    radiusColumn->addWidget(_radiusCheck);
    radiusRow->addLayout(radiusColumn, 1);
    _active = new ToggleSwitch(form);
    _active->setObjectName(QStringLiteral("gpsActive"));
    _active->setChecked(_initial ? _initial->active : true);
    radiusRow->addWidget(_active, 0, Qt::AlignVCenter);
    auto *activeLabel = new QLabel(QStringLiteral("Aktiv"), form);
    activeLabel->setBuddy(_active);
    radiusRow->addWidget(activeLabel, 0, Qt::AlignVCenter);
    formLayout->addLayout(radiusRow);
    auto *pickRow = new QHBoxLayout;
    _pick = aw::tonalButton(QStringLiteral("gpsPick"), aw::locateDrawing(), QStringLiteral("Standort auswählen"), form);
    _position = aw::mutedLabel(QString(), QStringLiteral("gpsPosition"), form);
    pickRow->addWidget(_pick);
    pickRow->addWidget(_position, 1);
    formLayout->addLayout(pickRow);
    _error = new aw::ErrorLine(QStringLiteral("gpsError"), form);
    _error->setAlignment(Qt::AlignLeft);
    formLayout->addWidget(_error);
    formLayout->addStretch(1);
    layout->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = aw::textButton(QStringLiteral("gpsCancel"), QStringLiteral("Abbrechen"), false, this);
    _save = aw::textButton(QStringLiteral("gpsSave"), QStringLiteral("Speichern"), true, this);
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    layout->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // save() is a coroutine and the click handler cannot wait for it, so it is handed to
    // fireAndForget, which needs the log.
    connect(_save, &QPushButton::clicked, this, [this] {
        if (_env.log)
            fireAndForget(save(), *_env.log, QStringLiteral("GPS location save"));
    });
    connect(_pick, &QPushButton::clicked, this, [this] {
        if (_env.log)
            fireAndForget(pickLocation(), *_env.log, QStringLiteral("GPS location picker"));
    });
    connect(_radius, &QLineEdit::textChanged, this, [this] {
        if (!_saving)
            sync();
    });
    // Fills the position text for the first time, with either the given coordinates or the note
    // that none are chosen.
    sync();
}

// Text that cannot be parsed counts as 100, so the picker opens even with a half-typed radius. A
// parsed value of 0 or less is passed through, and pickLocation rejects it.
int GpsLocationUpsertDialog::currentRadiusMeters() const
{
    return admin_rules::parseRadius(_radius->text()).value_or(otd::kDefaultRadius);
}

// Brings the position text and the locked state in line with the members. It leaves the error
// lines alone, so a message set just before a call stays visible.
void GpsLocationUpsertDialog::sync()
{
    _position->setText(_latitude && _longitude ? admin_rules::coordinatesText(*_latitude, *_longitude)
                                               : QStringLiteral("Kein Standort gewählt"));
    // Locked while a save runs, so that the point and the active state cannot change and no second
    // save can be clicked.
    for (QWidget *widget : std::initializer_list<QWidget *>{_active, _pick, _cancel, _save})
        widget->setEnabled(!_saving);
}

// Validates, locks the dialog, then creates or updates and closes. Any early exit leaves the
// dialog open with its input.
QCoro::Task<> GpsLocationUpsertDialog::save()
{
    // A second call during a running save would write the location twice.
    if (_saving)
        co_return;
    // Created before the first wait, so that it can tell afterwards whether the dialog still
    // exists.
    Mounted self(this);
    const QString name = _name->text().trimmed();
    const std::optional<int> typed = admin_rules::parseRadius(_radius->text());
    // Both lines are set on every attempt, which shows a missing name and a bad radius together
    // and clears messages that no longer apply. With an empty name and radius 0 both appear; with
    // "Lager" and 50 both are cleared.
    static_cast<aw::ErrorLine *>(_nameCheck)->setError(name.isEmpty() ? std::optional(QStringLiteral("Bitte einen Namen angeben"))
                                                                      : std::nullopt);
    static_cast<aw::ErrorLine *>(_radiusCheck)
        ->setError(!typed || *typed < 1 ? std::optional(QStringLiteral("Ungültiger Radius")) : std::nullopt);
    if (name.isEmpty() || !typed || *typed < 1)
        co_return;
    // Checked after name and radius, so this message appears only once those two are valid.
    if (!_latitude || !_longitude) {
        _error->setError(QStringLiteral("Bitte einen Standort auswählen"));
        co_return;
    }
    const int radius = *typed;
    // Set before sync(), which reads it to disable the controls, and before the wait, during which
    // further clicks could arrive.
    _saving = true;
    _error->setError(std::nullopt);
    sync();
    try {
        if (!_initial) {
            QCoro::Task<GpsLocation> create =
                _vm.create(_companyId, name, *_latitude, *_longitude, radius, _active->isChecked());
            co_await std::move(create);
        } else {
            QCoro::Task<GpsLocation> update =
                _vm.update(_companyId, _initial->copyWith(name, *_latitude, *_longitude, radius, _active->isChecked()));
            co_await std::move(update);
        }
    } catch (const std::exception &failure) { // shown in the dialog, which keeps the input
        // The dialog may be gone by now, and then there is nothing left to show. Otherwise it is
        // unlocked so that the user can correct the input and try again.
        if (self) {
            _saving = false;
            _error->setError(QStringLiteral("Speichern fehlgeschlagen: ") + QString::fromUtf8(failure.what()));
            sync();
        }
        co_return;
    }
    // _saving stays true, since the dialog is finished. A dialog that was closed during the wait
    // is not accepted a second time.
    if (self && isVisible())
        accept();
}

// Opens the picker at the current point and takes over its result. The radius only sets the circle
// shown there; the field itself is not changed.
QCoro::Task<> GpsLocationUpsertDialog::pickLocation()
{
    const int radius = currentRadiusMeters();
    if (radius <= 0) {
        _error->setError(QStringLiteral("Ungültiger Radius"));
        co_return;
    }
    Mounted self(this);
    std::optional<GpsPickResult> picked;
    // An opener set in the environment takes the place of the built-in picker dialog; both get the
    // same point and radius and deliver the same kind of result.
    if (_env.openPicker) {
        QCoro::Task<std::optional<GpsPickResult>> open = _env.openPicker(this, _latitude, _longitude, radius);
        picked = co_await std::move(open);
    } else {
        QCoro::Task<std::optional<GpsPickResult>> open = GpsLocationPickerDialog::open(this, _env, _latitude, _longitude, radius);
        picked = co_await std::move(open);
    }
    // No result means the picker was left without accepting, so the earlier point stays.
    if (!self || !picked)
        co_return;
    _latitude = picked->latitude;
    _longitude = picked->longitude;
    // Clears an earlier message, such as the one asking for a location, which the new point has
    // just answered.
    _error->setError(std::nullopt);
    // The place's label is only a suggestion: it fills an empty name, while a name such as "Lager"
    // stays as typed.
    if (_name->text().trimmed().isEmpty() && picked->label && !picked->label->trimmed().isEmpty())
        _name->setText(picked->label->trimmed());
    sync();
}

// Completes once the dialog is closed. The text, environment and location are taken by value
// because they must survive the wait; the view model is a reference that the caller has to keep
// alive until then.
QCoro::Task<> openGpsLocationUpsertDialog(QWidget *anchor, QString companyId, TimetrackingGpsLocationsViewModel &vm,
                                          GpsDialogEnvironment env, std::optional<TimeTrackingGpsLocation> initial)
{
    auto *dialog = new GpsLocationUpsertDialog(std::move(companyId), vm, std::move(env), std::move(initial));
    co_await DialogHost::openAndWait(anchor, dialog, true);
}

// Builds two nested stacks whose page order sync() relies on. The outer one holds the spinner (0),
// the note for no locations (1) and the content (2); the inner one holds the note for no hits (0)
// and the list (1).
TimetrackingOrganizationTab::TimetrackingOrganizationTab(QWidget *parent)
    : QWidget(parent), _body(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TimetrackingOrganizationTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    auto *spinner = new Spinner(busy);
    spinner->setObjectName(QStringLiteral("gpsBusy"));
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(busy);
    QLabel *none = aw::mutedLabel(QStringLiteral("Keine GPS-Standorte vorhanden"), QStringLiteral("gpsNone"));
    none->setAlignment(Qt::AlignCenter);
    _body->addWidget(none);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(new QLabel(QStringLiteral("Suche"), content));
    _search = aw::searchField(QStringLiteral("gpsSearch"), QString(), content);
    contentLayout->addWidget(_search);
    contentLayout->addWidget(aw::divider(content));
    _listOrNone = new QStackedWidget(content);
    QLabel *noHits = aw::mutedLabel(QStringLiteral("Keine Treffer"), QStringLiteral("gpsNoHits"));
    noHits->setAlignment(Qt::AlignCenter);
    _listOrNone->addWidget(noHits);
    // rowsScroll sets _list to the layout that sync() fills, so this has to come before the first
    // sync().
    _listOrNone->addWidget(aw::rowsScroll(QStringLiteral("gpsList"), _list));
    contentLayout->addWidget(_listOrNone, 1);
    _body->addWidget(content);
    layout->addWidget(_body);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == _lastSearch)
            return;
        // sync() filters by _lastSearch and not by the field, so the text is stored first. The
        // callback comes last, when the list already matches the text it reports.
        _lastSearch = text;
        sync();
        if (_inputs.onSearchChanged)
            _inputs.onSearchChanged(text);
    });
    sync();
}

void TimetrackingOrganizationTab::setInputs(Inputs inputs)
{
    // Compared before the move below overwrites the old pointer.
    const bool vmChanged = inputs.vm != _inputs.vm;
    _inputs = std::move(inputs);
    if (vmChanged) {
        disconnect(_vmConnection);
        if (_inputs.vm)
            _vmConnection = connect(_inputs.vm, &ChangeNotifier::changed, this, &TimetrackingOrganizationTab::sync);
    }
    // Runs even when the view model is the same, because `manage` may have changed and decides
    // whether the rows get buttons.
    sync();
}

// Rebuilds the whole list from the view model's current state. It runs on every change signal, so
// no pointer to a row may be kept beyond one call.
void TimetrackingOrganizationTab::sync()
{
    const QList<GpsLocation> all = _inputs.vm ? _inputs.vm->locations() : QList<GpsLocation>();
    const bool busy = _inputs.vm && _inputs.vm->busy();
    // The spinner shows only while there is nothing to list: empty and busy gives 0, empty and
    // idle gives 1. Three locations give 2 even during a refresh, so the list and the search field
    // stay usable.
    _body->setCurrentIndex(all.isEmpty() ? (busy ? 0 : 1) : 2);
    aw::clearLayout(_list);
    const QList<GpsLocation> shown = admin_rules::filterLocations(all, _lastSearch);
    // Depends on the filtered list, unlike the outer stack: three locations of which none matches
    // the search show "Keine Treffer" below the field.
    _listOrNone->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    for (int i = 0; i < shown.size(); ++i) {
        const GpsLocation &location = shown[i];
        // Dividers go between rows only, so three rows get two.
        if (i > 0)
            _list->addWidget(aw::divider());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("gpsRow:") + location.id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        rowLayout->addWidget(location.active ? aw::iconLabel(QStringLiteral("gpsPinActive"), aw::pinDrawing(), aw::Ink::primary, 22, row)
                                             : aw::iconLabel(QStringLiteral("gpsPinInactive"), aw::pinOffDrawing(),
                                                             aw::Ink::onSurfaceVariant, 22, row));
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(location.name, row);
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        auto *subtitle = new QLabel(admin_rules::locationSubtitle(location), row);
        subtitle->setObjectName(QStringLiteral("gpsSubtitle"));
        subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        if (_inputs.manage) {
            auto *edit = aw::iconButton(QStringLiteral("gpsEdit"), LineIcon::edit, QStringLiteral("Bearbeiten"), row);
            auto *remove = aw::iconButton(QStringLiteral("gpsDelete"), LineIcon::deleteBin, QStringLiteral("Löschen"), row);
            rowLayout->addWidget(edit);
            rowLayout->addWidget(remove);
            // The location is captured by value, because `shown` ends with this function while the
            // button lives on.
            connect(edit, &QToolButton::clicked, this, [this, location] {
                if (_inputs.env.log)
                    fireAndForget(editLocation(location), *_inputs.env.log, QStringLiteral("GPS location edit"));
            });
            connect(remove, &QToolButton::clicked, this, [this, location] {
                if (_inputs.env.log)
                    fireAndForget(confirmDelete(location), *_inputs.env.log, QStringLiteral("GPS location delete"));
            });
        }
        _list->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    _list->addStretch(1);
}

// Also called by the create button in the administration tab's header. Passing no location makes
// the dialog create a new one; without a view model nothing opens.
QCoro::Task<> TimetrackingOrganizationTab::openCreateDialog()
{
    if (!_inputs.vm)
        co_return;
    QCoro::Task<> dialog = openGpsLocationUpsertDialog(this, _inputs.companyId, *_inputs.vm, _inputs.env);
    co_await std::move(dialog);
}

// Takes its own copy of the location, since a change signal may rebuild the rows, and with them
// the handler that holds the original, while the dialog is open.
QCoro::Task<> TimetrackingOrganizationTab::editLocation(GpsLocation location)
{
    if (!_inputs.vm)
        co_return;
    QCoro::Task<> dialog = openGpsLocationUpsertDialog(this, _inputs.companyId, *_inputs.vm, _inputs.env, std::move(location));
    co_await std::move(dialog);
}

// Asks first, then removes the location, and shows a failure in a dialog of its own. After a
// success nothing is redrawn here; the list follows the view model's change signal.
QCoro::Task<> TimetrackingOrganizationTab::confirmDelete(GpsLocation location)
{
    if (!_inputs.vm)
        co_return;
    Mounted self(this);
    const QString question = QStringLiteral("„") + location.name + QStringLiteral("“ wirklich löschen?");
    QCoro::Task<bool> asked = ConfirmDialog::ask(this, QStringLiteral("GPS-Standort löschen"), question,
                                                 QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
    const bool confirmed = co_await std::move(asked);
    // The view model is checked again because setInputs may have cleared or replaced it while the
    // question was open.
    if (!confirmed || !self || !_inputs.vm)
        co_return;
    // Carries the message out of the handler, because C++ does not allow co_await inside a catch
    // block and showing the error needs one.
    QString failure;
    try {
        QCoro::Task<> removal = _inputs.vm->remove(_inputs.companyId, location.id);
        co_await std::move(removal);
    } catch (const std::exception &error) { // shown in the "Fehler" dialog below
        failure = QString::fromUtf8(error.what());
    }
    // The error is shown only while the tab is still there and visible, as its dialog is opened
    // over this widget.
    if (!failure.isEmpty() && self && isVisible()) {
        QCoro::Task<> shown = showError(QStringLiteral("Löschen fehlgeschlagen: ") + failure);
        co_await std::move(shown);
    }
}

// Builds a small dialog with the message and one button, and completes when it is closed. The
// message is taken by value so that it belongs to the coroutine.
QCoro::Task<> TimetrackingOrganizationTab::showError(QString message)
{
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("gpsErrorDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(aw::titleLabel(QStringLiteral("Fehler"), dialog));
    auto *text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("gpsErrorText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *ok = aw::textButton(QStringLiteral("gpsErrorOk"), QStringLiteral("OK"), false, dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    co_await DialogHost::openAndWait(this, dialog, true);
}

} // namespace palvero
