#pragma once

#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/purchase_document.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace palvero {

/// The modal dialog that edits one line of a purchase document (a new one too). It closes
/// accepted with the line once its fields read, and keeps them open with the reason otherwise.
class PurchaseItemDialog final : public QDialog {
    Q_OBJECT
public:
    /// `units` are offered in their order; a line whose unit is not among them keeps it.
    PurchaseItemDialog(RecordLanguage language, QList<mervane_shared::AccountingUnit> units,
                       std::optional<mervane_shared::PurchaseDocumentItem> line, int position, QWidget *parent = nullptr);

    const std::optional<mervane_shared::PurchaseDocumentItem> &result() const { return _result; }
    void submit();

    /// Opens the dialog over the window of `anchor`; a click beside it does not close it.
    static QCoro::Task<std::optional<mervane_shared::PurchaseDocumentItem>>
    edit(QWidget *anchor, RecordLanguage language, QList<mervane_shared::AccountingUnit> units,
         std::optional<mervane_shared::PurchaseDocumentItem> line, int position);

private:
    RecordLanguage _language;
    std::optional<mervane_shared::PurchaseDocumentItem> _line;
    int _position;
    std::optional<QString> _unit;
    std::optional<mervane_shared::PurchaseDocumentItem> _result;

    QLabel *_error;
    QLineEdit *_name;
    QPlainTextEdit *_description;
    QLineEdit *_quantity;
    QComboBox *_unitChoice;
    QLineEdit *_price;
    QLineEdit *_discount;
    QLineEdit *_vat;
};

} // namespace palvero
