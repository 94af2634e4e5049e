/*
 * Edits one purchase line in a dialog and hands the result back to a waiting coroutine. The
 * constructor fills the fields from a form built out of the given line, or from the form for no
 * line. submit() gathers the fields into such a form again and has purchaseLineFromForm() turn it
 * into a line or an error text. An error keeps the dialog open; a line is stored before the dialog
 * is accepted, and edit() picks it up from there.
 */
#include "views/desktop/accounting/purchasing/purchase_item_dialog.h"

#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

using mervane_shared::AccountingUnit;
using mervane_shared::PurchaseDocumentItem;

namespace {

constexpr int kItemDialogWidth = 560;

// The hint only suggests a number keyboard to input methods and rejects no characters. The text
// stays unchecked until submit() passes it on.
QLineEdit *numberField(const char *name, const QString &text)
{
    QLineEdit *field = recordLineEdit(name, text);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

} // namespace

PurchaseItemDialog::PurchaseItemDialog(RecordLanguage language, QList<AccountingUnit> units,
                                       std::optional<PurchaseDocumentItem> line, int position, QWidget *parent)
    : QDialog(parent), _language(std::move(language)), _line(std::move(line)), _position(position)
{
    setObjectName(QStringLiteral("purchaseItemDialog"));
    // A null pointer stands for a new line; the form then supplies the starting values.
    const PurchaseLineForm form = purchaseLineFormOf(_line ? &*_line : nullptr);
    // The unit is kept apart from the drop-down, because a line may carry a code that is missing
    // from the offered units.
    _unit = form.unit;
    const auto pick = [this](const char *german, const char *english) {
        return _language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(pick("Bearbeiten", "Edit"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(kItemDialogWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 8, 0);
    fields->setSpacing(10);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("purchaseItemError"));
    _error->setWordWrap(true);
    // Stays hidden, taking no room in the layout, until submit() has an error to show.
    _error->hide();
    fields->addWidget(_error);
    _name = recordLineEdit("purchaseItemName", form.name);
    fields->addWidget(recordLabelled(QStringLiteral("Name"), _name));
    _description = recordMultiLine("purchaseItemDescription");
    // Room for about three lines of text plus 16 pixels; with a line spacing of 18 this gives 70
    // pixels. Longer text scrolls inside the field.
    _description->setMaximumHeight(3 * _description->fontMetrics().lineSpacing() + 16);
    _description->setPlainText(form.description);
    fields->addWidget(recordLabelled(pick("Beschreibung", "Description"), _description));
    _quantity = numberField("purchaseItemQuantity", form.quantity);
    _unitChoice = new QComboBox;
    _unitChoice->setObjectName(QStringLiteral("purchaseItemUnit"));
    for (const AccountingUnit &unit : units)
        _unitChoice->addItem(unit.code, unit.code);
    // An unknown or absent unit gives -1, so the drop-down shows no choice. An unknown code still
    // stays in _unit and is submitted unless the user picks another.
    _unitChoice->setCurrentIndex(_unit ? _unitChoice->findData(*_unit) : -1);
    fields->addWidget(recordPair(recordLabelled(pick("Menge", "Qty"), _quantity),
                                 recordLabelled(pick("Einheit", "Unit"), _unitChoice)));
    _price = numberField("purchaseItemPrice", form.unitPrice);
    _discount = numberField("purchaseItemDiscount", form.discount);
    _vat = numberField("purchaseItemVat", form.vatRate);
    auto *prices = new QWidget;
    auto *pricesLayout = new QHBoxLayout(prices);
    pricesLayout->setContentsMargins(0, 0, 0, 0);
    pricesLayout->setSpacing(12);
    pricesLayout->addWidget(recordLabelled(pick("Nettopreis", "Net price"), _price), 1);
    pricesLayout->addWidget(recordLabelled(pick("Rabatt %", "Disc %"), _discount), 1);
    pricesLayout->addWidget(recordLabelled(pick("USt-Satz", "VAT rate"), _vat), 1);
    fields->addWidget(prices);
    fields->addStretch();
    scroll->setWidget(content);
    // The horizontal scroll bar is off, so the area must be wider than its fixed content: 560 + 24
    // = 584 pixels, which leaves room for the vertical scroll bar.
    scroll->setMinimumWidth(kItemDialogWidth + 24);
    scroll->setMinimumHeight(330);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(pick("Abbrechen", "Cancel"));
    cancel->setObjectName(QStringLiteral("purchaseItemCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(pick("Speichern", "Save"));
    save->setObjectName(QStringLiteral("purchaseItemSave"));
    // Makes Enter in a single-line field trigger saving.
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    // Reacts to the user's choice alone, so setting the index in code above cannot overwrite the
    // unit.
    connect(_unitChoice, &QComboBox::activated, this,
            [this](int index) { _unit = _unitChoice->itemData(index).toString(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PurchaseItemDialog::submit);
}

void PurchaseItemDialog::submit()
{
    PurchaseLineForm form;
    form.name = _name->text();
    form.description = _description->toPlainText();
    form.quantity = _quantity->text();
    form.unitPrice = _price->text();
    form.discount = _discount->text();
    form.vatRate = _vat->text();
    form.unit = _unit;
    // The original line and its position go along with the form, since the form holds only the
    // fields shown here. The outcome is either an error text or the finished line.
    auto outcome = purchaseLineFromForm(form, _line ? &*_line : nullptr, _position, _language);
    if (const QString *error = std::get_if<QString>(&outcome)) {
        _error->setText(*error);
        _error->show();
        paintAsError(_error);
        // Returning without accept() leaves the dialog open with the input intact, so the user can
        // correct it and save again.
        return;
    }
    // Must come before accept(), because the accepted handler in edit() reads this result.
    _result = std::get<PurchaseDocumentItem>(std::move(outcome));
    accept();
}

// Opens the dialog and resumes once it has closed, giving the edited line, or nothing when it was
// cancelled.
QCoro::Task<std::optional<PurchaseDocumentItem>> PurchaseItemDialog::edit(QWidget *anchor, RecordLanguage language,
                                                                          QList<AccountingUnit> units,
                                                                          std::optional<PurchaseDocumentItem> line,
                                                                          int position)
{
    auto *dialog = new PurchaseItemDialog(std::move(language), std::move(units), std::move(line), position);
    // Shared between this coroutine and the handler, so the value can still be read after the wait
    // without touching the dialog, which may be gone by then.
    auto result = std::make_shared<std::optional<PurchaseDocumentItem>>();
    // Only acceptance fills the result; on reject it stays empty.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
