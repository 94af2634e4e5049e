// The month-closing sub-tab of the administration with its close and reopen dialogs.
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"

#include "services/timetracking/timetracking_failure.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace aw = admin_widgets;

namespace administration_closing_detail {

/// A dialog that runs one closing action and stays open with its failure.
class ClosingActionDialog : public QDialog {
public:
    // Creates the parts common to both dialogs but places just the title. A subclass adds its own
    // inputs to _layout and then calls finishLayout(). The children's names come from the
    // dialog's: closeMonthDialog gets closeMonthDialogError, closeMonthDialogConfirm and so on.
    ClosingActionDialog(TimetrackingClosingViewModel &vm, SessionLog &log, const QString &objectName, const QString &title,
                        const QString &confirm)
        : _vm(vm), _log(log)
    {
        setObjectName(objectName);
        setMinimumWidth(520);
        setMaximumWidth(520);
        _layout = new QVBoxLayout(this);
        _layout->addWidget(aw::titleLabel(title, this));
        _error = new aw::ErrorLine(objectName + QStringLiteral("Error"), this);
        _progress = aw::thinProgress(objectName + QStringLiteral("Running"), this);
        _cancel = aw::textButton(objectName + QStringLiteral("Cancel"), QStringLiteral("Abbrechen"), false, this);
        _confirm = aw::textButton(objectName + QStringLiteral("Confirm"), confirm, true, this);
        connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // run() reaches the virtual action() on a click, by which time the subclass is fully
        // constructed.
        connect(_confirm, &QPushButton::clicked, this,
                [this] { fireAndForget(run(), _log, QStringLiteral("Month closing action")); });
    }

protected:
    // Must be the last layout step in a subclass constructor: it puts error line, progress bar and
    // buttons below whatever has been added so far.
    void finishLayout()
    {
        _layout->addWidget(_error);
        _layout->addWidget(_progress);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(_cancel);
        actions->addWidget(_confirm);
        _layout->addLayout(actions);
    }
    // Does nothing by default, which suits a dialog without inputs; setRunning() calls it on every
    // change.
    virtual void setInputsEnabled(bool) {}
    /// The action itself; raises with its message.
    virtual QCoro::Task<> action() = 0;

    // Runs action() once, locking the dialog meanwhile. Success closes the dialog; a failure
    // unlocks it and shows the message, so the user can correct the input and try again.
    QCoro::Task<> run()
    {
        // A second start while the first is still suspended ends here.
        if (_running)
            co_return;
        // The dialog can be gone by the time the coroutine resumes, so `self` is checked after the
        // co_await before any member is touched.
        Mounted self(this);
        setRunning(true);
        _error->setError(std::nullopt);
        try {
            QCoro::Task<> step = action();
            co_await std::move(step);
            // An action can fail in two ways: by throwing, or by returning with an error text left
            // in the view model. Throwing here sends the second case through the same handler as
            // the first.
            if (self && _vm.errorText())
                throw TimetrackingFailure(*_vm.errorText());
        } catch (const std::exception &failure) { // shown in the dialog, which stays open
            // If the dialog no longer exists, there is nowhere to show the failure and the
            // coroutine just ends.
            if (self) {
                setRunning(false);
                _error->setError(QString::fromUtf8(failure.what()));
            }
            co_return;
        }
        // A dialog dismissed during the action, for instance with Escape, is no longer visible and
        // must not be accepted on top of that. On success the controls stay locked, as the dialog
        // is closing.
        if (self && isVisible())
            accept();
    }

    // View model and log are held by reference and must outlive the dialog.
    TimetrackingClosingViewModel &_vm;
    SessionLog &_log;
    QVBoxLayout *_layout;

private:
    // The one place that changes _running, so the flag, the buttons, the bar and the inputs cannot
    // drift apart.
    void setRunning(bool running)
    {
        _running = running;
        _cancel->setEnabled(!running);
        _confirm->setEnabled(!running);
        _progress->setVisible(running);
        setInputsEnabled(!running);
    }

    bool _running = false;
    aw::ErrorLine *_error;
    QProgressBar *_progress;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

/// "Monat schließen": year, month and note live in the tab, so they are there the next time.
class CloseMonthDialog final : public ClosingActionDialog {
public:
    // The three pointers refer to values owned by the caller. They are read here to fill the
    // fields and written on every edit, so they must stay valid as long as the dialog is open.
    CloseMonthDialog(TimetrackingClosingViewModel &vm, SessionLog &log, QString companyId, QString *yearText,
                     int *month, QString *noteText)
        : ClosingActionDialog(vm, log, QStringLiteral("closeMonthDialog"), QStringLiteral("Monat schließen"),
                              QStringLiteral("Schließen")),
          _companyId(std::move(companyId)), _yearText(yearText), _month(month), _noteText(noteText)
    {
        _layout->addWidget(new QLabel(QStringLiteral("Nach dem Schließen sind Buchungen in diesem Monat gesperrt."), this));
        auto *row = new QHBoxLayout;
        _year = new QLineEdit(*_yearText, this);
        _year->setObjectName(QStringLiteral("closeYear"));
        _year->setPlaceholderText(QStringLiteral("Jahr"));
        _monthChoice = new QComboBox(this);
        _monthChoice->setObjectName(QStringLiteral("closeMonth"));
        // Entries read 01 to 12 in order, so an entry's index is the month less one; the
        // conversions below and in the change handler rely on that.
        for (int m = 1; m <= 12; ++m)
            _monthChoice->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
        // Brings a stored month outside the range to the nearest valid entry: 0 selects January
        // and 13 selects December.
        _monthChoice->setCurrentIndex(std::clamp(*_month, 1, 12) - 1);
        row->addWidget(new QLabel(QStringLiteral("Jahr"), this));
        row->addWidget(_year, 1);
        row->addWidget(new QLabel(QStringLiteral("Monat"), this));
        row->addWidget(_monthChoice);
        _layout->addLayout(row);
        _layout->addWidget(new QLabel(QStringLiteral("Notiz (optional)"), this));
        _note = new QLineEdit(*_noteText, this);
        _note->setObjectName(QStringLiteral("closeNote"));
        _layout->addWidget(_note);
        finishLayout();
        // Connected after the fields are filled, so filling them writes nothing back. Edits are
        // stored as they happen, not on confirmation, and therefore survive a cancel.
        connect(_year, &QLineEdit::textChanged, this, [this](const QString &text) { *_yearText = text; });
        connect(_note, &QLineEdit::textChanged, this, [this](const QString &text) { *_noteText = text; });
        connect(_monthChoice, &QComboBox::currentIndexChanged, this, [this](int index) { *_month = index + 1; });
    }

protected:
    // Locks the fields while the month is being closed, so what they show stays what was
    // submitted.
    void setInputsEnabled(bool enabled) override
    {
        _year->setEnabled(enabled);
        _monthChoice->setEnabled(enabled);
        _note->setEnabled(enabled);
    }
    QCoro::Task<> action() override
    {
        // An unusable year throws before the view model is called. The exception is kept in the
        // task and surfaces at the co_await in run(), which shows its message.
        const std::optional<int> year = admin_rules::parseCloseYear(_year->text());
        if (!year)
            throw TimetrackingFailure(QStringLiteral("Bitte ein gültiges Jahr angeben"));
        // A note made only of blanks is passed on as no note at all.
        const QString note = _note->text().trimmed();
        QCoro::Task<> close = _vm.closeMonth(_companyId, *year, *_month,
                                             note.isEmpty() ? std::nullopt : std::optional<QString>(note));
        co_await std::move(close);
    }

private:
    QString _companyId;
    // Not owned, like the month and note pointers below.
    QString *_yearText;
    int *_month;
    QString *_noteText;
    QLineEdit *_year;
    QComboBox *_monthChoice;
    QLineEdit *_note;
};

// Asks for confirmation and has no inputs of its own. It keeps its own copy of the month, because
// the row it was opened from can be rebuilt while the dialog is showing.
class ReopenMonthDialog final : public ClosingActionDialog {
public:
    ReopenMonthDialog(TimetrackingClosingViewModel &vm, SessionLog &log, QString companyId, TimetrackingClosedMonthDto month)
        : ClosingActionDialog(vm, log, QStringLiteral("reopenMonthDialog"), QStringLiteral("Monat wieder öffnen"),
                              QStringLiteral("Wieder öffnen")),
          _companyId(std::move(companyId)), _month(std::move(month))
    {
        // Reads the member, since the parameter `month` was already moved from in the initialiser
        // list.
        auto *text = new QLabel(QStringLiteral("Möchtest du den Monat ") + admin_rules::closedMonthTitle(_month.year, _month.month)
                                    + QStringLiteral(" wieder öffnen? Danach sind Buchungen in diesem Monat wieder änderbar."),
                                this);
        text->setWordWrap(true);
        _layout->addWidget(text);
        finishLayout();
    }

protected:
    QCoro::Task<> action() override
    {
        QCoro::Task<> reopen = _vm.reopenMonth(_companyId, _month.year, _month.month);
        co_await std::move(reopen);
    }

private:
    QString _companyId;
    TimetrackingClosedMonthDto _month;
};

} // namespace administration_closing_detail

namespace acd = administration_closing_detail;

// Creates the page's widgets and connections but fills in no state; values, visibility and enabled
// flags come from syncClosing().
void TimetrackingAdministrationTab::buildClosingPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("administrationClosingPage"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    auto *intro = new QLabel(QStringLiteral("Monatsabschluss sperrt nachträgliche Änderungen an Buchungen in geschlossenen Monaten."), page);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // Two separate lines: this one shows the view model's error, the next the tab's own validation
    // message in _closingError, so neither overwrites the other.
    _closingVmError = new aw::ErrorLine(QStringLiteral("closingVmError"), page);
    _closingValidation = new aw::ErrorLine(QStringLiteral("closingError"), page);
    layout->addWidget(_closingVmError);
    layout->addWidget(_closingValidation);
    auto *modes = new QHBoxLayout;
    _manualMode = new QRadioButton(QStringLiteral("Manuell schließen"), page);
    _manualMode->setObjectName(QStringLiteral("closingManual"));
    _autoMode = new QRadioButton(QStringLiteral("Automatisch schließen"), page);
    _autoMode->setObjectName(QStringLiteral("closingAuto"));
    // No group: a mode the backend sent that is neither leaves both unchecked.
    _manualMode->setAutoExclusive(false);
    _autoMode->setAutoExclusive(false);
    modes->addWidget(_manualMode);
    modes->addWidget(_autoMode);
    modes->addStretch(1);
    layout->addLayout(modes);
    auto *editors = new QHBoxLayout;
    // Adds a column with the caption above a narrow field and returns the field. The closure
    // captures local variables by reference and is used only within this function.
    auto editor = [&](const QString &name, const QString &label) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(label, page));
        auto *field = new QLineEdit(page);
        field->setObjectName(name);
        field->setMaximumWidth(160);
        column->addWidget(field);
        editors->addLayout(column);
        return field;
    };
    _autoDay = editor(QStringLiteral("closingAutoDay"), QStringLiteral("Auto-Tag (1-31)"));
    _autoHour = editor(QStringLiteral("closingAutoHour"), QStringLiteral("Auto-Stunde (0-23)"));
    _autoMinute = editor(QStringLiteral("closingAutoMinute"), QStringLiteral("Auto-Minute (0-59)"));
    _closingSave = aw::textButton(QStringLiteral("closingSave"), QStringLiteral("Speichern"), true, page);
    // Bottom alignment puts the button level with the fields instead of centring it across
    // captions and fields.
    editors->addWidget(_closingSave, 0, Qt::AlignBottom);
    editors->addStretch(1);
    layout->addLayout(editors);
    _closingProgress = aw::thinProgress(QStringLiteral("closingBusy"), page);
    layout->addWidget(_closingProgress);
    auto *closeRow = new QHBoxLayout;
    closeRow->addWidget(new QLabel(QStringLiteral("Monat manuell schließen:"), page));
    _closeMonthButton = aw::textButton(QStringLiteral("closeMonthOpen"), QStringLiteral("Monat schließen..."), true, page);
    closeRow->addWidget(_closeMonthButton);
    closeRow->addStretch(1);
    layout->addLayout(closeRow);
    layout->addWidget(aw::divider(page));
    auto *heading = new QLabel(QStringLiteral("Geschlossene Monate (letzte 60):"), page);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    _closedProgress = aw::thinProgress(QStringLiteral("closedMonthsLoading"), page);
    layout->addWidget(_closedProgress);
    _noClosedMonths = aw::mutedLabel(QStringLiteral("Keine geschlossenen Monate"), QStringLiteral("closedMonthsNone"), page);
    layout->addWidget(_noClosedMonths);
    // Stays empty here; syncClosing() clears it and fills it with one row per closed month.
    _closedList = new QVBoxLayout;
    _closedList->setSpacing(0);
    layout->addLayout(_closedList);
    layout->addStretch(1);
    scroll->setWidget(page);
    // With auto-exclusion off, a click changes only the clicked button, and clicking a checked one
    // unchecks it. Storing the mode and syncing puts both right again. The signal is `clicked`,
    // which setChecked() does not emit, so syncClosing() cannot trigger this handler.
    connect(_manualMode, &QRadioButton::clicked, this, [this] {
        _closingMode = QStringLiteral("manual");
        syncClosing();
    });
    connect(_autoMode, &QRadioButton::clicked, this, [this] {
        _closingMode = QStringLiteral("auto");
        syncClosing();
    });
    connect(_closingSave, &QPushButton::clicked, this, [this] { start(saveClosingSettings(), QStringLiteral("Closing save")); });
    connect(_closeMonthButton, &QPushButton::clicked, this,
            [this] { start(openCloseMonthDialog(), QStringLiteral("Close month")); });
    // The stack takes ownership of the scroll area, and with it the whole page.
    _pages->addWidget(scroll);
}

// Copies the loaded settings into the editors once per company. syncClosing() calls it on every
// run, so without the company check each refresh would overwrite what the user is typing.
void TimetrackingAdministrationTab::ensureClosingEditorsInitialized()
{
    TimetrackingClosingViewModel *vm = _inputs.closing;
    // Without a view model or loaded settings nothing is marked as done, so a later sync tries
    // again.
    if (!vm || !vm->settings() || _closingEditorsCompany == _inputs.companyId)
        return;
    // Settings still held for the company left behind must not fill the editors.
    if (_closingLoadedCompany != _inputs.companyId)
        return;
    // From here on, edits survive further syncs until another company is selected.
    _closingEditorsCompany = _inputs.companyId;
    const admin_rules::ClosingEditors editors = admin_rules::closingEditorsFrom(*vm->settings());
    _closingMode = editors.mode;
    _autoDay->setText(QString::number(editors.day));
    _autoHour->setText(QString::number(editors.hour));
    _autoMinute->setText(QString::number(editors.minute));
    // Suggests the previous month for the close dialog. Month and year come from the same date, so
    // a December brings its own year along.
    const QDate previous = admin_rules::previousMonth(today());
    _closeMonth = previous.month();
    _closeYearText = QString::number(previous.year());
    // A note typed for the company left behind is not carried over.
    _closeNoteText.clear();
}

// Brings every widget of the page in line with the view model and the tab's own fields. It can be
// called at any time, also without a view model, which then counts as not busy, without settings
// and without closed months.
void TimetrackingAdministrationTab::syncClosing()
{
    // Has to run first, as it may set the _closingMode that the lines below read.
    ensureClosingEditorsInitialized();
    TimetrackingClosingViewModel *vm = _inputs.closing;
    const bool busy = vm && vm->busy();
    const bool hasSettings = vm && vm->settings();
    _closingVmError->setError(vm ? vm->errorText() : std::nullopt);
    _closingValidation->setError(_closingError);
    _manualMode->setChecked(_closingMode == u"manual");
    _autoMode->setChecked(_closingMode == u"auto");
    _manualMode->setEnabled(!busy);
    _autoMode->setEnabled(!busy);
    // Day, hour and minute matter to the automatic mode alone, so the fields are locked in any
    // other mode and while work is running.
    const bool editable = _closingMode == u"auto" && !busy;
    for (QLineEdit *field : {_autoDay, _autoHour, _autoMinute})
        field->setEnabled(editable);
    _closingSave->setEnabled(!busy);
    _closingProgress->setVisible(busy);
    _closeMonthButton->setEnabled(!busy);
    // The list's own bar appears only during the first load; once settings are there, later work
    // shows on _closingProgress alone.
    _closedProgress->setVisible(!hasSettings && busy);
    const QList<TimetrackingClosedMonthDto> months = vm ? vm->closedMonths() : QList<TimetrackingClosedMonthDto>();
    // The empty message waits for the settings, so it does not claim there are no closed months
    // while they are still loading.
    _noClosedMonths->setVisible(hasSettings && months.isEmpty());
    // The rows are rebuilt from scratch on each sync, so no pointer to a row or its button may be
    // kept between calls.
    aw::clearLayout(_closedList);
    for (const TimetrackingClosedMonthDto &month : months) {
        auto *row = new QWidget;
        const QString title = admin_rules::closedMonthTitle(month.year, month.month);
        // The title makes the row's name distinct, whereas the names of subtitle and button repeat
        // in each row and have to be looked up inside it.
        row->setObjectName(QStringLiteral("closedMonth:") + title);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        auto *titleLabel = new QLabel(title, row);
        titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
        texts->addWidget(titleLabel);
        if (const QString subtitle = admin_rules::closedMonthSubtitle(month); !subtitle.isEmpty()) {
            auto *subtitleLabel = new QLabel(subtitle, row);
            subtitleLabel->setObjectName(QStringLiteral("closedMonthSubtitle"));
            subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
            texts->addWidget(subtitleLabel);
        }
        rowLayout->addLayout(texts, 1);
        auto *reopen = aw::iconButton(QStringLiteral("closedMonthReopen"), LineIcon::lockOpen,
                                      QStringLiteral("Wieder öffnen"), row);
        reopen->setEnabled(!busy);
        // The month is captured by value, because the loop variable refers to a local list that is
        // gone when the button is clicked.
        connect(reopen, &QToolButton::clicked, this, [this, month] { start(confirmReopen(month), QStringLiteral("Reopen month")); });
        rowLayout->addWidget(reopen);
        // The row was made without a parent; adding it to the layout hands it to the page.
        _closedList->addWidget(row);
    }
}

// Checks the editors' text first and calls the view model only with values that passed. A rejected
// input ends with its message in _closingError and no save.
QCoro::Task<> TimetrackingAdministrationTab::saveClosingSettings()
{
    _closingError.reset();
    const admin_rules::ClosingCheck check =
        admin_rules::checkClosingSave(_closingMode, _autoDay->text(), _autoHour->text(), _autoMinute->text());
    if (!check.save) {
        _closingError = check.error;
        syncClosing();
        co_return;
    }
    // Removes the message of an earlier failed attempt from the page before the save begins.
    syncClosing();
    if (!_inputs.closing)
        co_return;
    // Sends the parsed values from the check, not the raw field texts. Nothing of the tab is
    // touched after the co_await, so the coroutine needs no check that the tab still exists.
    QCoro::Task<> save = _inputs.closing->saveSettings(_inputs.companyId, check.save->mode, check.save->day,
                                                       check.save->hour, check.save->minute);
    co_await std::move(save);
}

QCoro::Task<> TimetrackingAdministrationTab::openCloseMonthDialog()
{
    // The dialog takes both objects by reference, so each must be present, and a hidden tab opens
    // no dialog.
    if (!_inputs.closing || !_inputs.log || !isVisible())
        co_return;
    auto *dialog = new acd::CloseMonthDialog(*_inputs.closing, *_inputs.log, _inputs.companyId, &_closeYearText,
                                             &_closeMonth, &_closeNoteText);
    // The dialog writes its fields into this tab: it must not outlive it.
    connect(this, &QObject::destroyed, dialog, &QDialog::reject);
    // The dialog's result is not used, since the dialog runs the closing action itself.
    co_await DialogHost::openAndWait(this, dialog, false);
}

// The month travels by value from the row through this coroutine into the dialog, independent of
// the list it came from.
QCoro::Task<> TimetrackingAdministrationTab::confirmReopen(TimetrackingClosedMonthDto month)
{
    if (!_inputs.closing || !_inputs.log || !isVisible())
        co_return;
    // This dialog gets copies of company and month and writes nothing back into the tab.
    auto *dialog = new acd::ReopenMonthDialog(*_inputs.closing, *_inputs.log, _inputs.companyId, std::move(month));
    co_await DialogHost::openAndWait(this, dialog, false);
}

} // namespace palvero
