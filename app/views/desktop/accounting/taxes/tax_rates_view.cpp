/*
 * Shows the company's tax rates as table rows and lets the user add, edit, delete and activate
 * them and choose the default. The base class calls rebuild() when the state changes; the star,
 * the switch and the action buttons in each row then start the matching request. For new and edit,
 * openDialog() runs TaxRateDialog and converts its result to JSON, or returns nothing on cancel.
 * The dialog copies its fields into a form on confirm, and closes only if saveTaxRate() yields a
 * result.
 */
#include "views/desktop/accounting/taxes/tax_rates_view.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/toggle_switch.h"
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
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTaxRate;

namespace {

constexpr int kTaxRateDialogWidth = 520;

// A record that can't be decoded becomes a default-constructed rate, so its row is still filled
// and the rows keep matching the record list.
AccountingTaxRate taxRateOf(const Json &record)
{
    return AccountingTaxRate::fromJson(record).value_or(AccountingTaxRate{});
}

// A missing date becomes an empty cell, as either end of the validity may be unset.
QString taxRateDateText(const std::optional<QDate> &date)
{
    return date ? mervane_shared::formatDate(*date) : QString();
}

// Edits one rate, or a new one when no existing rate is given. The two dates go into _form when
// they are picked, while the text fields and the default box are read in save(). The caller reads
// result() after the dialog was accepted.
class TaxRateDialog final : public VatDialog {
public:
    TaxRateDialog(const std::optional<AccountingTaxRate> &existing, const RecordLanguage &language, QDate today,
                  SessionLog &log)
        : VatDialog(QStringLiteral("taxRateDialog"),
                    existing ? language.pick(QStringLiteral("Steuersatz bearbeiten"), QStringLiteral("Edit tax rate"))
                             : language.pick(QStringLiteral("Neuer Steuersatz"), QStringLiteral("New tax rate")),
                    kTaxRateDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Speichern"), QStringLiteral("Save"))),
          _language(language),
          _form(vat_taxes::TaxRateForm::of(existing)),
          _today(today),
          _log(log)
    {
        _code = recordLineEdit("taxRateCode", _form.code);
        addField(QStringLiteral("Code"), _code);
        _name = recordLineEdit("taxRateName", _form.name);
        addField(QStringLiteral("Name"), _name);
        _rate = recordLineEdit("taxRateRate", _form.rate);
        // Only a hint for on-screen keyboards. It doesn't filter what is typed, so the rate is
        // still judged in save().
        _rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Field and error label share one box, so that the message appears right under the rate
        // and both sit beneath a single field label.
        auto *rateBox = new QWidget;
        auto *rateColumn = new QVBoxLayout(rateBox);
        rateColumn->setContentsMargins(0, 0, 0, 0);
        rateColumn->setSpacing(2);
        rateColumn->addWidget(_rate);
        _rateError = new QLabel(language.pick(QStringLiteral("Ungültiger Satz"), QStringLiteral("Invalid rate")));
        _rateError->setObjectName(QStringLiteral("taxRateRateError"));
        paintAsError(_rateError);
        _rateError->hide();
        rateColumn->addWidget(_rateError);
        addField(language.pick(QStringLiteral("Satz %"), QStringLiteral("Rate %")), rateBox);
        _country = recordLineEdit("taxRateCountry", _form.countryId);
        _country->setInputMethodHints(Qt::ImhDigitsOnly);
        addField(language.pick(QStringLiteral("Land-ID (optional)"), QStringLiteral("Country ID (optional)")), _country);

        auto *dates = new QHBoxLayout;
        _from = vatIconTextButton(QStringLiteral("taxRateValidFrom"), LineIcon::calendarToday, QStringLiteral("outlined"));
        _to = vatIconTextButton(QStringLiteral("taxRateValidTo"), LineIcon::calendarToday, QStringLiteral("outlined"));
        _default = new QCheckBox(language.pick(QStringLiteral("Standard"), QStringLiteral("Default")));
        _default->setObjectName(QStringLiteral("taxRateDefault"));
        _default->setChecked(_form.isDefault);
        dates->addWidget(_from);
        dates->addWidget(_to);
        // The stretch keeps the two date buttons together and pushes the default box to the far
        // end of the row.
        dates->addStretch(1);
        dates->addWidget(_default);
        fields()->addLayout(dates);
        showDates();

        connect(_from, &QPushButton::clicked, this, [this] {
            fireAndForget(pickDate(true), _log, QStringLiteral("Tax rate valid from"));
        });
        connect(_to, &QPushButton::clicked, this, [this] {
            fireAndForget(pickDate(false), _log, QStringLiteral("Tax rate valid to"));
        });
        // A confirm only asks for saving. The dialog stays open unless save() calls accept().
        connect(this, &VatDialog::confirmRequested, this, &TaxRateDialog::save);
    }

    const std::optional<vat_taxes::TaxRateDialogResult> &result() const { return _result; }

private:
    // An unset date shows the button's purpose instead, such as "Valid From", because the buttons
    // have no label of their own. Call this after every change to the dates in the form.
    void showDates()
    {
        _from->setText((_form.validFrom ? mervane_shared::formatDate(*_form.validFrom)
                                        : _language.pick(QStringLiteral("Gültig ab"), QStringLiteral("Valid From"))));
        _to->setText((_form.validTo ? mervane_shared::formatDate(*_form.validTo)
                                    : _language.pick(QStringLiteral("Gültig bis"), QStringLiteral("Valid To"))));
    }

    // Picks the start of validity when `from` is true, else the end. A cancelled picker leaves the
    // form as it was.
    QCoro::Task<> pickDate(bool from)
    {
        // The dialog may be destroyed while the picker is open, so this has to be tested after the
        // wait and before the form is written.
        Mounted mounted(this);
        const std::optional<QDate> current = from ? _form.validFrom : _form.validTo;
        // With no date set yet, the picker opens on today. Today is only the starting point and
        // enters the form only if the user picks it.
        auto picking = pickVatDate(this, current.value_or(_today), _language);
        const std::optional<QDate> picked = co_await std::move(picking);
        if (!mounted || !picked)
            co_return;
        (from ? _form.validFrom : _form.validTo) = *picked;
        showDates();
    }

    // Reads the fields into the form and lets saveTaxRate() judge them. Without a result the
    // dialog stays open with the input intact, so the user can correct it and confirm again.
    void save()
    {
        _form.code = _code->text();
        _form.name = _name->text();
        _form.rate = _rate->text();
        _form.countryId = _country->text();
        _form.isDefault = _default->isChecked();
        const vat_taxes::TaxRateSave save = vat_taxes::saveTaxRate(_form);
        // Set on every attempt, so a message from an earlier confirm disappears once the rate is
        // valid.
        _rateError->setVisible(save.rateInvalid);
        if (!save.result)
            return;
        // Must be stored before accept(), because openDialog() takes an empty result for a cancel.
        _result = save.result;
        accept();
    }

    RecordLanguage _language;
    // Declared before _today and _log, and members are initialised in the order of declaration;
    // the constructor's list follows the same order.
    vat_taxes::TaxRateForm _form;
    std::optional<vat_taxes::TaxRateDialogResult> _result;
    QDate _today;
    // Kept as a reference, so the log must outlive the dialog.
    SessionLog &_log;
    QLineEdit *_code;
    QLineEdit *_name;
    QLineEdit *_rate;
    QLabel *_rateError;
    QLineEdit *_country;
    QPushButton *_from;
    QPushButton *_to;
    QCheckBox *_default;
};

} // namespace

// The names are matched by position. The last one, the delete icon that the tax periods pass, is
// left out here and keeps its default.
TaxRatesView::TaxRatesView(EngineContext &context, QWidget *parent)
    : VatRecordListView(context, taxRatesParams(vatLanguage(context)),
                        {QStringLiteral("taxRates"), QStringLiteral("taxRate"), QStringLiteral("IncludeInactive"),
                         QStringLiteral("Inaktive anzeigen"), QStringLiteral("Include inactive"),
                         QStringLiteral("Steuersatz löschen?"), QStringLiteral("Delete tax rate?"),
                         QStringLiteral("tax rate"), QStringLiteral("tax rates")},
                        parent)
{
    // Runs here and not in the base constructor, because start() calls the virtual rebuild(),
    // which has to reach this class's version.
    start();
}

// Fills the table anew from the current records. Of the nine columns, 0 to 5 hold text, 6 the
// star, 7 the active switch and 8 the action buttons; these fixed numbers have to follow any
// change to the headings.
void TaxRatesView::rebuild()
{
    const RecordLanguage &language = state().language();
    const QStringList headers{QStringLiteral("Code"),
                              QStringLiteral("Name"),
                              language.pick(QStringLiteral("Satz %"), QStringLiteral("Rate %")),
                              language.pick(QStringLiteral("Land"), QStringLiteral("Country")),
                              language.pick(QStringLiteral("Gültig ab"), QStringLiteral("Valid From")),
                              language.pick(QStringLiteral("Gültig bis"), QStringLiteral("Valid To")),
                              language.pick(QStringLiteral("Standard"), QStringLiteral("Default")),
                              language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active")),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    QTableWidget *table = resetTable(headers);
    const QList<Json> &records = state().records();
    for (int row = 0; row < records.size(); ++row) {
        // A copy, since the star and the switch keep the record for a later click, when the list
        // in the state may have been replaced.
        const Json record = records.at(row);
        const AccountingTaxRate rate = taxRateOf(record);
        const QStringList texts{rate.code,
                                rate.name,
                                vat_taxes::twoDecimals(rate.rate),
                                rate.countryId ? QString::number(*rate.countryId) : QString(),
                                taxRateDateText(rate.validFrom),
                                taxRateDateText(rate.validTo)};
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));

        auto *star = vatIconButton(QStringLiteral("taxRateDefault"),
                                   rate.isDefault ? LineIcon::star : LineIcon::starOutline,
                                   language.pick(QStringLiteral("Standard"), QStringLiteral("Default")));
        // The current default can't be clicked. It is changed by starring another rate, and not
        // while the state is busy.
        star->setEnabled(enabled() && !rate.isDefault);
        table->setCellWidget(row, 6, star);
        table->setCellWidget(row, 7, activeSwitch(record, rate.active));
        table->setCellWidget(row, 8, actionCell(row));
        connect(star, &QToolButton::clicked, this, [this, record] {
            fireAndForget(state().setDefault(record), _context.log(), QStringLiteral("Tax rate default"));
        });
    }
}

// Returns the JSON to send, or nothing when the user cancels or the dialog is gone. The earlier
// rate goes along with the dialog's result and is empty for a new one.
QCoro::Task<std::optional<Json>> TaxRatesView::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingTaxRate> rate;
    if (existing)
        rate = taxRateOf(*existing);
    auto *dialog = new TaxRateDialog(rate, state().language(), _context.clock().today(), _context.log());
    // Becomes null if the dialog is deleted during the wait, so the check below has to come before
    // result() is read.
    const QPointer<TaxRateDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int code = co_await std::move(waiting);
    if (code != QDialog::Accepted || !guard || !guard->result())
        co_return std::nullopt;
    co_return vat_taxes::taxRateToSend(rate, *guard->result());
}

// Puts the code in quotation marks for the delete question: the code A1 gives Delete "A1"? in
// English and "A1" löschen? in German.
QString TaxRatesView::removeName(const Json &record) const
{
    return u'"' + taxRateOf(record).code + u'"';
}

} // namespace palvero
