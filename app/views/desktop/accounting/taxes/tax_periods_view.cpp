/*
 * Shows the company's tax periods as table rows and lets the user add, edit, open or close and
 * delete them. The base class holds the state and calls rebuild() when it changes, and rebuild()
 * decodes the JSON records into rows. For new and edit, openDialog() shows TaxPeriodDialog, waits
 * for it and turns its result into the JSON to send, or into nothing on cancel. The dialog gathers
 * its input in one form object and gives out a result only after the range check on confirm.
 */
#include "views/desktop/accounting/taxes/tax_periods_view.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTaxPeriod;

namespace {

constexpr int kTaxPeriodDialogWidth = 560;

// A record that can't be decoded becomes a default-constructed period. rebuild() then still fills
// its row, so table rows and record indexes stay in step.
AccountingTaxPeriod taxPeriodOf(const Json &record)
{
    return AccountingTaxPeriod::fromJson(record).value_or(AccountingTaxPeriod{});
}

/// Shows `value` as chosen when it is one of the choices, else no choice (the value is kept).
void chooseData(QComboBox *box, const QString &value)
{
    // findData gives -1 for a value that isn't in the list, and index -1 leaves the box without a
    // choice.
    box->setCurrentIndex(box->findData(value));
}

// Edits one period, or a new one when no existing period is given. Type, status and days go into
// _form as soon as they are picked, year and number only on confirm. The caller reads result()
// after the dialog was accepted.
class TaxPeriodDialog final : public VatDialog {
public:
    TaxPeriodDialog(const std::optional<AccountingTaxPeriod> &existing, const RecordLanguage &language,
                    const AppLocalizations &texts, QDate today, SessionLog &log)
        : VatDialog(QStringLiteral("taxPeriodDialog"),
                    existing ? language.pick(QStringLiteral("Steuerzeitraum bearbeiten"), QStringLiteral("Edit tax period"))
                             : language.pick(QStringLiteral("Neuer Steuerzeitraum"), QStringLiteral("New tax period")),
                    kTaxPeriodDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Speichern"), QStringLiteral("Save"))),
          _language(language),
          _today(today),
          _form(vat_taxes::TaxPeriodForm::of(existing, today)),
          _log(log)
    {
        const bool english = language.isEnglish();
        _type = new QComboBox;
        _type->setObjectName(QStringLiteral("taxPeriodType"));
        // The label is translated, while the item data keeps the plain code that goes into the
        // form and that chooseData() searches for.
        for (const char *type : {"monthly", "quarterly", "yearly"})
            _type->addItem(vat_taxes::periodTypeLabel(QString::fromLatin1(type), english), QString::fromLatin1(type));
        chooseData(_type, _form.type);
        addField(language.pick(QStringLiteral("Typ"), QStringLiteral("Type")), _type);

        _year = recordLineEdit("taxPeriodYear", _form.year);
        _year->setInputMethodHints(Qt::ImhDigitsOnly);
        _number = recordLineEdit("taxPeriodNo", _form.number);
        _number->setInputMethodHints(Qt::ImhDigitsOnly);
        fields()->addWidget(recordPair(recordLabelled(language.pick(QStringLiteral("Jahr"), QStringLiteral("Year")), _year),
                                       recordLabelled(language.pick(QStringLiteral("Nr."), QStringLiteral("No")), _number)));

        _from = vatIconTextButton(QStringLiteral("taxPeriodFrom"), LineIcon::calendarToday, QStringLiteral("outlined"));
        _to = vatIconTextButton(QStringLiteral("taxPeriodTo"), LineIcon::calendarToday, QStringLiteral("outlined"));
        fields()->addWidget(recordPair(_from, _to));
        _rangeError = new QLabel(language.pick(QStringLiteral("Der letzte Tag liegt vor dem ersten"),
                                               QStringLiteral("The last day lies before the first")));
        _rangeError->setObjectName(QStringLiteral("taxPeriodToError"));
        paintAsError(_rangeError);
        _rangeError->hide();
        fields()->addWidget(_rangeError);
        showDays();

        _status = new QComboBox;
        _status->setObjectName(QStringLiteral("taxPeriodStatus"));
        for (const char *status : {"open", "closed", "submitted"})
            _status->addItem(texts.statusValue(QString::fromLatin1(status)), QString::fromLatin1(status));
        chooseData(_status, _form.status);
        addField(QStringLiteral("Status"), _status);

        // activated fires only when the user picks an entry, not on setCurrentIndex. A stored type
        // outside the three choices therefore stays in the form until the user picks another; the
        // status box works the same way.
        connect(_type, &QComboBox::activated, this, [this](int index) { _form.type = _type->itemData(index).toString(); });
        connect(_status, &QComboBox::activated, this,
                [this](int index) { _form.status = _status->itemData(index).toString(); });
        // A slot can't wait for a coroutine, so the picker is started detached, with the log and a
        // label to report under.
        connect(_from, &QPushButton::clicked, this,
                [this] { fireAndForget(pickDay(true), _log, QStringLiteral("Tax period first day")); });
        connect(_to, &QPushButton::clicked, this,
                [this] { fireAndForget(pickDay(false), _log, QStringLiteral("Tax period last day")); });
        connect(this, &VatDialog::confirmRequested, this, [this] {
            // The server refuses a period that ends before it starts; say so here instead.
            const bool reversed = _form.dateFrom.isValid() && _form.dateTo.isValid() && _form.dateTo < _form.dateFrom;
            // The comparison is strict: 1 March to 1 March passes as a period of one day, while 1
            // March to 28 February shows the message and keeps the dialog open. A later confirm
            // with days in order hides it again.
            _rangeError->setVisible(reversed);
            if (reversed)
                return;
            _form.year = _year->text();
            _form.number = _number->text();
            // The result must be stored before accept(), because openDialog() reads it once the
            // dialog closes and treats an empty one as a cancel.
            _result = vat_taxes::saveTaxPeriod(_form, _today);
            accept();
        });
    }

    const std::optional<vat_taxes::TaxPeriodDialogResult> &result() const { return _result; }

private:
    // Call this after every change to the days in the form; the buttons don't follow the form by
    // themselves.
    void showDays()
    {
        _from->setText(mervane_shared::formatDate(_form.dateFrom));
        _to->setText(mervane_shared::formatDate(_form.dateTo));
    }

    // Picks the first day when `first` is true, else the last, starting from the day now in the
    // form. A cancelled picker leaves the form as it was.
    QCoro::Task<> pickDay(bool first)
    {
        // The dialog may be destroyed while the picker is open, so this has to be tested after the
        // wait and before any member is touched.
        Mounted mounted(this);
        auto picking = pickVatDate(this, first ? _form.dateFrom : _form.dateTo, _language);
        const std::optional<QDate> picked = co_await std::move(picking);
        if (!mounted || !picked)
            co_return;
        (first ? _form.dateFrom : _form.dateTo) = *picked;
        showDays();
        // The message was about the old days. The next confirm checks the new ones.
        _rangeError->hide();
    }

    RecordLanguage _language;
    QDate _today;
    vat_taxes::TaxPeriodForm _form;
    // Kept as a reference, so the log must outlive the dialog.
    SessionLog &_log;
    std::optional<vat_taxes::TaxPeriodDialogResult> _result;
    QComboBox *_type;
    QLineEdit *_year;
    QLineEdit *_number;
    QPushButton *_from;
    QPushButton *_to;
    QLabel *_rangeError;
    QComboBox *_status;
};

} // namespace

// The names are matched by position, so their order matters. The base class builds object names,
// labels and log texts from them, for example "taxPeriodsView" and "taxPeriodEdit".
TaxPeriodsView::TaxPeriodsView(EngineContext &context, QWidget *parent)
    : VatRecordListView(context, taxPeriodsParams(vatLanguage(context)),
                        {QStringLiteral("taxPeriods"), QStringLiteral("taxPeriod"), QStringLiteral("IncludeClosed"),
                         QStringLiteral("Geschlossene anzeigen"), QStringLiteral("Include closed"),
                         QStringLiteral("Steuerperiode löschen?"), QStringLiteral("Delete tax period?"),
                         QStringLiteral("tax period"), QStringLiteral("tax periods"), LineIcon::deleteBin},
                        parent)
{
    // start() calls the virtual rebuild(). It has to run from this constructor, since a call from
    // the base constructor wouldn't reach the override here.
    start();
}

// Fills the table anew from the current records. Of the seven columns, 0 to 5 hold text and 6
// holds the action buttons; an added text column has to move that fixed 6 as well.
void TaxPeriodsView::rebuild()
{
    const RecordLanguage &language = state().language();
    const bool english = language.isEnglish();
    const QStringList headers{language.pick(QStringLiteral("Typ"), QStringLiteral("Type")),
                              language.pick(QStringLiteral("Jahr"), QStringLiteral("Year")),
                              language.pick(QStringLiteral("Nr."), QStringLiteral("No")),
                              language.pick(QStringLiteral("Von"), QStringLiteral("From")),
                              language.pick(QStringLiteral("Bis"), QStringLiteral("To")),
                              QStringLiteral("Status"),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    // Sets the row and column counts, which must be in place before the setItem calls below.
    QTableWidget *table = resetTable(headers);
    const AppLocalizations &texts = _context.localizations();
    const QList<Json> &records = state().records();
    for (int row = 0; row < records.size(); ++row) {
        const AccountingTaxPeriod period = taxPeriodOf(records.at(row));
        const QStringList cells{vat_taxes::periodTypeLabel(period.periodType, english),
                                QString::number(period.periodYear),
                                QString::number(period.periodNo),
                                mervane_shared::formatDate(period.dateFrom),
                                mervane_shared::formatDate(period.dateTo),
                                texts.statusValue(period.status)};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        // Only the status "open" gets the closed lock; closed and submitted periods both get the
        // open one.
        auto *toggle = vatIconButton(QStringLiteral("taxPeriodToggle"),
                                     period.status == QLatin1String("open") ? LineIcon::lock : LineIcon::lockOpen,
                                     language.pick(QStringLiteral("Offen/Geschlossen umschalten"),
                                                   QStringLiteral("Toggle open/closed")));
        table->setCellWidget(row, 6, actionCell(row, {toggle}));
        // The lambda keeps the row and not the record, which toggle() looks up at the click. The
        // local button hides the method of the same name, hence `this->`.
        connect(toggle, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->toggle(row), _context.log(), QStringLiteral("Tax period status")); });
    }
}

// Returns the JSON to send, or nothing when the user cancels or the dialog is gone. Without
// `existing` the dialog starts as a new period.
QCoro::Task<std::optional<Json>> TaxPeriodsView::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingTaxPeriod> period;
    if (existing)
        period = taxPeriodOf(*existing);
    auto *dialog = new TaxPeriodDialog(period, state().language(), _context.localizations(), _context.clock().today(),
                                       _context.log());
    // Becomes null if the dialog is deleted during the wait, so result() isn't read from a dead
    // object.
    const QPointer<TaxPeriodDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(waiting);
    if (result != QDialog::Accepted || !guard || !guard->result())
        co_return std::nullopt;
    co_return vat_taxes::taxPeriodToSend(period, *guard->result());
}

QCoro::Task<> TaxPeriodsView::toggle(int row)
{
    // A copy, so it stays valid if the list is reloaded while the toggle is under way. A row that
    // no longer exists ends the call without effect.
    const std::optional<Json> record = recordAt(row);
    if (!record)
        co_return;
    auto toggling = vat_taxes::togglePeriodStatus(state(), *record);
    co_await std::move(toggling);
}

// Gives the base class the text that it sets into its delete question.
QString TaxPeriodsView::removeName(const Json &record) const
{
    return vat_taxes::periodName(taxPeriodOf(record), state().language().isEnglish());
}

} // namespace palvero
