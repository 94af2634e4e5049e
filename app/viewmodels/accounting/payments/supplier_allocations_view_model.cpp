/*
 * Holds the state behind a dialog that assigns one supplier payment to purchase documents. upsert
 * and remove each build a JSON body and hand it to change, which sends it and then runs load;
 * reload runs load alone. load throws on failure, and its two callers turn the exception into
 * _error. Both callers also set _busy and notify before the first request, then notify again at
 * the end. Every continuation after a wait must confirm that the model still exists before it
 * touches a member.
 */
#include "viewmodels/accounting/payments/supplier_allocations_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/payment_endpoints.h"
#include "toolkit/mounted.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include <algorithm>

namespace palvero {

using mervane_shared::PurchaseDocumentListRow;
using mervane_shared::SupplierPaymentAllocation;

namespace supplier_allocations_local {

// The comparison is exact and case-sensitive. A document of another type never enters _documents,
// so an allocation to it is titled with its bare document id.
bool offeredType(const QString &docType)
{
    return docType == QLatin1String("supplier_invoice") || docType == QLatin1String("supplier_credit_note") ||
           docType == QLatin1String("expense");
}

} // namespace supplier_allocations_local

// Sends no request: both lists stay empty until reload is called. The Api is held by reference and
// must outlive the model.
SupplierAllocationsViewModel::SupplierAllocationsViewModel(Api &api, RecordLanguage language, QString companyId,
                                                           QString paymentId, QString supplierId, QObject *parent)
    : ChangeNotifier(parent),
      _api(api),
      _language(std::move(language)),
      _companyId(std::move(companyId)),
      _paymentId(std::move(paymentId)),
      _supplierId(std::move(supplierId))
{
}

// Accepts an id without checking it against _documents; the next load drops one that is not
// offered. Unlike setAmountText, this notifies the listeners.
void SupplierAllocationsViewModel::choose(std::optional<QString> documentId)
{
    _chosen = std::move(documentId);
    notifyListeners();
}

QString SupplierAllocationsViewModel::docLabel(const PurchaseDocumentListRow &document)
{
    QStringList parts;
    // Trimming makes a number of spaces count as missing, so the label never starts with a bare
    // separator.
    const QString number = document.number.value_or(QString()).trimmed();
    const QString issued = document.issuedDate.value_or(QString()).trimmed();
    if (!number.isEmpty())
        parts.append(number);
    if (!issued.isEmpty())
        parts.append(issued);
    return parts.isEmpty() ? document.id : parts.join(QStringLiteral(" · "));
}

QString SupplierAllocationsViewModel::amountLabel(double amount)
{
    // The JSON writer's shortest round-trip form keeps ".0" on whole values.
    return QString::fromStdString(Json(amount).dump());
}

QString SupplierAllocationsViewModel::allocationTitle(const SupplierPaymentAllocation &allocation) const
{
    for (const PurchaseDocumentListRow &document : _documents) {
        if (document.id == allocation.purchaseDocumentId)
            return docLabel(document);
    }
    return allocation.purchaseDocumentId;
}

// Leaves _busy and _error to the callers and lets exceptions pass through to them. It also returns
// normally when the model has gone, so a caller has to make its own mounted check afterwards.
QCoro::Task<> SupplierAllocationsViewModel::load()
{
    using namespace supplier_allocations_local;
    const QString allocationsPath = QueryEncoder::withQuery(
        supplierAllocationsListPath(),
        {{QStringLiteral("company_id"), _companyId}, {QStringLiteral("payment_id"), _paymentId}});
    // The limit applies before the type filter below, so fewer than 200 documents may be offered
    // even when the reply is full.
    const QString documentsPath = QueryEncoder::withQuery(purchaseDocumentsListPath(),
                                                          {{QStringLiteral("company_id"), _companyId},
                                                           {QStringLiteral("supplier_id"), _supplierId},
                                                           {QStringLiteral("status"), QStringLiteral("final")},
                                                           {QStringLiteral("limit"), QStringLiteral("200")}});
    // Created before the first suspension, while the model surely exists. The check after each
    // wait must come before the next use of a member, _api included.
    Mounted mounted(this);
    auto allocationsRequest = _api.get(allocationsPath);
    const ApiReply allocationsReply = co_await expectStatus(std::move(allocationsRequest));
    if (!mounted)
        co_return;
    auto documentsRequest = _api.get(documentsPath);
    const ApiReply documentsReply = co_await expectStatus(std::move(documentsRequest));
    if (!mounted)
        co_return;
    // Decoding goes into local lists, so a throw halfway leaves the lists on display unchanged.
    QList<SupplierPaymentAllocation> allocations;
    for (const Json &entry : decodeRecordList(allocationsReply, QStringLiteral("allocations"))) {
        std::optional<SupplierPaymentAllocation> read = SupplierPaymentAllocation::fromJson(entry);
        if (!read)
            throw AccountingJsonError(QStringLiteral("An allocation could not be read"));
        allocations.append(std::move(*read));
    }
    QList<PurchaseDocumentListRow> documents;
    for (const Json &entry : decodeRecordList(documentsReply, QStringLiteral("documents"))) {
        std::optional<PurchaseDocumentListRow> read = PurchaseDocumentListRow::fromJson(entry);
        // One unreadable entry fails the whole load. The type filter comes after this test, so
        // that holds for documents that would not be offered too.
        if (!read)
            throw AccountingJsonError(QStringLiteral("A purchase document could not be read"));
        if (offeredType(read->docType))
            documents.append(std::move(*read));
    }
    // No suspension lies between the two assignments, so the allocations and the documents they
    // refer to change together.
    _allocations = std::move(allocations);
    _documents = std::move(documents);
    // A choice no longer offered would show as "no document" yet still be sent by Save.
    const QString chosen = _chosen.value_or(QString()).trimmed();
    if (!chosen.isEmpty() && std::none_of(_documents.cbegin(), _documents.cend(), [&chosen](const PurchaseDocumentListRow &d) {
            return d.id == chosen;
        }))
        _chosen.reset();
}

QCoro::Task<> SupplierAllocationsViewModel::reload()
{
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    // Holding the exception lets success and failure share the mounted check below; writing _error
    // inside the handler would touch a model that may be gone.
    std::exception_ptr failure;
    try {
        co_await load();
    } catch (...) { // becomes the dialog's error text below
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    _busy = false;
    notifyListeners();
}

QCoro::Task<> SupplierAllocationsViewModel::upsert()
{
    const QString documentId = _chosen.value_or(QString()).trimmed();
    const std::optional<Json> amount = readTransferAmount(_amount);
    // A missing document and an amount that does not read, such as "12,5" with its comma, give the
    // same message. No request is sent and _busy is not changed.
    if (documentId.isEmpty() || !amount) {
        _error = _language.pick(QStringLiteral("Pflichtfeld"), QStringLiteral("Required"));
        notifyListeners();
        co_return;
    }
    SupplierPaymentAllocation allocation;
    allocation.paymentId = _paymentId;
    allocation.purchaseDocumentId = documentId;
    // The amount may be a whole or a decimal JSON number; both become a double here, so "100" is
    // stored as 100.0.
    allocation.amount = amount->get<double>();
    Json body = Json::object();
    body["company_id"] = _companyId.toStdString();
    body["allocation"] = allocation.toJson();
    co_await change(HttpVerb::Post, supplierAllocationsUpsertPath(), std::move(body));
}

// The id is taken by value, so it stays valid even if the caller passed one from _allocations,
// which load replaces.
QCoro::Task<> SupplierAllocationsViewModel::remove(QString documentId)
{
    Json body = Json::object();
    body["company_id"] = _companyId.toStdString();
    body["payment_id"] = _paymentId.toStdString();
    body["purchase_document_id"] = documentId.toStdString();
    co_await change(HttpVerb::Delete, supplierAllocationsDeletePath(), std::move(body));
}

QCoro::Task<> SupplierAllocationsViewModel::change(HttpVerb verb, QString path, Json body)
{
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        auto request = _api.send(verb, path, std::move(body));
        co_await expectStatus(std::move(request));
        if (!mounted)
            co_return;
        // Post is the verb of upsert. The amount is cleared once the server has accepted it and
        // before the reload, so a failing reload does not leave it ready to be sent twice. A
        // removal keeps a half-typed amount.
        if (verb == HttpVerb::Post)
            _amount.clear();
        // A failure here is reported like a failed request although the change itself went
        // through; the lists then still show the earlier state.
        co_await load();
    } catch (...) { // becomes the dialog's error text below
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    _busy = false;
    notifyListeners();
}

} // namespace palvero
