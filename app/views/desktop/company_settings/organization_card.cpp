/*
 * Builds the card once and then redraws it from the view model. The constructor creates the
 * widgets for both the "no company" and the normal state, and sync() decides what is visible,
 * fills headings and error text, and recreates the location and department rows. A click on a row
 * or header button starts a coroutine that opens a dialog and waits until it closes; open()
 * detaches that coroutine and ties it to the log. The dialogs do the saving and deleting through
 * the same view model, so the card shows a change at its next sync(). The free function at the end
 * opens the department chooser for a single user in the same way.
 */
#include "views/desktop/company_settings/organization_card.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/dialog_host.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_organization_labels.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_widgets.h"
#include "views/desktop/company_settings/organization_dialogs.h"
#include "toolkit/line_icon.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyLocation;
using mervane_shared::CompanyRole;
using mervane_shared::User;
namespace dialogs = organization_dialogs;
namespace labels = organization_labels;

namespace {

QString cardT(EngineContext &context, const char *key)
{
    return company_widgets::text(context, key);
}

// The button comes back without an icon, because icon colours depend on the theme. row() sets its
// icons right after creation, and sync() sets the one for the reload button.
QToolButton *cardIconButton(QWidget *parent, const QString &objectName, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    return button;
}

// Taking an item out of a layout leaves its widget alive under the parent, so the widget has to be
// deleted separately from the item. Deletion is immediate: no pointer to a row or a separator may
// be kept across a call. The rows must sit directly in the layout, since widgets inside a nested
// layout would not be deleted here.
void cardClearRows(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// The role is stored once and this class does not change it afterwards, so editing rights stay as
// they were at construction. The view models and the context are held by reference and have to
// outlive the card.
OrganizationCard::OrganizationCard(EngineContext &context, CompanyOrganizationViewModel &vm,
                                   CompanySettingsViewModel &settings, std::optional<CompanyRole> companyRole,
                                   QWidget *parent)
    : QFrame(parent), _context(context), _vm(vm), _settings(settings), _companyRole(companyRole)
{
    setObjectName(QStringLiteral("organizationCard"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    _noCompany = new QLabel(cardT(context, "noCompany"), this);
    _noCompany->setObjectName(QStringLiteral("organizationNoCompany"));
    outer->addWidget(_noCompany);
    // Everything that needs a company lives under this one widget, so sync() can swap it for the
    // "no company" label with a single setVisible().
    _content = new QWidget(this);
    outer->addWidget(_content);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    QLabel *title = company_widgets::subheading(_content);
    title->setText(cardT(context, "org.title"));
    _reload = cardIconButton(_content, QStringLiteral("organizationReload"),
                         cardT(context, "org.tip.reload"));
    _addLocation = company_widgets::outlinedButton(_content, QStringLiteral("organizationAddLocation"),
                                                   LineIcon::addLocation);
    _addLocation->setText(cardT(context, "org.addLocation"));
    _addDepartment = company_widgets::outlinedButton(_content, QStringLiteral("organizationAddDepartment"),
                                                     LineIcon::addBusiness);
    _addDepartment->setText(cardT(context, "org.addDepartment"));
    header->addWidget(title, 1);
    header->addWidget(_reload);
    header->addWidget(_addLocation);
    header->addWidget(_addDepartment);
    layout->addLayout(header);

    _error = new QLabel(_content);
    _error->setObjectName(QStringLiteral("organizationError"));
    _error->setWordWrap(true);
    layout->addWidget(_error);

    _locationsHeading = company_widgets::subheading(_content);
    _locationsHeading->setObjectName(QStringLiteral("organizationLocationsHeading"));
    layout->addWidget(_locationsHeading);
    _spinner = new Spinner(_content, 24);
    _spinner->setObjectName(QStringLiteral("organizationSpinner"));
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    _noLocations = new QLabel(cardT(context, "org.noLocations"), _content);
    _noLocations->setObjectName(QStringLiteral("organizationNoLocations"));
    layout->addWidget(_noLocations);
    _locationRows = new QWidget(_content);
    _locationLayout = new QVBoxLayout(_locationRows);
    _locationLayout->setContentsMargins(0, 0, 0, 0);
    _locationLayout->setSpacing(0);
    layout->addWidget(_locationRows);

    _departmentsHeading = company_widgets::subheading(_content);
    _departmentsHeading->setObjectName(QStringLiteral("organizationDepartmentsHeading"));
    layout->addWidget(_departmentsHeading);
    _noDepartments = new QLabel(cardT(context, "org.noDepartments"), _content);
    _noDepartments->setObjectName(QStringLiteral("organizationNoDepartments"));
    layout->addWidget(_noDepartments);
    _departmentRows = new QWidget(_content);
    _departmentLayout = new QVBoxLayout(_departmentRows);
    _departmentLayout->setContentsMargins(0, 0, 0, 0);
    _departmentLayout->setSpacing(0);
    layout->addWidget(_departmentRows);

    // This starts the refresh and returns at once. The click handler does not redraw anything
    // itself; the loading state, the new lists or an error appear when sync() runs.
    connect(_reload, &QToolButton::clicked, this,
            [this] { fireAndForget(_vm.refresh(), _context.log(), QStringLiteral("Reload organisation")); });
    // An empty optional makes the dialog create a new record; the row buttons pass a filled one to
    // edit it.
    connect(_addLocation, &QPushButton::clicked, this,
            [this] { open(openLocationDialog(std::nullopt), "Location dialog"); });
    connect(_addDepartment, &QPushButton::clicked, this,
            [this] { open(openDepartmentDialog(std::nullopt), "Department dialog"); });
    // Must stay last: sync() dereferences nearly all the widgets created above.
    sync();
}

// An empty role compares unequal to both values, so a user without a company role gets false and
// sees the editing buttons disabled.
bool OrganizationCard::mayEdit() const
{
    return _companyRole == CompanyRole::owner || _companyRole == CompanyRole::admin;
}

// QCoro tasks start eagerly, so the dialog coroutine has already run up to its first suspension
// when it arrives here. This call only takes over the remainder, so that the click handler need
// not wait. The text in what is an untranslated label handed over with the log.
void OrganizationCard::open(QCoro::Task<> dialog, const char *what)
{
    fireAndForget(std::move(dialog), _context.log(), QString::fromLatin1(what));
}

// Builds one line but does not insert it; the caller adds it to a layout. The object name joins
// kind and id, so kind "location" with id "7" gives "locationRow:7". The buttons are always named
// "edit" and "delete", and sync() finds them by these names to connect them, so a rename has to
// happen in both places.
QWidget *OrganizationCard::row(QWidget *parent, const QString &kind, const QString &id, const QString &title,
                               const QString &subtitle)
{
    auto *line = new QWidget(parent);
    line->setObjectName(kind + QStringLiteral("Row:") + id);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = new QLabel(title, line);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new QLabel(subtitle, line);
        subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
        subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(subtitleLabel);
    }
    layout->addLayout(texts, 1);
    QToolButton *edit = cardIconButton(line, QStringLiteral("edit"), cardT(_context, "org.tip.edit"));
    QToolButton *remove =
        cardIconButton(line, QStringLiteral("delete"), cardT(_context, "org.tip.delete"));
    // Without editing rights the buttons stay visible but disabled, so the rows look alike for
    // every role.
    edit->setEnabled(mayEdit());
    remove->setEnabled(mayEdit());
    layout->addWidget(edit);
    layout->addWidget(remove);
    const ThemeColors colors = themeColorsOf(this);
    edit->setIcon(lineIcon(LineIcon::edit, colors.onSurfaceVariant));
    remove->setIcon(lineIcon(LineIcon::deleteOutline, colors.error));
    return line;
}

// Can be called as often as needed: it takes the state from the view model afresh and replaces the
// rows. Theme colours are read again too, so a call after a theme change also recolours the error
// text and the icons.
void OrganizationCard::sync()
{
    const std::optional<mervane_shared::Company> company = _vm.selectedCompany();
    // A company whose id is missing or consists of blanks counts as no company: an id of "  "
    // trims to an empty text and hides the content.
    const bool hasCompany = company && !company->companyId.value_or(QString()).trimmed().isEmpty();
    _noCompany->setVisible(!hasCompany);
    _content->setVisible(hasCompany);
    // Returning here leaves the previous rows in place inside the hidden content. They are
    // replaced before the content is filled again, because the next call with a company clears
    // both lists.
    if (!hasCompany)
        return;
    const bool loading = _vm.loading();
    _reload->setEnabled(!loading);
    _addLocation->setEnabled(mayEdit() && !loading);
    _addDepartment->setEnabled(mayEdit() && !loading);
    _error->setVisible(_vm.error().has_value());
    _error->setText(cardT(_context, "org.errorPrefix") + _vm.error().value_or(QString()));
    const ThemeColors colors = themeColorsOf(this);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
    _reload->setIcon(lineIcon(LineIcon::refresh, colors.onSurfaceVariant));

    const QList<CompanyLocation> &locations = _vm.locations();
    const QList<CompanyDepartment> &departments = _vm.departments();
    // The translated text needs a %1 placeholder for the number; with three locations it is
    // replaced by 3. The counts are set during loading as well, from the lists as they are at that
    // moment.
    _locationsHeading->setText(cardT(_context, "org.locationsCount").arg(locations.size()));
    _departmentsHeading->setText(cardT(_context, "org.departmentsCount").arg(departments.size()));
    _spinner->setVisible(loading);
    // The "none" texts wait for loading to end, so a list that has not arrived yet is not reported
    // as empty.
    _noLocations->setVisible(!loading && locations.isEmpty());
    _noDepartments->setVisible(!loading && departments.isEmpty());
    _locationRows->setVisible(!loading);
    _departmentRows->setVisible(!loading);

    // Both lists are rebuilt completely instead of compared, which also drops the old click
    // connections together with their buttons.
    cardClearRows(_locationLayout);
    cardClearRows(_departmentLayout);
    for (int i = 0; i < locations.size(); ++i) {
        // A copy, not a reference into the view model's list: the lambdas below keep it until the
        // row is deleted, and the list may have changed by the time a button is clicked.
        const CompanyLocation location = locations[i];
        // The separator goes before each row except the first, so three rows get two lines. It is
        // a widget in the same layout and is cleared along with the rows.
        if (i > 0)
            _locationLayout->addWidget(company_widgets::thinLine(_locationRows));
        QWidget *line = row(_locationRows, QStringLiteral("location"), location.id, location.name,
                            labels::locationSubtitle(location));
        connect(line->findChild<QToolButton *>(QStringLiteral("edit")), &QToolButton::clicked, this,
                [this, location] { open(openLocationDialog(location), "Location dialog"); });
        connect(line->findChild<QToolButton *>(QStringLiteral("delete")), &QToolButton::clicked, this,
                [this, location] { open(confirmDeleteLocation(location), "Delete location"); });
        _locationLayout->addWidget(line);
    }
    for (int i = 0; i < departments.size(); ++i) {
        const CompanyDepartment department = departments[i];
        if (i > 0)
            _departmentLayout->addWidget(company_widgets::thinLine(_departmentRows));
        // Departments store just the id of their location, so the label is looked up in the
        // location list; a department without one gets a fixed text instead.
        const QString subtitle = department.locationId ? labels::locationLabelById(locations, department.locationId)
                                                       : cardT(_context, "org.noLocation");
        QWidget *line = row(_departmentRows, QStringLiteral("department"), department.id, department.name, subtitle);
        connect(line->findChild<QToolButton *>(QStringLiteral("edit")), &QToolButton::clicked, this,
                [this, department] { open(openDepartmentDialog(department), "Department dialog"); });
        connect(line->findChild<QToolButton *>(QStringLiteral("delete")), &QToolButton::clicked, this,
                [this, department] { open(confirmDeleteDepartment(department), "Delete department"); });
        _departmentLayout->addWidget(line);
    }
    company_widgets::paintButtonIcons(this);
}

// An empty existing means create, a filled one means edit. The awaitable is kept in a named local
// so that it lives in the coroutine frame for the whole wait.
QCoro::Task<> OrganizationCard::openLocationDialog(std::optional<CompanyLocation> existing)
{
    auto *dialog = new dialogs::LocationDialog(_context, _vm, std::move(existing));
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await waiting;
}

QCoro::Task<> OrganizationCard::openDepartmentDialog(std::optional<CompanyDepartment> existing)
{
    auto *dialog = new dialogs::DepartmentDialog(_context, _vm, _settings, std::move(existing));
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await waiting;
}

// The record is taken by value, so it belongs to the coroutine frame and remains valid when sync()
// deletes the row whose button started this.
QCoro::Task<> OrganizationCard::confirmDeleteLocation(CompanyLocation location)
{
    auto *dialog = new dialogs::DeleteOrganizationDialog(_context, _vm, dialogs::DeleteOrganizationDialog::Kind::Location,
                                                         location.id, location.name);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await waiting;
}

QCoro::Task<> OrganizationCard::confirmDeleteDepartment(CompanyDepartment department)
{
    auto *dialog = new dialogs::DeleteOrganizationDialog(
        _context, _vm, dialogs::DeleteOrganizationDialog::Kind::Department, department.id, department.name);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await waiting;
}

QCoro::Task<> openUserDepartmentsDialog(EngineContext &context, QWidget *anchor, CompanyOrganizationViewModel &vm,
                                        User user)
{
    // Department membership is stored by user id, so for a user with a missing or blank id the
    // task completes at once without opening a dialog.
    if (user.id.value_or(QString()).trimmed().isEmpty())
        co_return;
    auto *dialog = new dialogs::UserDepartmentsDialog(context, vm, user);
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await waiting;
}

} // namespace palvero
