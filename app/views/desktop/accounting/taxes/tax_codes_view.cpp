/*
 * Shows the tax codes as a table and provides the dialog that creates or edits one, on top of
 * VatRecordListView. The state holds the tax codes as its records and the tax rates as companion
 * records. The rates serve both the rate column of the table and the choices in the dialog. The
 * dialog collects its input in a TaxCodeForm, and openDialog turns the accepted result into the
 * JSON to send. Saving is left to createOrUpdateTaxCode.
 */
#include "views/desktop/accounting/taxes/tax_codes_view.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTaxCode;
using mervane_shared::AccountingTaxRate;

namespace {

constexpr int kTaxCodeDialogWidth = 520;

// A record that cannot be read becomes a default tax code instead of being dropped, so each record
// keeps its table row.
AccountingTaxCode taxCodeOf(const Json &record)
{
    return AccountingTaxCode::fromJson(record).value_or(AccountingTaxCode{});
}

// Keeps one entry per record, with a default rate where a record cannot be read.
QList<AccountingTaxRate> ratesOf(const QList<Json> &records)
{
    QList<AccountingTaxRate> rates;
    rates.reserve(records.size());
    for (const Json &record : records)
        rates.append(AccountingTaxRate::fromJson(record).value_or(AccountingTaxRate{}));
    return rates;
}

// Edits a copy of the tax code in _form and hands out a result only after a successful save. The
// text fields are copied into the form on saving, while the rate is stored there as soon as the
// user picks it.
class TaxCodeDialog final : public VatDialog {
public:
    // Without an existing code the dialog is titled as a new one. TaxCodeForm::of prepares the
    // starting values in both cases, so the form must be ready before the fields below are filled
    // from it.
    TaxCodeDialog(const std::optional<AccountingTaxCode> &existing, const QList<AccountingTaxRate> &rates,
                  const RecordLanguage &language)
        : VatDialog(QStringLiteral("taxCodeDialog"),
                    existing ? language.pick(QStringLiteral("Steuercode bearbeiten"), QStringLiteral("Edit tax code"))
                             : language.pick(QStringLiteral("Neuer Steuercode"), QStringLiteral("New tax code")),
                    kTaxCodeDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Speichern"), QStringLiteral("Save"))),
          _form(vat_taxes::TaxCodeForm::of(existing, rates))
    {
        _code = recordLineEdit("taxCodeCode", _form.code);
        addField(QStringLiteral("Code"), _code);
        _name = recordLineEdit("taxCodeName", _form.name);
        addField(QStringLiteral("Name"), _name);
        _rate = new QComboBox;
        _rate->setObjectName(QStringLiteral("taxCodeRate"));
        for (const AccountingTaxRate &rate : rates) {
            // The id is the item data that ends up in the form, so a rate without one cannot be
            // offered.
            if (rate.id && !rate.id->isEmpty())
                _rate->addItem(vat_taxes::rateChoiceLabel(rate), *rate.id);
        }
        // An id that names no listed rate shows no choice and is kept until another is picked.
        _rate->setCurrentIndex(_form.taxRateId.isEmpty() ? -1 : _rate->findData(_form.taxRateId));
        addField(language.pick(QStringLiteral("Steuersatz"), QStringLiteral("Tax Rate")), _rate);
        _output = recordLineEdit("taxCodeOutputAccount", _form.outputAccount);
        addField(language.pick(QStringLiteral("USt-Konto Ausgang (optional)"), QStringLiteral("Output tax account (optional)")),
                 _output);
        _input = recordLineEdit("taxCodeInputAccount", _form.inputAccount);
        addField(language.pick(QStringLiteral("USt-Konto Eingang (optional)"), QStringLiteral("Input tax account (optional)")),
                 _input);

        // activated is raised only by the user. Filling the box makes its first item current and
        // the code above sets the index, but neither changes the rate id in the form.
        connect(_rate, &QComboBox::activated, this, [this](int index) { _form.taxRateId = _rate->itemData(index).toString(); });
        connect(this, &VatDialog::confirmRequested, this, &TaxCodeDialog::save);
    }

    // Empty until a save has succeeded, so it stays empty after a cancel.
    const std::optional<vat_taxes::TaxCodeDialogResult> &result() const { return _result; }

private:
    // Runs on each confirm. If saveTaxCode gives no result, the dialog stays open with the typed
    // texts in place, and the user can change them and confirm again.
    void save()
    {
        _form.code = _code->text();
        _form.name = _name->text();
        _form.outputAccount = _output->text();
        _form.inputAccount = _input->text();
        _result = vat_taxes::saveTaxCode(_form);
        if (_result)
            accept();
    }

    vat_taxes::TaxCodeForm _form;
    std::optional<vat_taxes::TaxCodeDialogResult> _result;
    QLineEdit *_code;
    QLineEdit *_name;
    QComboBox *_rate;
    QLineEdit *_output;
    QLineEdit *_input;
};

} // namespace

// The texts in braces are matched by position: object name parts first, then the German and
// English wording, then the singular and plural nouns.
TaxCodesView::TaxCodesView(EngineContext &context, QWidget *parent)
    : VatRecordListView(context, taxCodesParams(vatLanguage(context)),
                        {QStringLiteral("taxCodes"), QStringLiteral("taxCode"), QStringLiteral("IncludeInactive"),
                         QStringLiteral("Inaktive anzeigen"), QStringLiteral("Include inactive"),
                         QStringLiteral("Steuercode löschen?"), QStringLiteral("Delete tax code?"),
                         QStringLiteral("tax code"), QStringLiteral("tax codes")},
                        parent)
{
    // In C++ a virtual call made from a base constructor does not reach the derived class, so the
    // start waits for this body.
    start();
}

void TaxCodesView::rebuild()
{
    const RecordLanguage &language = state().language();
    const QStringList headers{QStringLiteral("Code"),
                              QStringLiteral("Name"),
                              language.pick(QStringLiteral("Steuersatz"), QStringLiteral("Tax Rate")),
                              language.pick(QStringLiteral("Ausgangskonto"), QStringLiteral("Output Acc")),
                              language.pick(QStringLiteral("Eingangskonto"), QStringLiteral("Input Acc")),
                              language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active")),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    // The cells below are placed by column number, so a change to the order of the headers must be
    // repeated there.
    QTableWidget *table = resetTable(headers);
    // Built once per rebuild, so the rates are not parsed again for each row.
    const QHash<QString, AccountingTaxRate> lookup = vat_taxes::rateLookup(ratesOf(state().companionRecords()));
    const QList<Json> &records = state().records();
    for (int row = 0; row < records.size(); ++row) {
        const Json record = records.at(row);
        const AccountingTaxCode code = taxCodeOf(record);
        // These five texts fill columns 0 to 4. An account number that is not set gives an empty
        // cell.
        const QStringList texts{code.code, code.name, vat_taxes::taxCodeRateText(code, lookup),
                                code.outputTaxAccountNo.value_or(QString()), code.inputTaxAccountNo.value_or(QString())};
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        // Columns 5 and 6 hold widgets instead of items: the switch for the active flag and the
        // row's actions.
        table->setCellWidget(row, 5, activeSwitch(record, code.active));
        // Gets the row number, not the record, so table rows have to stay in the order of the
        // state's records.
        table->setCellWidget(row, 6, actionCell(row));
    }
}

// Opens the dialog and gives back the JSON to send, or nothing if the user did not save. Without
// an existing record the code stays empty and the dialog starts a new one. The argument is taken
// by value so that it lives on while the coroutine waits.
QCoro::Task<std::optional<Json>> TaxCodesView::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingTaxCode> code;
    if (existing)
        code = taxCodeOf(*existing);
    auto *dialog = new TaxCodeDialog(code, ratesOf(state().companionRecords()), state().language());
    // Turns null if the dialog is destroyed during the wait, so it is tested below before the
    // result is read.
    const QPointer<TaxCodeDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(waiting);
    if (result != QDialog::Accepted || !guard || !guard->result())
        co_return std::nullopt;
    // The code as it was before editing goes along with the dialog's result.
    co_return vat_taxes::taxCodeToSend(code, *guard->result());
}

// Both arguments are moved on to the shared task, so they must not be used after that call.
QCoro::Task<> TaxCodesView::save(std::optional<Json> existing, LedgerListState::RecordDialog dialog)
{
    auto saving = vat_taxes::createOrUpdateTaxCode(state(), std::move(existing), std::move(dialog));
    co_await std::move(saving);
}

// Puts the code in double quotes: a code DE19 is named as "DE19".
QString TaxCodesView::removeName(const Json &record) const
{
    return u'"' + taxCodeOf(record).code + u'"';
}

} // namespace palvero
