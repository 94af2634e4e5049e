/*
 * Edits one line of a sales document in a row of fields. The row stores just the key of its line:
 * changes by the user go through the connected handlers into the model's line of that key, and
 * bind fills the fields from it in the other direction. What depends on place, lock and document
 * kind is set by place, which can be renewed while the key stays.
 */
#include "views/desktop/accounting/documents/document_item_editor.h"

#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_item_editor.h"
#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>


namespace palvero {

using mervane_shared::AccountingDocumentItem;

NumberRule documentQuantityRule()
{
    return NumberRule::shortest().withComma(false);
}

NumberRule documentPriceRule()
{
    return NumberRule::fixed(2).withComma(false);
}

DocumentItemEditor::DocumentItemEditor(DocumentEditorViewModel &model, QWidget *parent)
    : QFrame(parent), _model(model), _fields(buildSalesLineFields(this, LineIcon::deleteBin, 20, documentQuantityRule(), documentPriceRule()))
{
    setObjectName(QStringLiteral("documentItemEditor"));
    _fields.grid->setContentsMargins(8, 4, 8, 4);
    _fields.grid->setVerticalSpacing(4);
    // The handler reads _key when an edit happens, so after bind the same connection changes the
    // new line.
    connectSalesLineFields<AccountingDocumentItem>(
        _fields, this,
        [this](const std::function<void(AccountingDocumentItem &)> &change) { _model.editLine(_key, change); });
    // The model removes by place, so the key is looked up at the click: with keys 7, 9, 12 and
    // this row on 9, index 1 is removed.
    connect(_fields.remove, &QToolButton::clicked, this,
            [this] { _model.removeItem(int(_model.lineKeys().indexOf(_key))); });
}

void DocumentItemEditor::bind(quint64 key, bool force)
{
    // Rewriting the fields of an unchanged line would disturb the cursor of someone typing; force
    // is for a line whose content was replaced under the same key.
    if (key == _key && !force)
        return;
    _key = key;
    writeFields();
}

void DocumentItemEditor::writeFields()
{
    // A key the model does not know gives an empty line instead of a null access.
    const AccountingDocumentItem item = _model.line(_key) ? *_model.line(_key) : AccountingDocumentItem{};
    // QPlainTextEdit emits textChanged for setPlainText too, so without the blocker filling the
    // field would count as an edit.
    const QSignalBlocker quiet(_fields.description);
    _fields.name->setText(item.name);
    _fields.quantity->setValue(item.quantity);
    _fields.price->setValue(item.unitPriceNet);
    _fields.vat->setValue(item.vatRate);
    _fields.discount->setValue(item.discountPercent);
    _fields.description->setPlainText(item.description.value_or(QString()));
    refreshUnits();
}

void DocumentItemEditor::place(int index, bool removable, bool locked, const AppLocalizations &texts)
{
    placeSalesLineFields(_fields, index, texts);
    const bool prices = !_model.isDeliveryNote();
    _fields.price->setVisible(prices);
    _fields.vat->setVisible(prices);
    _fields.discount->setVisible(prices);
    for (QWidget *field : std::initializer_list<QWidget *>{_fields.name, _fields.quantity, _fields.price, _fields.vat,
                                                            _fields.discount, _fields.description})
        field->setEnabled(!locked);
    _fields.unit->setEnabled(!locked);
    _fields.remove->setEnabled(!locked && removable);
}

void DocumentItemEditor::refreshUnits()
{
    const AccountingDocumentItem *line = _model.line(_key);
    setSalesUnitChoice(_fields.unit, salesUnitCodes(_model.units()),
                       line && line->unit ? line->unit->trimmed() : QString());
}

} // namespace palvero
