#pragma once

// The payments page and its dialog, without widgets.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_payment.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountNameIndex;
struct RecordPageParams;

/// The list query after "company_id": "direction", "limit" 200 and, while the filter holds an
/// id, "payment_account_id" trimmed.
QueryEncoder::Params paymentListQuery(mervane_shared::AccountingPaymentDirection direction,
                                      const std::optional<QString> &accountFilter);
/// Payments of one direction with the payment accounts and the suppliers as lookups, in that
/// order; `accountFilter` is read at each load.
RecordPageParams paymentPageParams(RecordLanguage language, mervane_shared::AccountingPaymentDirection direction,
                                   std::function<std::optional<QString>()> accountFilter);

/// Supplier names by id, built once per lookup load. The first supplier of an id wins.
class SupplierNameIndex final {
public:
    void rebuild(const QList<Json> &suppliers);
    /// "—" for no id, else the supplier's display name trimmed, else the id itself.
    QString nameOf(const QString &id) const;

private:
    QHash<QString, QString> _names;
};

/// The table's cells before the actions: paid at, amount, currency, account, method,
/// counterparty, reference, fee.
QStringList paymentCells(const Json &payment, const AccountNameIndex &accounts, const SupplierNameIndex &suppliers);

/// The payment and supplier ids the allocations dialog opens with, for an outgoing payment
/// with an id and a supplier; none otherwise. The supplier id is trimmed, the payment id as stored.
struct AllocationTarget {
    QString paymentId;
    QString supplierId;
};
std::optional<AllocationTarget> allocationTargetOf(mervane_shared::AccountingPaymentDirection direction,
                                                   const Json &payment);
/// Whether a row shows the allocations button: outgoing, with a supplier that is not blank.
bool showsAllocations(mervane_shared::AccountingPaymentDirection direction, const Json &payment);

/// The dialog's fields. Ids that name no loaded account or supplier are kept as they are.
struct PaymentForm {
    QString paidAt;
    QString amount;
    QString currency;
    QString paymentMethod;
    QString reference;
    QString note;
    QString feeAmount;
    QString customerId;
    /// Follows the supplier choice; not shown.
    QString supplierIdText;
    QString externalId;
    QString counterpartyName;
    QString counterpartyIban;
    QString counterpartyBic;
    QString endToEndId;
    std::optional<QString> accountId;
    std::optional<QString> supplierId;
};

PaymentForm initialPaymentForm(const std::optional<mervane_shared::AccountingPayment> &existing, QDate today);

/// What the save button makes of the form: the payment, or none (the dialog stays open). A fee
/// that is typed but does not read stops the save with `feeInvalid`; a paid-at date or amount
/// that does not read stops it without a message.
/// A payment's amount as typed: plain digits with a point, above zero (the server takes no
/// other); none otherwise.
std::optional<Json> readPaymentAmount(const QString &text);
/// A payment's fee as typed: the same, zero allowed.
std::optional<Json> readPaymentFee(const QString &text);

struct PaymentSave {
    std::optional<mervane_shared::AccountingPayment> payment;
    bool feeInvalid = false;
};
PaymentSave paymentFromForm(const std::optional<mervane_shared::AccountingPayment> &existing,
                            mervane_shared::AccountingPaymentDirection direction, const PaymentForm &form);

} // namespace palvero
