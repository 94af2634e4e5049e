/*
 * Edits one price list item through a form object that holds the field values as entered.
 * readFields() copies the widgets into _form and writeFields() copies them back; choosing a
 * product and saving both work on _form between or after these steps. The product id is the
 * exception: it has no part in the two copies and changes in chooseProduct(). save() marks the
 * fields the form rejects and accepts the dialog when the form returns an item. ask() opens the
 * dialog and returns that item, or none.
 */
#include "views/desktop/accounting/pricelists/price_list_item_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "views/desktop/accounting/customers/assign_price_list_dialog.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtCore/QEvent>
#include <QtCore/QStringListModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingPriceListItem;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;

namespace {

/// A labelled field with room for its error line below.
QWidget *priceListItemField(const QString &label, QWidget *input, QLabel *error = nullptr)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(caption);
    column->addWidget(input);
    // The error label takes no room while hidden, so a field without an error stays compact.
    // save() shows and hides it later. Fields that pass no label cannot show an error.
    if (error) {
        error->hide();
        paintAsError(error);
        column->addWidget(error);
    }
    return box;
}

} // namespace

// _form is built from the member _existing because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so _existing must stay declared
// before _form. The language is kept as well, since save() and pickDate() still need texts after
// construction.
PriceListItemDialog::PriceListItemDialog(std::optional<AccountingPriceListItem> existing, QList<AccountingProduct> products,
                                         QList<AccountingUnit> units, RecordLanguage language, QDate today,
                                         QWidget *parent)
    : QDialog(parent),
      _existing(std::move(existing)),
      _products(std::move(products)),
      _language(std::move(language)),
      _today(today),
      _form(PriceListItemForm::of(_existing)),
      _product(new QComboBox),
      _sku(new QLineEdit),
      _name(new QLineEdit),
      _unitCode(new QLineEdit),
      _minQty(new QLineEdit),
      _unitPrice(new QLineEdit),
      _vatRate(new QLineEdit),
      _minQtyError(new QLabel),
      _unitPriceError(new QLabel),
      _vatRateError(new QLabel),
      _validToError(new QLabel)
{
    setObjectName(QStringLiteral("priceListItemDialog"));
    // 620 for the fields plus the side margins of 24 + 24 = 48.
    setFixedWidth(620 + 48);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(_existing ? _language.pick(QStringLiteral("Position bearbeiten"), QStringLiteral("Edit item"))
                                       : _language.pick(QStringLiteral("Position hinzufügen"), QStringLiteral("Add item")));
    title->setObjectName(QStringLiteral("priceListItemDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    auto *scroll = new QScrollArea;
    // The content follows the width of the scroll area, so the grid fits without a horizontal bar
    // and scrolls vertically when the dialog is low.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    _product->setObjectName(QStringLiteral("priceListItemProduct"));
    // The custom entry carries no data and has to stay at index 0: chooseProduct() reads the
    // missing data as "no product", and the index is used below when the form has no product id.
    _product->addItem(_language.pick(QStringLiteral("— Benutzerdefinierte Position —"), QStringLiteral("— Custom item —")));
    for (const PriceListProductChoice &choice : priceListProductChoices(_products))
        _product->addItem(choice.label, choice.id);
    // A product that is not offered shows no entry; its id stays until another one is chosen.
    _product->setCurrentIndex(_form.productId ? _product->findData(*_form.productId) : 0);
    grid->addWidget(priceListItemField(_language.pick(QStringLiteral("Produkt (optional)"), QStringLiteral("Product (optional)")),
                                       _product),
                    0, 0, 1, 3);

    _sku->setObjectName(QStringLiteral("priceListItemSku"));
    _name->setObjectName(QStringLiteral("priceListItemName"));
    grid->addWidget(priceListItemField(QStringLiteral("SKU (optional)"), _sku), 1, 0);
    grid->addWidget(priceListItemField(QStringLiteral("Name"), _name), 1, 1, 1, 2);

    _unitCode->setObjectName(QStringLiteral("priceListItemUnitCode"));
    // Without codes _completer stays null, and neither the edit signal nor the event filter is set
    // up.
    const QStringList codes = priceListUnitCodes(units);
    if (!codes.isEmpty()) {
        _completer = new QCompleter(new QStringListModel(codes, this), this);
        _completer->setObjectName(QStringLiteral("priceListItemUnitSuggestions"));
        _completer->setCaseSensitivity(Qt::CaseInsensitive);
        // Matches in the middle of a code count too, and case does not: typing "gm" would find a
        // code "KGM".
        _completer->setFilterMode(Qt::MatchContains);
        _completer->setCompletionMode(QCompleter::PopupCompletion);
        // setWidget() just attaches the popup to the field. Setting the prefix and opening the
        // list is left to suggest(), which makes it possible to open it for an empty field too.
        _completer->setWidget(_unitCode);
        // QLineEdit::setText() does not emit textEdited, so taking over a suggestion does not open
        // the list again.
        connect(_completer, qOverload<const QString &>(&QCompleter::activated), _unitCode, &QLineEdit::setText);
        connect(_unitCode, &QLineEdit::textEdited, this, &PriceListItemDialog::suggest);
        _unitCode->installEventFilter(this);
    }
    _minQty->setObjectName(QStringLiteral("priceListItemMinQty"));
    _minQtyError->setObjectName(QStringLiteral("priceListItemMinQtyError"));
    grid->addWidget(priceListItemField(_language.pick(QStringLiteral("Einheitscode"), QStringLiteral("Unit code")), _unitCode), 2, 0);
    grid->addWidget(priceListItemField(_language.pick(QStringLiteral("Min. Menge"), QStringLiteral("Min qty")), _minQty,
                                       _minQtyError),
                    2, 1, 1, 2);

    _unitPrice->setObjectName(QStringLiteral("priceListItemUnitPrice"));
    _unitPriceError->setObjectName(QStringLiteral("priceListItemUnitPriceError"));
    _vatRate->setObjectName(QStringLiteral("priceListItemVatRate"));
    _vatRateError->setObjectName(QStringLiteral("priceListItemVatRateError"));
    grid->addWidget(priceListItemField(_language.pick(QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")),
                                       _unitPrice, _unitPriceError),
                    3, 0);
    grid->addWidget(priceListItemField(_language.pick(QStringLiteral("USt-Satz (optional)"), QStringLiteral("VAT rate (optional)")),
                                       _vatRate, _vatRateError),
                    3, 1, 1, 2);

    // The date fields need the language and are therefore created here instead of in the
    // initialiser list. Both must exist before writeFields() runs below.
    _validFrom = new InlineDateField(QStringLiteral("priceListItemValidFrom"),
                                     _language.pick(QStringLiteral("Gültig ab"), QStringLiteral("Valid From")), _language);
    _validTo = new InlineDateField(QStringLiteral("priceListItemValidTo"),
                                   _language.pick(QStringLiteral("Gültig bis"), QStringLiteral("Valid To")), _language);
    grid->addWidget(_validFrom, 4, 0);
    // InlineDateField gets its caption passed in, so this box adds just the error line that
    // priceListItemField() gives the other inputs.
    auto *validToBox = new QWidget;
    auto *validToColumn = new QVBoxLayout(validToBox);
    validToColumn->setContentsMargins(0, 0, 0, 0);
    validToColumn->setSpacing(2);
    validToColumn->addWidget(_validTo);
    _validToError->setObjectName(QStringLiteral("priceListItemValidToError"));
    _validToError->hide();
    paintAsError(_validToError);
    validToColumn->addWidget(_validToError);
    grid->addWidget(validToBox, 4, 1, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(_language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("priceListItemCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(_language.pick(QStringLiteral("Speichern"), QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("priceListItemSave"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    // Shows the form's starting values. The product box is not covered by this and was set above.
    writeFields();
    // activated is emitted for choices of the user and not for setCurrentIndex(), so
    // chooseProduct() can set the index itself without being called again.
    connect(_product, qOverload<int>(&QComboBox::activated), this, &PriceListItemDialog::chooseProduct);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PriceListItemDialog::save);
    for (InlineDateField *field : {_validFrom, _validTo}) {
        // The task needs no follow-up, hence the empty callback; pickDate() writes the picked date
        // into the field itself.
        connect(field, &InlineDateField::pickRequested, this,
                [this, field] { QCoro::connect(pickDate(field), this, [] {}); });
    }
}

void PriceListItemDialog::readFields()
{
    // Texts go over exactly as typed. Whether a number can be read is decided later by
    // _form.save(), so an unreadable entry survives a change of product.
    _form.sku = _sku->text();
    _form.name = _name->text();
    _form.unitCode = _unitCode->text();
    _form.minQuantity = _minQty->text();
    _form.unitPrice = _unitPrice->text();
    _form.vatRate = _vatRate->text();
    _form.validFrom = _validFrom->date();
    _form.validTo = _validTo->date();
}

void PriceListItemDialog::writeFields()
{
    // Overwrites what the widgets show, so typed input must have been taken over with readFields()
    // first. The constructor can skip that, as nothing has been typed yet.
    _sku->setText(_form.sku);
    _name->setText(_form.name);
    _unitCode->setText(_form.unitCode);
    _minQty->setText(_form.minQuantity);
    _unitPrice->setText(_form.unitPrice);
    _vatRate->setText(_form.vatRate);
    _validFrom->setDate(_form.validFrom);
    _validTo->setDate(_form.validTo);
}

void PriceListItemDialog::chooseProduct(int index)
{
    // An index outside the entries changes nothing. This also covers -1, which Qt uses for no
    // entry.
    if (index < 0 || index >= _product->count())
        return;
    // After a click the box already shows this entry; a direct call of this public method needs it
    // set here.
    _product->setCurrentIndex(index);
    const QVariant id = _product->itemData(index);
    // The order matters: what the user typed goes into the form first, then the defaults of the
    // product are applied to it, then the result is shown. Without the first step writeFields()
    // would bring back older values.
    readFields();
    // The custom entry has no data, so its QVariant is invalid and the product id is cleared.
    _form.productId = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    _form.applyProductDefaults(_form.productId, _products);
    writeFields();
}

void PriceListItemDialog::suggest()
{
    if (!_completer)
        return;
    // The trimmed text is the prefix, so blanks around a code do not hide its match. An empty
    // prefix matches every code and offers the whole list.
    _completer->setCompletionPrefix(_unitCode->text().trimmed());
    _completer->complete();
}

bool PriceListItemDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The codes show as soon as the field takes the focus, also while it is empty.
    if (watched == _unitCode && event->type() == QEvent::FocusIn)
        suggest();
    // The focus event is passed on, not consumed; the field still needs it to show its cursor.
    return QDialog::eventFilter(watched, event);
}

void PriceListItemDialog::save()
{
    // The form may be older than the widgets, since typing does not update it.
    readFields();
    // An edited item hands over its own id; a new one has none to pass.
    const PriceListItemForm::Saved outcome = _form.save(_existing ? _existing->id : std::nullopt);
    const QString invalid = _language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number"));
    // Sets the text and visibility in both directions, so a mark from an earlier try disappears
    // once the field is accepted.
    const auto mark = [&](QLabel *label, PriceListItemForm::Field field) {
        const bool bad = outcome.invalid.contains(field);
        label->setText(bad ? invalid : QString());
        label->setVisible(bad);
    };
    mark(_unitPriceError, PriceListItemForm::Field::unitPrice);
    mark(_vatRateError, PriceListItemForm::Field::vatRate);
    mark(_minQtyError, PriceListItemForm::Field::minQuantity);
    // This mark has its own message, because it concerns the order of the two dates and not a
    // number.
    const bool reversed = outcome.invalid.contains(PriceListItemForm::Field::validTo);
    _validToError->setText(reversed ? _language.pick(QStringLiteral("Gültig bis liegt vor Gültig ab"),
                                                     QStringLiteral("Valid To lies before Valid From"))
                                    : QString());
    _validToError->setVisible(reversed);
    // Without an item the dialog stays open, with the marks just set. With one, _saved must be
    // filled before accept(), as the handler in ask() copies it at that moment.
    if (!outcome.item)
        return;
    _saved = outcome.item;
    accept();
}

QCoro::Task<> PriceListItemDialog::pickDate(InlineDateField *field)
{
    // The dialog and the field can be destroyed while the picker is open. Both are watched from
    // before the wait and checked after it, ahead of any access to members.
    Mounted mounted(this);
    QPointer<InlineDateField> target(field);
    // An empty field starts the picker at the day passed in as today.
    const QDate initial = field->date().value_or(_today);
    const QString confirm = _language.pick(QStringLiteral("OK"), QStringLiteral("OK"));
    const QString cancel = _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel"));
    auto picking = DatePickerDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1), confirm, cancel);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!mounted || !target || !picked)
        co_return;
    // Changes the field alone. The form takes the date over with the next readFields().
    target->setDate(*picked);
}

QCoro::Task<std::optional<AccountingPriceListItem>>
PriceListItemDialog::ask(QWidget *anchor, std::optional<AccountingPriceListItem> existing, QList<AccountingProduct> products,
                         QList<AccountingUnit> units, RecordLanguage language, QDate today)
{
    auto *dialog = new PriceListItemDialog(std::move(existing), std::move(products), std::move(units), std::move(language), today);
    // Filled by the handler while the dialog still exists. It stays empty when the dialog ends
    // without being accepted, and that is then the result.
    auto saved = std::make_shared<std::optional<AccountingPriceListItem>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->saved(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *saved;
}

} // namespace palvero
