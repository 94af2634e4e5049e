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
class DocumentEditorViewModel;

/// The rules of a document line's number fields: the quantity with at least one decimal, the
/// price, VAT and discount with exactly two; a point as the only decimal separator (a comma is
/// refused, never read as another amount).
NumberRule documentQuantityRule();
NumberRule documentPriceRule();

/// The editor of one line of a sales document. It is bound to a line key; `bind` moves it to
/// another line and writes every field from that line, so after a removal, a reload or a save
/// each row shows the line now at its place. Edits go straight into the model's line.
class DocumentItemEditor final : public QFrame {
    Q_OBJECT
public:
    DocumentItemEditor(DocumentEditorViewModel &model, QWidget *parent = nullptr);

    quint64 key() const { return _key; }
    /// Binds the row to `key` (writing its fields only when the key changes, or `force`).
    void bind(quint64 key, bool force = false);
    /// The line number, the remove button, lock, price columns and the texts' language.
    void place(int index, bool removable, bool locked, const AppLocalizations &texts);
    /// The unit drop-down from the model's units and the line's unit.
    void refreshUnits();

private:
    void writeFields();

    DocumentEditorViewModel &_model;
    quint64 _key = 0;
    SalesLineFields _fields;
};

} // namespace palvero
