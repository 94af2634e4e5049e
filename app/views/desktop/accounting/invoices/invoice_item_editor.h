#pragma once

#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include <QtWidgets/QFrame>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace palvero {

class AppLocalizations;
class InvoiceEditorViewModel;

/// Reads a number field's text: "," counts as ".", blanks around it are allowed; none for
/// anything else (empty, letters, thousands separators, infinities).
std::optional<double> readNumberField(const QString &text);
/// The start text of a number field: a point and at least one decimal (1 as "1.0").
QString numberFieldText(double value);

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
