// The members sub-tab of the administration and its member settings dialog.
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"

#include "services/timetracking/timetracking_failure.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/number_rule.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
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

namespace palvero {

namespace aw = admin_widgets;
using mervane_shared::VacationMember;

namespace administration_members_detail {

/// Title, subtitle and the widgets behind them, in one row.
QWidget *listRow(const QString &title, const QString &subtitle, const QList<QWidget *> &trailing)
{
    // The row comes back without a parent; the layout the caller puts it in takes it over, and
    // deleting the row then deletes its labels and trailing widgets too.
    auto *row = new QWidget;
    row->setProperty("styleRole", QStringLiteral("listTile"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
    auto *subtitleLabel = new QLabel(subtitle, row);
    subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The stretch factor gives the texts all spare width, which pushes the trailing widgets to the
    // right edge.
    layout->addLayout(texts, 1);
    for (QWidget *widget : trailing) {
        // Callers may build trailing widgets with no parent, as syncMembers does with its chips;
        // from here on the row owns them.
        widget->setParent(row);
        layout->addWidget(widget);
    }
    return row;
}

/// The member settings dialog: allowance of the year, monthly hours, workdays per week.
class MemberSettingsDialog final : public QDialog {
public:
    // The member is a copy taken on opening, so a reload of the list behind the dialog doesn't
    // change what is being edited. The view model and the log are held by reference only.
    MemberSettingsDialog(TimetrackingVacationViewModel &vm, SessionLog &log, QString companyId, int year,
                         VacationMember member)
        : _vm(vm), _log(log), _companyId(std::move(companyId)), _year(year), _member(std::move(member))
    {
        setObjectName(QStringLiteral("memberSettingsDialog"));
        setMinimumWidth(520);
        setMaximumWidth(520);
        auto *layout = new QVBoxLayout(this);
        auto *title = aw::titleLabel(QStringLiteral("Mitglied bearbeiten (") + _member.displayName() + u')', this);
        title->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(aw::mutedLabel(QStringLiteral("Jahr: %1").arg(_year), QStringLiteral("memberYear"), this));
        layout->addWidget(new QLabel(QStringLiteral("Urlaubstage (für das Jahr)"), this));
        // An unset allowance leaves the field empty instead of showing 0, because runSave treats
        // an empty field as nothing to store.
        _allowance = new QLineEdit(
            _member.allowanceDays ? admin_rules::roundedWhole(*_member.allowanceDays) : QString(), this);
        _allowance->setObjectName(QStringLiteral("memberAllowance"));
        _allowance->setPlaceholderText(QStringLiteral("z.B. 28"));
        // The hint only steers on-screen keyboards and filters nothing, so letters and commas can
        // still arrive and runSave has to check the text.
        _allowance->setInputMethodHints(Qt::ImhDigitsOnly);
        layout->addWidget(_allowance);
        layout->addWidget(new QLabel(QStringLiteral("Soll-Stunden pro Monat"), this));
        _hours = new QLineEdit(
            _member.monthlyWorkHours ? admin_rules::roundedWhole(*_member.monthlyWorkHours) : QString(), this);
        _hours->setObjectName(QStringLiteral("memberHours"));
        _hours->setPlaceholderText(QStringLiteral("z.B. 160"));
        _hours->setInputMethodHints(Qt::ImhDigitsOnly);
        layout->addWidget(_hours);
        layout->addWidget(new QLabel(QStringLiteral("Arbeitstage pro Woche"), this));
        _workdays = new QComboBox(this);
        _workdays->setObjectName(QStringLiteral("memberWorkdays"));
        _workdays->addItem(QStringLiteral("5 (Mo–Fr, Wochenende zählt nicht)"), 5);
        _workdays->addItem(QStringLiteral("6 (Mo–Sa, Sonntag zählt nicht)"), 6);
        _workdays->addItem(QStringLiteral("7 (Mo–So, Wochenende zählt)"), 7);
        // findData gives -1 for a value that isn't offered. A stored 4 therefore becomes max(0,
        // -1) = 0 and shows the 5-day entry, while a stored 6 selects index 1.
        _workdays->setCurrentIndex(std::max(0, _workdays->findData(_member.workdaysPerWeek)));
        layout->addWidget(_workdays);
        _error = new aw::ErrorLine(QStringLiteral("memberError"), this);
        layout->addWidget(_error);
        _progress = aw::thinProgress(QStringLiteral("memberSaving"), this);
        layout->addWidget(_progress);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        _cancel = aw::textButton(QStringLiteral("memberCancel"), QStringLiteral("Abbrechen"), false, this);
        _save = aw::filledIconButton(QStringLiteral("memberSave"), LineIcon::save, QStringLiteral("Speichern"), this);
        actions->addWidget(_cancel);
        actions->addWidget(_save);
        layout->addLayout(actions);
        connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The click handler can't await, so the save runs detached and carries a name for the log.
        connect(_save, &QPushButton::clicked, this,
                [this] { fireAndForget(runSave(), _log, QStringLiteral("Member settings save")); });
    }

    QCoro::Task<> runSave();

private:
    // Locks the whole form for the length of a save, so the typed values can't drift from the ones
    // being sent. Cancel is locked as well, but the dialog can still close by other means, such as
    // Escape, which is why runSave checks for that.
    void setSaving(bool saving)
    {
        _saving = saving;
        for (QWidget *widget : std::initializer_list<QWidget *>{_allowance, _hours, _workdays, _cancel, _save})
            widget->setEnabled(!saving);
        _progress->setVisible(saving);
    }

    TimetrackingVacationViewModel &_vm;
    SessionLog &_log;
    QString _companyId;
    int _year;
    VacationMember _member;
    bool _saving = false;
    QLineEdit *_allowance;
    QLineEdit *_hours;
    QComboBox *_workdays;
    aw::ErrorLine *_error;
    QProgressBar *_progress;
    QPushButton *_cancel;
    QPushButton *_save;
};

// Checks the input, stores the member settings, then the allowance, reloads the member list and
// closes the dialog. A failed check or a failed store ends in the catch block, which unlocks the
// form and keeps the dialog open for another try. On success the form stays locked until the
// dialog closes.
QCoro::Task<> MemberSettingsDialog::runSave()
{
    // A second start while a save is waiting ends here, so the same change isn't sent twice.
    if (_saving)
        co_return;
    // Tells after each wait whether the dialog still exists; members may be touched only while it
    // does.
    Mounted self(this);
    setSaving(true);
    _error->setError(std::nullopt);
    // Whole numbers as typed; a comma or letters are refused below rather than dropped, which
    // would turn "12,5" into 125.
    const NumberReading allowanceRead = readNumber(_allowance->text(), NumberRule::fixed(0));
    // Both fields are read before the first wait, while the widgets are certain to exist.
    const NumberReading hoursRead = readNumber(_hours->text(), NumberRule::fixed(0));
    const std::optional<double> allowance = allowanceRead.value;
    const std::optional<double> hours = hoursRead.value;
    // An empty field reads as no value, so the hours alone can't say whether they should be
    // written. This separate flag, worked out from the typed text and the stored hours, goes along
    // with them.
    const bool sendHours = admin_rules::hoursSent(_hours->text(), _member.monthlyWorkHours);
    const int workdays = _workdays->currentData().toInt();
    // A save goes on when the dialog closes meanwhile; after each step it reaches the view model
    // only through what it holds itself.
    QPointer<TimetrackingVacationViewModel> vm(&_vm);
    // These copies live in the coroutine, so the later steps don't need the dialog's members,
    // which may be gone by then.
    const QString companyId = _companyId;
    const QString userId = _member.userId;
    const int year = _year;
    // The checks throw the same kind of failure that the catch below shows, and they run before
    // anything is sent, so invalid input changes nothing. An empty field is no fault.
    try {
        if (!allowanceRead.ok() && allowanceRead.fault != NumberFault::empty)
            throw TimetrackingFailure(QStringLiteral("Urlaubstage müssen eine ganze Zahl sein."));
        if (!hoursRead.ok() && hoursRead.fault != NumberFault::empty)
            throw TimetrackingFailure(QStringLiteral("Monatliche Stunden müssen eine ganze Zahl sein."));
        // Zero hours are accepted; only values below zero stop the save.
        if (hours && *hours < 0)
            throw TimetrackingFailure(QStringLiteral("Monatliche Stunden müssen >= 0 sein."));
        // The pointer needs no check here, since nothing has waited since it was taken from a live
        // reference.
        QCoro::Task<> settings =
            vm->setMemberSettings(companyId, userId, sendHours,
                                  hours, workdays);
        co_await std::move(settings);
        // An empty allowance field skips this step and leaves the stored allowance alone. The
        // settings are already stored at this point, so if this call fails they stay stored, and
        // the next try sends both again. The view model is checked because it may have gone during
        // the wait before.
        if (allowance && vm) {
            QCoro::Task<mervane_shared::VacationAllowance> stored =
                vm->setAllowance(companyId, userId, year, *allowance);
            co_await std::move(stored);
        }
    } catch (const std::exception &failure) { // shown in the dialog, which stays open
        // With the dialog gone there is nowhere to show the message, so the failure ends here
        // quietly.
        if (self) {
            setSaving(false);
            _error->setError(QString::fromUtf8(failure.what()));
        }
        co_return;
    }
    if (!vm)
        co_return;
    // Loads the list again for the year the dialog was opened with, so the rows behind it show the
    // stored values.
    QCoro::Task<> reload = vm->refreshMembers(companyId, year);
    co_await std::move(reload);
    // A dialog that was dismissed during the reload may still exist but is hidden, and must not be
    // accepted after the fact.
    if (self && isVisible())
        accept();
}

} // namespace administration_members_detail

namespace amd = administration_members_detail;

// Builds the page once and wires its controls; syncMembers fills it later and relies on the
// widgets and the layout created here.
void TimetrackingAdministrationTab::buildMembersPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("administrationMembersPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    auto *header = new QHBoxLayout;
    header->addWidget(aw::titleLabel(QStringLiteral("Mitglieder"), page));
    header->addStretch(1);
    _yearChoice = new QComboBox(page);
    _yearChoice->setObjectName(QStringLiteral("membersYear"));
    _yearChoice->setFixedWidth(140);
    header->addWidget(_yearChoice);
    _membersRefresh = aw::iconButton(QStringLiteral("membersRefresh"), LineIcon::refresh,
                                     QStringLiteral("Aktualisieren"), page);
    header->addWidget(_membersRefresh);
    layout->addLayout(header);
    _membersSearch = aw::searchField(QStringLiteral("membersSearch"), QStringLiteral("Suchen (Name oder E-Mail)"), page);
    layout->addWidget(_membersSearch);
    _membersError = new aw::ErrorLine(QStringLiteral("membersError"), page);
    layout->addWidget(_membersError);
    // The order of the pages is fixed: 0 for no members, 1 for no hits, 2 for the list.
    // syncMembers selects them by these numbers.
    _membersBody = new QStackedWidget(page);
    _membersBody->addWidget(aw::mutedLabel(QStringLiteral("Keine Mitglieder"), QStringLiteral("membersNone"), page));
    _membersBody->addWidget(aw::mutedLabel(QStringLiteral("Keine Treffer"), QStringLiteral("membersNoHits"), page));
    // The cast holds only because the first two pages are labels; a page of another type must not
    // be put before them.
    for (int i = 0; i < 2; ++i)
        static_cast<QLabel *>(_membersBody->widget(i))->setAlignment(Qt::AlignCenter);
    // rowsScroll also sets _membersList, the layout that receives the rows.
    _membersBody->addWidget(aw::rowsScroll(QStringLiteral("membersList"), _membersList, page));
    layout->addWidget(_membersBody, 1);
    _membersProgress = aw::thinProgress(QStringLiteral("membersLoading"), page);
    layout->addWidget(_membersProgress);
    // The activated signal comes from the user's pick and not from rebuilding the choice in code.
    // Picking the year already shown loads nothing.
    connect(_yearChoice, &QComboBox::activated, this, [this](int index) {
        const int year = _yearChoice->itemData(index).toInt();
        if (year != _membersYear)
            start(changeYear(year), QStringLiteral("Members year"));
    });
    // The view model is looked up at the click, since it may be absent.
    connect(_membersRefresh, &QToolButton::clicked, this, [this] {
        if (_inputs.vacation)
            start(_inputs.vacation->refreshMembers(_inputs.companyId, _membersYear), QStringLiteral("Members load"));
    });
    connect(_membersSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == _membersQuery)
            return;
        // The query has to be stored before the sync, which filters by it. The callback gets the
        // trimmed text, while the stored query keeps its spaces to match the field.
        _membersQuery = text;
        syncMembers();
        if (_inputs.onMembersSearchChanged)
            _inputs.onMembersSearchChanged(text.trimmed());
    });
    _pages->addWidget(page);
}

// The year is stored and shown before the load starts, so the choice answers at once and a sync
// during the load already uses the new year.
QCoro::Task<> TimetrackingAdministrationTab::changeYear(int year)
{
    _membersYear = year;
    syncMembers();
    if (_inputs.vacation) {
        QCoro::Task<> load = _inputs.vacation->refreshMembers(_inputs.companyId, year);
        co_await std::move(load);
    }
}

// Redraws the whole page from the view model and the stored query. Without a view model it shows
// an empty, idle page.
void TimetrackingAdministrationTab::syncMembers()
{
    TimetrackingVacationViewModel *vm = _inputs.vacation;
    const bool loading = vm && vm->loadingMembers();
    // The choice is built around the chosen year, so each pick steps one year further.
    _yearChoice->blockSignals(true);
    _yearChoice->clear();
    // For 2024 the entries are 2023, 2024 and 2025 with index 1 selected; picking 2025 then offers
    // 2024 to 2026.
    for (int year = _membersYear - 1; year <= _membersYear + 1; ++year)
        _yearChoice->addItem(QString::number(year), year);
    _yearChoice->setCurrentIndex(1);
    _yearChoice->blockSignals(false);
    // Year, refresh and the edit buttons are locked during a load, so no second load or edit
    // starts from here until it ends.
    _yearChoice->setEnabled(!loading);
    _membersRefresh->setEnabled(!loading);
    _membersError->setError(vm ? vm->membersError() : std::nullopt);
    _membersProgress->setVisible(loading);
    aw::clearLayout(_membersList);
    const QList<VacationMember> all = vm ? vm->members() : QList<VacationMember>();
    const QList<VacationMember> shown = admin_rules::filterMembers(all, _membersQuery);
    // An empty list and an empty filter result read differently: with 12 members and a query that
    // matches none, page 1 appears, not page 0.
    _membersBody->setCurrentIndex(all.isEmpty() ? 0 : shown.isEmpty() ? 1 : 2);
    for (int i = 0; i < shown.size(); ++i) {
        const VacationMember &member = shown[i];
        if (i > 0)
            _membersList->addWidget(aw::divider());
        auto *edit = aw::iconButton(QStringLiteral("memberEdit:") + member.userId, LineIcon::edit,
                                    QStringLiteral("Bearbeiten"));
        edit->setEnabled(!loading);
        // The handler keeps its own copy of the member, because the list it came from ends with
        // this method.
        connect(edit, &QToolButton::clicked, this,
                [this, member] { start(editMemberSettings(member), QStringLiteral("Member settings")); });
        QWidget *row = amd::listRow(member.displayName(),
                                    member.email + QStringLiteral(" • ") + mervane_shared::valueName(member.companyRole),
                                    {aw::chipLabel(admin_rules::allowanceChip(member), QStringLiteral("chipAllowance"), nullptr),
                                     aw::chipLabel(admin_rules::hoursChip(member), QStringLiteral("chipHours"), nullptr),
                                     aw::chipLabel(admin_rules::workdaysChip(member), QStringLiteral("chipWorkdays"), nullptr),
                                     edit});
        row->setObjectName(QStringLiteral("memberRow:") + member.userId);
        _membersList->addWidget(row);
    }
    // Takes up the height below the last row, so a short list stays at the top.
    _membersList->addStretch(1);
}

// The member comes by value because a coroutine's reference argument could dangle once it waits.
QCoro::Task<> TimetrackingAdministrationTab::editMemberSettings(VacationMember member)
{
    // The dialog takes references to both, so they must be present; a hidden tab opens no dialog.
    if (!_inputs.vacation || !_inputs.log || !isVisible())
        co_return;
    auto *dialog = new amd::MemberSettingsDialog(*_inputs.vacation, *_inputs.log, _inputs.companyId, _membersYear,
                                                 std::move(member));
    co_await DialogHost::openAndWait(this, dialog, false);
}

} // namespace palvero
