/*
 * Connects the input fields of one invoice line with the model. The constructor fills the fields
 * from the line, then wires them so that later edits and the remove button act on the model
 * through the line's key. The owner calls `place` when position, language or shading changes, and
 * `refreshUnits` when the units do.
 */
#include "views/desktop/accounting/invoices/invoice_item_editor.h"

#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>


namespace palvero {

using mervane_shared::InvoiceItem;

NumberRule invoiceLineNumberRule()
{
    return NumberRule::shortest();
}

namespace {

// Returns null once the line is gone. Use the pointer right away, as a change to the model's lines
// may invalidate it.
const InvoiceItem *lineOf(const InvoiceEditorViewModel &model, quint64 key)
{
    for (const InvoiceLine &line : model.lines()) {
        if (line.key == key)
            return &line.item;
    }
    return nullptr;
}

} // namespace

InvoiceItemEditor::InvoiceItemEditor(InvoiceEditorViewModel &model, quint64 key, QWidget *parent)
    : QFrame(parent), _model(model), _key(key), _fields(buildSalesLineFields(this, LineIcon::close, 14, invoiceLineNumberRule(), invoiceLineNumberRule()))
{
    setObjectName(QStringLiteral("invoiceItemEditor"));
    setAutoFillBackground(true);
    // A key without a line shows a default item instead of failing.
    const InvoiceItem item = lineOf(model, key) ? *lineOf(model, key) : InvoiceItem{};
    _fields.grid->setContentsMargins(8, 6, 8, 6);
    _fields.name->setText(item.name);
    _fields.quantity->setValue(item.quantity);
    _fields.price->setValue(item.unitPriceNet);
    _fields.vat->setValue(item.vatRate);
    _fields.discount->setValue(item.discountPercent);
    _fields.description->setPlainText(item.description.value_or(QString()));
    _fields.description->setTabChangesFocus(true);

    // Connected after the fields are filled, so the initial values are not written back as edits.
    connectSalesLineFields<InvoiceItem>(
        _fields, this, [this](const std::function<void(InvoiceItem &)> &change) { _model.editLine(_key, change); });
    connect(_fields.remove, &QToolButton::clicked, this, [this] { _model.removeLine(_key); });
    refreshUnits();
}

// The shading shows only because the constructor turned on `setAutoFillBackground`.
void InvoiceItemEditor::place(int index, bool removable, const AppLocalizations &texts, bool shaded)
{
    placeSalesLineFields(_fields, index, texts);
    _fields.remove->setEnabled(removable);
    setBackgroundRole(shaded ? QPalette::AlternateBase : QPalette::Base);
}

// A missing line or unit selects the empty string, and without any codes the drop-down is
// disabled.
void InvoiceItemEditor::refreshUnits()
{
    const QStringList codes = salesUnitCodes(_model.units());
    const InvoiceItem *line = lineOf(_model, _key);
    setSalesUnitChoice(_fields.unit, codes, line && line->unit ? line->unit->trimmed() : QString());
    _fields.unit->setEnabled(!codes.isEmpty());
}

} // namespace palvero
