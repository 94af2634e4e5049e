/*
 * Implements the dialogs that create, edit and delete locations and departments, and the one that
 * assigns a user to departments. Each combines its form with a DialogFooter whose confirm button
 * leads to a short guard method, which starts a coroutine. The coroutine marks the dialog busy,
 * awaits the view model, and then either closes the dialog or unlocks it again with an error text.
 * In the two dialogs with check box lists, the selection is kept in _chosen and not in the boxes,
 * because the rows are recreated whenever the search text changes.
 */
#include "views/desktop/company_settings/organization_dialogs.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_organization_labels.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero::organization_dialogs {

using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyLocation;
using mervane_shared::User;
namespace labels = organization_labels;

namespace {

constexpr int dlgKPadding = 24;

QString dlgT(EngineContext &context, const char *key)
{
    return company_widgets::text(context, key);
}

// Returns the dialog's main layout with the heading already in it, so callers append their fields
// below. The heading's object name is derived from the dialog's: "locationDialog" gives
// "locationDialogTitle".
QVBoxLayout *dlgDialogLayout(QDialog *dialog, const QString &objectName, const QString &title, int width)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(width);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(dlgKPadding, dlgKPadding, dlgKPadding, dlgKPadding);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    return layout;
}

// The parent is passed separately because the row layouts given as into are not yet attached to
// the dialog when fields are added. The stretch divides a shared row: postal code with 1 and city
// with 2 give the city about twice the share.
QLineEdit *dlgLabeledLine(QWidget *parent, QBoxLayout *into, const QString &objectName, const QString &label, int stretch = 0)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(label, box);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    auto *edit = new QLineEdit(box);
    edit->setObjectName(objectName);
    caption->setBuddy(edit);
    layout->addWidget(caption);
    layout->addWidget(edit);
    into->addWidget(box, stretch);
    return edit;
}

// Turns form text into an optional value: " 12 " becomes "12", while an empty or blank field
// becomes nullopt, so clearing a field removes the value instead of storing an empty text.
std::optional<QString> dlgOptionalOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// No selected company, a company without an id and a blank id all give an empty text, so callers
// need a single isEmpty() test.
QString dlgCompanyIdOf(const SessionState &session)
{
    const std::optional<mervane_shared::Company> company = session.selectedCompany();
    return company ? company->companyId.value_or(QString()).trimmed() : QString();
}

// Deletes the widgets placed directly in the layout at once. A stretch item has no widget, and
// deleting the null pointer does nothing, so the trailing stretch of the row lists is removed here
// as well.
void dlgClearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Hands back three objects: the scroll area to insert, and through the out parameters the inner
// widget and its layout, which the dialogs keep in order to refill the rows later.
QWidget *dlgScrolled(QWidget *parent, QWidget **rows, QVBoxLayout **rowsLayout)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMinimumHeight(200);
    area->setMaximumHeight(320);
    *rows = new QWidget;
    *rowsLayout = new QVBoxLayout(*rows);
    (*rowsLayout)->setContentsMargins(0, 0, 0, 0);
    (*rowsLayout)->setSpacing(2);
    // The scroll area takes ownership of the widget here, which is why it was created without a
    // parent. Its layout has to be set before this call, or the contents would not be shown.
    area->setWidget(*rows);
    return area;
}

} // namespace

// The spinner is created as a child of the confirm button, so that button has to be initialised
// first; the order of the member declarations decides this, not the order written here.
DialogFooter::DialogFooter(EngineContext &context, QWidget *parent, const QString &confirmKey, bool danger)
    : QWidget(parent), _confirmText(company_widgets::text(context, confirmKey.toLatin1().constData())),
      _cancel(company_widgets::outlinedButton(this, QStringLiteral("dialogCancelButton"))),
      _confirm(company_widgets::filledButton(this, QStringLiteral("dialogConfirmButton"))), _error(new QLabel(this)),
      _spinner(new Spinner(_confirm, 16))
{
    _cancel->setText(company_widgets::text(context, "company.cancel"));
    _confirm->setText(_confirmText);
    // Fixes the minimum at the width needed for the label, so the button does not shrink when
    // setBusy() removes its text.
    _confirm->setMinimumWidth(_confirm->sizeHint().width());
    // The dialog's main action: Enter in one of its fields presses it.
    _confirm->setDefault(true);
    if (danger) {
        const ThemeColors colors = themeColorsOf(parent);
        _confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                    .arg(colors.error.name(), colors.onError.name()));
    }
    _error->setObjectName(QStringLiteral("dialogError"));
    _error->setWordWrap(true);
    _error->hide();
    _spinner->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
}

// Locks both buttons and puts the spinner where the confirm text was. The position is computed on
// each call because the button has no final size during construction: at 96 by 36 pixels the 16
// pixel spinner goes to 40, 10.
void DialogFooter::setBusy(bool busy)
{
    _cancel->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    _confirm->setText(busy ? QString() : _confirmText);
    _spinner->setVisible(busy);
    _spinner->move((_confirm->width() - 16) / 2, (_confirm->height() - 16) / 2);
}

// An empty optional hides the label and clears its text. The colour is read from the theme on each
// call.
void DialogFooter::setError(const std::optional<QString> &error)
{
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
}

// Location.

LocationDialog::LocationDialog(EngineContext &context, CompanyOrganizationViewModel &vm,
                               std::optional<CompanyLocation> existing, QWidget *parent)
    : QDialog(parent), _context(context), _vm(vm), _existing(std::move(existing))
{
    QVBoxLayout *layout = dlgDialogLayout(this, QStringLiteral("locationDialog"),
                                       dlgT(context, _existing ? "org.location.edit" : "org.location.create"), 480);
    auto *name = new QHBoxLayout;
    // The order of appending is a contract: 0 name, 1 address, 2 postal code, 3 city, 4 phone, 5
    // email. The prefill below and runSave() address the fields by these positions, so a new field
    // has to be added in all three places.
    _fields.append(dlgLabeledLine(this, name, QStringLiteral("locationName"), dlgT(context, "org.field.name"), 1));
    layout->addLayout(name);
    auto *address = new QHBoxLayout;
    _fields.append(dlgLabeledLine(this, address, QStringLiteral("locationAddress"), dlgT(context, "org.field.address"), 1));
    layout->addLayout(address);
    auto *place = new QHBoxLayout;
    _fields.append(dlgLabeledLine(this, place, QStringLiteral("locationPostalCode"), dlgT(context, "org.field.postalCode"), 1));
    _fields.append(dlgLabeledLine(this, place, QStringLiteral("locationCity"), dlgT(context, "org.field.city"), 2));
    layout->addLayout(place);
    auto *contact = new QHBoxLayout;
    _fields.append(dlgLabeledLine(this, contact, QStringLiteral("locationPhone"), dlgT(context, "org.field.phone"), 1));
    _fields.append(dlgLabeledLine(this, contact, QStringLiteral("locationEmail"), dlgT(context, "org.field.email"), 1));
    layout->addLayout(contact);
    auto *noteLabel = new QLabel(dlgT(context, "org.field.note"), this);
    noteLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _note = new QPlainTextEdit(this);
    _note->setObjectName(QStringLiteral("locationNote"));
    // Tab moves on to the next control instead of inserting a tab character into the note.
    _note->setTabChangesFocus(true);
    // Room for four text lines plus 28 pixels: with a line spacing of 16 the height is 92.
    _note->setFixedHeight(_note->fontMetrics().lineSpacing() * 4 + 28);
    layout->addWidget(noteLabel);
    layout->addWidget(_note);
    _footer = new DialogFooter(context, this, QStringLiteral("company.save"), false);
    layout->addWidget(_footer);

    if (_existing) {
        // Must have the same order as _fields and at least as many entries, since the loop is
        // bounded by _fields and indexes this array.
        const std::optional<QString> values[] = {_existing->name, _existing->address, _existing->postalCode,
                                                 _existing->city, _existing->phone, _existing->email};
        for (int i = 0; i < _fields.size(); ++i)
            _fields[i]->setText(values[i].value_or(QString()));
        _note->setPlainText(_existing->note.value_or(QString()));
    }
    connect(_footer->cancel(), &QPushButton::clicked, this, &QDialog::reject);
    // Confirm leads to save() and not to accept(), so the dialog closes only after the view model
    // has reported success.
    connect(_footer->confirm(), &QPushButton::clicked, this, &LocationDialog::save);
    sync();
}

// A further click or Enter during a running save is dropped. A blank name is refused here, before
// anything is sent, with the error shown in the footer.
void LocationDialog::save()
{
    if (_saving)
        return;
    if (_fields[0]->text().trimmed().isEmpty()) {
        _error = dlgT(_context, "org.nameRequired");
        sync();
        return;
    }
    fireAndForget(runSave(), _context.log(), QStringLiteral("Save location"));
}

QCoro::Task<> LocationDialog::runSave()
{
    // Set before the first suspension. The coroutine starts running inside save(), so the flag is
    // already in place when the event loop can deliver another click.
    _saving = true;
    _error.reset();
    sync();
    CompanyLocationFields fields;
    fields.name = _fields[0]->text().trimmed();
    fields.address = dlgOptionalOf(_fields[1]->text());
    fields.postalCode = dlgOptionalOf(_fields[2]->text());
    fields.city = dlgOptionalOf(_fields[3]->text());
    fields.phone = dlgOptionalOf(_fields[4]->text());
    fields.email = dlgOptionalOf(_fields[5]->text());
    fields.note = dlgOptionalOf(_note->toPlainText());
    // Created before the wait, so that afterwards it can tell whether the dialog still exists.
    Mounted self(this);
    const bool saved = _existing ? co_await _vm.updateLocation(_existing->id, std::move(fields))
                                 : co_await _vm.createLocation(std::move(fields));
    // The order matters: isVisible() may be called only once self has confirmed that the dialog is
    // alive. A dialog that was closed during the wait is left alone, with neither accept() nor an
    // error.
    if (!self || !isVisible())
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    // After a failure the fields are enabled again with their text untouched, so the user can
    // correct it or retry.
    _saving = false;
    _error = dlgT(_context, "org.saveFailed");
    sync();
}

void LocationDialog::sync()
{
    for (QLineEdit *field : std::as_const(_fields))
        field->setEnabled(!_saving);
    _note->setEnabled(!_saving);
    _footer->setBusy(_saving);
    _footer->setError(_error);
}

// Department.

DepartmentDialog::DepartmentDialog(EngineContext &context, CompanyOrganizationViewModel &vm,
                                   CompanySettingsViewModel &settings, std::optional<CompanyDepartment> existing,
                                   QWidget *parent)
    : QDialog(parent), _context(context), _vm(vm), _settings(settings), _existing(std::move(existing))
{
    QVBoxLayout *layout = dlgDialogLayout(this, QStringLiteral("departmentDialog"),
                                       dlgT(context, _existing ? "org.department.edit" : "org.department.create"), 480);
    auto *nameRow = new QHBoxLayout;
    _name = dlgLabeledLine(this, nameRow, QStringLiteral("departmentName"), dlgT(context, "org.field.name"), 1);
    layout->addLayout(nameRow);
    auto *locationLabel = new QLabel(dlgT(context, "org.field.location"), this);
    locationLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _location = new QComboBox(this);
    _location->setObjectName(QStringLiteral("departmentLocation"));
    // Index 0 stands for "no location" and carries an empty text as data. The prefill below
    // selects it for a department without a location, and runSave() turns the empty text back into
    // nullopt.
    _location->addItem(dlgT(context, "org.noLocation"), QString());
    for (const CompanyLocation &location : vm.locations())
        _location->addItem(location.name, location.id);
    locationLabel->setBuddy(_location);
    layout->addWidget(locationLabel);
    layout->addWidget(_location);
    _membersPart = new QWidget(this);
    _membersPart->setObjectName(QStringLiteral("departmentMembers"));
    _membersLayout = new QVBoxLayout(_membersPart);
    _membersLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_membersPart);
    _footer = new DialogFooter(context, this, QStringLiteral("company.save"), false);
    layout->addWidget(_footer);

    if (_existing) {
        _name->setText(_existing->name);
        int at = _existing->locationId ? _location->findData(*_existing->locationId) : 0;
        if (at < 0) {
            // A location the list lacks stays chosen under its id, as the card names it, so that
            // saving the name does not silently detach the department.
            _location->addItem(labels::locationLabelById(vm.locations(), _existing->locationId), *_existing->locationId);
            // The added entry is the last one: with two known locations the box held three
            // entries, now holds four, and at becomes 3.
            at = _location->count() - 1;
        }
        _location->setCurrentIndex(at);
        // The selection starts from the stored members, not from the loaded list. A member whose
        // id is missing from that list gets no row, but stays in _chosen and is saved again.
        _chosen = cleanMemberIds(_existing->userIds);
    }
    connect(_footer->cancel(), &QPushButton::clicked, this, &QDialog::reject);
    connect(_footer->confirm(), &QPushButton::clicked, this, &DepartmentDialog::save);

    // Without a company id there is nothing to load, so an empty list goes straight to the "no
    // members" text instead of a lasting spinner. The load is started only after the footer and
    // the selection exist, because its coroutine begins running immediately and may reach
    // rebuildMembers() and sync() from within this constructor.
    const QString companyId = dlgCompanyIdOf(settings.session());
    if (companyId.isEmpty())
        _members = QList<User>{};
    else
        fireAndForget(loadMembers(companyId), context.log(), QStringLiteral("Load department members"));
    rebuildMembers();
    sync();
}

QCoro::Task<> DepartmentDialog::loadMembers(QString companyId)
{
    Mounted self(this);
    QList<User> members;
    try {
        members = co_await _settings.loadMembersFor(companyId);
    } catch (const std::exception &) { // shown as "no members"; the department can still be saved
    }
    // Only a destroyed dialog stops the update; one that is not visible yet is still filled.
    if (!self)
        co_return;
    _members = members;
    rebuildMembers();
    sync();
}

// Shows one of three states: no value in _members means still loading, an empty list gives a text,
// and a filled list gives the search field with its rows. Follow it with sync(), since new check
// boxes start enabled even when they should be locked.
void DepartmentDialog::rebuildMembers()
{
    if (!_members) {
        // Keeps repeated calls during loading from stacking several spinners.
        if (_membersLayout->isEmpty()) {
            auto *spinner = new Spinner(_membersPart, 24);
            spinner->setObjectName(QStringLiteral("departmentMembersSpinner"));
            _membersLayout->addWidget(spinner, 0, Qt::AlignCenter);
        }
        return;
    }
    if (_members->isEmpty()) {
        dlgClearLayout(_membersLayout);
        auto *none = new QLabel(dlgT(_context, "org.noMembers"), _membersPart);
        none->setObjectName(QStringLiteral("departmentNoMembers"));
        _membersLayout->addWidget(none);
        return;
    }
    // The heading, search field and scroll area are built once, replacing the spinner. Later calls
    // come from the search field's own textChanged signal, so recreating the field here would
    // delete it while the user is typing.
    if (!_search) {
        dlgClearLayout(_membersLayout);
        _membersLayout->addWidget(company_widgets::subheading(_membersPart));
        static_cast<QLabel *>(_membersLayout->itemAt(0)->widget())->setText(dlgT(_context, "org.members"));
        _search = new QLineEdit(_membersPart);
        _search->setObjectName(QStringLiteral("departmentMemberSearch"));
        _search->setPlaceholderText(dlgT(_context, "org.memberSearch"));
        _search->setClearButtonEnabled(true);
        _membersLayout->addWidget(_search);
        _membersLayout->addWidget(dlgScrolled(_membersPart, &_rows, &_rowsLayout));
        connect(_search, &QLineEdit::textChanged, this, [this] {
            rebuildMembers();
            sync();
        });
    }
    dlgClearLayout(_rowsLayout);
    for (const User &member : std::as_const(*_members)) {
        // Members filtered out of view merely lose their row; their ids remain in _chosen and are
        // saved.
        if (!labels::memberRowMatches(member, _search->text()))
            continue;
        const QString id = member.id.value_or(QString()).trimmed();
        // A check box treats "&" in its text as a shortcut marker, so the label is passed through
        // withoutMnemonic() first.
        auto *row = new QCheckBox(withoutMnemonic(labels::memberRowLabel(member)), _rows);
        row->setObjectName(QStringLiteral("memberRow:") + id);
        // The state is set before toggled is connected, so restoring it does not run the handler.
        // A member without an id is never shown as checked.
        row->setChecked(!id.isEmpty() && _chosen.contains(id));
        // Remembered on the box for sync(), which keeps such a row disabled: there is no id under
        // which the member could be saved.
        row->setProperty("blankId", id.isEmpty());
        // The list must not hold an id twice, so it is appended only when absent, and unchecking
        // removes all occurrences.
        connect(row, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on && !_chosen.contains(id))
                _chosen.append(id);
            else if (!on)
                _chosen.removeAll(id);
        });
        _rowsLayout->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    _rowsLayout->addStretch();
}

void DepartmentDialog::save()
{
    if (_saving)
        return;
    if (_name->text().trimmed().isEmpty()) {
        _error = dlgT(_context, "org.nameRequired");
        sync();
        return;
    }
    fireAndForget(runSave(), _context.log(), QStringLiteral("Save department"));
}

QCoro::Task<> DepartmentDialog::runSave()
{
    _saving = true;
    _error.reset();
    sync();
    // Name, location and members are copied into the coroutine frame before the first wait,
    // because the later step of an edit may run when the dialog and its fields no longer exist.
    const QString name = _name->text().trimmed();
    const QString chosenLocation = _location->currentData().toString();
    const std::optional<QString> locationId =
        chosenLocation.isEmpty() ? std::nullopt : std::optional<QString>(chosenLocation);
    const QStringList members = _chosen;
    Mounted self(this);
    // The second step of an edit goes on when the dialog was closed meanwhile, so the members
    // the user saved are not lost; it must not reach the view model through a dialog that is gone.
    QPointer<CompanyOrganizationViewModel> vm(&_vm);
    bool saved = false;
    if (!_existing) {
        saved = co_await vm->createDepartment(locationId, name, members);
    } else {
        // The id is copied for the same reason: from the first wait until the check of self below,
        // no member of the dialog may be touched.
        const QString id = _existing->id;
        saved = co_await vm->updateDepartment(id, locationId, name);
        // The members are sent only after name and location were accepted and while the view model
        // still exists. The result of this second step replaces the first, so a failure in either
        // one ends in the error text.
        if (saved && vm)
            saved = co_await vm->setDepartmentMembers(id, members);
    }
    if (!self || !isVisible())
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    _saving = false;
    _error = dlgT(_context, "org.saveFailed");
    sync();
}

// The search field and the rows exist only once a non-empty member list has arrived, hence the two
// null checks.
void DepartmentDialog::sync()
{
    _name->setEnabled(!_saving);
    _location->setEnabled(!_saving);
    if (_search)
        _search->setEnabled(!_saving);
    if (_rows)
        for (QCheckBox *row : _rows->findChildren<QCheckBox *>())
            row->setEnabled(!_saving && !row->property("blankId").toBool());
    _footer->setBusy(_saving);
    _footer->setError(_error);
}

// User departments.

UserDepartmentsDialog::UserDepartmentsDialog(EngineContext &context, CompanyOrganizationViewModel &vm,
                                             const User &user, QWidget *parent)
    : QDialog(parent), _context(context), _vm(vm), _userId(user.id.value_or(QString()).trimmed()),
      _departments(vm.departments()), _locations(vm.locations())
{
    // The user's email serves as the dialog title; without one a general text is used.
    const QString email = user.email.value_or(QString());
    QVBoxLayout *layout = dlgDialogLayout(this, QStringLiteral("userDepartmentsDialog"),
                                       email.isEmpty() ? dlgT(context, "org.user") : email, 440);
    // The user's current departments are worked out from the department list itself, so the boxes
    // start with the stored assignment.
    _chosen = labels::departmentIdsOf(_departments, _userId);
    if (_departments.isEmpty()) {
        auto *none = new QLabel(dlgT(context, "org.noDepartmentsAtAll"), this);
        none->setObjectName(QStringLiteral("userDepartmentsNone"));
        layout->addWidget(none);
    } else {
        _search = new QLineEdit(this);
        _search->setObjectName(QStringLiteral("userDepartmentsSearch"));
        _search->setPlaceholderText(dlgT(context, "org.departmentSearch"));
        _search->setClearButtonEnabled(true);
        layout->addWidget(_search);
        layout->addWidget(dlgScrolled(this, &_rows, &_rowsLayout));
        // New rows start enabled, so sync() has to follow each rebuild to lock those with a blank
        // id.
        connect(_search, &QLineEdit::textChanged, this, [this] {
            rebuildRows();
            sync();
        });
        rebuildRows();
    }
    _footer = new DialogFooter(context, this, QStringLiteral("company.save"), false);
    layout->addWidget(_footer);
    connect(_footer->cancel(), &QPushButton::clicked, this, &QDialog::reject);
    connect(_footer->confirm(), &QPushButton::clicked, this, &UserDepartmentsDialog::save);
    sync();
}

// Needs the search field and the row layout, so it may be called only when there are departments;
// otherwise the constructor creates neither.
void UserDepartmentsDialog::rebuildRows()
{
    dlgClearLayout(_rowsLayout);
    for (const CompanyDepartment &department : std::as_const(_departments)) {
        if (!labels::departmentMatches(department, _locations, _search->text()))
            continue;
        const QString id = department.id.trimmed();
        auto *row = new QWidget(_rows);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        // The box carries no text; name and location are labels beside it. A QLabel without a
        // buddy shows "&" as it is, so the name needs no treatment here, unlike the member rows
        // above.
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("departmentRow:") + id);
        box->setChecked(!id.isEmpty() && _chosen.contains(id));
        box->setProperty("blankId", id.isEmpty());
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(department.name, row);
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        auto *subtitle = new QLabel(department.locationId ? labels::locationLabelById(_locations, department.locationId)
                                                          : dlgT(_context, "org.noLocation"),
                                    row);
        subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addWidget(box);
        rowLayout->addLayout(texts, 1);
        // Adding and removing by id needs no check for duplicates, since _chosen is a set here.
        // Departments hidden by the search keep their state in it.
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                _chosen.insert(id);
            else
                _chosen.remove(id);
        });
        _rowsLayout->addWidget(row);
    }
    _rowsLayout->addStretch();
}

// There is nothing to validate: an empty selection is allowed and means that the user belongs to
// no department.
void UserDepartmentsDialog::save()
{
    if (_saving)
        return;
    fireAndForget(runSave(), _context.log(), QStringLiteral("Save user departments"));
}

QCoro::Task<> UserDepartmentsDialog::runSave()
{
    _saving = true;
    _error.reset();
    sync();
    Mounted self(this);
    // Hands over the complete selection rather than the differences, including departments the
    // search currently hides.
    const bool saved = co_await _vm.setUserDepartments(_chosen, _userId);
    if (!self || !isVisible())
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    _saving = false;
    _error = dlgT(_context, "org.saveFailed");
    sync();
}

void UserDepartmentsDialog::sync()
{
    if (_search)
        _search->setEnabled(!_saving);
    if (_rows)
        for (QCheckBox *box : _rows->findChildren<QCheckBox *>())
            box->setEnabled(!_saving && !box->property("blankId").toBool());
    _footer->setBusy(_saving);
    _footer->setError(_error);
}

// Delete.

DeleteOrganizationDialog::DeleteOrganizationDialog(EngineContext &context, CompanyOrganizationViewModel &vm, Kind kind,
                                                   QString id, const QString &name, QWidget *parent)
    : QDialog(parent), _context(context), _vm(vm), _kind(kind), _id(std::move(id))
{
    const bool location = kind == Kind::Location;
    QVBoxLayout *layout =
        dlgDialogLayout(this, QStringLiteral("deleteOrganizationDialog"),
                     dlgT(context, location ? "org.location.deleteTitle" : "org.department.deleteTitle"), 400);
    // The name is joined on instead of being inserted with arg(), so a name containing "%1"
    // appears unchanged.
    auto *message = new QLabel(QLatin1Char('"') + name + QLatin1Char('"') + dlgT(context, "org.willBeDeleted"), this);
    message->setObjectName(QStringLiteral("deleteMessage"));
    message->setWordWrap(true);
    auto *note = new QLabel(dlgT(context, location ? "org.location.deleteNote" : "org.department.deleteNote"), this);
    note->setObjectName(QStringLiteral("deleteNote"));
    note->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    note->setWordWrap(true);
    layout->addWidget(message);
    layout->addWidget(note);
    // The last argument gives the confirm button the theme's error colours, which sets deletion
    // apart from the saving dialogs.
    _footer = new DialogFooter(context, this, QStringLiteral("org.delete"), true);
    layout->addWidget(_footer);
    connect(_footer->cancel(), &QPushButton::clicked, this, &QDialog::reject);
    connect(_footer->confirm(), &QPushButton::clicked, this, &DeleteOrganizationDialog::confirmDelete);
}

// Ignores further clicks while a deletion is running, so one record is not requested twice.
void DeleteOrganizationDialog::confirmDelete()
{
    if (_deleting)
        return;
    fireAndForget(runDelete(), _context.log(), QStringLiteral("Delete organisation record"));
}

QCoro::Task<> DeleteOrganizationDialog::runDelete()
{
    // There is no form to lock and hence no sync() in this dialog; the footer is updated directly,
    // here and after a failure.
    _deleting = true;
    _footer->setBusy(true);
    _footer->setError(std::nullopt);
    Mounted self(this);
    // Only the branch that matches the kind is evaluated, so exactly one request is sent.
    const bool deleted = _kind == Kind::Location ? co_await _vm.deleteLocation(_id) : co_await _vm.deleteDepartment(_id);
    if (!self || !isVisible())
        co_return;
    if (deleted) {
        accept();
        co_return;
    }
    // On failure the dialog stays open with its buttons enabled, and clearing the flag lets the
    // user try again.
    _deleting = false;
    _footer->setBusy(false);
    _footer->setError(dlgT(_context, "org.deleteFailed"));
}

} // namespace palvero::organization_dialogs
