/*
 * Turns invoices, credit notes, payments, transfers, purchase documents and bank statement lines
 * into double-entry rows in ledger_entries and ledger_lines. The post functions build an Entry in
 * memory, debits positive and credits negative, and writeEntry replaces what the same source
 * posted before, so posting again does not double anything. What an invoice still owes is summed
 * from its receivables lines, so the invoice has to be posted before payments are shared out over
 * it. repostPayment drives that cycle: it takes a payment's lines out, reopens the invoices they
 * settled, shares the amount anew and updates the invoices' status.
 */
#include "devserver/modules/accounting/ledger_postings.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/modules/accounting/vat_basis.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace devserver::accounting_postings {

using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

// An account a posting can create on demand. The pointers own nothing: the constants below point
// at literals, and postPurchaseDocument points at byte arrays it keeps alive itself.
struct PostingAccount {
    const char *no;
    const char *name;
    const char *type;
    // Stored as the cash_report flag when the account is created; set for the two money accounts.
    bool cash = false;
};

constexpr PostingAccount kCash{"1000", "Kasse", "asset", true};
constexpr PostingAccount kBank{"1200", "Bank", "asset", true};
constexpr PostingAccount kReceivables{"1400", "Forderungen aus Lieferungen und Leistungen", "asset"};
// Where a statement line and the payment matched to it meet. An incoming 100.00 credits this
// account from the statement line and debits it from the payment, so the two cancel out.
constexpr PostingAccount kBankClearing{"1590", "Verrechnungskonto Bankbewegungen", "asset"};
constexpr PostingAccount kPayables{"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "liability"};
constexpr PostingAccount kGoods{"3400", "Wareneingang 19 % Vorsteuer", "expense"};
constexpr PostingAccount kOtherExpense{"4900", "Sonstige betriebliche Aufwendungen", "expense"};

// The accounts of one VAT rate, the rate in percent (19, not 0.19).
struct RateAccounts {
    double rate;
    PostingAccount revenue, outputVat, inputVat;
};

// Rates in this table must be whole percents, because rateSharesOf casts them to integers when it
// derives a rate from totals.
constexpr RateAccounts kRateAccounts[] = {
    {19, {"8400", "Erlöse 19 % USt", "revenue"}, {"1776", "Umsatzsteuer 19 %", "liability"},
     {"1576", "Abziehbare Vorsteuer 19 %", "asset"}},
    {7, {"8300", "Erlöse 7 % USt", "revenue"}, {"1771", "Umsatzsteuer 7 %", "liability"},
     {"1571", "Abziehbare Vorsteuer 7 %", "asset"}},
};
// The three "other rate" accounts take shares whose rate is missing from the table or not known at
// all.
constexpr PostingAccount kOtherRateRevenue{"8310", "Erlöse andere USt-Sätze", "revenue"};
constexpr PostingAccount kOtherRateOutputVat{"1779", "Umsatzsteuer andere Sätze", "liability"};
constexpr PostingAccount kOtherRateInputVat{"1570", "Abziehbare Vorsteuer", "asset"};
// Used for a known rate of exactly 0; a share without a known rate goes to kOtherRateRevenue
// instead.
constexpr PostingAccount kTaxFreeRevenue{"8200", "Erlöse steuerfrei", "revenue"};
constexpr PostingAccount kIntraCommunityRevenue{"8125", "Steuerfreie innergemeinschaftliche Lieferungen", "revenue"};
// Sales taxed in the customer's member state are declared through the OSS, apart from the
// domestic return's accounts.
constexpr PostingAccount kOssRevenue{"8320", "Erlöse aus im anderen EU-Land steuerpflichtigen Lieferungen", "revenue"};
constexpr PostingAccount kOssOutputVat{"1767", "Umsatzsteuer OSS", "liability"};

// Finds the accounts of a percent rate. The result points into the static table, so it stays
// valid; it is null for other rates, 0 among them, and callers then pick a fallback.
const RateAccounts *rateAccountsOf(double rate)
{
    for (const RateAccounts &accounts : kRateAccounts) {
        if (std::fabs(accounts.rate - rate) < 1e-9)
            return &accounts;
    }
    return nullptr;
}

// One side of an entry before it is stored. A single signed amount lets writeEntry check the
// balance with a plain sum; debit and credit are split only on writing.
struct Line {
    QString accountNo;
    /// Debit when positive, credit when negative.
    qint64 amount = 0;
    QString text;
    // In percent; left empty on receivables, payables, money and clearing lines, which concern the
    // gross amount.
    std::optional<double> vatRate;
    /// The document the line concerns when it is not the entry's own.
    std::optional<QString> documentId = std::nullopt;
};

// A posting in the making. sourceType and sourceId together identify it within a company:
// writeEntry and removePosting find the earlier version by this pair.
struct Entry {
    QString sourceType;
    QString sourceId;
    // An invalid date is allowed here; writeEntry then books on the current day.
    QDate date;
    QString description;
    // The document for lines that name none of their own.
    std::optional<QString> documentId;
    QList<Line> lines;
};

/// The chart of accounts gains the accounts a posting needs (a company without a seeded chart).
void ensureAccount(Store &store, const QString &companyId, const PostingAccount &account)
{
    // OR IGNORE skips a row that would break a uniqueness constraint, so an account already
    // covered by one keeps the name and flags it has.
    Statement insert = store.db().prepare(
        "INSERT OR IGNORE INTO ledger_accounts (id, company_id, account_no, name, account_type, active, cash_report, "
        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7)");
    insert.bind(1, newId()).bind(2, companyId).bind(3, QString::fromUtf8(account.no));
    insert.bind(4, QString::fromUtf8(account.name)).bind(5, QString::fromUtf8(account.type));
    insert.bind(6, qint64(account.cash ? 1 : 0)).bind(7, nowText());
    insert.run();
}

// Adds a line and makes sure its account exists. Zero amounts add neither, so callers can pass a
// tax of 0 without checking, and a document of zero value ends up with no lines.
void addLine(Store &store, const QString &companyId, Entry &entry, const PostingAccount &account, qint64 amount,
             const QString &text, std::optional<double> vatRate = std::nullopt)
{
    if (amount == 0)
        return;
    ensureAccount(store, companyId, account);
    entry.lines.append({QString::fromUtf8(account.no), amount, text, vatRate});
}

// The active journal marked as default, or else the active one whose code sorts first. Without an
// active journal the result is empty, and writeEntry still writes the entry.
std::optional<QString> defaultJournal(Store &store, const QString &companyId)
{
    Statement row = store.db().prepare(
        "SELECT id FROM ledger_journals WHERE company_id = ?1 AND active = 1 ORDER BY is_default DESC, code LIMIT 1");
    row.bind(1, companyId);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

// Replaces the source's posting with this entry. Only entries of at least two lines that sum to
// zero are stored, such as 11900 - 10000 - 1900 for a sale of 100.00 plus 19 % VAT.
void writeEntry(Store &store, const QString &companyId, const Entry &entry)
{
    // Removal comes before the checks below, so a document whose value has dropped to zero also
    // loses its earlier posting.
    removePosting(store, companyId, entry.sourceType, entry.sourceId);
    qint64 balance = 0;
    for (const Line &line : entry.lines)
        balance += line.amount;
    if (entry.lines.size() < 2 || balance != 0)
        return; // nothing to post (a document of zero value)
    const QString entryId = newId();
    // The same day goes on the header and on its lines, as both tables have an entry_date.
    const QString day = (entry.date.isValid() ? entry.date : QDate::currentDate()).toString(Qt::ISODate);
    const QString now = nowText();
    Statement header = store.db().prepare(
        "INSERT INTO ledger_entries (id, company_id, entry_date, description, source_type, source_id, created_at, "
        "journal_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    header.bind(1, entryId).bind(2, companyId).bind(3, day).bind(4, entry.description);
    header.bind(5, entry.sourceType).bind(6, entry.sourceId).bind(7, now).bind(8, defaultJournal(store, companyId));
    header.run();
    // Keeps the order in which the lines were built; postedLines reads them back by it.
    qint64 position = 0;
    for (const Line &line : entry.lines) {
        Statement insert = store.db().prepare(
            "INSERT INTO ledger_lines (id, entry_id, company_id, entry_date, position, account_no, debit_cents, "
            "credit_cents, vat_rate, document_id, booking_text, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
            "?9, ?10, ?11, ?12)");
        insert.bind(1, newId()).bind(2, entryId).bind(3, companyId).bind(4, day).bind(5, position++);
        // Splits the signed amount into two non-negative columns: -1900 becomes debit 0 and credit
        // 1900.
        insert.bind(6, line.accountNo).bind(7, std::max<qint64>(line.amount, 0)).bind(8, std::max<qint64>(-line.amount, 0));
        // A line's own document wins over the entry's. That is how one payment can count against
        // several invoices, since receivableOf sums by the line's document.
        insert.bindReal(9, line.vatRate).bind(10, line.documentId ? line.documentId : entry.documentId).bind(11, line.text).bind(12, now);
        insert.run();
    }
}

// Reads a day from a date or timestamp field, using the first ten characters, where ISO text holds
// the day. A missing or malformed value gives an invalid date, which the caller or writeEntry
// replaces.
QDate dayOf(const Json &document, const char *key)
{
    return QDate::fromString(textOf(document, key).left(10), Qt::ISODate);
}

// One VAT rate's part of a document, in cents. An empty rate means unknown, which posts
// differently from a known rate of 0.
struct RateShare {
    std::optional<double> rate;
    qint64 net = 0;
    qint64 tax = 0;
};

/// The document's sums per VAT rate; without a breakdown its totals at no known rate.
QList<RateShare> rateSharesOf(const Json &document)
{
    QList<RateShare> shares;
    const auto breakdown = document.find("tax_breakdown");
    if (breakdown != document.end() && breakdown->is_object()) {
        // The keys are the rates as text, such as "19" or "7". A key that is no number keeps its
        // sums but loses the rate, so the amounts still get posted.
        for (auto it = breakdown->begin(); it != breakdown->end(); ++it) {
            if (!it->is_object())
                continue;
            bool ok = false;
            const double rate = QString::fromStdString(it.key()).toDouble(&ok);
            shares.append({ok ? std::optional<double>(rate) : std::nullopt, centsOf(it->value("net", Json())),
                           centsOf(it->value("tax", Json()))});
        }
    }
    // Also reached when a breakdown is present but holds no usable item.
    if (shares.isEmpty()) {
        RateShare whole{std::nullopt, centsOf(document.value("total_net", Json())),
                        centsOf(document.value("total_tax", Json()))};
        // A document kept with its totals only: the rate its tax gives, when that is a known one.
        for (const RateAccounts &accounts : kRateAccounts) {
            // Accepts a table rate within one percentage point of the one the totals imply, which
            // leaves room for rounding. With net 1000 and tax 193, 1000 * 19 - 19300 is -300,
            // within 1000, so the rate is 19; for 7 the difference is -12300. The table's rates
            // lie too far apart for both to match. A zero net, or a zero tax on a net amount,
            // leaves the rate unknown.
            if (whole.net != 0 && std::llabs(whole.net * qint64(accounts.rate) - whole.tax * 100) <= std::llabs(whole.net))
                whole.rate = accounts.rate;
        }
        shares.append(whole);
    }
    return shares;
}

// The invoice's customer record; empty when the invoice names none or the store has none under
// that id.
std::optional<Json> customerOf(Store &store, const QString &companyId, const Json &invoice)
{
    const QString customerId = textOf(invoice, "customer_id");
    if (customerId.isEmpty())
        return std::nullopt;
    return DocumentStore(store.db(), QStringLiteral("customers")).get(companyId, customerId);
}

/// The lines of the entry a source posted, as they were written.
QList<Line> postedLines(Store &store, const QString &companyId, const QString &sourceType, const QString &sourceId)
{
    // Debit minus credit restores the sign writeEntry split up. The lines' document ids are not
    // read, so a copied line takes the document of the entry it is added to.
    Statement rows = store.db().prepare(
        "SELECT l.account_no, l.debit_cents - l.credit_cents, l.booking_text, l.vat_rate FROM ledger_lines l "
        "JOIN ledger_entries e ON e.id = l.entry_id WHERE e.company_id = ?1 AND e.source_type = ?2 AND "
        "e.source_id = ?3 ORDER BY l.position");
    rows.bind(1, companyId).bind(2, sourceType).bind(3, sourceId);
    QList<Line> lines;
    while (rows.step())
        lines.append({rows.text(0), rows.integer(1), rows.optionalText(2).value_or(QString()), rows.optionalReal(3)});
    return lines;
}

// Maps a payment account to one of two ledger accounts: kCash when its method is cash or its
// ledger number is that of kCash, otherwise kBank, also when no such payment account is found. The
// reference is to a constant, so it outlives the call.
const PostingAccount &moneyAccountOf(Store &store, const QString &companyId, const QString &paymentAccountId)
{
    const std::optional<Json> account =
        DocumentStore(store.db(), QStringLiteral("payment-accounts")).get(companyId, paymentAccountId);
    if (account && (textOf(*account, "method") == QLatin1String("cash") ||
                    textOf(*account, "ledger_account_no").trimmed() == QLatin1String(kCash.no)))
        return kCash;
    return kBank;
}

// Serves payments as well as statement lines, as both name their account in payment_account_id.
PostingAccount bankAccountOf(Store &store, const QString &companyId, const Json &transaction)
{
    return moneyAccountOf(store, companyId, textOf(transaction, "payment_account_id"));
}

} // namespace

// Converts a JSON amount to whole cents by way of its decimal text, so that binary fractions do
// not shift a cent. Anything but a finite number, null and text included, counts as 0; a magnitude
// of 1e15 or more throws. For example, 7.5 is split into "7" and "5", the fraction padded to "50",
// and the result is 750.
qint64 centsOf(const Json &value)
{
    if (!value.is_number())
        return 0;
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return 0;
    // Whole cents must fit in 64 bits with room for sums.
    if (std::fabs(number) >= 1e15)
        throw ApiFailure(400, "Amount does not fit");
    // The text holds the digits it needs ("717", "7.5", "-0.01"): pad the fraction to cents.
    const std::string text = accounting_store::ExactAmount::fromDouble(number).cents().text();
    const auto point = text.find('.');
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Brings the fraction to exactly two digits: "5" becomes "50", and a missing fraction "00".
    fraction.resize(2, '0');
    // The sign is read from the text and applied at the end, because the whole part of "-0.01"
    // parses as 0 and would lose it.
    const bool negative = !text.empty() && text.front() == '-';
    const std::string whole = text.substr(negative ? 1 : 0, point == std::string::npos ? std::string::npos
                                                                                       : point - (negative ? 1 : 0));
    const qint64 cents = std::stoll(whole.empty() ? std::string("0") : whole) * 100 + std::stoll(fraction);
    return negative ? -cents : cents;
}

// The country code of an intra-community sale, empty when the sale is none. It takes a company
// customer with a VAT id whose country lies in the EU outside the home country. The customer's own
// country counts first, then the invoice's buyer_country.
QString intraCommunityCountryOf(const Json &customer, const Json &invoice)
{
    const bool business = textOf(customer, "customer_type") == QLatin1String("company");
    if (!business || textOf(customer, "vat_id").trimmed().isEmpty())
        return {};
    QString country = textOf(customer, "country").trimmed().toUpper();
    if (country.isEmpty())
        country = textOf(invoice, "buyer_country").trimmed().toUpper();
    // A VAT id opens with its member state's code, so it names the country where nothing else does.
    if (country.isEmpty())
        country = textOf(customer, "vat_id").trimmed().left(2).toUpper();
    // Codes are upper case by now, as the lookups above convert them. A sale within the home
    // country is domestic even when the customer has a VAT id.
    if (country == accounting_store::homeCountry() || !accounting_store::isEuCountry(country))
        return {};
    return country;
}

// Tells whether entries of this source type are written by the functions here. The three literals
// at the end are the doc_type values postPurchaseDocument uses as source types, so both places
// have to change together.
bool isPostingSource(const QString &sourceType)
{
    constexpr const char *kinds[] = {kInvoiceSource,         kInvoicePaymentSource,  kStornoSource,
                                     kBankTransactionSource, kCreditNoteSource,      kSupplierPaymentSource,
                                     kCustomerPaymentSource, kPaymentSource,         kTransferSource,
                                     "supplier_invoice",     "supplier_credit_note", "expense"};
    return std::any_of(std::begin(kinds), std::end(kinds),
                       [&sourceType](const char *kind) { return sourceType == QLatin1String(kind); });
}

// Deletes what a source posted; a source without a posting is no error. The accounts created for
// it stay in the chart.
void removePosting(Store &store, const QString &companyId, const QString &sourceType, const QString &sourceId)
{
    // Lines go first, because they are found through their entry's id, which is gone once the
    // entries are deleted.
    Statement lines = store.db().prepare(
        "DELETE FROM ledger_lines WHERE entry_id IN (SELECT id FROM ledger_entries WHERE company_id = ?1 AND "
        "source_type = ?2 AND source_id = ?3)");
    lines.bind(1, companyId).bind(2, sourceType).bind(3, sourceId);
    lines.run();
    Statement entries =
        store.db().prepare("DELETE FROM ledger_entries WHERE company_id = ?1 AND source_type = ?2 AND source_id = ?3");
    entries.bind(1, companyId).bind(2, sourceType).bind(3, sourceId);
    entries.run();
}

namespace {

/// Receivables against revenue and output VAT per rate, `sign` -1 for a credit note.
void postSale(Store &store, const QString &companyId, const Json &document, Entry entry, const QString &text, qint64 sign)
{
    const QString number = textOf(document, "number");
    const std::optional<Json> customer = customerOf(store, companyId, document);
    // Decides the account for tax-free shares only; a share with a table rate keeps that rate's
    // accounts.
    const bool intraCommunity = customer && !intraCommunityCountryOf(*customer, document).isEmpty();
    const bool oss = !accounting_store::ossCountryOfSale(customer.value_or(Json::object()), document).isEmpty();
    const QList<RateShare> shares = rateSharesOf(document);
    // The receivable is summed from the shares, not read from a gross total on the document, so
    // the entry balances whatever the document's other fields say.
    qint64 receivable = 0;
    for (const RateShare &share : shares)
        receivable += share.net + share.tax;
    addLine(store, companyId, entry, kReceivables, sign * receivable, text);
    for (const RateShare &share : shares) {
        const RateAccounts *accounts = share.rate ? rateAccountsOf(*share.rate) : nullptr;
        // An unknown rate is not tax-free.
        const bool taxFree = share.rate && *share.rate == 0;
        // The order matters: a taxed OSS sale goes to the OSS account even when its rate equals a
        // domestic one in the table. Only then do the table, the tax-free accounts and the
        // fallback come into play.
        const PostingAccount &revenue = oss && !taxFree ? kOssRevenue
                                        : accounts      ? accounts->revenue
                                        : taxFree       ? (intraCommunity ? kIntraCommunityRevenue : kTaxFreeRevenue)
                                                        : kOtherRateRevenue;
        const PostingAccount &outputVat = oss ? kOssOutputVat : accounts ? accounts->outputVat : kOtherRateOutputVat;
        // An invoice of 100.00 at 19 % gives receivables 11900, revenue -10000 and VAT -1900; a
        // credit note flips all three signs.
        addLine(store, companyId, entry, revenue, -sign * share.net, text, share.rate);
        addLine(store, companyId, entry, outputVat, -sign * share.tax, QStringLiteral("USt %1").arg(number).trimmed(),
                share.rate);
    }
    writeEntry(store, companyId, entry);
}

} // namespace

// Posts an outgoing invoice without looking at its status, so the caller decides when it is due
// for the ledger. The invoice's id serves as source and as document: postStorno finds the lines by
// the first, receivableOf what is owed by the second.
void postInvoice(Store &store, const QString &companyId, const Json &invoice)
{
    const QString number = textOf(invoice, "number");
    Entry entry{QString::fromLatin1(kInvoiceSource), textOf(invoice, "id"), dayOf(invoice, "issued_date"),
                QStringLiteral("Ausgangsrechnung %1 %2").arg(number, textOf(invoice, "buyer_name")).trimmed(),
                textOf(invoice, "id"), {}};
    postSale(store, companyId, invoice, std::move(entry), QStringLiteral("Rechnung %1").arg(number).trimmed(), 1);
}

// Posts a credit note under its own document id, so its credit does not lower what receivableOf
// gives for an invoice.
void postCreditNote(Store &store, const QString &companyId, const Json &creditNote)
{
    const QString number = textOf(creditNote, "number");
    const QDate day = dayOf(creditNote, "issued_date").isValid() ? dayOf(creditNote, "issued_date") : QDate::currentDate();
    Entry entry{QString::fromLatin1(kCreditNoteSource), textOf(creditNote, "id"), day,
                QStringLiteral("Gutschrift %1").arg(number).trimmed(), textOf(creditNote, "id"), {}};
    postSale(store, companyId, creditNote, std::move(entry), QStringLiteral("Gutschrift %1").arg(number).trimmed(), -1);
}

// How a recorded payment posts (source "supplier_payment", "customer_payment" or "payment"):
// - The money side is the payment account's ledger account (the bank when none is named); the
//   part that reconciliation matches tie to statement lines goes to the bank clearing account
//   instead, since the line booked the bank against it already (all of it for a payment booked
//   from a statement line).
// - Outgoing to a supplier: payables are debited per allocation under the allocated document's
//   id (credited for a credit note, whose credit the payment uses up), the rest under the
//   payment's own id.
// - Incoming from a customer: receivables are credited per invoice the payment settles. The
//   payment settles the invoice whose number its reference names first, then the customer's
//   other open invoices, oldest due first, each up to what it still owes. Whatever is left,
//   a payment naming a customer but no invoice or one larger than all it owes, stays on the
//   receivables account as the customer's credit under the payment's own id; the aged
//   receivables list it as such, so they and the balance sheet agree.
// - A payment naming neither party is booked against the bank clearing account, where it
//   waits for its counterpart like an unmatched statement line.
void postPayment(Store &store, const QString &companyId, const Json &payment, const QList<Json> &allocations,
                 const QList<InvoiceShare> &invoiceShares, qint64 matchedCents)
{
    const QString paymentId = textOf(payment, "id");
    // Clears all three payment sources. A payment whose direction or party changed now posts under
    // another source, and writeEntry alone would leave the earlier entry standing.
    removePaymentPosting(store, companyId, paymentId);
    const bool incoming = textOf(payment, "direction") == QLatin1String("in");
    const QString supplierId = textOf(payment, "supplier_id"), customerId = textOf(payment, "customer_id");
    const qint64 amount = centsOf(payment.value("amount", Json()));
    const QString text = textOf(payment, "reference").isEmpty() ? textOf(payment, "counterparty_name")
                                                                 : textOf(payment, "reference");
    QDate day = dayOf(payment, "paid_at");
    if (!day.isValid())
        day = QDate::currentDate();
    // The party has to fit the direction: an outgoing payment that names only a customer is a
    // plain "payment" and goes against clearing below.
    const char *source = !incoming && !supplierId.isEmpty() ? kSupplierPaymentSource
                         : incoming && !customerId.isEmpty() ? kCustomerPaymentSource
                                                             : kPaymentSource;
    Entry entry{QString::fromLatin1(source), paymentId, day,
                QStringLiteral("%1 %2")
                    .arg(incoming ? QStringLiteral("Zahlungseingang") : QStringLiteral("Zahlungsausgang"),
                         textOf(payment, "counterparty_name"))
                    .trimmed(),
                paymentId, {}};
    // Money in is a debit of the money side, money out a credit.
    const qint64 sign = incoming ? 1 : -1;
    // Matches can add up to more than the payment, so the clearing part is capped at its amount.
    // The clamp needs an amount of zero or more.
    const qint64 viaClearing =
        textOf(payment, "bank_transaction_id").isEmpty() ? std::clamp<qint64>(matchedCents, 0, amount) : amount;
    // For an incoming 100.00 with 40.00 matched, the bank gets 6000 and clearing 4000; a credit of
    // 10000 on receivables then balances them.
    addLine(store, companyId, entry, bankAccountOf(store, companyId, payment), sign * (amount - viaClearing), text);
    addLine(store, companyId, entry, kBankClearing, sign * viaClearing, text);
    if (!incoming && !supplierId.isEmpty()) {
        // The account is ensured here because the lines below are appended directly, to carry
        // their own document ids, instead of going through addLine.
        ensureAccount(store, companyId, kPayables);
        qint64 allocated = 0;
        for (const Json &allocation : allocations) {
            // A share on a credit note uses up the supplier's credit instead of settling a debt.
            const std::optional<Json> document = DocumentStore(store.db(), QStringLiteral("purchase-documents"))
                                                     .get(companyId, textOf(allocation, "purchase_document_id"));
            const bool credit = document && textOf(*document, "doc_type") == QLatin1String("supplier_credit_note");
            // A payment of 100.00 that settles an invoice of 120.00 with a credit note of 20.00
            // debits payables by 12000 and by -2000, which makes up the 10000 paid.
            const qint64 share = (credit ? -1 : 1) * centsOf(allocation.value("amount", Json()));
            allocated += share;
            if (share != 0)
                entry.lines.append({QString::fromUtf8(kPayables.no), share, text, std::nullopt,
                                    textOf(allocation, "purchase_document_id")});
        }
        // Takes up the difference in either direction, so the entry balances even when the
        // allocations exceed the payment.
        if (amount - allocated != 0)
            entry.lines.append({QString::fromUtf8(kPayables.no), amount - allocated, text, std::nullopt, paymentId});
    } else if (incoming && !customerId.isEmpty()) {
        ensureAccount(store, companyId, kReceivables);
        qint64 settled = 0;
        for (const InvoiceShare &share : invoiceShares) {
            settled += share.cents;
            if (share.cents != 0)
                entry.lines.append(
                    {QString::fromUtf8(kReceivables.no), -share.cents, text, std::nullopt, share.invoiceId});
        }
        // The payment's own id as document marks this as the customer's unassigned credit;
        // invoiceSharesOf leaves such lines out.
        if (amount - settled != 0)
            entry.lines.append({QString::fromUtf8(kReceivables.no), -(amount - settled), text, std::nullopt, paymentId});
    } else {
        // For a payment already matched in full this cancels the clearing line above, so nothing
        // is left to post and writeEntry stores no entry.
        addLine(store, companyId, entry, kBankClearing, -sign * amount, text);
    }
    // Clearing against clearing nets to nothing: such lines are left out.
    qint64 clearing = 0;
    // Sums the clearing lines so that one line can replace them. An incoming 100.00 with 40.00
    // matched and no party has 4000 and -10000 here, which become -6000 against 6000 on the bank.
    for (const Line &line : entry.lines)
        clearing += line.accountNo == QLatin1String(kBankClearing.no) ? line.amount : 0;
    entry.lines.removeIf([](const Line &line) { return line.accountNo == QLatin1String(kBankClearing.no); });
    if (clearing != 0)
        entry.lines.append({QString::fromUtf8(kBankClearing.no), clearing, text, std::nullopt});
    writeEntry(store, companyId, entry);
}

namespace {

DocumentStore collectionOf(Store &store, const char *name)
{
    return DocumentStore(store.db(), QString::fromLatin1(name));
}

// Whether a payment may still be assigned to the invoice: issued, unpaid and not cancelled by a
// storno. The number is required because an empty one would count as contained in every reference,
// and the invoice would be settled first.
bool isOpenInvoice(const Json &invoice)
{
    const QString status = textOf(invoice, "status");
    return (status == QLatin1String("final") || status == QLatin1String("sent") || status == QLatin1String("overdue")) &&
           !invoice.value("has_storno", false) && !textOf(invoice, "number").isEmpty();
}

/// The customer's open invoices in the order a payment settles them: the one its reference
/// names first, then by due date, issue date and number.
QList<Json> invoicesToSettle(Store &store, const QString &companyId, const Json &payment)
{
    const QString customerId = textOf(payment, "customer_id"), reference = textOf(payment, "reference");
    QList<Json> open;
    // The whole collection is read and filtered in memory; matching invoices are moved out of the
    // list, not copied.
    for (Json &invoice : collectionOf(store, "invoices").list(companyId)) {
        if (textOf(invoice, "customer_id") == customerId && isOpenInvoice(invoice))
            open.append(std::move(invoice));
    }
    // The number may stand anywhere in the reference, in upper or lower case.
    const auto named = [&reference](const Json &invoice) {
        return !reference.isEmpty() && reference.contains(textOf(invoice, "number"), Qt::CaseInsensitive);
    };
    // Invoices named by the reference come before the rest, and within both groups the key below
    // decides.
    std::stable_sort(open.begin(), open.end(), [&](const Json &a, const Json &b) {
        if (named(a) != named(b))
            return named(a);
        // Compares due day, then issue day, then number, all as text; ISO days sort by date that
        // way. Without a due date the issue day stands in.
        const auto key = [](const Json &invoice) {
            const QString due = textOf(invoice, "due_date").left(10);
            return QStringList{due.isEmpty() ? textOf(invoice, "issued_date").left(10) : due,
                               textOf(invoice, "issued_date").left(10), textOf(invoice, "number")};
        };
        return key(a) < key(b);
    });
    return open;
}

// Cents of the payment that reconciliation has tied to statement lines. Magnitudes are added, so
// the sign of a match does not matter; postPayment applies the payment's direction.
qint64 matchedCentsOf(Store &store, const QString &companyId, const QString &paymentId)
{
    qint64 matched = 0;
    for (const Json &match : collectionOf(store, "bank-reconciliation-matches").list(companyId)) {
        if (textOf(match, "payment_id") == paymentId)
            matched += std::llabs(centsOf(match.value("matched_amount", Json())));
    }
    return matched;
}

} // namespace

// Rebuilds a payment's posting and the state of the invoices it touches, from the stored payment,
// its allocations and its matches. It also serves after a payment is deleted: the lines go, the
// invoices owe again and nothing new is posted.
void repostPayment(Store &store, const QString &companyId, const QString &paymentId)
{
    // Collects the invoices the payment has settled so far. This has to happen before the removal,
    // as the shares exist only as ledger lines.
    QList<QString> touched;
    for (const InvoiceShare &share : invoiceSharesOf(store, companyId, paymentId))
        touched.append(share.invoiceId);
    // With the lines gone, the refresh that follows can turn invoices this payment had settled
    // back to open. If they still read "paid", invoicesToSettle would pass them over.
    removePaymentPosting(store, companyId, paymentId);
    // The invoices it settled owe again before it settles anew.
    for (const QString &invoiceId : touched)
        refreshInvoiceSettlement(store, companyId, invoiceId, QDate::currentDate());
    const std::optional<Json> payment = collectionOf(store, "payments").get(companyId, paymentId);
    QDate day;
    if (payment) {
        day = dayOf(*payment, "paid_at").isValid() ? dayOf(*payment, "paid_at") : QDate::currentDate();
        QList<Json> allocations;
        for (Json &allocation : collectionOf(store, "supplier-payment-allocations").list(companyId)) {
            if (textOf(allocation, "payment_id") == paymentId)
                allocations.append(std::move(allocation));
        }
        QList<InvoiceShare> shares;
        // Other payments get no shares: outgoing ones use the allocations, and those without a
        // party go against clearing.
        if (textOf(*payment, "direction") == QLatin1String("in") && !textOf(*payment, "customer_id").isEmpty()) {
            // The shares come from what each invoice still owes without this payment.
            qint64 left = centsOf(payment->value("amount", Json()));
            // Hands the amount out in order: 150.00 over invoices owing 100.00 and 80.00 gives
            // shares of 10000 and 5000. Whatever remains after the last invoice is booked by
            // postPayment as the customer's credit.
            for (const Json &invoice : invoicesToSettle(store, companyId, *payment)) {
                if (left <= 0)
                    break;
                const qint64 owed = receivableOf(store, companyId, textOf(invoice, "id"));
                // An invoice can be open by status and still owe nothing in the ledger, for
                // instance when it has not been posted.
                if (owed <= 0)
                    continue;
                const qint64 share = std::min(owed, left);
                shares.append({textOf(invoice, "id"), share});
                left -= share;
                // The list ends up with the previously settled invoices and the newly settled
                // ones, each once, so those that lost their share are refreshed too.
                if (!touched.contains(textOf(invoice, "id")))
                    touched.append(textOf(invoice, "id"));
            }
        }
        postPayment(store, companyId, *payment, allocations, shares, matchedCentsOf(store, companyId, paymentId));
    }
    // A second refresh, now that the new lines are in the ledger, marks what is fully settled as
    // paid, on the payment's day.
    for (const QString &invoiceId : touched)
        refreshInvoiceSettlement(store, companyId, invoiceId, day.isValid() ? day : QDate::currentDate());
}

// Brings an invoice's status and paid_amount in line with the customer payments in the ledger.
// Call it after the lines have changed, since it reads only what is posted. paidOn is the day used
// when the invoice becomes paid here.
void refreshInvoiceSettlement(Store &store, const QString &companyId, const QString &invoiceId, const QDate &paidOn)
{
    DocumentStore invoices = collectionOf(store, "invoices");
    std::optional<Json> invoice = invoices.get(companyId, invoiceId);
    if (!invoice)
        return;
    const QString status = textOf(*invoice, "status");
    const qint64 shares = paymentSharesOf(store, companyId, invoiceId);
    // A posted receipt of its own tells an invoice marked paid by hand from one that payments
    // settled.
    const bool paidByHand = status == QLatin1String("paid") &&
                            !postedLines(store, companyId, QString::fromLatin1(kInvoicePaymentSource), invoiceId).isEmpty();
    if (paidByHand) {
        // Marked paid: the receipt by hand takes what the payments leave.
        postInvoicePayment(store, companyId, *invoice, dayOf(*invoice, "paid_at").isValid() ? dayOf(*invoice, "paid_at") : paidOn);
        return;
    }
    if (!textOf(*invoice, "paid_by_bank_transaction_id").isEmpty())
        return; // a statement line settled it whole
    // paid_amount reflects customer payments only, and the field is dropped when they come to
    // zero.
    const auto setPaidAmount = [&] {
        if (shares != 0)
            (*invoice)["paid_amount"] = accounting_ledger::ledgerLineAmount(shares);
        else
            invoice->erase("paid_amount");
    };
    // The paid_by_payments mark limits the way back to invoices this function itself set to paid;
    // other paid ones keep their status.
    if (status == QLatin1String("paid") && invoice->value("paid_by_payments", false)) {
        if (receivableOf(store, companyId, invoiceId) > 0) {
            // Returns to the status saved when the invoice became paid, or to "sent" if none was
            // saved.
            const QString before = textOf(*invoice, "unpaid_status");
            (*invoice)["status"] = str(before.isEmpty() ? QStringLiteral("sent") : before);
            for (const char *key : {"paid_at", "unpaid_status", "paid_by_payments"})
                invoice->erase(key);
        }
        setPaidAmount();
    } else if (isOpenInvoice(*invoice)) {
        setPaidAmount();
        // Requires a payment share as well as a settled balance; otherwise an invoice with nothing
        // posted, whose receivable is also 0, would turn to paid.
        if (shares > 0 && receivableOf(store, companyId, invoiceId) <= 0) {
            (*invoice)["unpaid_status"] = (*invoice)["status"];
            (*invoice)["status"] = "paid";
            (*invoice)["paid_at"] = str(paidOn.toString(Qt::ISODate));
            (*invoice)["paid_by_payments"] = true;
        }
    } else {
        // Other states, such as drafts or cancelled invoices, keep their status and only have the
        // amount updated.
        setPaidAmount();
    }
    invoices.put(companyId, invoiceId, *invoice);
}

// A payment posts under one of three sources depending on direction and party, so all three are
// cleared without having to know which applied.
void removePaymentPosting(Store &store, const QString &companyId, const QString &paymentId)
{
    for (const char *source : {kSupplierPaymentSource, kCustomerPaymentSource, kPaymentSource})
        removePosting(store, companyId, QString::fromLatin1(source), paymentId);
}

// Moves money between two payment accounts: a debit on the receiving one and a credit on the
// paying one. The entry concerns no document, and an amount of zero stores none.
void postTransfer(Store &store, const QString &companyId, const Json &transfer)
{
    const QString id = textOf(transfer, "id");
    const qint64 amount = centsOf(transfer.value("amount", Json()));
    QDate day = dayOf(transfer, "value_date");
    if (!day.isValid())
        day = QDate::currentDate();
    const QString text = textOf(transfer, "reference").isEmpty() ? QStringLiteral("Umbuchung") : textOf(transfer, "reference");
    Entry entry{QString::fromLatin1(kTransferSource), id, day, QStringLiteral("Umbuchung zwischen Zahlungskonten"),
                std::nullopt, {}};
    const PostingAccount &to = moneyAccountOf(store, companyId, textOf(transfer, "to_payment_account_id"));
    const PostingAccount &from = moneyAccountOf(store, companyId, textOf(transfer, "from_payment_account_id"));
    // Two accounts that both map to kBank give a debit and a credit on the same ledger account,
    // which leaves its balance unchanged.
    addLine(store, companyId, entry, to, amount, text);
    addLine(store, companyId, entry, from, -amount, text);
    writeEntry(store, companyId, entry);
}

// Uses the same mapping as the postings, so the number answered is the account that payments are
// booked on.
QString ledgerAccountNoOf(Store &store, const QString &companyId, const QString &paymentAccountId)
{
    return QString::fromUtf8(moneyAccountOf(store, companyId, paymentAccountId).no);
}

// What is still open on receivables under a document, over all sources: an invoice of 119.00 with
// a payment share of 50.00 gives 6900. A negative result means more was credited than charged.
qint64 receivableOf(Store &store, const QString &companyId, const QString &documentId)
{
    Statement sum = store.db().prepare(
        "SELECT COALESCE(SUM(debit_cents - credit_cents), 0) FROM ledger_lines WHERE company_id = ?1 AND "
        "account_no = ?2 AND document_id = ?3");
    sum.bind(1, companyId).bind(2, QString::fromUtf8(kReceivables.no)).bind(3, documentId);
    // COALESCE makes the query give 0 for a document without lines.
    return sum.step() ? sum.integer(0) : 0;
}

// The part of an invoice settled by customer payments, with credits positive, the reverse of
// receivableOf. Receipts by hand, statement lines that settle an invoice and stornos have other
// source types and are not counted.
qint64 paymentSharesOf(Store &store, const QString &companyId, const QString &invoiceId)
{
    Statement sum = store.db().prepare(
        "SELECT COALESCE(SUM(l.credit_cents - l.debit_cents), 0) FROM ledger_lines l JOIN ledger_entries e ON "
        "e.id = l.entry_id WHERE l.company_id = ?1 AND l.account_no = ?2 AND l.document_id = ?3 AND "
        "e.source_type = ?4");
    sum.bind(1, companyId).bind(2, QString::fromUtf8(kReceivables.no)).bind(3, invoiceId);
    sum.bind(4, QString::fromLatin1(kCustomerPaymentSource));
    return sum.step() ? sum.integer(0) : 0;
}

// Reads back how a payment was shared out over invoices. Lines filed under the payment's own id
// are its unassigned rest, so the document_id comparison drops them.
QList<InvoiceShare> invoiceSharesOf(Store &store, const QString &companyId, const QString &paymentId)
{
    Statement rows = store.db().prepare(
        "SELECT l.document_id, SUM(l.credit_cents - l.debit_cents) FROM ledger_lines l JOIN ledger_entries e ON "
        "e.id = l.entry_id WHERE l.company_id = ?1 AND l.account_no = ?2 AND e.source_type = ?3 AND "
        "e.source_id = ?4 AND l.document_id <> ?4 GROUP BY l.document_id");
    rows.bind(1, companyId).bind(2, QString::fromUtf8(kReceivables.no));
    rows.bind(3, QString::fromLatin1(kCustomerPaymentSource)).bind(4, paymentId);
    QList<InvoiceShare> shares;
    while (rows.step())
        shares.append({rows.optionalText(0).value_or(QString()), rows.integer(1)});
    return shares;
}

// Posts the receipt for an invoice marked paid, for just the amount that is still open, against
// the bank. It can be repeated when payments change: the receipt shrinks or grows with what they
// leave.
void postInvoicePayment(Store &store, const QString &companyId, const Json &invoice, const QDate &paidOn)
{
    const QString invoiceId = textOf(invoice, "id");
    // What the invoice still owes after its other settlements (shares of payments).
    removePosting(store, companyId, QString::fromLatin1(kInvoicePaymentSource), invoiceId);
    // The earlier receipt has to be gone by now, or it would count as a settlement and leave
    // nothing open. For 119.00 with 50.00 paid by other payments this is 6900; if nothing is owed
    // it is 0 and no receipt is stored.
    const qint64 open = std::max<qint64>(receivableOf(store, companyId, invoiceId), 0);
    const QString text = QStringLiteral("Zahlung %1").arg(textOf(invoice, "number")).trimmed();
    Entry entry{QString::fromLatin1(kInvoicePaymentSource), invoiceId, paidOn,
                QStringLiteral("Zahlungseingang %1").arg(textOf(invoice, "buyer_name")).trimmed(), invoiceId, {}};
    addLine(store, companyId, entry, kBank, open, text);
    addLine(store, companyId, entry, kReceivables, -open, text);
    writeEntry(store, companyId, entry);
}

// Reverses an invoice by mirroring the lines it posted instead of working them out again, so the
// same accounts and amounts are hit even if the invoice's data has changed since. The invoice's
// posting must therefore still exist; without it nothing is written.
void postStorno(Store &store, const QString &companyId, const Json &storno)
{
    // The reversal is filed under the invoice's id, not the storno's, so its credit lowers what
    // receivableOf gives for that invoice.
    const QString invoiceId = textOf(storno, "related_document_id");
    const QDate day = dayOf(storno, "issued_date").isValid() ? dayOf(storno, "issued_date") : QDate::currentDate();
    Entry entry{QString::fromLatin1(kStornoSource), textOf(storno, "id"), day,
                QStringLiteral("Storno %1").arg(textOf(storno, "number")).trimmed(), invoiceId, {}};
    for (Line line : postedLines(store, companyId, QString::fromLatin1(kInvoiceSource), invoiceId)) {
        line.amount = -line.amount;
        line.text = QStringLiteral("Storno %1").arg(line.text).trimmed();
        entry.lines.append(line);
    }
    writeEntry(store, companyId, entry);
}

// Posts a supplier's invoice, credit note or expense: cost and input VAT against payables. The
// doc_type becomes the source type, so the same values must be used to remove the posting.
void postPurchaseDocument(Store &store, const QString &companyId, const Json &document)
{
    const QString type = textOf(document, "doc_type");
    const bool credit = type == QLatin1String("supplier_credit_note");
    // Other kinds of purchase document are left alone.
    if (!credit && type != QLatin1String("supplier_invoice") && type != QLatin1String("expense"))
        return;
    const qint64 sign = credit ? -1 : 1;
    const QString number = textOf(document, "number");
    Entry entry{type, textOf(document, "id"), dayOf(document, "issued_date"),
                QStringLiteral("%1 %2").arg(number, textOf(document, "title")).trimmed(), textOf(document, "id"), {}};
    // These two arrays must live until the last addLine, because expense holds bare pointers into
    // them.
    const QByteArray expenseNo = textOf(document, "expense_account_no").trimmed().toUtf8();
    const QByteArray expenseName = textOf(document, "expense_account_name").trimmed().toUtf8();
    PostingAccount expense = type == QLatin1String("expense") ? kOtherExpense : kGoods;
    // The document's own account number decides; a name without a number is ignored, and a number
    // without a name serves as its own name.
    if (!expenseNo.isEmpty())
        expense = {expenseNo.constData(), expenseName.isEmpty() ? expenseNo.constData() : expenseName.constData(),
                   "expense"};
    const QString text = number.isEmpty() ? textOf(document, "title") : number;
    qint64 payable = 0;
    // Net 100.00 with 19.00 VAT gives expense 10000, input VAT 1900 and payables -11900; a
    // supplier credit note flips the signs. The payable is summed from the shares so that the
    // entry balances.
    for (const RateShare &share : rateSharesOf(document)) {
        const RateAccounts *accounts = share.rate ? rateAccountsOf(*share.rate) : nullptr;
        addLine(store, companyId, entry, expense, sign * share.net, text, share.rate);
        addLine(store, companyId, entry, accounts ? accounts->inputVat : kOtherRateInputVat, sign * share.tax,
                QStringLiteral("VSt %1").arg(text).trimmed(), share.rate);
        payable += share.net + share.tax;
    }
    addLine(store, companyId, entry, kPayables, -sign * payable, text);
    writeEntry(store, companyId, entry);
}

// Posts a bank statement line. The amount carries its own sign: money in is positive and debits
// the bank, money out is negative and credits it.
void postBankTransaction(Store &store, const QString &companyId, const Json &transaction)
{
    const qint64 amount = centsOf(transaction.value("amount", Json()));
    const QString text = textOf(transaction, "reference").isEmpty() ? textOf(transaction, "counterparty_name")
                                                                     : textOf(transaction, "reference");
    // Set when the statement line settles an invoice by itself. The lines then carry the invoice's
    // id, so receivableOf sees it as settled.
    const QString invoiceId = textOf(transaction, "settles_invoice_id");
    Entry entry{QString::fromLatin1(kBankTransactionSource), textOf(transaction, "id"),
                dayOf(transaction, "booking_date"),
                QStringLiteral("Bankbewegung %1").arg(textOf(transaction, "counterparty_name")).trimmed(),
                invoiceId.isEmpty() ? std::nullopt : std::optional<QString>(invoiceId), {}};
    addLine(store, companyId, entry, bankAccountOf(store, companyId, transaction), amount, text);
    // Without an invoice the counterpart waits on clearing until a matched payment takes it up:
    // money out of 50.00 leaves 5000 there, and the outgoing payment matched to it posts -5000.
    addLine(store, companyId, entry, invoiceId.isEmpty() ? kBankClearing : kReceivables, -amount, text);
    writeEntry(store, companyId, entry);
}

} // namespace devserver::accounting_postings
