/*
 * Opens the dialogs that add or edit one master-data record. Each function is a coroutine
 * following the same path: it reads the given JSON into a typed record, fills the input fields
 * from it, connects a save handler, opens the dialog and waits for the result. The save handler
 * reads the fields back and has them checked; a message leaves the dialog open for another try,
 * while a good record goes to finish as JSON. No record, or one that reads as empty, means adding
 * a new one.
 */
#include "views/desktop/accounting/masterdata/master_data_dialogs.h"

#include "mervane_shared/models/accounting_cost_center.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/masterdata/master_data_forms.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingCostCenter;
using mervane_shared::AccountingCurrency;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;
using mervane_shared::NumberRange;

namespace master_data_dialog_local {

constexpr int kDialogWidth = 520;

// Keeps "nothing to edit" and "could not be read" alike for the callers: when fromJson yields no
// record, the dialog starts as it would for a new one.
template <typename Record>
std::optional<Record> recordOf(const std::optional<Json> &json)
{
    if (!json)
        return std::nullopt;
    return Record::fromJson(*json);
}

// For the dialogs whose field labels are fixed English literals; the product dialog passes on its
// caller's language.
RecordLanguage englishOnly()
{
    return RecordLanguage({}, true);
}

// The hint shows just while the field is empty and is not part of its text. A field left blank
// under the hint EUR therefore submits an empty string.
QLineEdit *hinted(const char *name, const QString &text, const QString &hint)
{
    QLineEdit *edit = recordLineEdit(name, text);
    edit->setPlaceholderText(hint);
    return edit;
}

QCheckBox *checkBox(const char *name, const QString &label, bool on)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

} // namespace master_data_dialog_local

using namespace master_data_dialog_local;

// The caller must keep ui alive until the dialog is gone, since the save handler refers to it. The
// other arguments the handler needs are copied.
QCoro::Task<std::optional<Json>> openCurrencyDialog(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing)
{
    const std::optional<AccountingCurrency> currency = recordOf<AccountingCurrency>(existing);
    const CurrencyForm start = currencyFormFor(currency);
    auto *dialog = new LedgerRecordDialog(QStringLiteral("currencyDialog"),
                                          currency ? QStringLiteral("Edit Currency") : QStringLiteral("Add Currency"),
                                          kDialogWidth, englishOnly());
    QLineEdit *code = hinted("currencyDialogCode", start.code, QStringLiteral("EUR"));
    QLineEdit *symbol = hinted("currencyDialogSymbol", start.symbol, QStringLiteral("€"));
    QLineEdit *decimals = hinted("currencyDialogDecimals", start.decimals, QStringLiteral("2"));
    // An input method hint suits the on-screen keyboard but does not filter typed characters, so
    // the text can still be something other than digits when it reaches submitCurrency.
    decimals->setInputMethodHints(Qt::ImhDigitsOnly);
    dialog->addField(QStringLiteral("Code (ISO 4217)"), code);
    dialog->fields()->addWidget(recordPair(recordLabelled(QStringLiteral("Symbol (optional)"), symbol),
                                           recordLabelled(QStringLiteral("Decimals"), decimals)));
    QCheckBox *isDefault = checkBox("currencyDialogDefault", QStringLiteral("Default"), start.isDefault);
    QCheckBox *active = checkBox("currencyDialogActive", QStringLiteral("Active"), start.active);
    dialog->fields()->addWidget(isDefault);
    dialog->fields()->addWidget(active);
    // With the dialog as context object the connection ends with it, so the captured field
    // pointers are not used after the fields are destroyed. The parsed record is copied into the
    // handler.
    QObject::connect(dialog, &LedgerRecordDialog::saveRequested, dialog, [=, &ui] {
        // The form is filled by position: three texts, then the default flag, then the active
        // flag. Swapping two of the same type would still compile.
        const auto outcome = submitCurrency(
            {code->text(), symbol->text(), decimals->text(), isDefault->isChecked(), active->isChecked()}, currency);
        // The outcome holds either a message for the user or the finished record. A message leaves
        // the dialog open with its input intact.
        if (const QString *message = std::get_if<QString>(&outcome))
            ui.snack(*message);
        else
            dialog->finish(std::get<AccountingCurrency>(outcome).toJson());
    });
    // Fields and handler are in place before this call, because a QCoro task starts running at
    // once and does not wait for co_await.
    auto opening = openLedgerRecordDialog(anchor, dialog);
    co_return co_await std::move(opening);
}

// Takes no AccountingUi, so errors appear on the dialog's own error line. The title comes from the
// caller, as the function cannot tell a cost center from a cost unit.
QCoro::Task<std::optional<Json>> openCodeNameDialog(QWidget *anchor, QString title, std::optional<Json> existing)
{
    // Cost centers and cost units share their fields and writer.
    const std::optional<AccountingCostCenter> record = recordOf<AccountingCostCenter>(existing);
    auto *dialog = new LedgerRecordDialog(QStringLiteral("codeNameDialog"), title, kDialogWidth, englishOnly());
    QLineEdit *code = recordLineEdit("codeNameDialogCode", record ? record->code : QString());
    QLineEdit *name = recordLineEdit("codeNameDialogName", record ? record->name : QString());
    dialog->addField(QStringLiteral("Code"), code);
    dialog->addField(QStringLiteral("Name"), name);
    QObject::connect(dialog, &LedgerRecordDialog::saveRequested, dialog, [=] {
        if (const std::optional<QString> error = codeNameError(code->text(), name->text())) {
            dialog->showErrorLine(*error);
            return;
        }
        // Starts from a fresh record and carries over what the fields do not show. For a new
        // record the id, company id and active flag keep the defaults of AccountingCostCenter.
        AccountingCostCenter built;
        if (record) {
            built.id = record->id;
            built.companyId = record->companyId;
            built.active = record->active;
        }
        // The check above sees the text as typed, while the record stores it trimmed: " 100 " is
        // saved as "100".
        built.code = code->text().trimmed();
        built.name = name->text().trimmed();
        dialog->finish(built.toJson());
    });
    auto opening = openLedgerRecordDialog(anchor, dialog);
    co_return co_await std::move(opening);
}

// Both combo boxes are limited to listed values, while the numbers are edited as text and go to
// submitNumberRange unparsed. As in the currency dialog, ui must outlive the dialog.
QCoro::Task<std::optional<Json>> openNumberRangeDialog(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing)
{
    const std::optional<NumberRange> range = recordOf<NumberRange>(existing);
    const NumberRangeForm start = numberRangeFormFor(range);
    auto *dialog = new LedgerRecordDialog(
        QStringLiteral("numberRangeDialog"),
        range ? QStringLiteral("Edit Number Range") : QStringLiteral("Add Number Range"), kDialogWidth, englishOnly());
    auto *docType = new QComboBox;
    docType->setObjectName(QStringLiteral("numberRangeDialogDocType"));
    docType->addItems(numberRangeDocTypes());
    // The box is not editable, so this selects the matching entry. A type that is not in the list
    // leaves the first entry selected.
    docType->setCurrentText(start.docType);
    QLineEdit *series = hinted("numberRangeDialogSeries", start.series, QStringLiteral("e.g. INV"));
    auto *reset = new QComboBox;
    reset->setObjectName(QStringLiteral("numberRangeDialogReset"));
    // Each entry carries the policy's numeric value as its data. Selecting and reading back go by
    // that value, so neither the order nor the wording of the entries matters.
    for (const auto policy : mervane_shared::kAccountingNumberResetPolicies)
        reset->addItem(mervane_shared::valueName(policy), int(policy));
    // findData returns -1 for a value it does not find, which would leave the box with no
    // selection.
    reset->setCurrentIndex(reset->findData(int(start.resetPolicy)));
    QLineEdit *format =
        hinted("numberRangeDialogFormat", start.format, QString::fromLatin1(NumberRange::kDefaultFormat));
    QLineEdit *padding = recordLineEdit("numberRangeDialogPadding", start.padding);
    QLineEdit *startValue = recordLineEdit("numberRangeDialogStart", start.start);
    padding->setInputMethodHints(Qt::ImhDigitsOnly);
    startValue->setInputMethodHints(Qt::ImhDigitsOnly);
    dialog->addField(QStringLiteral("Doc Type"), docType);
    dialog->addField(QStringLiteral("Series"), series);
    dialog->addField(QStringLiteral("Reset Policy"), reset);
    dialog->addField(QStringLiteral("Format"), format);
    dialog->fields()->addWidget(recordPair(recordLabelled(QStringLiteral("Padding"), padding),
                                           recordLabelled(QStringLiteral("Start Value"), startValue)));
    QCheckBox *isDefault = checkBox("numberRangeDialogDefault", QStringLiteral("Default (for this doc type)"),
                                    start.isDefault);
    QCheckBox *active = checkBox("numberRangeDialogActive", QStringLiteral("Active"), start.active);
    dialog->fields()->addWidget(isDefault);
    dialog->fields()->addWidget(active);
    auto *note = new QLabel(QStringLiteral("Placeholders: {SERIES}, {YYYY}, {YY}, {NNNNNN}"));
    note->setObjectName(QStringLiteral("numberRangeDialogNote"));
    note->setProperty("styleRole", QStringLiteral("muted"));
    QFont small = note->font();
    // Scales from the label's own font, so the note follows the base size: 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    note->setStyleSheet(QStringLiteral("color: grey;"));
    dialog->fields()->addWidget(note, 0, Qt::AlignLeft);
    // Unlike the currency form, this one is filled by field name, so the order of these lines is
    // free.
    QObject::connect(dialog, &LedgerRecordDialog::saveRequested, dialog, [=, &ui] {
        NumberRangeForm form;
        form.docType = docType->currentText();
        form.series = series->text();
        form.format = format->text();
        form.padding = padding->text();
        form.start = startValue->text();
        form.resetPolicy = mervane_shared::AccountingNumberResetPolicy(reset->currentData().toInt());
        form.isDefault = isDefault->isChecked();
        form.active = active->isChecked();
        // The original range goes along with the form, empty when adding, because the form has no
        // field for the record's identity.
        const auto outcome = submitNumberRange(form, range);
        if (const QString *message = std::get_if<QString>(&outcome))
            ui.snack(*message);
        else
            dialog->finish(std::get<NumberRange>(outcome).toJson());
    });
    auto opening = openLedgerRecordDialog(anchor, dialog);
    co_return co_await std::move(opening);
}

QCoro::Task<std::optional<Json>> openUnitDialog(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing)
{
    const std::optional<AccountingUnit> unit = recordOf<AccountingUnit>(existing);
    auto *dialog = new LedgerRecordDialog(QStringLiteral("unitDialog"),
                                          unit ? QStringLiteral("Edit Unit") : QStringLiteral("Add Unit"), kDialogWidth,
                                          englishOnly());
    // For a new unit, pcs and Pieces are real content and not just hints, so pressing Save at once
    // submits them. When editing, the stored texts are shown trimmed, and the hint appears if
    // nothing remains.
    QLineEdit *code = hinted("unitDialogCode", unit ? unit->code.trimmed() : QStringLiteral("pcs"),
                             QStringLiteral("pcs"));
    QLineEdit *name = hinted("unitDialogName", unit ? unit->name.trimmed() : QStringLiteral("Pieces"),
                             QStringLiteral("Pieces"));
    dialog->addField(QStringLiteral("Code"), code);
    dialog->addField(QStringLiteral("Name"), name);
    // A new unit starts as not default but active; an edited one shows its stored flags.
    QCheckBox *isDefault = checkBox("unitDialogDefault", QStringLiteral("Default"), unit && unit->isDefault);
    QCheckBox *active = checkBox("unitDialogActive", QStringLiteral("Active"), !unit || unit->active);
    dialog->fields()->addWidget(isDefault);
    dialog->fields()->addWidget(active);
    QObject::connect(dialog, &LedgerRecordDialog::saveRequested, dialog, [=, &ui] {
        // The two flags are neighbours of the same type, default first and active second, so a
        // swap would go unnoticed by the compiler.
        const auto outcome = submitUnit(code->text(), name->text(), isDefault->isChecked(), active->isChecked(), unit);
        if (const QString *message = std::get_if<QString>(&outcome))
            ui.snack(*message);
        else
            dialog->finish(std::get<AccountingUnit>(outcome).toJson());
    });
    auto opening = openLedgerRecordDialog(anchor, dialog);
    co_return co_await std::move(opening);
}

// Texts follow the given language, and errors go to the dialog's error line, so no AccountingUi is
// needed.
QCoro::Task<std::optional<Json>> openProductDialog(QWidget *anchor, RecordLanguage language,
                                                   std::optional<Json> existing)
{
    const std::optional<AccountingProduct> product = recordOf<AccountingProduct>(existing);
    const ProductForm start = productFormFor(product);
    // Reads the literals as UTF-8 because German labels such as "Erlöskonto" contain characters
    // that take more than one byte there. The lambda refers to the coroutine's own language
    // parameter; the save handler captures language by value instead.
    const auto pick = [&language](const char *german, const char *english) {
        return language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    auto *dialog = new LedgerRecordDialog(QStringLiteral("productDialog"),
                                          product ? pick("Produkt bearbeiten", "Edit product")
                                                  : pick("Neues Produkt", "New product"),
                                          kDialogWidth, language);
    QLineEdit *sku = recordLineEdit("productDialogSku", start.sku);
    QLineEdit *name = recordLineEdit("productDialogName", start.name);
    QPlainTextEdit *description = recordMultiLine("productDialogDescription");
    description->setPlainText(start.description);
    QLineEdit *unitCode = recordLineEdit("productDialogUnitCode", start.unitCode);
    QLineEdit *price = recordLineEdit("productDialogPrice", start.price);
    QLineEdit *rate = recordLineEdit("productDialogRate", start.vatRate);
    // As with the digit hints, this only suggests a keyboard. Price and rate stay plain text until
    // submitProduct receives them.
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit *revenue = recordLineEdit("productDialogRevenueAccount", start.revenueAccount);
    dialog->addField(pick("SKU (optional, pro Firma eindeutig)", "SKU (optional, unique per company)"), sku);
    dialog->addField(QStringLiteral("Name *"), name);
    dialog->addField(pick("Beschreibung (optional)", "Description (optional)"), description);
    dialog->addField(pick("Einheitscode (optional, z. B. Stk, h)", "Unit code (optional, e.g. pcs, h)"), unitCode);
    dialog->fields()->addWidget(recordPair(recordLabelled(pick("Nettopreis", "Net price"), price),
                                           recordLabelled(pick("USt-Satz", "VAT rate"), rate)));
    dialog->addField(pick("Erlöskonto (optional)", "Revenue account (optional)"), revenue);
    QObject::connect(dialog, &LedgerRecordDialog::saveRequested, dialog, [=] {
        // All seven members are filled from texts by position, so the order must match
        // ProductForm: SKU, name, description, unit code, price, VAT rate, revenue account. A
        // mix-up would compile and put values in the wrong fields.
        const ProductForm form{sku->text(),   name->text(), description->toPlainText(), unitCode->text(),
                               price->text(), rate->text(), revenue->text()};
        // The language goes along with the form, so a message can come back in the language of the
        // labels. The original product is empty when adding.
        const auto outcome = submitProduct(form, product, language);
        if (const QString *message = std::get_if<QString>(&outcome))
            dialog->showErrorLine(*message);
        else
            dialog->finish(std::get<AccountingProduct>(outcome).toJson());
    });
    // The coroutine stays suspended here while the user edits, and its result becomes this
    // function's result.
    auto opening = openLedgerRecordDialog(anchor, dialog);
    co_return co_await std::move(opening);
}

} // namespace palvero
