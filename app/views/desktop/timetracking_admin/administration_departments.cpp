// The departments sub-tab of the administration, its edit dialog and the delete.
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"

#include "services/timetracking/timetracking_failure.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace aw = admin_widgets;
using mervane_shared::TimetrackingDepartment;
using mervane_shared::VacationMember;

namespace administration_departments_detail {

// Upper bound in pixels for the member list in the edit dialog. syncRows() fits the scroll area to
// its rows up to this height, and longer lists scroll inside it.
constexpr int kMemberListMaxHeight = 320;

/// A dense check row: the box, the name as title and the e-mail muted below; a click anywhere on
/// the row ticks or unticks it.
class CheckRow final : public QWidget {
public:
    // The row keeps no tick state of its own: the box holds it, and the owner reaches it through
    // box() to preset it and to listen for changes.
    CheckRow(const QString &title, const QString &subtitle) : _box(new QCheckBox(this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(_box, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new QLabel(title, this);
        name->setProperty("styleRole", QStringLiteral("listTileTitle"));
        QLabel *mail = aw::mutedLabel(subtitle, QStringLiteral("departmentMemberMail"), this);
        for (QLabel *label : {name, mail}) {
            // The labels let the mouse through, so a click on the name or the mail arrives at the
            // row itself and is handled in mouseReleaseEvent().
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        layout->addLayout(texts, 1);
    }
    QCheckBox *box() const { return _box; }

protected:
    // Qt delivers the release to the widget where the press began, even when the pointer has left
    // it. The rect() test therefore lets the user drop a click by dragging off the row. The
    // isEnabled() test is needed because toggle() also works on a disabled box, and would
    // otherwise change the selection during a save. A click on the box itself is consumed by the
    // box, so it is not toggled twice.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _box->isEnabled() && rect().contains(event->position().toPoint()))
            _box->toggle();
    }

private:
    QCheckBox *_box;
};

/// Creates a department or renames it and sets its members.
class DepartmentDialog final : public QDialog {
public:
    // Without a department the dialog creates one; with a department it starts from that name and
    // those members. The view model and the log are held by reference, while company id, year and
    // department are the dialog's own copies.
    DepartmentDialog(TimetrackingVacationViewModel &vm, SessionLog &log, QString companyId, int year,
                     std::optional<TimetrackingDepartment> department)
        : _vm(vm), _log(log), _companyId(std::move(companyId)), _year(year), _department(std::move(department))
    {
        if (_department)
            _selected = QSet<QString>(_department->userIds.begin(), _department->userIds.end());
        setObjectName(QStringLiteral("departmentDialog"));
        // Equal minimum and maximum fix the width, so only the height follows the member list as
        // it grows or shrinks.
        setMinimumWidth(640);
        setMaximumWidth(640);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(aw::titleLabel(
            _department ? QStringLiteral("Abteilung bearbeiten") : QStringLiteral("Abteilung erstellen"), this));
        layout->addWidget(new QLabel(QStringLiteral("Name"), this));
        _name = new QLineEdit(_department ? _department->name : QString(), this);
        _name->setObjectName(QStringLiteral("departmentName"));
        _name->setPlaceholderText(QStringLiteral("z.B. Produktion"));
        layout->addWidget(_name);
        layout->addWidget(new QLabel(QStringLiteral("Mitglieder suchen"), this));
        auto *searchRow = new QHBoxLayout;
        _search = aw::searchField(QStringLiteral("departmentMemberSearch"), QString(), this);
        _refresh = aw::iconButton(QStringLiteral("departmentMembersRefresh"), LineIcon::refresh,
                                  QStringLiteral("Mitglieder aktualisieren"), this);
        searchRow->addWidget(_search, 1);
        searchRow->addWidget(_refresh);
        layout->addLayout(searchRow);
        _noMembers = aw::mutedLabel(QStringLiteral("Keine Mitglieder geladen."), QStringLiteral("departmentNoMembers"), this);
        _noMembers->setAlignment(Qt::AlignCenter);
        layout->addWidget(_noMembers);
        // rowsScroll() also fills in _rows, the layout inside the scroll area that syncRows()
        // writes to, so this has to run before the first syncRows().
        _scroll = aw::rowsScroll(QStringLiteral("departmentMemberList"), _rows, this);
        layout->addWidget(_scroll);
        _error = new aw::ErrorLine(QStringLiteral("departmentError"), this);
        layout->addWidget(_error);
        _progress = aw::thinProgress(QStringLiteral("departmentSaving"), this);
        layout->addWidget(_progress);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        _cancel = aw::textButton(QStringLiteral("departmentCancel"), QStringLiteral("Abbrechen"), false, this);
        _save = aw::filledIconButton(QStringLiteral("departmentSave"), LineIcon::save, QStringLiteral("Speichern"), this);
        actions->addWidget(_cancel);
        actions->addWidget(_save);
        layout->addLayout(actions);
        connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(_save, &QPushButton::clicked, this,
                [this] { fireAndForget(runSave(), _log, QStringLiteral("Department save")); });
        // Typing filters what is shown and leaves _selected alone, so members ticked earlier stay
        // chosen while a search hides them.
        connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
            _searchText = text;
            syncRows();
        });
        connect(_refresh, &QToolButton::clicked, this,
                [this] { fireAndForget(reloadMembers(), _log, QStringLiteral("Department members reload")); });
        // The first fill comes last because syncRows() uses _rows, _scroll and _noMembers, which
        // have no value until the lines above have set them.
        syncRows();
    }

    QCoro::Task<> runSave();

private:
    // Loads the members of the company for the given year into the view model and then redraws the
    // rows from there. Ticks survive the reload because they live in _selected and not in the
    // rows.
    QCoro::Task<> reloadMembers()
    {
        // The dialog can be closed and destroyed during the wait, so self is asked before any
        // member is touched again.
        Mounted self(this);
        QCoro::Task<> load = _vm.refreshMembers(_companyId, _year);
        co_await std::move(load);
        if (self)
            syncRows();
    }

    // Rebuilds the rows from the view model's members, the search text, _selected and _saving.
    // Rows are thrown away on each call, so anything that must last belongs in those fields. It
    // has to be called again whenever one of them changes other than by a tick.
    void syncRows()
    {
        aw::clearLayout(_rows);
        const QList<VacationMember> &all = _vm.members();
        // The hint depends on the unfiltered list: it tells that no members are loaded, not that
        // the search has no match.
        _noMembers->setVisible(all.isEmpty());
        _scroll->setVisible(!all.isEmpty());
        int contentHeight = 0;
        for (const VacationMember &member : admin_rules::filterDialogMembers(all, _searchText)) {
            auto *row = new CheckRow(member.displayName(), member.email);
            QCheckBox *box = row->box();
            box->setObjectName(QStringLiteral("departmentMember:") + member.userId);
            // Set before the toggled connection is made, so restoring a tick does not run the
            // handler that edits _selected.
            box->setChecked(_selected.contains(member.userId));
            box->setEnabled(!_saving);
            // The handler outlives this loop pass, so it captures its own copy of the id and not
            // the member reference.
            const QString id = member.userId;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                if (on)
                    _selected.insert(id);
                else
                    _selected.remove(id);
            });
            _rows->addWidget(row);
            // The rows' own hints: the layout leaves out rows not yet shown, which a list rebuilt
            // while the dialog is open always has.
            contentHeight += row->sizeHint().height();
        }
        _rows->addStretch(1);
        // The list is as high as its rows plus 2, capped at the maximum. With rows of 40, three
        // rows give min(320, 122) = 122, and ten rows give min(320, 402) = 320 and a scrolling
        // list.
        _scroll->setFixedHeight(std::min(kMemberListMaxHeight, contentHeight + 2));
    }

    // Locks or unlocks the dialog around a save. The fixed inputs are switched directly; the
    // member boxes get their state from syncRows(), which reads _saving, so the flag has to be set
    // first.
    void setSaving(bool saving)
    {
        _saving = saving;
        for (QWidget *widget : std::initializer_list<QWidget *>{_name, _search, _refresh, _cancel, _save})
            widget->setEnabled(!saving);
        _progress->setVisible(saving);
        syncRows();
    }

    TimetrackingVacationViewModel &_vm;
    SessionLog &_log;
    QString _companyId;
    int _year;
    // Empty means create. It keeps the state from when the dialog was opened, which runSave()
    // compares the name with to decide whether a rename is needed.
    std::optional<TimetrackingDepartment> _department;
    // User ids of the chosen members, and the single source for what is saved. It can hold ids
    // without a visible row: with a and b chosen, a search that hides b and a click that unticks
    // a, the save sends just b.
    QSet<QString> _selected;
    QString _searchText;
    bool _saving = false;
    QLineEdit *_name;
    QLineEdit *_search;
    QToolButton *_refresh;
    QLabel *_noMembers;
    QScrollArea *_scroll;
    QVBoxLayout *_rows;
    aw::ErrorLine *_error;
    QProgressBar *_progress;
    QPushButton *_cancel;
    QPushButton *_save;
};

// Checks the name, writes the department, reloads the list and closes the dialog. A failure while
// checking or writing unlocks the dialog and shows the message, with name and selection kept for
// another try.
QCoro::Task<> DepartmentDialog::runSave()
{
    // A second start while a save is under way returns at once, so one dialog does not create the
    // same department twice.
    if (_saving)
        co_return;
    Mounted self(this);
    // Locking comes before the values are read. The boxes are disabled from here on, so the
    // selection on screen stays the one being sent.
    setSaving(true);
    _error->setError(std::nullopt);
    // A save goes on when the dialog closes meanwhile, so that the members chosen are not lost;
    // after each step it reaches the view model only through what it holds itself.
    QPointer<TimetrackingVacationViewModel> vm(&_vm);
    // A local copy, because the member is gone if the dialog is destroyed during one of the waits
    // below. The department id and the list of ids are held locally for the same reason.
    const QString companyId = _companyId;
    try {
        const QString name = _name->text().trimmed();
        // Spaces alone count as empty, since the name is trimmed first. Throwing sends this case
        // through the same catch as a failed call, which also undoes setSaving(true).
        if (name.isEmpty())
            throw TimetrackingFailure(QStringLiteral("Name darf nicht leer sein."));
        QStringList ids(_selected.begin(), _selected.end());
        // A QSet has no fixed order, so the ids are sorted to send the same selection as the same
        // list each time: u3, u1 becomes u1, u3.
        std::sort(ids.begin(), ids.end());
        // Creating takes name and members in one call. Editing takes two: a rename, skipped when
        // the trimmed name is unchanged, and then the member list, which is sent in full even if
        // no tick changed.
        if (!_department) {
            QCoro::Task<> create = vm->createDepartment(companyId, name, ids);
            co_await std::move(create);
        } else {
            const QString departmentId = _department->id;
            if (name != _department->name) {
                QCoro::Task<> rename = vm->updateDepartment(companyId, departmentId, name);
                co_await std::move(rename);
            }
            // The view model may have been destroyed while the rename was awaited. The QPointer is
            // then null, and there is nothing left to send the members through.
            if (!vm)
                co_return;
            QCoro::Task<> members = vm->setDepartmentMembers(companyId, departmentId, ids);
            co_await std::move(members);
        }
    } catch (const std::exception &failure) { // shown in the dialog, which stays open
        // If the dialog has gone there is no place to show the message, and the coroutine just
        // ends.
        if (self) {
            setSaving(false);
            _error->setError(QString::fromUtf8(failure.what()));
        }
        co_return;
    }
    if (!vm)
        co_return;
    // Reached once the writes have succeeded, and also run when the dialog has gone, so that the
    // departments are loaded again after the change.
    QCoro::Task<> reload = vm->refreshDepartments(companyId);
    co_await std::move(reload);
    // A dialog the user has already closed must not be accepted afterwards, hence the visibility
    // test next to self.
    if (self && isVisible())
        accept();
}

/// "Löschen…": runs the delete once when it first shows, and stays open with the error on a failure.
class DeleteProgressDialog final : public QDialog {
public:
    DeleteProgressDialog(TimetrackingVacationViewModel &vm, SessionLog &log, QString companyId,
                         TimetrackingDepartment department)
        : _vm(vm), _log(log), _companyId(std::move(companyId)), _department(std::move(department))
    {
        setObjectName(QStringLiteral("departmentDeleteProgress"));
        setMinimumWidth(420);
        setMaximumWidth(420);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(aw::titleLabel(QStringLiteral("Löschen…"), this));
        layout->addWidget(new QLabel(_department.name, this));
        _error = new aw::ErrorLine(QStringLiteral("departmentDeleteError"), this);
        layout->addWidget(_error);
        _progress = aw::thinProgress(QStringLiteral("departmentDeleting"), this);
        // Visible from the start, matching _running, which is true before the delete has begun.
        _progress->show();
        layout->addWidget(_progress);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        _close = aw::textButton(QStringLiteral("departmentDeleteClose"), QStringLiteral("Schließen"), false, this);
        // Enabled by a failure only. After a successful delete the dialog closes by itself.
        _close->setEnabled(false);
        actions->addWidget(_close);
        layout->addLayout(actions);
        connect(_close, &QPushButton::clicked, this, &QDialog::accept);
    }

protected:
    // The zero timer puts the delete off until control is back in the event loop, so the dialog
    // has finished showing first. Naming this as context drops the call if the dialog is destroyed
    // before then. A show event can come more than once, which runDeleteOnce() absorbs.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        QTimer::singleShot(0, this, [this] { runDeleteOnce(); });
    }
    // Escape and the window's close button both end up here in a QDialog. Ignoring them while the
    // delete runs keeps the dialog open until its outcome is known.
    void reject() override
    {
        if (!_running)
            QDialog::reject();
    }

private:
    void runDeleteOnce()
    {
        if (_started)
            return;
        _started = true;
        fireAndForget(runDelete(), _log, QStringLiteral("Department delete"));
    }

    // Deletes, reloads the departments and closes the dialog. On a failure it skips the reload,
    // clears _running so that reject() works again, and leaves the message standing until the user
    // closes it.
    QCoro::Task<> runDelete()
    {
        Mounted self(this);
        // The list is reloaded also when the dialog went meanwhile, through what it holds itself.
        QPointer<TimetrackingVacationViewModel> vm(&_vm);
        const QString companyId = _companyId;
        try {
            QCoro::Task<> removal = vm->deleteDepartment(companyId, _department.id);
            co_await std::move(removal);
        } catch (const std::exception &failure) { // shown in the dialog; "Schließen" closes it
            if (self) {
                _running = false;
                _progress->hide();
                _close->setEnabled(true);
                _error->setError(QString::fromUtf8(failure.what()));
            }
            co_return;
        }
        // The dialog and the view model can each disappear during the wait, so they are checked
        // separately: the reload needs the view model, closing needs the dialog.
        if (!vm)
            co_return;
        QCoro::Task<> reload = vm->refreshDepartments(companyId);
        co_await std::move(reload);
        if (self && isVisible()) {
            _running = false;
            accept();
        }
    }

    TimetrackingVacationViewModel &_vm;
    SessionLog &_log;
    QString _companyId;
    TimetrackingDepartment _department;
    // True from construction, so the dialog cannot be dismissed in the short time between showing
    // and the start of the delete.
    bool _running = true;
    // Set once and never reset: showing the dialog again does not delete a second time, not even
    // after a failure.
    bool _started = false;
    aw::ErrorLine *_error;
    QProgressBar *_progress;
    QPushButton *_close;
};

} // namespace administration_departments_detail

namespace add = administration_departments_detail;

// Builds the fixed widgets of the page and connects them. The content comes from
// syncDepartments(), which relies on the pointers set here, so this has to run first.
void TimetrackingAdministrationTab::buildDepartmentsPage()
{
    // Created without a parent; adding it to _pages at the end hands it over to that container.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("administrationDepartmentsPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    auto *header = new QHBoxLayout;
    header->addWidget(aw::titleLabel(QStringLiteral("Abteilungen"), page));
    header->addStretch(1);
    _departmentsRefresh = aw::iconButton(QStringLiteral("departmentsRefresh"), LineIcon::refresh,
                                         QStringLiteral("Aktualisieren"), page);
    _departmentsNew = aw::filledIconButton(QStringLiteral("departmentsNew"), LineIcon::add, QStringLiteral("Neu"), page);
    header->addWidget(_departmentsRefresh);
    header->addWidget(_departmentsNew);
    layout->addLayout(header);
    _departmentsSearch = aw::searchField(QStringLiteral("departmentsSearch"), QStringLiteral("Suchen (Name)"), page);
    layout->addWidget(_departmentsSearch);
    _departmentsError = new aw::ErrorLine(QStringLiteral("departmentsError"), page);
    layout->addWidget(_departmentsError);
    _departmentsBody = new QStackedWidget(page);
    // The order of insertion matters, because syncDepartments() picks the page by index: 0 for no
    // departments, 1 for no hits, and 2 for the list added after this loop.
    for (const auto &[text, name] : {std::pair{"Keine Abteilungen", "departmentsNone"}, {"Keine Treffer", "departmentsNoHits"}}) {
        QLabel *label = aw::mutedLabel(QString::fromUtf8(text), QString::fromUtf8(name), page);
        label->setAlignment(Qt::AlignCenter);
        _departmentsBody->addWidget(label);
    }
    // Besides returning the scroll area, this sets _departmentsList, the layout that receives the
    // department rows.
    _departmentsBody->addWidget(aw::rowsScroll(QStringLiteral("departmentsList"), _departmentsList, page));
    layout->addWidget(_departmentsBody, 1);
    _departmentsProgress = aw::thinProgress(QStringLiteral("departmentsLoading"), page);
    layout->addWidget(_departmentsProgress);
    connect(_departmentsRefresh, &QToolButton::clicked, this, [this] {
        if (_inputs.vacation)
            start(_inputs.vacation->refreshDepartments(_inputs.companyId), QStringLiteral("Departments load"));
    });
    connect(_departmentsNew, &QPushButton::clicked, this,
            [this] { start(editDepartment(std::nullopt), QStringLiteral("Department dialog")); });
    connect(_departmentsSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Setting the field to the query already stored neither rebuilds the list nor reports a
        // change.
        if (text == _departmentsQuery)
            return;
        // Stored as typed and before the sync, which filters by it. The callback gets the trimmed
        // text, so " Pro " is kept with its spaces here but reported as "Pro".
        _departmentsQuery = text;
        syncDepartments();
        if (_inputs.onDepartmentsSearchChanged)
            _inputs.onDepartmentsSearchChanged(text.trimmed());
    });
    _pages->addWidget(page);
}

// Brings the page in line with the view model and the query, rebuilding the rows from scratch.
// Without a view model the page counts as not loading, without an error and empty.
void TimetrackingAdministrationTab::syncDepartments()
{
    TimetrackingVacationViewModel *vm = _inputs.vacation;
    const bool loading = vm && vm->loadingDepartments();
    _departmentsRefresh->setEnabled(!loading);
    _departmentsNew->setEnabled(!loading);
    _departmentsError->setError(vm ? vm->departmentsError() : std::nullopt);
    _departmentsProgress->setVisible(loading);
    aw::clearLayout(_departmentsList);
    const QList<TimetrackingDepartment> all = vm ? vm->departments() : QList<TimetrackingDepartment>();
    const QList<VacationMember> members = vm ? vm->members() : QList<VacationMember>();
    const QList<TimetrackingDepartment> shown = admin_rules::filterDepartments(all, _departmentsQuery);
    // Whether any departments exist is asked before the hits. With five departments and a query
    // matching none the index is 1; with no departments it is 0, whatever the query.
    _departmentsBody->setCurrentIndex(all.isEmpty() ? 0 : shown.isEmpty() ? 1 : 2);
    for (int i = 0; i < shown.size(); ++i) {
        const TimetrackingDepartment &department = shown[i];
        // Dividers go between rows and not before the first: three departments get two.
        if (i > 0)
            _departmentsList->addWidget(aw::divider());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("departmentRow:") + department.id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(department.name, row);
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        auto *subtitle = new QLabel(admin_rules::departmentSubtitle(department, members), row);
        subtitle->setObjectName(QStringLiteral("departmentSummary"));
        subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        subtitle->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto *edit = aw::iconButton(QStringLiteral("departmentEdit"), LineIcon::edit, QStringLiteral("Bearbeiten"), row);
        auto *remove = aw::iconButton(QStringLiteral("departmentDelete"), LineIcon::deleteBin, QStringLiteral("Löschen"), row);
        edit->setEnabled(!loading);
        remove->setEnabled(!loading);
        rowLayout->addWidget(edit);
        rowLayout->addWidget(remove);
        // The handlers capture the department by value, since the reference points into a list
        // that ends with this function. The dialogs thus get the department as it was when the row
        // was built.
        connect(edit, &QToolButton::clicked, this,
                [this, department] { start(editDepartment(department), QStringLiteral("Department dialog")); });
        connect(remove, &QToolButton::clicked, this,
                [this, department] { start(deleteDepartment(department), QStringLiteral("Department delete")); });
        _departmentsList->addWidget(row);
    }
    // Takes up the spare height below, so that a few rows stay together at the top.
    _departmentsList->addStretch(1);
}

// Serves both "Neu", which passes no department, and the edit button of a row. Nothing is reloaded
// afterwards here, because the dialog refreshes the departments itself after a save.
QCoro::Task<> TimetrackingAdministrationTab::editDepartment(std::optional<TimetrackingDepartment> department)
{
    if (!_inputs.vacation || !_inputs.log || !isVisible())
        co_return;
    auto *dialog = new add::DepartmentDialog(*_inputs.vacation, *_inputs.log, _inputs.companyId, _membersYear,
                                             std::move(department));
    co_await DialogHost::openAndWait(this, dialog, false);
}

// Runs two dialogs in turn: the question, and after a yes the progress dialog, which does the
// actual delete. The department is taken by value so that it lives in the coroutine while the
// question is open.
QCoro::Task<> TimetrackingAdministrationTab::deleteDepartment(TimetrackingDepartment department)
{
    if (!_inputs.vacation || !_inputs.log || !isVisible())
        co_return;
    Mounted self(this);
    const QString question = u'"' + department.name + QStringLiteral("\" wirklich löschen? (Zuweisungen werden entfernt)");
    QCoro::Task<bool> asked = ConfirmDialog::ask(this, QStringLiteral("Abteilung löschen"), question,
                                                 QStringLiteral("Löschen"), QStringLiteral("Abbrechen"), LineIcon::deleteBin);
    const bool confirmed = co_await std::move(asked);
    // The tab may have been destroyed or hidden while the question was open. In that case a yes is
    // dropped, and nothing is deleted.
    if (!confirmed || !self || !isVisible())
        co_return;
    auto *dialog = new add::DeleteProgressDialog(*_inputs.vacation, *_inputs.log, _inputs.companyId, std::move(department));
    co_await DialogHost::openAndWait(this, dialog, false);
}

} // namespace palvero
