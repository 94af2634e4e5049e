#pragma once

#include "mervane_shared/models/payment_term.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace palvero {

/// Enters a new payment term or changes one; English only. Save checks the typed numbers and
/// reports a missing name or an unreadable count as a transient message.
class PaymentTermDialog final : public QDialog {
    Q_OBJECT
public:
    /// Shows a transient message.
    using Notify = std::function<void(const QString &)>;

    PaymentTermDialog(std::optional<mervane_shared::PaymentTerm> existing, Notify notify, QWidget *parent = nullptr);

    /// The term of a successful save; none before or when cancelled.
    const std::optional<mervane_shared::PaymentTerm> &result() const { return _result; }
    void submit();

private:
    std::optional<mervane_shared::PaymentTerm> _existing;
    Notify _notify;
    std::optional<mervane_shared::PaymentTerm> _result;
    QLineEdit *_name;
    QLineEdit *_daysNet;
    QLineEdit *_discountPercent;
    QLineEdit *_discountDays;
    QPlainTextEdit *_textTemplate;
    QCheckBox *_default;
    QCheckBox *_active;
};

QCoro::Task<std::optional<mervane_shared::PaymentTerm>> showPaymentTermDialog(
    QWidget *anchor, std::optional<mervane_shared::PaymentTerm> existing, PaymentTermDialog::Notify notify);

} // namespace palvero
