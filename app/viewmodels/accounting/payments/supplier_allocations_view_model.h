#pragma once

#include "api/api.h"
#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/supplier_payment_allocation.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;

/**
 * The allocations of one supplier payment to that supplier's final purchase documents. Loads
 * the allocations, then the documents, and replaces both lists only when both arrived; saves
 * one allocation per chosen document and removes one by its document id, reloading after
 * each. It checks no sums: the backend refuses what does not fit. Nothing is applied once the
 * model is gone.
 */
class SupplierAllocationsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    SupplierAllocationsViewModel(Api &api, RecordLanguage language, QString companyId, QString paymentId,
                                 QString supplierId, QObject *parent = nullptr);

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const QList<mervane_shared::SupplierPaymentAllocation> &allocations() const { return _allocations; }
    const QList<mervane_shared::PurchaseDocumentListRow> &documents() const { return _documents; }
    const std::optional<QString> &chosenDocumentId() const { return _chosen; }
    const QString &amountText() const { return _amount; }
    const RecordLanguage &language() const { return _language; }

    void choose(std::optional<QString> documentId);
    void setAmountText(const QString &text) { _amount = text; }

    QCoro::Task<> reload();
    QCoro::Task<> upsert();
    QCoro::Task<> remove(QString documentId);

    /// The title of an allocation's tile: the label of its offered document, else its document id.
    QString allocationTitle(const mervane_shared::SupplierPaymentAllocation &allocation) const;

    /// Number and issue date joined by " · ", the present ones; the id when neither is there.
    static QString docLabel(const mervane_shared::PurchaseDocumentListRow &document);
    /// The shortest text that reads back as `amount`, always with a decimal point (100.0, 12.5).
    static QString amountLabel(double amount);

private:
    /// One request and, when it succeeds, the reload; the busy flag is set throughout.
    QCoro::Task<> change(HttpVerb verb, QString path, Json body);
    QCoro::Task<> load();

    Api &_api;
    RecordLanguage _language;
    QString _companyId;
    QString _paymentId;
    QString _supplierId;
    bool _busy = false;
    std::optional<QString> _error;
    QList<mervane_shared::SupplierPaymentAllocation> _allocations;
    QList<mervane_shared::PurchaseDocumentListRow> _documents;
    std::optional<QString> _chosen;
    QString _amount;
};

} // namespace palvero
