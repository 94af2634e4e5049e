// Bank reconciliations with their matches, and payment batches with their items, kept as JSON
// documents (document_store.h). What the client leaves to the server is checked here: a match
// names a statement line of the reconciliation's account booked in its period and a payment of
// the company going the same way, the matches of a line or a payment never exceed its amount
// (in exact cents), closed reconciliations take no change, and a batch moves only along its
// states, taking item changes only while it is a draft. A match added or removed posts its
// payment anew: the matched part moved the bank through the statement line.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <optional>

namespace devserver::accounting_reconciliation {

using accounting_store::DocumentStore;
using accounting_store::ExactAmount;

namespace {

// Every collection here, the module's own and those of other parts such as "payments", is opened
// through this by its name. The name is the only link to the stored documents: change it and the
// lookups find none of those written before.
DocumentStore collectionOf(Store &store, const char *name)
{
    return DocumentStore(store.db(), QString::fromLatin1(name));
}

DocumentStore reconciliations(Store &store)
{
    return collectionOf(store, "bank-reconciliations");
}

// The payments module reads this collection to keep matched lines and payments from deletion.
DocumentStore matches(Store &store)
{
    return collectionOf(store, "bank-reconciliation-matches");
}

DocumentStore batches(Store &store)
{
    return collectionOf(store, "sepa-batches");
}

// Items are documents of their own, tied to their batch by "batch_id" alone; itemsOf gathers them
// and deleteBatch has to remove them itself.
DocumentStore batchItems(Store &store)
{
    return collectionOf(store, "sepa-batch-items");
}

// A missing key, a null and a value that is not a string all come back as the empty text, so
// callers test isEmpty() once and need no type check. A number stored under the key reads as
// absent too.
QString textOf(const Json &document, const char *key)
{
    const auto it = document.find(key);
    return it != document.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The trailing "Z" marks these texts as UTC, as in "2026-04-03T08:00:00.000Z"; midnightOf writes
// its days without a zone.
std::string nowUtcText()
{
    return str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// Called first in the GET handlers: the id it returns has passed the membership check, and every
// later lookup is confined to that company.
QString readableCompany(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The counterpart for POST and PUT, which carry the company in the body instead of the query.
QString writableCompany(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// DELETE requests name the company in the query, so this reads it there like readableCompany.
QString deletableCompany(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The return below dereferences the iterator, which is only valid because badRequest does not come
// back. The other checks in this file lean on that in the same way.
Json objectOf(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_object())
        badRequest(key, "must be an object");
    return *it;
}

// An absent limit takes the fallback. Text that is no number or does not fit an int clears ok and
// is refused, as are 0 and 1001; a limit out of range is never silently clamped.
int listLimit(const ApiCall &call, int fallback)
{
    const QString text = call.query("limit");
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int limit = text.toInt(&ok);
    if (!ok || limit < 1 || limit > 1000)
        badRequest("limit", "must be a whole number from 1 to 1000");
    return limit;
}

// Takes the list by value so the kept rows can be moved out of it. It cuts from the front, so the
// caller has to sort beforehand.
Json firstOf(QList<Json> rows, int limit)
{
    Json list = Json::array();
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
        list.push_back(std::move(rows[i]));
    return list;
}

/// The calendar day of an ISO text as written (the part before "T").
QDate dayOf(const QString &text)
{
    // No time zone is applied: "2026-04-03T23:30:00.000Z" is 3 April wherever the server runs. The
    // cut to ten characters also drops a time set off by a blank, and an empty text gives an
    // invalid date.
    return QDate::fromString(text.section(QLatin1Char('T'), 0, 0).left(10), Qt::ISODate);
}

// Callers that only want the check ignore the result and store the text as it was sent, so the
// time part stays in the document.
QDate requiredDay(const Json &object, const char *key)
{
    const QDate day = dayOf(textOf(object, key));
    if (!day.isValid())
        badRequest(key, "must be an ISO-8601 date");
    return day;
}

// The lookup is made within the company, so an account of another company is refused just like one
// that does not exist.
void requireAccount(Store &store, const QString &companyId, const QString &accountId)
{
    if (accountId.isEmpty() || !collectionOf(store, "payment-accounts").get(companyId, accountId))
        badRequest("payment_account_id", "names no payment account of this company");
}

// ---- reconciliations

Json createReconciliation(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const Json sent = objectOf(call.body, "reconciliation");
    const QString account = textOf(sent, "payment_account_id");
    requireAccount(call.store, companyId, account);
    // Only the days are compared, so a period of a single day passes even if its two texts carry
    // different times.
    if (requiredDay(sent, "period_from") > requiredDay(sent, "period_to"))
        badRequest("period_from", "must not be after period_to");
    const QString status = textOf(sent, "status");
    // There is no default: a missing status reads as the empty text and is refused, unlike in
    // batchHeader, where it means draft.
    if (status != QLatin1String("open") && status != QLatin1String("closed"))
        badRequest("status", "must be open or closed");
    // The document is built field by field, so an id, opened_by or closed_at sent by the client
    // never gets in.
    Json reconciliation = {{"id", str(newId())},
                           {"company_id", str(companyId)},
                           {"payment_account_id", str(account)},
                           {"period_from", sent["period_from"]},
                           {"period_to", sent["period_to"]},
                           {"status", str(status)},
                           {"opened_at", nowUtcText()},
                           {"opened_by", str(call.callerId)}};
    // A reconciliation may be created closed. It then needs the same two fields that
    // closeReconciliation writes, and createMatch refuses it from the start.
    if (status == QLatin1String("closed")) {
        reconciliation["closed_at"] = nowUtcText();
        reconciliation["closed_by"] = str(call.callerId);
    }
    reconciliation["created_at"] = nowUtcText();
    reconciliations(call.store).put(companyId, textOf(reconciliation, "id"), reconciliation);
    return reconciliation;
}

// Also serves as a plain existence check: listMatches calls it for the 404 and drops the result.
Json storedReconciliation(Store &store, const QString &companyId, const QString &id)
{
    const std::optional<Json> stored = reconciliations(store).get(companyId, id);
    if (!stored)
        throw ApiFailure(404, "Abstimmung nicht gefunden");
    return *stored;
}

// Only the exact text "closed" blocks a change; any other stored status counts as open.
void requireOpen(const Json &reconciliation)
{
    if (textOf(reconciliation, "status") == QLatin1String("closed"))
        throw ApiFailure(409, "Die Abstimmung ist geschlossen");
}

Json closeReconciliation(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const QString id = requiredText(call.body, "reconciliation_id");
    const Json stored = storedReconciliation(call.store, companyId, id);
    // Closing twice is a 409, so the first closed_at and closed_by are not overwritten by a later
    // call.
    requireOpen(stored);
    const std::optional<Json> closed = reconciliations(call.store).update(
        companyId, id, {{"status", "closed"}, {"closed_at", nowUtcText()}, {"closed_by", str(call.callerId)}});
    // The dereference relies on the document having been found by storedReconciliation just
    // before.
    return *closed;
}

// ---- matches

Json listMatches(const ApiCall &call)
{
    const QString companyId = readableCompany(call);
    const QString reconciliationId = call.requiredQuery("reconciliation_id");
    // Without this an unknown id would answer with an empty list instead of a 404.
    storedReconciliation(call.store, companyId, reconciliationId);
    Json list = Json::array();
    for (Json &match : matches(call.store).list(companyId)) {
        if (textOf(match, "reconciliation_id") == reconciliationId)
            list.push_back(std::move(match));
    }
    return {{"matches", std::move(list)}};
}

ExactAmount absoluteCents(const Json &value, const char *key)
{
    const ExactAmount cents = ExactAmount::fromJson(value, key).cents();
    return cents.toJson().get<double>() < 0 ? ExactAmount() - cents : cents;
}

// The checks run from the reconciliation to the line and the payment, then to direction and
// amounts, and nothing is written until all have passed. The sums at the end rely on the line and
// payment loaded further up.
Json createMatch(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const Json sent = objectOf(call.body, "match");
    const Json reconciliation = storedReconciliation(call.store, companyId, requiredText(sent, "reconciliation_id"));
    // Checked before the line and the payment are loaded, so a closed reconciliation answers 409
    // whatever else was sent.
    requireOpen(reconciliation);
    const QString lineId = requiredText(sent, "bank_transaction_id");
    const QString paymentId = requiredText(sent, "payment_id");
    const auto amountValue = sent.find("matched_amount");
    if (amountValue == sent.end() || !amountValue->is_number())
        badRequest("matched_amount", "must be a number");
    const std::optional<Json> line = collectionOf(call.store, "bank-transactions").get(companyId, lineId);
    if (!line)
        throw ApiFailure(400, "Die Banktransaktion gehört nicht zu dieser Firma");
    const std::optional<Json> payment = collectionOf(call.store, "payments").get(companyId, paymentId);
    if (!payment)
        throw ApiFailure(400, "Die Zahlung gehört nicht zu dieser Firma");
    if (textOf(*line, "payment_account_id") != textOf(reconciliation, "payment_account_id"))
        throw ApiFailure(400, "Die Banktransaktion gehört zu einem anderen Konto");
    // Both ends of the period count: with a period of 1 to 30 April, a line booked at any time on
    // 30 April is accepted and one of 1 May is not. A line without a readable booking date is
    // refused, as it cannot be placed in any period.
    const QDate booked = dayOf(textOf(*line, "booking_date"));
    if (!booked.isValid() || booked < dayOf(textOf(reconciliation, "period_from")) ||
        booked > dayOf(textOf(reconciliation, "period_to")))
        throw ApiFailure(400, "Die Banktransaktion liegt außerhalb des Abstimmungszeitraums");
    // A line that settled an invoice itself booked the receipt; a payment matched to it would
    // book it a second time.
    if (!textOf(*line, "settles_invoice_id").isEmpty())
        throw ApiFailure(409, "Die Banktransaktion hat bereits eine Rechnung ausgeglichen");
    // The sign of the line stands for its direction: 89.00 came in and needs a payment with
    // direction "in", while -428.00 went out and needs one without it. A payment whose direction
    // is missing counts as outgoing.
    const bool lineIn = line->value("amount", Json(0)).is_number() && line->value("amount", Json(0)).get<double>() > 0;
    if (lineIn != (textOf(*payment, "direction") == QLatin1String("in")))
        throw ApiFailure(409, "Banktransaktion und Zahlung gehen in verschiedene Richtungen");

    // The sum starts with the new amount and adds every match the company already has on this
    // line, whichever reconciliation it belongs to. Limiting the loop to the current one would let
    // a line be used up twice.
    ExactAmount total = absoluteCents(*amountValue, "matched_amount");
    for (const Json &match : matches(call.store).list(companyId)) {
        if (textOf(match, "bank_transaction_id") == lineId)
            total = total + absoluteCents(match.value("matched_amount", Json(0)), "matched_amount");
    }
    // For a line of -428.00 with 300.00 already matched, a new 128.00 leaves 0 and passes, while
    // 128.01 leaves -0.01 and is refused. Using up the line exactly is allowed, and so is
    // splitting it over several payments.
    const ExactAmount size = absoluteCents(line->value("amount", Json(0)), "amount");
    if ((size - total).toJson().get<double>() < 0)
        throw ApiFailure(409, "Die Zuordnungen übersteigen den Betrag der Banktransaktion");
    // The same sum from the payment's side, since one payment may be spread over several lines.
    // Both limits must hold: a match can fit its line and still exceed what is left of the
    // payment.
    ExactAmount ofPayment = absoluteCents(*amountValue, "matched_amount");
    for (const Json &match : matches(call.store).list(companyId)) {
        if (textOf(match, "payment_id") == paymentId)
            ofPayment = ofPayment + absoluteCents(match.value("matched_amount", Json(0)), "matched_amount");
    }
    if ((absoluteCents(payment->value("amount", Json(0)), "amount") - ofPayment).toJson().get<double>() < 0)
        throw ApiFailure(409, "Die Zuordnungen übersteigen den Betrag der Zahlung");

    // The amount is stored as it was sent, sign included. Whoever sums matches has to take
    // absoluteCents of it, as the two loops above do.
    Json match = {{"id", str(newId())},
                  {"company_id", str(companyId)},
                  {"reconciliation_id", reconciliation["id"]},
                  {"bank_transaction_id", str(lineId)},
                  {"payment_id", str(paymentId)},
                  {"matched_amount", *amountValue},
                  {"created_at", nowUtcText()}};
    // The matched part of the payment moved the bank through the line: it posts anew.
    call.store.db().transaction([&] {
        matches(call.store).put(companyId, textOf(match, "id"), match);
        accounting_postings::repostPayment(call.store, companyId, paymentId);
    });
    return match;
}

// The match names its reconciliation itself, so the client sends only the match id and cannot
// point the open check at a different reconciliation.
Json deleteMatch(const ApiCall &call)
{
    const QString companyId = deletableCompany(call);
    const QString id = call.requiredQuery("match_id");
    const std::optional<Json> match = matches(call.store).get(companyId, id);
    if (!match)
        throw ApiFailure(404, "Zuordnung nicht gefunden");
    requireOpen(storedReconciliation(call.store, companyId, textOf(*match, "reconciliation_id")));
    // The match is removed before the payment is posted anew, or its amount would still count as
    // matched. The payment id comes from the copy read above, which outlives the stored document.
    call.store.db().transaction([&] {
        matches(call.store).remove(companyId, id);
        accounting_postings::repostPayment(call.store, companyId, textOf(*match, "payment_id"));
    });
    return {{"ok", true}};
}

// ---- payment batches

bool knownType(const QString &type)
{
    return type == QLatin1String("credit_transfer") || type == QLatin1String("direct_debit");
}

// These are the states that allowedStep connects. A new one needs an entry here and a step there,
// or no batch can reach it.
bool knownStatus(const QString &status)
{
    static const QStringList statuses{QStringLiteral("draft"),    QStringLiteral("generated"), QStringLiteral("sent"),
                                      QStringLiteral("accepted"), QStringLiteral("rejected"),  QStringLiteral("executed")};
    return statuses.contains(status);
}

// Staying in the same state is allowed, which lets updateBatch change header fields without a
// move. Otherwise the pair has to be listed: "generated" and "rejected" lead back to "draft",
// where items can change again, while "sent" leads only to "accepted" or "rejected" and "executed"
// has no way out.
bool allowedStep(const QString &from, const QString &to)
{
    if (from == to)
        return true;
    static const QList<std::pair<QString, QString>> steps{
        {QStringLiteral("draft"), QStringLiteral("generated")},    {QStringLiteral("generated"), QStringLiteral("sent")},
        {QStringLiteral("sent"), QStringLiteral("accepted")},      {QStringLiteral("sent"), QStringLiteral("rejected")},
        {QStringLiteral("accepted"), QStringLiteral("executed")},  {QStringLiteral("generated"), QStringLiteral("draft")},
        {QStringLiteral("rejected"), QStringLiteral("draft")}};
    return steps.contains({from, to});
}

// Reads all items of the company and keeps those of the batch. The result is a list of its own, so
// deleteBatch can remove documents while walking through it.
QList<Json> itemsOf(Store &store, const QString &companyId, const QString &batchId)
{
    QList<Json> items;
    for (Json &item : batchItems(store).list(companyId)) {
        if (textOf(item, "batch_id") == batchId)
            items.append(std::move(item));
    }
    return items;
}

Json storedBatch(Store &store, const QString &companyId, const QString &id)
{
    const std::optional<Json> stored = batches(store).get(companyId, id);
    if (!stored)
        throw ApiFailure(404, "Batch not found");
    return *stored;
}

/// "MSG-<yyyyMMdd>-<n>", n counting the company's batches.
std::string nextMessageId(Store &store, const QString &companyId)
{
    // The new batch is counted in, so this has to run before it is stored. With 4 batches present
    // the number is 5, written "005"; the padding is only a minimum, so 1000 stays "1000".
    const qsizetype count = batches(store).list(companyId).size() + 1;
    return str(QStringLiteral("MSG-%1-%2")
                   .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
                   .arg(count, 3, 10, QLatin1Char('0')));
}

/// The header fields a client may set, checked.
Json batchHeader(Store &store, const QString &companyId, const Json &sent)
{
    const QString type = textOf(sent, "batch_type");
    if (!knownType(type))
        badRequest("batch_type", "must be credit_transfer or direct_debit");
    // A missing status means draft, in an update as well: a client that wants a batch to stay
    // "generated" has to send that status again, since "generated" to "draft" is an allowed step.
    const QString status = textOf(sent, "status").isEmpty() ? QStringLiteral("draft") : textOf(sent, "status");
    if (!knownStatus(status))
        badRequest("status", "must be draft, generated, sent, accepted, rejected or executed");
    const QString account = textOf(sent, "payment_account_id");
    // The account is optional, but one that is named has to exist in the company. Without one the
    // header holds a null.
    if (!account.isEmpty())
        requireAccount(store, companyId, account);
    requiredDay(sent, "execution_date");
    Json header = {{"batch_type", str(type)}, {"status", str(status)}};
    header["payment_account_id"] = account.isEmpty() ? Json() : Json(str(account));
    header["execution_date"] = sent["execution_date"];
    // A blank message id becomes null as a signal to the caller: createBatch then makes up a new
    // one, updateBatch keeps the stored one.
    header["message_id"] = textOf(sent, "message_id").trimmed().isEmpty() ? Json() : Json(str(textOf(sent, "message_id").trimmed()));
    return header;
}

Json listBatches(const ApiCall &call)
{
    const QString companyId = readableCompany(call);
    QList<Json> rows = batches(call.store).list(companyId);
    // The dates are compared as text, newest first, which works because ISO dates sort the same
    // way as their days. The stable sort leaves batches with equal texts in the order of the
    // store. Sorting has to come before firstOf, or the limit would cut off newer batches.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return textOf(a, "execution_date") > textOf(b, "execution_date");
    });
    return {{"sepa_batches", firstOf(std::move(rows), listLimit(call, 100))}};
}

Json createBatch(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    Json batch = batchHeader(call.store, companyId, objectOf(call.body, "sepa_batch"));
    // A known state other than draft passes batchHeader and is stopped only here. Otherwise a
    // batch could start as "sent" without the item checks that updateBatch makes on the way to
    // "generated".
    if (textOf(batch, "status") != QLatin1String("draft"))
        throw ApiFailure(409, "A new batch starts as a draft");
    if (batch["message_id"].is_null())
        batch["message_id"] = nextMessageId(call.store, companyId);
    // These fields are set after the header was built from the request, and batchHeader copies
    // none of them, so the client has no say in them.
    batch["id"] = str(newId());
    batch["company_id"] = str(companyId);
    batch["file_storage_key"] = nullptr;
    batch["checksum_sha256"] = nullptr;
    batch["created_by"] = str(call.callerId);
    batch["created_at"] = nowUtcText();
    batches(call.store).put(companyId, textOf(batch, "id"), batch);
    return batch;
}

// The request is checked as a full header, so batch_type and execution_date have to be sent even
// when only the status moves.
Json updateBatch(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const QString id = requiredText(call.body, "batch_id");
    const Json stored = storedBatch(call.store, companyId, id);
    Json header = batchHeader(call.store, companyId, objectOf(call.body, "sepa_batch"));
    const QString from = textOf(stored, "status");
    const QString to = textOf(header, "status");
    if (!allowedStep(from, to))
        throw ApiFailure(409, str(QStringLiteral("A batch cannot go from %1 to %2").arg(from, to)));
    // Runs only on the real step to "generated". A batch that already is there need not be checked
    // again, because its items cannot change outside the draft state; one that went back to draft
    // passes through here anew.
    if (to == QLatin1String("generated") && from != to) {
        const QList<Json> items = itemsOf(call.store, companyId, id);
        if (items.isEmpty())
            throw ApiFailure(409, "A batch without items cannot be generated");
        // The first item sets the currency for the rest, compared letter by letter, so "EUR" and
        // "eur" count as two. The list is known to hold at least one item at this point.
        const QString currency = textOf(items.first(), "currency");
        for (const Json &item : items) {
            if (textOf(item, "currency") != currency)
                throw ApiFailure(409, "The items of a batch must share one currency");
        }
    }
    // The header carries the key either way, so without this step an update that leaves the
    // message id out would send a null in its place.
    if (header["message_id"].is_null())
        header["message_id"] = stored.value("message_id", Json());
    // The file, its digest and the creation data are the server's own.
    return *batches(call.store).update(companyId, id, header);
}

Json deleteBatch(const ApiCall &call)
{
    const QString companyId = deletableCompany(call);
    const QString id = call.requiredQuery("batch_id");
    const QString status = textOf(storedBatch(call.store, companyId, id), "status");
    // From "generated" a batch first has to go back to draft before it can be deleted; "sent",
    // "accepted" and "executed" ones stay, along with their items.
    if (status != QLatin1String("draft") && status != QLatin1String("rejected"))
        throw ApiFailure(409, "Only a draft or rejected batch can be deleted");
    // The items go first, so a removal that fails midway leaves the batch in place and no item
    // without one.
    for (const Json &item : itemsOf(call.store, companyId, id))
        batchItems(call.store).remove(companyId, textOf(item, "id"));
    batches(call.store).remove(companyId, id);
    return {{"ok", true}};
}

// Stricter than requireOpen: only the exact state "draft" passes, so a batch with any other or no
// status takes no item changes.
void requireDraft(const Json &batch)
{
    if (textOf(batch, "status") != QLatin1String("draft"))
        throw ApiFailure(409, "Items can only change while the batch is a draft");
}

/// The item fields a client may set, checked.
Json itemFields(const Json &sent)
{
    const auto amount = sent.find("amount");
    if (amount == sent.end() || !amount->is_number())
        badRequest("amount", "must be a number");
    // A payment order carries 0.01 to 999,999,999.99 in whole cents; the bank takes nothing else.
    const ExactAmount exact = ExactAmount::fromJson(*amount, "amount");
    const ExactAmount cents = exact.cents();
    // The difference shows what lies below a cent: 12.34 leaves "0" and passes, 12.345 leaves a
    // remainder and is refused rather than rounded.
    if ((exact - cents).text() != "0")
        badRequest("amount", "must be whole cents");
    // The sign is read from the exact text. At the upper end 999999999.99 leaves 0 and passes,
    // while 1000000000.00 leaves -0.01, which starts with a minus and is refused.
    if (cents.text() == "0" || cents.text().front() == '-' ||
        (ExactAmount(999999999) + ExactAmount::fromDouble(0.99) - cents).text().front() == '-')
        badRequest("amount", "must be from 0.01 to 999999999.99");
    if (textOf(sent, "currency").trimmed().isEmpty())
        badRequest("currency", "is required");
    Json item = Json::object();
    item["amount"] = *amount;
    // Each key is always written, as trimmed text or as null. An update therefore carries a null
    // for every field the client leaves out, and a client has to send the whole item and not just
    // the changed field.
    for (const char *key : {"currency", "payment_id", "customer_id", "counterparty_name", "counterparty_iban",
                            "counterparty_bic", "end_to_end_id", "purpose", "status", "error"}) {
        const QString text = textOf(sent, key).trimmed();
        item[key] = text.isEmpty() ? Json() : Json(str(text));
    }
    return item;
}

Json listItems(const ApiCall &call)
{
    const QString companyId = readableCompany(call);
    const QString batchId = call.requiredQuery("batch_id");
    // Called for its 404 alone, so an unknown batch is told apart from one that has no items.
    storedBatch(call.store, companyId, batchId);
    Json list = Json::array();
    for (Json &item : itemsOf(call.store, companyId, batchId))
        list.push_back(std::move(item));
    return {{"items", std::move(list)}};
}

// The batch id is expected inside the "item" object, not beside it, and the stored batch's own id
// is what the new item gets.
Json createItem(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const Json sent = objectOf(call.body, "item");
    const Json batch = storedBatch(call.store, companyId, requiredText(sent, "batch_id"));
    requireDraft(batch);
    Json item = itemFields(sent);
    item["id"] = str(newId());
    item["batch_id"] = batch["id"];
    item["created_at"] = nowUtcText();
    batchItems(call.store).put(companyId, textOf(item, "id"), item);
    return item;
}

Json storedItem(Store &store, const QString &companyId, const QString &id)
{
    const std::optional<Json> stored = batchItems(store).get(companyId, id);
    if (!stored)
        throw ApiFailure(404, "Item not found");
    return *stored;
}

// The batch is taken from the stored item, and the request may only repeat it. The draft check
// thus applies to the batch the item really is in, not to one the client names.
Json updateItem(const ApiCall &call)
{
    const QString companyId = writableCompany(call);
    const QString id = requiredText(call.body, "item_id");
    const Json stored = storedItem(call.store, companyId, id);
    const Json sent = objectOf(call.body, "item");
    const QString batchId = textOf(stored, "batch_id");
    if (!textOf(sent, "batch_id").isEmpty() && textOf(sent, "batch_id") != batchId)
        badRequest("batch_id", "an item stays in its batch");
    requireDraft(storedBatch(call.store, companyId, batchId));
    return *batchItems(call.store).update(companyId, id, itemFields(sent));
}

Json deleteItem(const ApiCall &call)
{
    const QString companyId = deletableCompany(call);
    const QString id = call.requiredQuery("item_id");
    const Json stored = storedItem(call.store, companyId, id);
    // The item has to be loaded first, because only its stored "batch_id" tells which batch must
    // still be a draft.
    requireDraft(storedBatch(call.store, companyId, textOf(stored, "batch_id")));
    batchItems(call.store).remove(companyId, id);
    return {{"ok", true}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the payment accounts, suppliers, customers, payments and statement lines)

QString idNamed(Store &store, const char *collection, const QString &companyId, const char *key, const char *name)
{
    for (const Json &document : collectionOf(store, collection).list(companyId)) {
        if (textOf(document, key) == QString::fromUtf8(name))
            return textOf(document, "id");
    }
    return QString();
}

// Gives texts such as "2026-04-03T00:00:00.000", from which dayOf reads the same day back.
std::string midnightOf(const QDate &day)
{
    return str(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
}

/// A statement line of today and the payment booked from it, left unmatched for the user (no
/// supplier link: the supplier's allocations stay those of the payment flows).
void seedOpenLine(Store &store, const QString &company, const QString &house)
{
    const QDate today = QDate::currentDate();
    std::optional<Json> latest;
    // Finds the account's newest line, whose balance the new one continues. With >= the last
    // listed of several lines on the same day wins.
    for (const Json &line : collectionOf(store, "bank-transactions").list(company)) {
        if (textOf(line, "payment_account_id") == house &&
            (!latest || textOf(line, "booking_date") >= textOf(*latest, "booking_date")))
            latest = line;
    }
    Json line = {{"id", str(newId())},
                 {"company_id", str(company)},
                 {"payment_account_id", str(house)},
                 {"booking_date", midnightOf(today)},
                 {"value_date", midnightOf(today)},
                 {"currency", "EUR"},
                 {"amount", -428.0},
                 {"counterparty_name", "Stahlhandel Nord GmbH"},
                 {"reference", "Stahlprofile Lieferung April"},
                 {"source", "import"},
                 {"raw_payload", Json::object()},
                 {"created_at", nowUtcText()}};
    // Carries the balance on in exact amounts: 1000.00 before the line becomes 572.00 after
    // -428.00. If the newest line has no balance, the new one gets none either, rather than one
    // that starts from zero.
    if (latest && latest->contains("running_balance") && (*latest)["running_balance"].is_number()) {
        const ExactAmount balance = ExactAmount::fromJson((*latest)["running_balance"], "running_balance") +
                                    ExactAmount::fromJson(line["amount"], "amount");
        line["running_balance"] = balance.cents().toJson();
    }
    collectionOf(store, "bank-transactions").put(company, textOf(line, "id"), line);
    // The size is positive and the direction "out", while the line holds -428.0. That is the
    // pairing createMatch expects, so the user can match the two in full.
    Json payment = {{"id", str(newId())},          {"company_id", str(company)},
                    {"payment_method", "bank_transfer"}, {"currency", "EUR"},
                    {"amount", 428.0},             {"paid_at", midnightOf(today)},
                    {"reference", "Stahlprofile Lieferung April"}, {"direction", "out"},
                    {"payment_account_id", str(house)}, {"counterparty_name", "Stahlhandel Nord GmbH"},
                    {"created_at", nowUtcText()}};
    collectionOf(store, "payments").put(company, textOf(payment, "id"), payment);
}

void seedReconciliations(Store &store, const DemoCompany &demo, const QString &house)
{
    const QString company = demo.companyId;
    const QDate today = QDate::currentDate();
    std::optional<Json> bakeryPayment;
    // Looks for the bakery's payment that already names a statement line; without that link there
    // is nothing to match, and only the two reconciliations are seeded.
    for (const Json &payment : collectionOf(store, "payments").list(company)) {
        if (textOf(payment, "counterparty_name") == QStringLiteral("Bäckerei Schulze GmbH") &&
            !textOf(payment, "bank_transaction_id").isEmpty()) {
            bakeryPayment = payment;
            break;
        }
    }
    const std::optional<Json> bakeryLine =
        bakeryPayment ? collectionOf(store, "bank-transactions").get(company, textOf(*bakeryPayment, "bank_transaction_id"))
                      : std::nullopt;
    // This month's reconciliation reaches back to the bakery's line early in a month.
    QDate from(today.year(), today.month(), 1);
    // With today on 3 May and the line booked on 28 April, the period starts on 1 April and still
    // ends on 31 May. Without this the seeded match would name a line outside its period, which
    // createMatch would refuse.
    if (bakeryLine) {
        const QDate booked = dayOf(textOf(*bakeryLine, "booking_date"));
        if (booked.isValid() && booked < from)
            from = QDate(booked.year(), booked.month(), 1);
    }
    const QDate to(today.year(), today.month(), today.daysInMonth());
    // The reports' seed may have opened this month's reconciliation already: it gets the match.
    Json open;
    for (const Json &reconciliation : reconciliations(store).list(company)) {
        if (textOf(reconciliation, "payment_account_id") == house && textOf(reconciliation, "status") == QLatin1String("open"))
            open = reconciliation;
    }
    const std::string openedAt = str(QDateTime(from, QTime(8, 0), Qt::UTC).toString(Qt::ISODateWithMs));
    // An open reconciliation found above keeps its id, so whatever refers to it stays valid; only
    // the fields set below are replaced. A new one starts with just the fields that those lines do
    // not set.
    if (open.is_null())
        open = {{"id", str(newId())}, {"company_id", str(company)}, {"payment_account_id", str(house)}, {"status", "open"}};
    open["period_from"] = midnightOf(from);
    open["period_to"] = midnightOf(to);
    open["opened_at"] = openedAt;
    open["opened_by"] = str(demo.ownerId);
    open["created_at"] = openedAt;
    reconciliations(store).put(company, textOf(open, "id"), open);
    // The closed period is the month right before the open one, counted from the possibly earlier
    // start, so the two never overlap: an open period from 1 April gives 1 to 31 March.
    const QDate lastFrom = from.addMonths(-1);
    const QDate lastTo = from.addDays(-1);
    const std::string lastOpened = str(QDateTime(lastFrom, QTime(8, 0), Qt::UTC).toString(Qt::ISODateWithMs));
    const std::string lastClosed = str(QDateTime(from, QTime(9, 30), Qt::UTC).toString(Qt::ISODateWithMs));
    const Json closed = {{"id", str(newId())},          {"company_id", str(company)},
                         {"payment_account_id", str(house)}, {"period_from", midnightOf(lastFrom)},
                         {"period_to", midnightOf(lastTo)}, {"status", "closed"},
                         {"opened_at", lastOpened},     {"opened_by", str(demo.ownerId)},
                         {"closed_at", lastClosed},     {"closed_by", str(demo.ownerId)},
                         {"created_at", lastOpened}};
    reconciliations(store).put(company, textOf(closed, "id"), closed);
    if (bakeryPayment && bakeryLine) {
        const Json match = {{"id", str(newId())},
                            {"company_id", str(company)},
                            {"reconciliation_id", open["id"]},
                            {"bank_transaction_id", (*bakeryLine)["id"]},
                            {"payment_id", (*bakeryPayment)["id"]},
                            {"matched_amount", (*bakeryLine)["amount"]},
                            {"created_at", nowUtcText()}};
        matches(store).put(company, textOf(match, "id"), match);
    }
}

void seedBatches(Store &store, const QString &company, const QString &ownerId, const QString &house, const QString &debit)
{
    const QDate today = QDate::currentDate();
    // Stores the batch directly, since createBatch would take only a draft and one of the demo
    // batches is already executed. The message id is built from the execution day, not from the
    // current day as in nextMessageId.
    const auto batch = [&](const char *type, const char *status, const QString &account, const QDate &day, int counter) {
        Json entry = {{"id", str(newId())},
                      {"company_id", str(company)},
                      {"batch_type", type},
                      {"status", status},
                      {"payment_account_id", account.isEmpty() ? Json() : Json(str(account))},
                      {"execution_date", midnightOf(day)},
                      {"message_id", str(QStringLiteral("MSG-%1-%2").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(counter, 3, 10, QLatin1Char('0')))},
                      {"file_storage_key", nullptr},
                      {"checksum_sha256", nullptr},
                      {"created_by", str(ownerId)},
                      {"created_at", nowUtcText()}};
        batches(store).put(company, textOf(entry, "id"), entry);
        return textOf(entry, "id");
    };
    // Leaves out keys such as "customer_id" that itemFields would write as null; textOf reads both
    // as empty.
    const auto item = [&](const QString &batchId, double amount, const char *counterparty, const char *iban, const char *purpose) {
        const Json entry = {{"id", str(newId())},          {"batch_id", str(batchId)},
                            {"amount", amount},            {"currency", "EUR"},
                            {"counterparty_name", counterparty}, {"counterparty_iban", iban},
                            {"end_to_end_id", str(QStringLiteral("E2E-") + newId().left(8).toUpper())},
                            {"purpose", purpose},          {"created_at", nowUtcText()}};
        batchItems(store).put(company, textOf(entry, "id"), entry);
    };
    const QString draft = batch("credit_transfer", "draft", house, today.addDays(3), 2);
    item(draft, 428.0, "Stahlhandel Nord GmbH", "DE61 2005 0550 1234 5678 90", "Rechnung ER-2026-0042");
    item(draft, 237.5, "Schrauben Meier KG", "DE44 5001 0517 5407 3249 31", "Rechnung SM-7781");
    // The direct debit account is optional in the demo data; without it only the draft batch is
    // seeded.
    if (!debit.isEmpty()) {
        const QString executed = batch("direct_debit", "executed", debit, today.addDays(-12), 1);
        item(executed, 89.0, "Autohaus Krüger KG", "DE89 3704 0044 0532 0130 00", "Wartungsvertrag Hebebühne");
    }
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString company = demo.companyId;
    const QString house = idNamed(store, "payment-accounts", company, "name", "Geschäftskonto Hausbank");
    // Everything seeded below hangs on this account, so without it the module adds no demo data at
    // all.
    if (house.isEmpty())
        return;
    const QString debit = idNamed(store, "payment-accounts", company, "name", "Lastschriftkonto");
    seedReconciliations(store, demo, house);
    seedOpenLine(store, company, house);
    seedBatches(store, company, demo.ownerId, house, debit);
}

// Named to seed after the payment flows: it matches their statement lines and payments. The
// reconciliations are listed with the reports' figures (reporting_routes.cpp).
const bool registered = registerDevModule({
    "accounting_z_reconciliation",
    &createSchema,
    &seed,
    {
        {"POST", "accounting/bank-reconciliations/create", &createReconciliation},
        {"POST", "accounting/bank-reconciliations/close", &closeReconciliation},
        {"GET", "accounting/bank-reconciliations/matches/list", &listMatches},
        {"POST", "accounting/bank-reconciliations/matches/create", &createMatch},
        {"DELETE", "accounting/bank-reconciliations/matches/delete", &deleteMatch},
        {"GET", "accounting/sepa-batches/list", &listBatches},
        {"POST", "accounting/sepa-batches/create", &createBatch},
        {"PUT", "accounting/sepa-batches/update", &updateBatch},
        {"DELETE", "accounting/sepa-batches/delete", &deleteBatch},
        {"GET", "accounting/sepa-batches/items/list", &listItems},
        {"POST", "accounting/sepa-batches/items/create", &createItem},
        {"PUT", "accounting/sepa-batches/items/update", &updateItem},
        {"DELETE", "accounting/sepa-batches/items/delete", &deleteItem},
    },
});

} // namespace

} // namespace devserver::accounting_reconciliation
