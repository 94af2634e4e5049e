#include "views/desktop/accounting/invoices/invoice_item_editor.h"

#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_icons.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace palvero {

using mervane_shared::InvoiceItem;

std::optional<double> readNumberField(const QString &text)
{
    QString value = text.trimmed();
    value.replace(u',', u'.');
    bool ok = false;
    const double number = QLocale::c().toDouble(value, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString numberFieldText(double value)
{
    QString text = QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

namespace {

const InvoiceItem *lineOf(const InvoiceEditorViewModel &model, quint64 key)
{
    for (const InvoiceLine &line : model.lines()) {
        if (line.key == key)
            return &line.item;
    }
    return nullptr;
}

QLineEdit *numberField(const char *name, double value)
{
    auto *field = new QLineEdit(numberFieldText(value));
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(110);
    return field;
}

} // namespace

InvoiceItemEditor::InvoiceItemEditor(InvoiceEditorViewModel &model, quint64 key, QWidget *parent)
    : QFrame(parent), _model(model), _key(key)
{
    setObjectName(QStringLiteral("invoiceItemEditor"));
    setAutoFillBackground(true);
    const InvoiceItem item = lineOf(model, key) ? *lineOf(model, key) : InvoiceItem{};
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    _number = new QLabel;
    _number->setObjectName(QStringLiteral("itemNumber"));
    _number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _number->setMinimumWidth(24);
    _name = new QLineEdit(item.name);
    _name->setObjectName(QStringLiteral("itemName"));
    _quantity = numberField("itemQuantity", item.quantity);
    _unit = new QComboBox;
    _unit->setObjectName(QStringLiteral("itemUnit"));
    _unit->setMinimumWidth(90);
    _price = numberField("itemUnitPrice", item.unitPriceNet);
    _vat = numberField("itemVat", item.vatRate);
    _discount = numberField("itemDiscount", item.discountPercent);
    _remove = new QToolButton;
    _remove->setObjectName(QStringLiteral("itemRemove"));
    _remove->setText(invoice_glyphs::close);
    _description = new QPlainTextEdit(item.description.value_or(QString()));
    _description->setTabChangesFocus(true);
    _description->setObjectName(QStringLiteral("itemDescription"));
    _description->setFixedHeight(_description->fontMetrics().lineSpacing() * 2 + 14);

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
            [this](const QString &text) { _model.editLine(_key, [&text](InvoiceItem &line) { line.name = text; }); });
    connect(_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = _description->toPlainText();
        _model.editLine(_key, [&text](InvoiceItem &line) {
            line.description = text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
        });
    });
    const auto bindNumber = [this](QLineEdit *field, double InvoiceItem::*member) {
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            if (const std::optional<double> number = readNumberField(text))
                _model.editLine(_key, [&](InvoiceItem &line) { line.*member = *number; });
        });
    };
    bindNumber(_quantity, &InvoiceItem::quantity);
    bindNumber(_price, &InvoiceItem::unitPriceNet);
    bindNumber(_vat, &InvoiceItem::vatRate);
    bindNumber(_discount, &InvoiceItem::discountPercent);
    connect(_unit, &QComboBox::activated, this, [this](int index) {
        const QString code = _unit->itemText(index);
        _model.editLine(_key, [&code](InvoiceItem &line) { line.unit = code; });
    });
    connect(_remove, &QToolButton::clicked, this, [this] { _model.removeLine(_key); });
    refreshUnits();
}

void InvoiceItemEditor::place(int index, bool removable, const AppLocalizations &texts, bool shaded)
{
    _number->setText(QString::number(index + 1));
    _remove->setEnabled(removable);
    _remove->setToolTip(salesText(texts, QStringLiteral("Entfernen"), QStringLiteral("Remove")));
    _name->setPlaceholderText(QStringLiteral("Name"));
    _quantity->setToolTip(salesText(texts, QStringLiteral("Menge"), QStringLiteral("Qty")));
    _price->setToolTip(salesText(texts, QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")));
    _vat->setToolTip(salesText(texts, QStringLiteral("USt %"), QStringLiteral("VAT %")));
    _discount->setToolTip(salesText(texts, QStringLiteral("Rabatt %"), QStringLiteral("Disc %")));
    _description->setPlaceholderText(
        salesText(texts, QStringLiteral("Beschreibung (optional)"), QStringLiteral("Description (optional)")));
    setBackgroundRole(shaded ? QPalette::AlternateBase : QPalette::Base);
}

void InvoiceItemEditor::refreshUnits()
{
    QStringList codes;
    QSet<QString> seen;
    for (const mervane_shared::AccountingUnit &unit : _model.units()) {
        const QString code = unit.code.trimmed();
        if (!code.isEmpty() && !seen.contains(code)) {
            seen.insert(code);
            codes << code;
        }
    }
    const InvoiceItem *line = lineOf(_model, _key);
    const QString current = line && line->unit ? line->unit->trimmed() : QString();
    const QSignalBlocker quiet(_unit);
    _unit->clear();
    _unit->addItems(codes);
    _unit->setCurrentIndex(int(codes.indexOf(current)));
    _unit->setEnabled(!codes.isEmpty());
}

} // namespace palvero
