#include "views/desktop/accounting/documents/document_item_editor.h"

#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_icons.h"
#include "views/desktop/accounting/invoices/invoice_item_editor.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace palvero {

using mervane_shared::AccountingDocumentItem;

std::optional<double> readDocumentNumber(const QString &text)
{
    QLocale reader = QLocale::c();
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = reader.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

namespace {

QLineEdit *documentNumberField(const char *name)
{
    auto *field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(110);
    return field;
}

QString documentTwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

DocumentItemEditor::DocumentItemEditor(DocumentEditorViewModel &model, QWidget *parent)
    : QFrame(parent), _model(model)
{
    setObjectName(QStringLiteral("documentItemEditor"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    _number = new QLabel;
    _number->setObjectName(QStringLiteral("itemNumber"));
    _number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _number->setMinimumWidth(24);
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("itemName"));
    _quantity = documentNumberField("itemQuantity");
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("itemUnit"));
    _unit->setMinimumWidth(90);
    _price = documentNumberField("itemUnitPrice");
    _vat = documentNumberField("itemVat");
    _discount = documentNumberField("itemDiscount");
    _remove = new QToolButton;
    _remove->setObjectName(QStringLiteral("itemRemove"));
    _remove->setText(invoice_glyphs::bin);
    _description = new QPlainTextEdit;
    _description->setObjectName(QStringLiteral("itemDescription"));
    _description->setFixedHeight(_description->fontMetrics().lineSpacing() * 2 + 20);

    grid->addWidget(_number, 0, 0);
    grid->addWidget(_name, 0, 1);
    grid->addWidget(_quantity, 0, 2);
    grid->addWidget(_unit, 0, 3);
    grid->addWidget(_price, 0, 4);
    grid->addWidget(_vat, 0, 5);
    grid->addWidget(_discount, 0, 6);
    grid->addWidget(_remove, 0, 7);
    grid->addWidget(_description, 1, 1, 1, 6);
    grid->setColumnStretch(1, 1);

    connect(_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { _model.editLine(_key, [&text](AccountingDocumentItem &line) { line.name = text; }); });
    connect(_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = _description->toPlainText();
        _model.editLine(_key, [&text](AccountingDocumentItem &line) {
            line.description = text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
        });
    });
    const auto bindNumber = [this](QLineEdit *field, double AccountingDocumentItem::*member) {
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            if (const std::optional<double> number = readDocumentNumber(text))
                _model.editLine(_key, [&](AccountingDocumentItem &line) { line.*member = *number; });
        });
    };
    bindNumber(_quantity, &AccountingDocumentItem::quantity);
    bindNumber(_price, &AccountingDocumentItem::unitPriceNet);
    bindNumber(_vat, &AccountingDocumentItem::vatRate);
    bindNumber(_discount, &AccountingDocumentItem::discountPercent);
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        const QString code = _unit->itemText(index);
        _model.editLine(_key, [&code](AccountingDocumentItem &line) { line.unit = code; });
    });
    connect(_remove, &QToolButton::clicked, this,
            [this] { _model.removeItem(int(_model.lineKeys().indexOf(_key))); });
}

void DocumentItemEditor::bind(quint64 key, bool force)
{
    if (key == _key && !force)
        return;
    _key = key;
    writeFields();
}

void DocumentItemEditor::writeFields()
{
    const AccountingDocumentItem item = _model.line(_key) ? *_model.line(_key) : AccountingDocumentItem{};
    const QSignalBlocker quiet(_description);
    _name->setText(item.name);
    _quantity->setText(numberFieldText(item.quantity));
    _price->setText(documentTwoDecimals(item.unitPriceNet));
    _vat->setText(documentTwoDecimals(item.vatRate));
    _discount->setText(documentTwoDecimals(item.discountPercent));
    _description->setPlainText(item.description.value_or(QString()));
    refreshUnits();
}

void DocumentItemEditor::place(int index, bool removable, bool locked, const AppLocalizations &texts)
{
    _number->setText(QString::number(index + 1));
    const bool prices = !_model.isDeliveryNote();
    _price->setVisible(prices);
    _vat->setVisible(prices);
    _discount->setVisible(prices);
    for (QWidget *field : std::initializer_list<QWidget *>{_name, _quantity, _price, _vat, _discount, _description})
        field->setEnabled(!locked);
    _unit->setEnabled(!locked);
    _remove->setEnabled(!locked && removable);
    _remove->setToolTip(salesText(texts, QStringLiteral("Entfernen"), QStringLiteral("Remove")));
    _name->setPlaceholderText(QStringLiteral("Name"));
    _quantity->setToolTip(salesText(texts, QStringLiteral("Menge"), QStringLiteral("Qty")));
    _price->setToolTip(salesText(texts, QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")));
    _vat->setToolTip(salesText(texts, QStringLiteral("USt %"), QStringLiteral("VAT %")));
    _discount->setToolTip(salesText(texts, QStringLiteral("Rabatt %"), QStringLiteral("Disc %")));
    _description->setPlaceholderText(
        salesText(texts, QStringLiteral("Beschreibung (optional)"), QStringLiteral("Description (optional)")));
}

void DocumentItemEditor::refreshUnits()
{
    QStringList codes;
    for (const mervane_shared::AccountingUnit &unit : _model.units()) {
        const QString code = unit.code.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    const AccountingDocumentItem *line = _model.line(_key);
    const QString current = line && line->unit ? line->unit->trimmed() : QString();
    const QSignalBlocker quiet(_unit);
    _unit->clear();
    _unit->addItems(codes);
    _unit->setCurrentIndex(int(codes.indexOf(current)));
}

} // namespace palvero
