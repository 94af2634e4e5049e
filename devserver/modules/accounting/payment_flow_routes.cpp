// Payments in and out, their allocations to supplier documents, and bank statement lines,
// kept as JSON documents (document_store.h). Allocations are summed in exact cents: neither a
// payment nor a document may carry more allocated than its own amount. A payment or statement
// line that a reconciliation matched cannot be deleted. The list of statement lines is served
// with the reporting figures that rest on it.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace devserver::accounting_payment_flows {

using accounting::bodyObject;
using accounting::managedCompanyOfBody;
using accounting::managedCompanyOfQuery;
using accounting::memberCompanyOfQuery;
using accounting::utcNowText;
using accounting_store::DocumentStore;
using accounting_store::textOf;
using accounting_store::ExactAmount;

namespace {

// Every store made here goes through store.db(), the same database the handlers open their
// transactions on, so writes to several collections inside one transaction stand or fall together.
DocumentStore collectionOf(Store &store, const char *name)
{
    return DocumentStore(store.db(), QString::fromLatin1(name));
}

DocumentStore payments(Store &store)
{
    return collectionOf(store, "payments");
}

DocumentStore allocations(Store &store)
{
    return collectionOf(store, "supplier-payment-allocations");
}

DocumentStore bankLines(Store &store)
{
    return collectionOf(store, "bank-transactions");
}

// An absent or empty limit gives 200. Anything else must parse in full: "0", "1001" and "ten" are
// refused rather than clamped, so the caller learns of the mistake.
int listLimit(const ApiCall &call)
{
    const QString text = call.query("limit");
    if (text.isEmpty())
        return 200;
    bool ok = false;
    const int limit = text.toInt(&ok);
    if (!ok || limit < 1 || limit > 1000)
        badRequest("limit", "must be a whole number from 1 to 1000");
    return limit;
}

/// Whether a reconciliation matched a line or payment: `key` is "bank_transaction_id" or "payment_id".
bool matched(Store &store, const QString &companyId, const char *key, const QString &id)
{
    // Reads all matches of the company and compares one key, so the cost grows with the number of
    // matches. The delete handlers ask this before they open their transaction.
    const QList<Json> matches = collectionOf(store, "bank-reconciliation-matches").list(companyId);
    return std::any_of(matches.begin(), matches.end(), [&](const Json &match) { return textOf(match, key) == id; });
}

/// The payment's allocations.
QList<Json> allocationsOf(Store &store, const QString &companyId, const QString &paymentId)
{
    // There is no lookup by payment: the company's allocations are all read and filtered here. An
    // unknown payment gives an empty list, which updatePayment takes as "nothing allocated".
    QList<Json> list;
    for (Json &allocation : allocations(store).list(companyId)) {
        if (textOf(allocation, "payment_id") == paymentId)
            list.append(std::move(allocation));
    }
    return list;
}

// Amounts are compared and summed as whole cents. As doubles 0.10 + 0.20 comes out slightly above
// 0.30 and would break a limit of 0.30; as cents it is 10 + 20 = 30.
qint64 cents(const Json &value)
{
    return accounting_postings::centsOf(value);
}

/// Books the payment as it stands now; the caller holds the transaction.
void repostPayment(Store &store, const QString &companyId, const QString &paymentId)
{
    accounting_postings::repostPayment(store, companyId, paymentId);
}

// ---- payments

void checkPayment(Store &store, const QString &companyId, const Json &payment)
{
    // Runs on the client's record before anything is stored, for a create as for an update. It
    // relies on badRequest not returning: the later steps use what the earlier ones established,
    // such as a direction that is in or out.
    const QString direction = textOf(payment, "direction");
    if (direction != QLatin1String("in") && direction != QLatin1String("out"))
        badRequest("direction", "must be in or out");
    // The amount has to be there and be a number, while the fee may be missing or null. Both types
    // are settled before the range checks below read the values.
    const auto amount = payment.find("amount");
    if (amount == payment.end() || !amount->is_number())
        badRequest("amount", "must be a number");
    const auto fee = payment.find("fee_amount");
    if (fee != payment.end() && !fee->is_null() && !fee->is_number())
        badRequest("fee_amount", "must be a number");
    requireAtLeast(payment, "amount", 0, true);
    requireAtLeast(payment, "fee_amount", 0);
    // The account is optional, but one that is named must exist in this company.
    const QString account = textOf(payment, "payment_account_id");
    if (!account.isEmpty() && !collectionOf(store, "payment-accounts").get(companyId, account))
        badRequest("payment_account_id", "names no payment account of this company");
    // A supplier is looked up for outgoing money and a customer for incoming money. An empty id
    // passes, because a payment may have neither, like the rent payment in the demo data.
    const QString supplier = textOf(payment, "supplier_id");
    if (direction == QLatin1String("out") && !supplier.isEmpty() && !collectionOf(store, "suppliers").get(companyId, supplier))
        badRequest("supplier_id", "names no supplier of this company");
    const QString customer = textOf(payment, "customer_id");
    if (direction == QLatin1String("in") && !customer.isEmpty() && !collectionOf(store, "customers").get(companyId, customer))
        badRequest("customer_id", "names no customer of this company");
    // Only the first ten characters are parsed, so "2026-03-05T14:30:00" is judged by
    // "2026-03-05". A payment without the key passes; an empty text does not, since it gives no
    // valid date.
    if (payment.contains("paid_at") && !QDate::fromString(textOf(payment, "paid_at").left(10), Qt::ISODate).isValid())
        badRequest("paid_at", "must be an ISO-8601 date or date-time");
}

Json listPayments(const ApiCall &call)
{
    const QString companyId = memberCompanyOfQuery(call);
    // The direction is only compared, not checked: a value other than in or out matches no payment
    // that passed checkPayment and so yields an empty list.
    const QString direction = call.requiredQuery("direction");
    const QString account = call.query("payment_account_id");
    const int limit = listLimit(call);
    QList<Json> rows;
    for (Json &payment : payments(call.store).list(companyId)) {
        // An empty payment_account_id means no filter, so payments of every account come through.
        if (textOf(payment, "direction") == direction && (account.isEmpty() || textOf(payment, "payment_account_id") == account))
            rows.append(std::move(payment));
    }
    // Newest first; ISO texts of one form sort as they read.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Json &a, const Json &b) { return textOf(a, "paid_at") > textOf(b, "paid_at"); });
    Json list = Json::array();
    // The cut comes after the sort, so a limit drops the oldest payments: of three paid on the
    // 1st, 2nd and 3rd, a limit of 2 leaves the 3rd and the 2nd.
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
        list.push_back(std::move(rows[i]));
    return {{"payments", std::move(list)}};
}

Json createPayment(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    Json payment = bodyObject(call.body, "payment");
    checkPayment(call.store, companyId, payment);
    // Only a reconciliation links a payment to a statement line.
    payment.erase("bank_transaction_id");
    // Set after the client's record was taken over, so that an id, company or creation time it may
    // have sent is overwritten.
    payment["id"] = str(newId());
    payment["company_id"] = str(companyId);
    payment["created_at"] = utcNowText();
    // The payment has to be stored before it is booked, because repostPayment is given only its
    // id. One transaction around both keeps a payment from being stored without its booking if the
    // second step throws.
    call.store.db().transaction([&] {
        payments(call.store).put(companyId, textOf(payment, "id"), payment);
        repostPayment(call.store, companyId, textOf(payment, "id"));
    });
    return payment;
}

Json updatePayment(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_id");
    // The stored payment is needed beyond the 404: it supplies the server's fields and is what the
    // allocation rules below compare the new record with.
    const std::optional<Json> stored = payments(call.store).get(companyId, id);
    if (!stored)
        throw ApiFailure(404, "Payment not found");
    // The sent record replaces the stored one as a whole. A field the client leaves out is gone
    // afterwards, except for those copied back from the stored payment below.
    Json payment = bodyObject(call.body, "payment");
    checkPayment(call.store, companyId, payment);
    payment["id"] = (*stored)["id"];
    payment["company_id"] = (*stored)["company_id"];
    // The client never sends these; an edit must not unlink a matched payment.
    for (const char *key : {"bank_transaction_id", "created_at"}) {
        // Erased first, then copied if stored: a key the stored payment lacks stays absent even
        // when the client sent one.
        payment.erase(key);
        if (const auto it = stored->find(key); it != stored->end())
            payment[key] = *it;
    }
    // The allocations stand as they were checked: against this supplier, this direction and at
    // most this amount.
    const QList<Json> allocated = allocationsOf(call.store, companyId, id);
    // Without allocations the supplier, direction and amount may change freely. With them,
    // upsertAllocation's checks have to stay true, and they were made against the stored values.
    if (!allocated.isEmpty()) {
        if (textOf(payment, "direction") != textOf(*stored, "direction") ||
            textOf(payment, "supplier_id") != textOf(*stored, "supplier_id"))
            throw ApiFailure(409, "Die Zahlung hat Zuordnungen: Lieferant und Richtung bleiben");
        // Allocations of 600.00 and 400.00 add up to 100000 cents, so a new amount of 999.99
        // (99999 cents) is refused and 1000.00 passes.
        qint64 total = 0;
        for (const Json &allocation : allocated)
            total += std::llabs(cents(allocation.value("amount", Json(0))));
        if (cents(payment["amount"]) < total)
            throw ApiFailure(409, "Der Betrag liegt unter den Zuordnungen der Zahlung");
    }
    // The same order as on creation: store first, then book by id, so that the booking sees the
    // new record.
    call.store.db().transaction([&] {
        payments(call.store).put(companyId, id, payment);
        repostPayment(call.store, companyId, id);
    });
    return payment;
}

Json deletePayment(const ApiCall &call)
{
    const QString companyId = managedCompanyOfQuery(call);
    const QString id = call.requiredQuery("payment_id");
    // Existence is checked before the match, so an unknown id answers 404 and a matched payment
    // 409.
    if (!payments(call.store).get(companyId, id))
        throw ApiFailure(404, "Payment not found");
    if (matched(call.store, companyId, "payment_id", id))
        throw ApiFailure(409, "Die Zahlung ist in einem Bankabgleich zugeordnet");
    // Allocations, payment and booking go together. An allocation left behind would still count
    // against its document in upsertAllocation, which sums by document id without asking whether
    // the payment exists.
    call.store.db().transaction([&] {
        DocumentStore allocated = allocations(call.store);
        for (const Json &allocation : allocated.list(companyId)) {
            if (textOf(allocation, "payment_id") == id)
                allocated.remove(companyId, textOf(allocation, "id"));
        }
        payments(call.store).remove(companyId, id);
        // Without the payment its posting goes and the invoices it settled owe again.
        repostPayment(call.store, companyId, id);
    });
    return {{"ok", true}};
}

// ---- supplier payment allocations

Json listAllocations(const ApiCall &call)
{
    const QString companyId = memberCompanyOfQuery(call);
    // A payment id that exists nowhere gives an empty list, not a 404.
    const QString paymentId = call.requiredQuery("payment_id");
    Json list = Json::array();
    for (Json &allocation : allocations(call.store).list(companyId)) {
        if (textOf(allocation, "payment_id") == paymentId)
            list.push_back(std::move(allocation));
    }
    return {{"allocations", std::move(list)}};
}

// The purchase document types that may take a share of a payment; upsertAllocation refuses any
// other.
bool allocatableType(const QString &docType)
{
    return docType == QLatin1String("supplier_invoice") || docType == QLatin1String("supplier_credit_note") ||
           docType == QLatin1String("expense");
}

// A payment and a document share one allocation: sending the pair again changes its amount instead
// of adding a second one. All limits are checked before the transaction starts.
Json upsertAllocation(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const Json sent = bodyObject(call.body, "allocation");
    const QString paymentId = textOf(sent, "payment_id");
    const QString documentId = textOf(sent, "purchase_document_id");
    const auto amountValue = sent.find("amount");
    if (amountValue == sent.end() || !amountValue->is_number())
        badRequest("amount", "must be a number");
    // The payment must name a supplier. Otherwise the comparison below would take an empty
    // supplier on both sides for a match.
    const std::optional<Json> payment = payments(call.store).get(companyId, paymentId);
    if (!payment || textOf(*payment, "direction") != QLatin1String("out") || textOf(*payment, "supplier_id").isEmpty())
        badRequest("payment_id", "names no outgoing payment to a supplier of this company");
    // The document has to be final and belong to the supplier the payment went to. This is why
    // updatePayment freezes supplier and direction once allocations exist.
    const std::optional<Json> document = collectionOf(call.store, "purchase-documents").get(companyId, documentId);
    if (!document || textOf(*document, "status") != QLatin1String("final") || !allocatableType(textOf(*document, "doc_type")) ||
        textOf(*document, "supplier_id") != textOf(*payment, "supplier_id"))
        badRequest("purchase_document_id", "names no final invoice, credit note or expense of the payment's supplier");

    // The amount is brought to cents once, and that same value is both checked here and stored
    // below, so the stored allocation cannot differ from the one the limits were tested with.
    const ExactAmount amount = ExactAmount::fromJson(*amountValue, "amount").cents();
    const qint64 amountCents = cents(amount.toJson());
    // Every allocation is a positive share of the payment, so that none offsets another.
    if (amountCents <= 0)
        badRequest("amount", "must be above zero");
    // Both totals start with the new amount, and the pair's present allocation is left out of the
    // loop. With a payment of 1000.00, this pair at 600.00 and another document at 300.00, a
    // change to 700.00 sums to 70000 + 30000 = 100000 cents and passes; counting the old 600.00 as
    // well would refuse it.
    qint64 paymentTotal = amountCents;
    qint64 documentTotal = amountCents;
    std::optional<Json> existing;
    // One pass serves both limits: an allocation counts toward the payment's total, toward the
    // document's, or toward neither.
    for (const Json &allocation : allocations(call.store).list(companyId)) {
        const bool samePayment = textOf(allocation, "payment_id") == paymentId;
        const bool sameDocument = textOf(allocation, "purchase_document_id") == documentId;
        if (samePayment && sameDocument) {
            existing = allocation;
            continue;
        }
        const qint64 each = cents(allocation.value("amount", Json(0)));
        // On the payment's side every share uses up money whatever its sign, so absolute values
        // are added. On the document's side the signed values are added and the sum is made
        // absolute when compared.
        if (samePayment)
            paymentTotal += std::llabs(each);
        if (sameDocument)
            documentTotal += each;
    }
    // A missing amount or total counts as zero, so that any allocation exceeds it. The document's
    // gross is taken without its sign, so one with a negative total is limited by its size.
    const qint64 paymentAmount = cents(payment->value("amount", Json(0)));
    const qint64 documentGross = std::llabs(cents(document->value("total_gross", Json(0))));
    // Reaching a limit exactly is allowed; one cent more on either side gives the 409.
    if (paymentTotal > paymentAmount || std::llabs(documentTotal) > documentGross)
        throw ApiFailure(409, "Zuordnungen übersteigen den Betrag");

    // An existing allocation is the base of the new record, so it keeps its id and creation time
    // and is overwritten in place by the put below.
    Json allocation = existing.value_or(Json{{"id", str(newId())}, {"company_id", str(companyId)}});
    allocation["payment_id"] = str(paymentId);
    allocation["purchase_document_id"] = str(documentId);
    allocation["amount"] = amount.toJson();
    if (!allocation.contains("created_at"))
        allocation["created_at"] = utcNowText();
    // A changed allocation changes how the payment is booked, so the payment is booked again in
    // the same transaction, after the allocation is stored.
    call.store.db().transaction([&] {
        allocations(call.store).put(companyId, textOf(allocation, "id"), allocation);
        repostPayment(call.store, companyId, paymentId);
    });
    return allocation;
}

Json deleteAllocation(const ApiCall &call)
{
    // Unlike deletePayment, this DELETE takes its company and ids from the body. The allocation is
    // named by its payment and document, not by its own id.
    const QString companyId = managedCompanyOfBody(call);
    const QString paymentId = requiredText(call.body, "payment_id");
    const QString documentId = requiredText(call.body, "purchase_document_id");
    DocumentStore stored = allocations(call.store);
    bool removed = false;
    call.store.db().transaction([&] {
        // Every allocation of the pair is removed. The call to remove stands before "|| removed",
        // since the other way round the short circuit would skip it after the first hit.
        for (const Json &allocation : stored.list(companyId)) {
            if (textOf(allocation, "payment_id") == paymentId && textOf(allocation, "purchase_document_id") == documentId)
                removed = stored.remove(companyId, textOf(allocation, "id")) || removed;
        }
        // If nothing was removed, the throw leaves the transaction before the payment is booked
        // again.
        if (!removed)
            throw ApiFailure(404, "Allocation not found");
        repostPayment(call.store, companyId, paymentId);
    });
    return {{"ok", true}};
}

// ---- bank transactions

DocumentStore invoices(Store &store)
{
    return collectionOf(store, "invoices");
}

/// The invoice a receipt settles: its reference names the invoice's number and it carries the
/// invoice's exact gross. An invoice marked paid by hand counts, so that the money is banked once.
std::optional<Json> settledInvoice(Store &store, const QString &companyId, const Json &line)
{
    // Only incoming money with a reference can settle an invoice; an outgoing line or one with a
    // blank reference ends the search at once.
    const qint64 amount = cents(line.value("amount", Json()));
    const QString reference = textOf(line, "reference");
    if (amount <= 0 || reference.trimmed().isEmpty())
        return std::nullopt;
    // The first invoice in the store's order that meets every condition is taken. A line settles
    // one invoice at most.
    for (Json &invoice : invoices(store).list(companyId)) {
        const QString status = textOf(invoice, "status");
        // The statuses in which an invoice is issued and still owed. One in any other status is
        // passed over, unless it was marked paid by hand.
        const bool open = status == QLatin1String("final") || status == QLatin1String("sent") ||
                          status == QLatin1String("overdue");
        // A paid invoice that names a statement line is already settled and must not be taken by a
        // second one, so only a paid invoice without that id qualifies.
        const bool paidByHand = status == QLatin1String("paid") && textOf(invoice, "paid_by_bank_transaction_id").isEmpty();
        // A blank number has to be ruled out, because every text contains the empty text. With the
        // number RE-2026-0001 and a gross of 1190.00, a line of 119000 cents with the reference
        // "Rechnung re-2026-0001" matches, as case is ignored.
        const QString number = textOf(invoice, "number").trimmed();
        // Only an invoice no payment has settled part of: the line carries its whole gross.
        if ((open || paidByHand) && !invoice.value("has_storno", false) && !number.isEmpty() &&
            accounting_postings::paymentSharesOf(store, companyId, textOf(invoice, "id")) == 0 &&
            reference.contains(number, Qt::CaseInsensitive) && cents(invoice.value("total_gross", Json())) == amount)
            return std::move(invoice);
    }
    return std::nullopt;
}

Json createBankLine(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    Json line = bodyObject(call.body, "bank_transaction");
    // A statement line must belong to an account, whereas a payment may leave it out.
    const QString account = textOf(line, "payment_account_id");
    if (account.isEmpty() || !collectionOf(call.store, "payment-accounts").get(companyId, account))
        badRequest("payment_account_id", "names no payment account of this company");
    const QString source = textOf(line, "source");
    if (source != QLatin1String("manual") && source != QLatin1String("import") && source != QLatin1String("api"))
        badRequest("source", "must be manual, import or api");
    // The raw payload is required, but an empty object is enough, as the demo lines show.
    const auto payload = line.find("raw_payload");
    if (payload == line.end() || !payload->is_object())
        badRequest("raw_payload", "must be an object");
    if (textOf(line, "booking_date").isEmpty())
        badRequest("booking_date", "is required");
    // The amount must be present, while running_balance may be missing. The key is wrapped in
    // std::string so that its text is compared, not the addresses of two literals.
    for (const char *key : {"amount", "running_balance"}) {
        const auto it = line.find(key);
        if ((it == line.end() && std::string(key) == "amount") || (it != line.end() && !it->is_null() && !it->is_number()))
            badRequest(key, "must be a number");
    }
    // The link to an invoice is set only from the search below. A value the client sent is
    // dropped, since deleteBankLine follows this link to reopen the invoice.
    line.erase("settles_invoice_id");
    // The line needs its id before the transaction, because the invoice it settles records that
    // id.
    line["id"] = str(newId());
    line["company_id"] = str(companyId);
    line["created_at"] = utcNowText();
    std::optional<Json> invoice = settledInvoice(call.store, companyId, line);
    call.store.db().transaction([&] {
        if (invoice) {
            const QString invoiceId = textOf(*invoice, "id");
            // The link is kept on both sides: the line names the invoice here, the invoice names
            // the line below. It has to be on the line before the line is stored and booked.
            line["settles_invoice_id"] = str(invoiceId);
            // Remembers the status to go back to if the line is deleted: an overdue invoice
            // becomes overdue again, not merely sent. For an invoice already paid, "paid" must not
            // be recorded as its unpaid status.
            if (textOf(*invoice, "status") != QLatin1String("paid"))
                (*invoice)["unpaid_status"] = (*invoice)["status"];
            (*invoice)["status"] = "paid";
            (*invoice)["paid_amount"] = (*invoice).value("total_gross", Json(0));
            (*invoice)["paid_at"] = str(textOf(line, "booking_date").left(10));
            (*invoice)["paid_by_bank_transaction_id"] = line["id"];
            invoices(call.store).put(companyId, invoiceId, *invoice);
            // The statement line books the receipt; a receipt marked by hand before gives way to it.
            accounting_postings::removePosting(call.store, companyId,
                                               QString::fromLatin1(accounting_postings::kInvoicePaymentSource), invoiceId);
        }
        // Stored and booked last, with the invoice link already in place. A line that settles no
        // invoice takes this same path.
        bankLines(call.store).put(companyId, textOf(line, "id"), line);
        accounting_postings::postBankTransaction(call.store, companyId, line);
    });
    return line;
}

Json deleteBankLine(const ApiCall &call)
{
    const QString companyId = managedCompanyOfQuery(call);
    const QString id = call.requiredQuery("bank_transaction_id");
    // The line is read before it is removed because its settles_invoice_id leads to the invoice
    // that must be reopened.
    const std::optional<Json> line = bankLines(call.store).get(companyId, id);
    if (!line)
        throw ApiFailure(404, "Bank transaction not found");
    if (matched(call.store, companyId, "bank_transaction_id", id))
        throw ApiFailure(409, "Die Transaktion ist in einem Bankabgleich zugeordnet");
    call.store.db().transaction([&] {
        // Without the line its invoice is unpaid again (a cancelled one stays cancelled).
        std::optional<Json> invoice = invoices(call.store).get(companyId, textOf(*line, "settles_invoice_id"));
        // The invoice is touched only if it still names this very line; one settled by something
        // else in the meantime keeps its state.
        if (invoice && textOf(*invoice, "paid_by_bank_transaction_id") == id) {
            if (textOf(*invoice, "status") == QLatin1String("paid")) {
                // An invoice that was marked paid by hand before the line arrived may have no
                // earlier status on record; it then goes back to "sent".
                const QString before = textOf(*invoice, "unpaid_status");
                (*invoice)["status"] = str(before.isEmpty() ? QStringLiteral("sent") : before);
            }
            // The payment fields go even if the invoice's status is no longer "paid". One that is
            // back to final, sent or overdue can be settled by a later line.
            for (const char *key : {"paid_amount", "paid_at", "paid_by_bank_transaction_id", "unpaid_status"})
                invoice->erase(key);
            invoices(call.store).put(companyId, textOf(*invoice, "id"), *invoice);
        }
        // The line and its booking are removed in the same transaction that reopens the invoice,
        // so the books cannot show the receipt while the invoice is owed.
        bankLines(call.store).remove(companyId, id);
        accounting_postings::removePosting(call.store, companyId,
                                           QString::fromLatin1(accounting_postings::kBankTransactionSource), id);
    });
    return {{"ok", true}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the payment accounts, customers, suppliers and purchase documents)

QString idNamed(Store &store, const char *collection, const QString &companyId, const char *key, const char *name)
{
    // The first document whose key has this name wins; an empty result means it was not seeded,
    // which the caller checks. The name is read as UTF-8 because the demo names carry umlauts.
    for (const Json &document : collectionOf(store, collection).list(companyId)) {
        if (textOf(document, key) == QString::fromUtf8(name))
            return textOf(document, "id");
    }
    return QString();
}

// Gives midnight in one fixed form, such as 2026-03-05T00:00:00.000. Lines and payments are sorted
// by comparing these texts, so the form has to be the same throughout.
std::string dayText(const QDate &day)
{
    return str(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
}

// The statement lines seeded here fall among those of the reports' seed: carry the account's
// running balance on through all of its lines in booking order, so each balance stays the one
// before it plus the line's amount.
void rebalanceBankLines(Store &store, const QString &company, const QString &account)
{
    QList<Json> lines;
    for (Json &line : bankLines(store).list(company))
        if (textOf(line, "payment_account_id") == account)
            lines.append(std::move(line));
    // Oldest first. Lines of the same time keep the order in which the store listed them, so their
    // balances follow that order.
    std::stable_sort(lines.begin(), lines.end(), [](const Json &a, const Json &b) {
        return textOf(a, "booking_date") < textOf(b, "booking_date");
    });
    // Hides the function of the same name: it tells a missing value from zero, which the starting
    // balance depends on. Rounding is needed because a product such as 1.15 * 100 falls just short
    // of 115.
    const auto cents = [](const Json &line, const char *key) -> std::optional<qint64> {
        const auto value = line.find(key);
        if (value == line.end() || !value->is_number())
            return std::nullopt;
        return std::llround(value->get<double>() * 100);
    };
    std::optional<qint64> balance;
    for (Json &line : lines) {
        const qint64 amount = cents(line, "amount").value_or(0);
        // The oldest line keeps its own balance as the starting point, or starts from its amount
        // if it has none. From 5000.00, lines of 1190.00 and -1000.00 then become 6190.00 and
        // 5190.00.
        balance = balance ? *balance + amount : cents(line, "running_balance").value_or(amount);
        line["running_balance"] = double(*balance) / 100;
        bankLines(store).put(company, textOf(line, "id"), line);
    }
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString company = demo.companyId;
    const QDate today = QDate::currentDate();
    // The accounts are found by the names that the seed in payment_routes.cpp gives them; a name
    // changed there has to be changed here too.
    const QString house = idNamed(store, "payment-accounts", company, "name", "Geschäftskonto Hausbank");
    const QString till = idNamed(store, "payment-accounts", company, "name", "Barkasse Werkstatt");
    const QString steel = idNamed(store, "suppliers", company, "company_name", "Stahlhandel Nord GmbH");
    const QString bakery = idNamed(store, "customers", company, "company_name", "Bäckerei Schulze GmbH");
    // All seeded payments run over this account, so without it nothing is seeded. A missing till,
    // supplier, customer or invoice only leaves out what depends on it.
    if (house.isEmpty())
        return;
    QString steelInvoice;
    for (const Json &document : collectionOf(store, "purchase-documents").list(company)) {
        // The supplier id is checked for being empty first, as it would otherwise match a document
        // that has no supplier.
        if (!steel.isEmpty() && textOf(document, "supplier_id") == steel &&
            textOf(document, "doc_type") == QLatin1String("supplier_invoice") && textOf(document, "status") == QLatin1String("final")) {
            steelInvoice = textOf(document, "id");
            break;
        }
    }
    // Stores a line directly and returns its id. Amounts are signed here: money that leaves the
    // account is negative. No running balance is set; the rebalancing at the end of the seed fills
    // it in.
    const auto line = [&](const QString &account, int daysAgo, double amount, const char *counterparty, const char *iban,
                          const char *reference, const char *source) {
        Json entry = {{"id", str(newId())},
                      {"company_id", str(company)},
                      {"payment_account_id", str(account)},
                      {"booking_date", dayText(today.addDays(-daysAgo))},
                      {"value_date", dayText(today.addDays(-daysAgo))},
                      {"currency", "EUR"},
                      {"amount", amount},
                      {"counterparty_name", counterparty},
                      {"reference", reference},
                      {"source", source},
                      {"raw_payload", Json::object()},
                      {"created_at", utcNowText()}};
        // An empty IBAN leaves the key out altogether, as for the cash receipt of the till.
        if (iban[0] != '\0')
            entry["counterparty_iban"] = iban;
        bankLines(store).put(company, textOf(entry, "id"), entry);
        return textOf(entry, "id");
    };
    // Statement lines first: each seeded payment names the line it was booked from.
    const auto payment = [&](const char *direction, double amount, int daysAgo, const char *counterparty, const char *iban,
                             const char *reference, const std::optional<std::pair<const char *, QString>> &party) {
        // The payment keeps a positive amount and states its direction, while its line carries the
        // sign: 1000.00 going out is booked as -1000.00.
        const QString lineId = line(house, daysAgo, direction == std::string("in") ? amount : -amount, counterparty, iban,
                                    reference, "import");
        Json entry = {{"id", str(newId())},       {"company_id", str(company)}, {"payment_method", "bank_transfer"},
                      {"currency", "EUR"},        {"amount", amount},          {"paid_at", dayText(today.addDays(-daysAgo))},
                      {"reference", reference},   {"direction", direction},    {"payment_account_id", str(house)},
                      {"counterparty_name", counterparty}, {"counterparty_iban", iban},
                      {"bank_transaction_id", str(lineId)}, {"created_at", utcNowText()}};
        // A party that was not found by name is left off, so the payment carries no empty supplier
        // or customer id.
        if (party && !party->second.isEmpty())
            entry[party->first] = str(party->second);
        payments(store).put(company, textOf(entry, "id"), entry);
        return entry;
    };
    payment("in", 1190.0, 6, "Bäckerei Schulze GmbH", "DE27 1005 0000 0123 4567 89", "Rechnung RE-2026-0001",
            std::pair<const char *, QString>("customer_id", bakery));
    // Kept because the allocation below needs this payment's id.
    const Json outgoing = payment("out", 1000.0, 4, "Stahlhandel Nord GmbH", "DE61 2005 0550 1234 5678 90",
                                  "Stahlträger März, Teilzahlung", std::pair<const char *, QString>("supplier_id", steel));
    payment("out", 850.0, 2, "Immobilien Vogt", "DE02 3004 0000 0987 6543 21", "Miete Lager", std::nullopt);
    if (!steelInvoice.isEmpty()) {
        // Written straight to the store, so upsertAllocation's limits are not applied: the 1000.00
        // has to stay within the payment's amount above by hand.
        const Json allocation = {{"id", str(newId())},
                                 {"company_id", str(company)},
                                 {"payment_id", outgoing["id"]},
                                 {"purchase_document_id", str(steelInvoice)},
                                 {"amount", 1000.0},
                                 {"created_at", utcNowText()}};
        allocations(store).put(company, textOf(allocation, "id"), allocation);
    }
    if (!till.isEmpty())
        line(till, 1, -23.8, "Tankstelle am Ring", "", "Kassenbeleg Kraftstoff", "manual");
    // Runs once all lines of the account are stored, because one inserted between older lines
    // shifts every balance after it.
    rebalanceBankLines(store, company, house);
    if (!till.isEmpty())
        rebalanceBankLines(store, company, till);
}

// Named to seed after the other accounting modules: it needs their payment accounts, customers,
// suppliers and purchase documents, and carries on the balances of the reports' statement lines.
const bool registered = registerDevModule({
    "accounting_z_payment_flows",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/payments/list", &listPayments},
        {"POST", "accounting/payments/create", &createPayment},
        {"PUT", "accounting/payments/update", &updatePayment},
        {"DELETE", "accounting/payments/delete", &deletePayment},
        {"GET", "accounting/supplier-payment-allocations/list", &listAllocations},
        {"POST", "accounting/supplier-payment-allocations/upsert", &upsertAllocation},
        {"DELETE", "accounting/supplier-payment-allocations/delete", &deleteAllocation},
        {"POST", "accounting/bank-transactions/create", &createBankLine},
        {"DELETE", "accounting/bank-transactions/delete", &deleteBankLine},
    },
});

} // namespace

} // namespace devserver::accounting_payment_flows
