/*
 * Runs the dialogs behind a vacation request: confirming a cancellation or a decision, editing,
 * notices and the team calendar. Each action is a coroutine that builds a dialog, opens it over
 * the anchor widget through DialogHost and waits for it to finish. The view model call that
 * changes a request is made inside the dialog, which closes itself on success and stays open with
 * a notice on failure. Dialogs receive a copy of the actions' context. Coroutines that use their
 * object after a wait test a Mounted guard first, because the object may be gone by then.
 */
#include "views/desktop/vacation/vacation_request_actions.h"

#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "viewmodels/vacation/vacation_day_rules.h"
#include "viewmodels/vacation/vacation_list_rules.h"
#include "views/desktop/vacation/team_vacation_calendar_dialog.h"
#include "views/desktop/vacation/vacation_icons.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

using mervane_shared::VacationCancellationRequest;
using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;
namespace lists = vacation_lists;
namespace days = vacation_days;

namespace vacation_actions_detail {

/// A title, a text and "OK", which only closes it.
class NoticeDialog final : public QDialog {
public:
    NoticeDialog(const QString &title, const QString &text)
    {
        setObjectName(QStringLiteral("vacationNoticeDialog"));
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("vacationNoticeTitle"));
        heading->setProperty("styleRole", QStringLiteral("titleLarge"));
        auto *body = new QLabel(text, this);
        body->setObjectName(QStringLiteral("vacationNoticeText"));
        body->setWordWrap(true);
        // The text can be a failure reason from elsewhere, so characters that look like markup are
        // shown literally.
        body->setTextFormat(Qt::PlainText);
        body->setMinimumWidth(280);
        body->setMaximumWidth(420);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("vacationNoticeOk"));
        ok->setDefault(true);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        layout->addWidget(heading);
        layout->addWidget(body);
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
};

// Completes when the notice is closed. The strings are taken by value because a coroutine keeps
// its parameters in its own frame; references to a caller's temporaries could dangle after the
// first suspension.
QCoro::Task<> showNotice(QWidget *anchor, QString title, QString text)
{
    QCoro::Task<int> shown = DialogHost::openAndWait(anchor, new NoticeDialog(title, text), false);
    co_await std::move(shown);
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("vacationDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    return title;
}

QPlainTextEdit *noteField(const QString &objectName, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    // Tab moves on to the next control instead of putting a tab character into the note.
    field->setTabChangesFocus(true);
    // Room for the given number of lines, the document margin above and below, and a fixed 28
    // pixels. Three lines of 16 with a margin of 4 give 48 + 8 + 28 = 84.
    field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + 2 * int(field->document()->documentMargin()) + 28);
    return field;
}

// The line starts hidden and its owner decides when it shows. The error colour is read from the
// parent's theme once, when the line is made.
QLabel *errorLine(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *line = new QLabel(text, parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(parent).error.name()));
    line->hide();
    return line;
}

// Builds the one-line description for the confirmation dialogs. With both flags it reads "name:
// range (type)"; without them only the range is left.
QString describe(const VacationRequest &request, bool withName, bool withType)
{
    QString line = lists::rangeText(request);
    if (withName)
        line = request.userDisplayName() + QStringLiteral(": ") + line;
    if (withType)
        line += QStringLiteral(" (") + lists::typeLabel(request.type) + u')';
    return line;
}

} // namespace vacation_actions_detail

namespace vad = vacation_actions_detail;

// ---- confirmation dialog -----------------------------------------------------------------------

VacationActionDialog::VacationActionDialog(VacationActionContext context, Operation operation, const QString &title,
                                           const QString &description, const QString &note, const QString &confirmText)
    : _context(std::move(context)), _operation(std::move(operation)),
      _note(vad::noteField(QStringLiteral("vacationActionNote"), 3, this)),
      _cancel(new QPushButton(QStringLiteral("Abbrechen"), this)), _confirm(new QPushButton(confirmText, this)),
      _progress(new Spinner(this, 20))
{
    setObjectName(QStringLiteral("vacationActionDialog"));
    setWindowTitle(title);
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(vad::titleLabel(title, this));
    auto *line = new QLabel(description, this);
    line->setObjectName(QStringLiteral("vacationActionDescription"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    layout->addWidget(line);
    // Only decideCancellation() passes a text here, the decision note already stored; the other
    // actions start with an empty field.
    _note->setPlainText(note);
    layout->addWidget(
        vacationLabelledField(QStringLiteral("Notiz (optional)"), QStringLiteral("vacationActionNoteLabel"), _note));
    _progress->setObjectName(QStringLiteral("vacationActionProgress"));
    _progress->hide();
    layout->addWidget(_progress, 0, Qt::AlignHCenter);
    _cancel->setObjectName(QStringLiteral("vacationActionCancel"));
    _cancel->setFlat(true);
    _confirm->setObjectName(QStringLiteral("vacationActionConfirm"));
    _confirm->setDefault(true);
    _confirm->setProperty("styleRole", QStringLiteral("filled"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] {
        // The log is needed by fireAndForget(), so without one the button does nothing.
        if (!_busy && _context.log)
            fireAndForget(run(), *_context.log, QStringLiteral("Vacation action"));
    });
}

// The flag is kept beside the disabled controls because run() and the confirm handler test it to
// refuse a second start.
void VacationActionDialog::setBusy(bool busy)
{
    _busy = busy;
    _note->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    _progress->setVisible(busy);
}

// Carries out the operation the dialog was opened for. Success stores the answer and accepts the
// dialog; failure makes the dialog usable again and shows the reason on top of it.
QCoro::Task<> VacationActionDialog::run()
{
    if (_busy || !_context.vm)
        co_return;
    // The dialog can be destroyed while the call is under way; the guard tells so afterwards.
    Mounted self(this);
    setBusy(true);
    // Everything the call needs is copied before the first wait, so the note sent is the text as
    // it was when the user confirmed.
    TimetrackingVacationViewModel *vm = _context.vm;
    const QString note = _note->toPlainText();
    const QString companyId = _context.companyId;
    const QString id = _operation.id;
    // Used by the two deciding kinds only; the cancelling kinds ignore it.
    const bool approve = _operation.approve;
    std::optional<QString> failure;
    QString answer;
    try {
        switch (_operation.kind) {
        // The only kind whose result is kept: cancelRequestAsUser() picks its closing notice by
        // this string.
        case Kind::cancelAsUser: {
            QCoro::Task<QString> call = vm->cancelAsUser(companyId, id, note);
            answer = co_await std::move(call);
            break;
        }
        case Kind::decide: {
            QCoro::Task<VacationRequest> call = vm->decide(approve, companyId, id, note);
            co_await std::move(call);
            break;
        }
        case Kind::decideCancellation: {
            // Here the id comes before the company id, the reverse of the other three calls. Both
            // are QString, so a mix-up would still compile.
            QCoro::Task<> call = vm->decideCancellation(approve, id, companyId, note);
            co_await std::move(call);
            break;
        }
        case Kind::cancelAsManager: {
            QCoro::Task<VacationRequest> call = vm->cancelAsManager(companyId, id, note);
            co_await std::move(call);
            break;
        }
        }
    } catch (...) { // shown in the failure dialog below
        // co_await is not allowed inside a catch handler, so the reason is kept and the notice
        // opens after the block.
        failure = exceptionReason(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        // Must be set before accept(), because the handler of the accepted signal reads it through
        // answer().
        _answer = answer;
        accept();
        co_return;
    }
    // Comes before the notice, so that once it is closed the user can try again with the note
    // still in the field.
    setBusy(false);
    co_await vad::showNotice(this, QStringLiteral("Aktion fehlgeschlagen"), *failure);
}

// ---- edit dialog -------------------------------------------------------------------------------

VacationEditDialog::VacationEditDialog(VacationActionContext context, const VacationRequest &request)
    : _context(std::move(context)), _request(request), _start(request.startDate), _end(request.endDate),
      _type(request.type), _startButton(new QPushButton(this)), _endButton(new QPushButton(this)),
      _typeChoice(new QComboBox(this)),
      _acrossYears(vad::errorLine(QStringLiteral("vacationEditAcrossYears"),
                                  QStringLiteral("Hinweis: Anträge über den Jahreswechsel werden aktuell nicht unterstützt."),
                                  this)),
      _notSetUp(vad::errorLine(QStringLiteral("vacationEditNotSetUp"), QString(), this)),
      _overlap(vad::errorLine(QStringLiteral("vacationEditOverlap"),
                              QStringLiteral("Fehler: Der Zeitraum überschneidet sich mit einem offenen oder genehmigten Antrag."),
                              this)),
      _reason(vad::noteField(QStringLiteral("vacationEditReason"), 2, this)),
      _progress(new Spinner(this, 20)), _cancel(new QPushButton(QStringLiteral("Abbrechen"), this)),
      _save(new QPushButton(QStringLiteral("Speichern"), this))
{
    setObjectName(QStringLiteral("vacationEditDialog"));
    setWindowTitle(QStringLiteral("Antrag bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(vad::titleLabel(QStringLiteral("Antrag bearbeiten"), this));
    auto *content = new QWidget(this);
    content->setFixedWidth(520);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    auto *dates = new QHBoxLayout;
    dates->setSpacing(8);
    for (QPushButton *button : {_startButton, _endButton}) {
        button->setProperty("styleRole", QStringLiteral("outlined"));
        setVacationIcon(button, LineIcon::calendarToday);
        dates->addWidget(button, 0, Qt::AlignBottom);
    }
    _startButton->setObjectName(QStringLiteral("vacationEditStart"));
    _endButton->setObjectName(QStringLiteral("vacationEditEnd"));
    _typeChoice->setObjectName(QStringLiteral("vacationEditType"));
    _typeChoice->setFixedWidth(220);
    // The enum value travels as the item's integer data and is cast back when the user chooses.
    for (VacationRequestType type : {VacationRequestType::vacation, VacationRequestType::specialLeave,
                                     VacationRequestType::unpaid})
        _typeChoice->addItem(lists::typeLabel(type), int(type));
    // For a type outside these three findData() gives -1: the box shows no selection, and _type
    // keeps the request's own value until one is chosen.
    _typeChoice->setCurrentIndex(_typeChoice->findData(int(_type)));
    dates->addWidget(vacationLabelledField(QStringLiteral("Typ"), QStringLiteral("vacationEditTypeLabel"), _typeChoice),
                     0, Qt::AlignBottom);
    dates->addStretch(1);
    inner->addLayout(dates);
    inner->addWidget(_acrossYears);
    inner->addWidget(_notSetUp);
    inner->addWidget(_overlap);
    _reason->setPlainText(request.reason.value_or(QString()));
    inner->addWidget(vacationLabelledField(QStringLiteral("Begründung (optional)"),
                                           QStringLiteral("vacationEditReasonLabel"), _reason));
    _progress->setObjectName(QStringLiteral("vacationEditProgress"));
    _progress->hide();
    inner->addWidget(_progress, 0, Qt::AlignHCenter);
    layout->addWidget(content);
    _cancel->setObjectName(QStringLiteral("vacationEditCancel"));
    _cancel->setFlat(true);
    _save->setObjectName(QStringLiteral("vacationEditSave"));
    setVacationIcon(_save, LineIcon::save);
    _save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_startButton, &QPushButton::clicked, this, [this] {
        if (_context.log)
            fireAndForget(pickStart(), *_context.log, QStringLiteral("Vacation edit start pick"));
    });
    connect(_endButton, &QPushButton::clicked, this, [this] {
        if (_context.log)
            fireAndForget(pickEnd(), *_context.log, QStringLiteral("Vacation edit end pick"));
    });
    // Reacts to the user's choice only, not to the index set above.
    connect(_typeChoice, &QComboBox::activated, this, [this](int index) {
        _type = static_cast<VacationRequestType>(_typeChoice->itemData(index).toInt());
        sync();
    });
    connect(_save, &QPushButton::clicked, this, [this] {
        if (_context.log)
            fireAndForget(runSave(), *_context.log, QStringLiteral("Vacation edit save"));
    });
    // A change in the view model, such as a newly loaded allowance or another request, can turn
    // saving on or off while the dialog is open.
    if (_context.vm)
        connect(_context.vm, &ChangeNotifier::changed, this, &VacationEditDialog::sync);
    // Sets the button texts and hints for the first time; the buttons were created without text.
    sync();
}

// The one rule for whether the edit may be saved, used for the button's state and again by
// runSave(). A single day is fine, as the start may equal the end. 30 December to 2 January is
// refused because the years differ.
bool VacationEditDialog::canSave() const
{
    if (_saving || !_context.vm || _end < _start || _start.year() != _end.year())
        return false;
    // The edited request can itself be among myRequests(), so its id is passed along.
    if (days::overlapsExistingPendingOrApproved(_context.vm->myRequests(), _start, _end, _request.id))
        return false;
    // Looking at the start's year is enough, since a period across two years was turned down
    // above.
    return days::allowanceIsSet(_context.vm->allowanceForYear(_start.year()));
}

// Redraws the dates, hints and save button from the current fields and the view model. Each hint
// has its own test, so several can show at once. It changes no date or type and can be called at
// any time.
void VacationEditDialog::sync()
{
    _startButton->setText(QStringLiteral("Start: ") + days::fmtDate(_start));
    _endButton->setText(QStringLiteral("Ende: ") + days::fmtDate(_end));
    _acrossYears->setVisible(_start.year() != _end.year());
    // Without a view model this is false, so the hint shows and saving stays off.
    const bool set = _context.vm && days::allowanceIsSet(_context.vm->allowanceForYear(_start.year()));
    _notSetUp->setText(QStringLiteral("Urlaubskonto für %1 ist nicht eingerichtet.").arg(_start.year()));
    _notSetUp->setVisible(!set);
    _overlap->setVisible(_context.vm
                         && days::overlapsExistingPendingOrApproved(_context.vm->myRequests(), _start, _end, _request.id));
    _save->setEnabled(canSave());
}

void VacationEditDialog::setSaving(bool saving)
{
    _saving = saving;
    // The save button is left out on purpose: sync() below sets it through canSave(), which checks
    // _saving. Enabling it here would skip the other conditions.
    for (QWidget *input : std::initializer_list<QWidget *>{_startButton, _endButton, _typeChoice, _reason, _cancel})
        input->setEnabled(!saving);
    _progress->setVisible(saving);
    sync();
}

// Moves the end along only when it would fall before the start. For 10 to 12 March, picking the
// 15th gives 15 to 15, while picking the 5th gives 5 to 12.
void VacationEditDialog::pickedStart(const QDate &day)
{
    _start = day;
    if (_end < day)
        _end = day;
    sync();
    // The new start may lie in a year whose allowance is not loaded yet. The date is already on
    // screen by now, and sync() runs again when the view model reports a change.
    if (_context.log)
        fireAndForget(loadAllowance(day.year()), *_context.log, QStringLiteral("Vacation edit allowance"));
}

// The start is not moved. An end before it only turns saving off through canSave().
void VacationEditDialog::pickedEnd(const QDate &day)
{
    _end = day;
    sync();
}

QCoro::Task<> VacationEditDialog::loadAllowance(int year)
{
    if (!_context.vm)
        co_return;
    try {
        // The result is not used here; canSave() and sync() ask the view model for the year's
        // allowance.
        QCoro::Task<mervane_shared::VacationAllowance> loading = _context.vm->refreshMyAllowance(_context.companyId, year);
        co_await std::move(loading);
    } catch (...) { // by design: the allowance line stays and saving stays off
    }
}

QCoro::Task<> VacationEditDialog::pickStart()
{
    Mounted self(this);
    const QDate today = _context.clock ? _context.clock->today() : QDate::currentDate();
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Abbrechen");
    // Days can be picked from the start of last year to the end of the third year ahead. With a
    // today in May 2025 that is 1 January 2024 to 31 December 2028.
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, _start, QDate(today.year() - 1, 1, 1), QDate(today.year() + 3, 12, 31), confirm, cancel);
    const std::optional<QDate> chosen = co_await std::move(picking);
    // Cancelling the picker gives no date and leaves the period unchanged.
    if (self && chosen)
        pickedStart(*chosen);
}

QCoro::Task<> VacationEditDialog::pickEnd()
{
    Mounted self(this);
    const QDate today = _context.clock ? _context.clock->today() : QDate::currentDate();
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Abbrechen");
    // The limits are counted from today, as for the start, and not from the chosen start.
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, _end, QDate(today.year() - 1, 1, 1), QDate(today.year() + 3, 12, 31), confirm, cancel);
    const std::optional<QDate> chosen = co_await std::move(picking);
    if (self && chosen)
        pickedEnd(*chosen);
}

// Sends the edited period, reason and type under the request's existing id, then closes the dialog
// or reports the failure.
QCoro::Task<> VacationEditDialog::runSave()
{
    // Checked again at the click, as the button's state may be out of date. It also refuses a
    // second save while one is running and makes sure the view model used below is not null.
    if (!canSave())
        co_return;
    Mounted self(this);
    setSaving(true);
    std::optional<QString> failure;
    try {
        QCoro::Task<VacationRequest> saving =
            _context.vm->updateRequest(_context.companyId, _request.id, _start, _end, _reason->toPlainText(), _type);
        co_await std::move(saving);
    } catch (...) { // shown in the failure dialog below
        failure = exceptionReason(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        accept();
        co_return;
    }
    // The inputs are enabled again with the user's changes still in them, ready for another try.
    setSaving(false);
    co_await vad::showNotice(this, QStringLiteral("Änderung fehlgeschlagen"), *failure);
}

// ---- the actions -------------------------------------------------------------------------------

VacationRequestActions::VacationRequestActions(QWidget *anchor) : QObject(anchor), _anchor(anchor) {}

// A QCoro::Task starts eagerly, so the task has already run up to its first suspension when it
// arrives here. This only hands it to fireAndForget() under the name given in `what`.
void VacationRequestActions::start(QCoro::Task<> task, const QString &what)
{
    if (_context.log)
        fireAndForget(std::move(task), *_context.log, what);
}

// Takes over the dialog: it goes to the host, or is deleted here when the anchor is gone. Callers
// then see a rejection, just as if the user had cancelled, and must not use the pointer
// afterwards.
QCoro::Task<int> VacationRequestActions::confirm(VacationActionDialog *dialog)
{
    if (!_anchor) {
        delete dialog;
        co_return QDialog::Rejected;
    }
    QCoro::Task<int> shown = DialogHost::openAndWait(_anchor, dialog, false);
    co_return co_await std::move(shown);
}

QCoro::Task<> VacationRequestActions::notice(QString title, QString text)
{
    // With the anchor gone or hidden the notice is skipped, and the action ends without it.
    if (_anchor && _anchor->isVisible())
        co_await vad::showNotice(_anchor, title, text);
}

// One action for two cases. An approved request is worded as asking for a cancellation, any other
// as deleting the request. The view model call is the same for both, and its answer, not the
// status read here, decides which notice follows.
QCoro::Task<> VacationRequestActions::cancelRequestAsUser(VacationRequest request)
{
    Mounted self(this);
    const bool approved = request.status == VacationRequestStatus::approved;
    auto *dialog = new VacationActionDialog(
        _context, {VacationActionDialog::Kind::cancelAsUser, false, request.id},
        approved ? QStringLiteral("Storno anfragen?") : QStringLiteral("Antrag löschen?"), vad::describe(request, false, true),
        QString(), approved ? QStringLiteral("Anfragen") : QStringLiteral("Löschen"));
    // The dialog is gone once it finished; its answer is taken as it closes.
    auto answer = std::make_shared<QString>();
    // Connected before the dialog opens, so the signal cannot be missed. The string is shared
    // between the handler and this coroutine, so it lives as long as either needs it.
    connect(dialog, &QDialog::accepted, this, [dialog, answer] { *answer = dialog->answer(); });
    QCoro::Task<int> shown = confirm(dialog);
    const int result = co_await std::move(shown);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Any other answer ends the action without a notice.
    if (*answer == u"deleted")
        co_await notice(QStringLiteral("Antrag gelöscht"), QStringLiteral("Der offene Antrag wurde gelöscht."));
    else if (*answer == u"requested")
        co_await notice(QStringLiteral("Storno angefragt"),
                        QStringLiteral("Der Storno muss von einem Manager genehmigt werden."));
}

// The result of the dialog is not looked at: it has made the call and shown any failure itself by
// the time it finishes.
QCoro::Task<> VacationRequestActions::decideRequest(VacationRequest request, bool approve)
{
    auto *dialog = new VacationActionDialog(
        _context, {VacationActionDialog::Kind::decide, approve, request.id},
        approve ? QStringLiteral("Genehmigen?") : QStringLiteral("Ablehnen?"), vad::describe(request, true, true), QString(),
        approve ? QStringLiteral("Genehmigen") : QStringLiteral("Ablehnen"));
    QCoro::Task<int> shown = confirm(dialog);
    co_await std::move(shown);
}

QCoro::Task<> VacationRequestActions::decideCancellation(VacationCancellationRequest cancellation, bool approve)
{
    // The operation carries the id of the cancellation, not that of the request it belongs to. The
    // request only supplies the description, here with the name and without the type.
    auto *dialog = new VacationActionDialog(
        _context, {VacationActionDialog::Kind::decideCancellation, approve, cancellation.id},
        approve ? QStringLiteral("Storno genehmigen?") : QStringLiteral("Storno ablehnen?"),
        vad::describe(cancellation.request, true, false), cancellation.decisionNote.value_or(QString()),
        approve ? QStringLiteral("Genehmigen") : QStringLiteral("Ablehnen"));
    QCoro::Task<int> shown = confirm(dialog);
    co_await std::move(shown);
}

QCoro::Task<> VacationRequestActions::cancelRequestAsManager(VacationRequest request)
{
    // The false fills the approve flag, which run() does not read for this kind.
    auto *dialog = new VacationActionDialog(_context, {VacationActionDialog::Kind::cancelAsManager, false, request.id},
                                            QStringLiteral("Genehmigten Antrag stornieren?"),
                                            vad::describe(request, true, true), QString(), QStringLiteral("Stornieren"));
    QCoro::Task<int> shown = confirm(dialog);
    co_await std::move(shown);
}

// Loads the allowance for the year of the request's start before the dialog opens, so that the
// dialog's first sync() can already find it. A failed load does not stop the dialog from opening.
QCoro::Task<> VacationRequestActions::editRequest(VacationRequest request)
{
    if (!_context.vm)
        co_return;
    Mounted self(this);
    try {
        QCoro::Task<mervane_shared::VacationAllowance> loading =
            _context.vm->refreshMyAllowance(_context.companyId, request.startDate.year());
        co_await std::move(loading);
    } catch (...) { // by design: the dialog shows that the allowance is not set up
    }
    // The user may have left the page during the load; then no dialog opens over a hidden anchor.
    if (!self || !_anchor || !_anchor->isVisible())
        co_return;
    QCoro::Task<int> shown = DialogHost::openAndWait(_anchor, new VacationEditDialog(_context, request), false);
    co_await std::move(shown);
}

QCoro::Task<> VacationRequestActions::showTeamCalendar(VacationRequest request)
{
    // The dialog is given the view model by reference, so it must not be null here.
    if (!_anchor || !_context.vm)
        co_return;
    QCoro::Task<int> shown = DialogHost::openAndWait(_anchor, new TeamVacationCalendarDialog(*_context.vm, request, _context.log), false);
    co_await std::move(shown);
}

} // namespace palvero
