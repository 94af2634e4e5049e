#pragma once

#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include <QtWidgets/QFrame>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

#include "toolkit/number_rule.h"

namespace palvero {

class AppLocalizations;
class InvoiceEditorViewModel;

/// The rule of an invoice line's number fields: a point and at least one decimal (1 as "1.0"),
/// "," read as ".", any sign.
NumberRule invoiceLineNumberRule();

/// The editor of one invoice line, bound to the line's key: removing another line leaves its
/// texts alone. Edits go straight into the model's line; only `refresh` writes the fields.
class InvoiceItemEditor final : public QFrame {
    Q_OBJECT
public:
    InvoiceItemEditor(InvoiceEditorViewModel &model, quint64 key, QWidget *parent = nullptr);

    quint64 key() const { return _key; }
    /// The line number (index + 1), the remove button, the units and the texts' language.
    void place(int index, bool removable, const AppLocalizations &texts, bool shaded);
    /// The unit drop-down from the model's units and the line's unit.
    void refreshUnits();

private:

    InvoiceEditorViewModel &_model;
    quint64 _key;
    SalesLineFields _fields;
};

} // namespace palvero
