#pragma once

#include "mervane_shared/models/accounting_sepa_batch.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace palvero {

class LabelledField;

/// Edits the header of a payment batch; the page sends the result. Banking data stays free text.
class SepaBatchDialog final : public QDialog {
    Q_OBJECT
public:
    SepaBatchDialog(std::optional<mervane_shared::AccountingSepaBatch> existing,
                    QList<mervane_shared::PaymentAccount> accounts, QDateTime now, QWidget *parent = nullptr);

    const SepaBatchForm &form() const { return _form; }
    const std::optional<mervane_shared::AccountingSepaBatch> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    std::optional<mervane_shared::AccountingSepaBatch> _existing;
    SepaBatchForm _form;
    std::optional<mervane_shared::AccountingSepaBatch> _result;
    QComboBox *_type;
    QComboBox *_status;
    QComboBox *_account;
    QLineEdit *_executionDate;
    QLineEdit *_messageId;
    LabelledField *_executionField;
};

/// Edits one item of the batch the page has selected; the page sends the result.
class SepaItemDialog final : public QDialog {
    Q_OBJECT
public:
    SepaItemDialog(std::optional<mervane_shared::AccountingSepaBatchItem> existing, QString batchId,
                   QWidget *parent = nullptr);

    const std::optional<mervane_shared::AccountingSepaBatchItem> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    std::optional<mervane_shared::AccountingSepaBatchItem> _existing;
    QString _batchId;
    std::optional<mervane_shared::AccountingSepaBatchItem> _result;
    QList<std::pair<QLineEdit *, QString SepaItemForm::*>> _fields;
    LabelledField *_amountField;
    LabelledField *_currencyField;
    QLineEdit *_amount;
    QLineEdit *_currency;
};

/// Open the dialogs over the window of `anchor`; a click beside them closes them without a result.
QCoro::Task<std::optional<mervane_shared::AccountingSepaBatch>> showSepaBatchDialog(
    QWidget *anchor, std::optional<mervane_shared::AccountingSepaBatch> existing,
    QList<mervane_shared::PaymentAccount> accounts, QDateTime now);
QCoro::Task<std::optional<mervane_shared::AccountingSepaBatchItem>> showSepaItemDialog(
    QWidget *anchor, std::optional<mervane_shared::AccountingSepaBatchItem> existing, QString batchId);

} // namespace palvero
