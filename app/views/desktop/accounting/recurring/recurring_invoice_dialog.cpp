/*
 * Builds the form in which a user enters or edits a recurring invoice schedule and hands the
 * result back as an awaitable value. The constructor fills the inputs from a form object and wires
 * them so that user changes go straight back into it; no widget is read at save time. The next run
 * is a plain label: pickDateTime() asks for a date and a time, and showNextRun() refreshes the
 * text. submit() closes the dialog only when the form yields a schedule, which ask() then returns.
 */
#include "views/desktop/accounting/recurring/recurring_invoice_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

using mervane_shared::AccountingDocumentListRow;
using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::Customer;
using mervane_shared::PaymentAccount;

namespace {

// The caption and the input become children of `box` through its layout, but `box` itself has no
// parent until the caller adds it to a layout, so the result must not be dropped.
QWidget *recurringField(const QString &label, QWidget *input)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(caption);
    column->addWidget(input);
    return box;
}

/// Shows the entry of `id`: "—" (the first) for none, no entry for an id not offered.
void recurringShowChoice(QComboBox *box, const std::optional<QString> &id)
{
    // findData() gives -1 for an unknown id, and index -1 leaves the combo box blank. The form is
    // not touched here, so it keeps such an id until the user picks an entry.
    box->setCurrentIndex(id ? box->findData(*id) : 0);
}

} // namespace

// `_form` is built from the schedule and the drafts before any input is filled, since the code
// below takes its start values from it. A copy of the schedule stays in `_edited` because submit()
// hands it to the form again.
RecurringInvoiceDialog::RecurringInvoiceDialog(RecurringDialogInput input, RecordLanguage language, QDateTime now,
                                               QWidget *parent)
    : QDialog(parent),
      _language(std::move(language)),
      _edited(input.schedule),
      _now(now),
      _form(RecurringInvoiceForm::of(input.schedule, input.drafts, now)),
      _customer(new QComboBox),
      _paymentAccount(new QComboBox),
      _rrule(new QLineEdit),
      _timezone(new QLineEdit),
      _nextRun(new QLabel),
      _active(new ToggleSwitch)
{
    setObjectName(QStringLiteral("recurringInvoiceDialog"));
    setFixedWidth(560);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(input.title);
    title->setObjectName(QStringLiteral("recurringDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling is offered: the dialog's 560 less two side margins of 24 leaves 512
    // for the fields.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(10);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // The drafts decide the kind of input: a choice if there are some, a typed ID otherwise. Just
    // one of `_template` and `_templateId` is created and the other stays null, so code using
    // either must check it first.
    if (!input.drafts.isEmpty()) {
        _template = new QComboBox;
        _template->setObjectName(QStringLiteral("recurringTemplateChoice"));
        for (const AccountingDocumentListRow &draft : std::as_const(input.drafts))
            _template->addItem(recurringTemplateLabel(draft), draft.id);
        _template->setCurrentIndex(_template->findData(_form.templateDocumentId));
        fields->addWidget(recurringField(
            _language.pick(QStringLiteral("Rechnungsvorlage (Entwurf)"), QStringLiteral("Template invoice (draft)")), _template));
        // `activated` fires for user choices and not for setCurrentIndex(), so showing the start
        // value cannot overwrite the form. currentIndexChanged would also report index -1, which
        // would turn into an empty id.
        connect(_template, qOverload<int>(&QComboBox::activated), this,
                [this](int index) { _form.templateDocumentId = _template->itemData(index).toString(); });
    } else {
        _templateId = new QLineEdit(_form.templateDocumentId);
        _templateId->setObjectName(QStringLiteral("recurringTemplateId"));
        fields->addWidget(recurringField(_language.pick(QStringLiteral("Vorlagen-Dokument-ID (Rechnung, Entwurf)"),
                                                        QStringLiteral("Template document ID (invoice, draft)")),
                                         _templateId));
        connect(_templateId, &QLineEdit::textChanged, this, [this](const QString &text) { _form.templateDocumentId = text; });
    }

    _customer->setObjectName(QStringLiteral("recurringCustomer"));
    // This entry carries no data, which is what marks it as "none" when the choice is read back.
    _customer->addItem(QStringLiteral("—"));
    for (const Customer &customer : std::as_const(input.customers)) {
        // A customer without an id could not be held as the choice, so it is not offered.
        if (customer.id)
            _customer->addItem(customer.displayName(), *customer.id);
    }
    recurringShowChoice(_customer, _form.customerId);
    fields->addWidget(recurringField(_language.pick(QStringLiteral("Kunde (optional)"), QStringLiteral("Customer (optional)")),
                                     _customer));
    connect(_customer, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant id = _customer->itemData(index);
        // With two customers offered, index 0 has an invalid QVariant and clears the customer,
        // while index 1 gives the id of the first one.
        _form.customerId = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    });

    _paymentAccount->setObjectName(QStringLiteral("recurringPaymentAccount"));
    _paymentAccount->addItem(QStringLiteral("—"));
    for (const PaymentAccount &account : std::as_const(input.paymentAccounts)) {
        if (account.id)
            _paymentAccount->addItem(account.displayName(), *account.id);
    }
    recurringShowChoice(_paymentAccount, _form.paymentAccountId);
    fields->addWidget(recurringField(_language.pick(QStringLiteral("Zahlungsart (DB-String, optional)"),
                                                    QStringLiteral("Payment method (db string, optional)")),
                                     _paymentAccount));
    connect(_paymentAccount, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QVariant id = _paymentAccount->itemData(index);
        // The same mapping as for the customer: the entry without data clears the account.
        _form.paymentAccountId = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    });

    _rrule->setObjectName(QStringLiteral("recurringRrule"));
    _rrule->setPlaceholderText(QStringLiteral("FREQ=MONTHLY;INTERVAL=1"));
    _rrule->setText(_form.rrule);
    fields->addWidget(recurringField(QStringLiteral("RRULE"), _rrule));
    // Wired after setText(), so filling in the start value does not run the slot. Nothing is
    // checked while the user types.
    connect(_rrule, &QLineEdit::textChanged, this, [this](const QString &text) { _form.rrule = text; });
    _timezone->setObjectName(QStringLiteral("recurringTimezone"));
    _timezone->setPlaceholderText(QStringLiteral("UTC"));
    _timezone->setText(_form.timezone);
    fields->addWidget(recurringField(_language.pick(QStringLiteral("Zeitzone"), QStringLiteral("Timezone")), _timezone));
    connect(_timezone, &QLineEdit::textChanged, this, [this](const QString &text) { _form.timezone = text; });

    auto *nextRow = new QHBoxLayout;
    _nextRun->setObjectName(QStringLiteral("recurringNextRun"));
    nextRow->addWidget(_nextRun, 1);
    auto *pick = new QPushButton(_language.pick(QStringLiteral("Auswählen"), QStringLiteral("Pick")));
    pick->setObjectName(QStringLiteral("recurringPickNextRun"));
    pick->setFlat(true);
    nextRow->addWidget(pick);
    fields->addLayout(nextRow);
    auto *activeRow = new QHBoxLayout;
    activeRow->addWidget(new QLabel(_language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active"))), 1);
    _active->setObjectName(QStringLiteral("recurringActive"));
    // A button emits toggled() only while it is checkable, and the form's active flag depends on
    // that signal.
    _active->setCheckable(true);
    _active->setChecked(_form.active);
    activeRow->addWidget(_active);
    fields->addLayout(activeRow);
    connect(_active, &QAbstractButton::toggled, this, [this](bool on) { _form.active = on; });
    // Show every field when the window has room; scroll only when it has not.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 560));

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(_language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("recurringCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(_language.pick(QStringLiteral("Speichern"), QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("recurringSave"));
    // Enter in a text field presses this button, so it runs submit() just as a click does.
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    // The default pickers sit in members so that setPickers() can replace them. They capture
    // `this` for the language and so must not be called once the dialog is gone.
    _datePick = [this](QWidget *anchor, QDate initial, QDate first, QDate last) {
        const QString confirm = QStringLiteral("OK");
        return DatePickerDialog::pick(anchor, initial, first, last, confirm,
                                      _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    };
    _timePick = [this](QWidget *anchor, QTime initial) {
        return TimePickerDialog::pick(anchor, initial, QStringLiteral("OK"),
                                      _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    };
    showNextRun();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &RecurringInvoiceDialog::submit);
    // The task starts at once and the slot returns when it first suspends. The callback is empty
    // because nothing has to follow its completion.
    connect(pick, &QPushButton::clicked, this, [this] { QCoro::connect(pickDateTime(), this, [] {}); });
}

// A pick still waiting for its date will use the new time picker, because `_timePick` is read only
// after the date has arrived.
void RecurringInvoiceDialog::setPickers(DatePick date, TimePick time)
{
    _datePick = std::move(date);
    _timePick = std::move(time);
}

// Has to be called after a change of the form's next run, as the label does not follow the form by
// itself.
void RecurringInvoiceDialog::showNextRun()
{
    _nextRun->setText(_language.pick(QStringLiteral("Nächster Lauf"), QStringLiteral("Next run")) + QStringLiteral(": ") +
                      recurringDateTimeText(_form.nextRunAt));
}

// Asks for the date, then the time, and changes the form only when both were given: cancelling the
// second picker also drops the date just chosen. The dialog may be destroyed during either wait,
// so `mounted` is tested before a member is touched again.
QCoro::Task<> RecurringInvoiceDialog::pickDateTime()
{
    Mounted mounted(this);
    // The range is centred on the time given at construction, not on the held run, so leaving the
    // dialog open does not shift it.
    const QDateTime local = _now.toLocalTime();
    const QDate first = local.addSecs(-RecurringInvoiceForm::kPickerRangeSeconds).date();
    const QDate last = local.addSecs(RecurringInvoiceForm::kPickerRangeSeconds).date();
    // The pickers open on the held value's own fields (UTC for a value held in UTC).
    const QDateTime held = _form.nextRunAt.dateTime();
    // The copy lives in the coroutine frame, so a picker that is itself a coroutine lambda keeps
    // its captures even if the member is replaced or destroyed while it waits.
    const DatePick datePick = _datePick;
    auto pickingDate = datePick(this, held.date(), first, last);
    const std::optional<QDate> date = co_await std::move(pickingDate);
    if (!mounted || !date)
        co_return;
    const TimePick timePick = _timePick;
    // Seconds are dropped: a held time of 14:35:20 opens the picker at 14:35.
    auto pickingTime = timePick(this, QTime(held.time().hour(), held.time().minute()));
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!mounted || !time)
        co_return;
    _form.setPicked(*date, *time);
    showNextRun();
}

void RecurringInvoiceDialog::submit()
{
    const RecurringInvoiceForm::Submitted outcome = _form.submit(_edited, _language);
    if (!outcome.schedule) {
        // Kept apart from the snack so that lastMessage() can still return it after the snack has
        // gone.
        _lastMessage = outcome.message;
        showSnack(this, outcome.message);
        return;
    }
    // Must be set before accept(), because the slot that ask() connects to `accepted` copies
    // saved() while the signal is being emitted.
    _saved = outcome.schedule;
    accept();
}

// Completes with the schedule after Save and with no value after a cancel, since only `accepted`
// fills the result.
QCoro::Task<std::optional<AccountingRecurringInvoice>> RecurringInvoiceDialog::ask(QWidget *anchor, RecurringDialogInput input,
                                                                                   RecordLanguage language, QDateTime now)
{
    auto *dialog = new RecurringInvoiceDialog(std::move(input), std::move(language), std::move(now));
    // Shared by the slot and the coroutine, so the final read does not need the dialog to exist
    // any more.
    auto saved = std::make_shared<std::optional<AccountingRecurringInvoice>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->saved(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *saved;
}

} // namespace palvero
