/*
 * Carries one purchase document through loading, editing, saving and finalizing. Header fields
 * live as typed text and are merged into the held document only by docFromUi(), whereas line edits
 * change the held document at once. Each server reply with a document replaces the held one and
 * refills the header fields. The network steps are coroutines that set the busy flag, which blocks
 * a second save or finalize, and they ask a Mounted guard after waiting before they touch a
 * member. bootstrap() comes first, since it supplies the document the other steps work on.
 */
#include "viewmodels/accounting/purchasing/purchase_document_editor_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/purchasing_api.h"
#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"

#include <algorithm>
#include <limits>

namespace palvero {

using mervane_shared::AccountingUnit;
using mervane_shared::PurchaseDocument;
using mervane_shared::PurchaseDocumentItem;
using mervane_shared::Supplier;
using mervane_shared::Timestamp;

namespace {

/// A typed date or date-time; a date alone is local midnight. None for blank or unreadable text.
std::optional<Timestamp> typedDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return mervane_shared::parseTimestamp(trimmed);
}

} // namespace

// The country may be empty: "de" alone gives the tag "de-", which still starts with "de".
// Lower-casing makes "DE" count as well.
QString purchaseDocLanguageForLocale(const QString &languageCode, const QString &countryCode)
{
    const QString tag = (languageCode + u'-' + countryCode).trimmed().toLower();
    return tag.startsWith(u"de") ? QStringLiteral("de-DE") : QStringLiteral("en-GB");
}

// Types outside this list pass the supplier check in save() and finalize().
bool purchaseTypeNeedsSupplier(const QString &docType)
{
    static const QStringList types{QStringLiteral("supplier_quote"), QStringLiteral("purchase_order"),
                                   QStringLiteral("goods_receipt"), QStringLiteral("supplier_invoice"),
                                   QStringLiteral("supplier_credit_note")};
    return types.contains(docType);
}

PurchaseDocumentEditorViewModel::PurchaseDocumentEditorViewModel(SessionState &session, Api &api, const Clock &clock,
                                                                 RecordLanguage language, QString title,
                                                                 QString docType, std::optional<QString> documentId,
                                                                 std::function<QString()> localeLanguage,
                                                                 QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _clock(clock),
      _language(std::move(language)),
      _title(std::move(title)),
      _docType(std::move(docType)),
      _documentId(std::move(documentId)),
      _localeLanguage(std::move(localeLanguage))
{
    // A blank id counts as none. Otherwise bootstrap() would request a document with a blank id,
    // and canSave() would wait for it to load.
    if (_documentId && _documentId->trimmed().isEmpty())
        _documentId.reset();
}

QString PurchaseDocumentEditorViewModel::barTitle() const
{
    if (_doc && _doc->number && !_doc->number->isEmpty())
        return *_doc->number;
    return _title;
}

QList<AccountingUnit> PurchaseDocumentEditorViewModel::activeUnits() const
{
    QList<AccountingUnit> active;
    std::copy_if(_units.begin(), _units.end(), std::back_inserter(active),
                 [](const AccountingUnit &unit) { return unit.active; });
    return active;
}

// An empty status reads as "draft". Without a held document the answer is false, so callers that
// need one must test for it themselves, as canFinalize() and applyLine() do.
bool PurchaseDocumentEditorViewModel::isLocked() const
{
    if (!_doc)
        return false;
    const QString status = _doc->status.isEmpty() ? QStringLiteral("draft") : _doc->status;
    return _doc->locked || status != u"draft";
}

bool PurchaseDocumentEditorViewModel::canSave() const
{
    return !_busy && !isLocked() && (!_documentId || _doc);
}

bool PurchaseDocumentEditorViewModel::canFinalize() const
{
    return !_busy && !isLocked() && _doc.has_value();
}

// Throws when no company is selected, so a returned optional always has a value and callers
// dereference it directly. They call it inside their try blocks, which turn the exception into the
// error text.
std::optional<QString> PurchaseDocumentEditorViewModel::companyOrFail()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        throw AccountingRequestError(_language.noCompany());
    return company;
}

QCoro::Task<> PurchaseDocumentEditorViewModel::bootstrap()
{
    _busy = true;
    _error.reset();
    notifyListeners();
    // The model can be destroyed while a request is pending. The guard has to exist before the
    // first co_await, because afterwards this may already be dangling.
    Mounted mounted(this);
    try {
        const QString company = *companyOrFail();
        co_await loadSuppliersAndUnits(company);
        // loadSuppliersAndUnits() returns quietly when the model is gone, so its normal return
        // does not prove the model still exists.
        if (!mounted)
            co_return;
        if (!_documentId) {
            // The due date and the payment terms both use 14 days and have to change together: a
            // draft issued on the 3rd is due on the 17th. The draft starts with one line at
            // position 1, priced at zero, so its total is zero until the user edits it.
            const QDate today = _clock.today();
            PurchaseDocument draft;
            draft.docType = _docType;
            draft.currency = QStringLiteral("EUR");
            draft.language = purchaseDocLanguageForLocale(_localeLanguage());
            draft.paymentTermsDays = 14;
            draft.issuedDate = Timestamp::fromLocal(today);
            draft.dueDate = Timestamp::fromLocal(today.addDays(14));
            draft.title = _title;
            PurchaseDocumentItem line;
            line.name = _language.pick(QStringLiteral("Position"), QStringLiteral("Item"));
            line.position = 1;
            line.quantity = 1;
            line.unitPriceNet = 0;
            line.discountPercent = 0;
            line.vatRate = 19;
            draft.items.append(line);
            recomputePurchaseTotals(draft);
            // The fields are filled before the move, which leaves the draft without dependable
            // content.
            applyDocToUi(draft);
            _doc = std::move(draft);
        } else {
            const QString id = *_documentId;
            auto request = PurchasingApi(_api).getDocument(company, id);
            const ApiReply reply = co_await expectStatus(std::move(request));
            if (!mounted)
                co_return;
            PurchaseDocument document = PurchaseDocument::fromJson(salesReplyObject(reply)).value_or(PurchaseDocument{});
            applyDocToUi(document);
            _doc = std::move(document);
        }
    } catch (...) { // shown above the header fields
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    // Success and failure both arrive here. If the flag stayed set, canSave() and canFinalize()
    // would refuse for good.
    _busy = false;
    notifyListeners();
}

// The two lists are requested one after the other and stored only when both have arrived, so a
// failure in the second leaves the earlier suppliers and units in place. Exceptions pass through
// to bootstrap(). The company id is taken by value so that it lives in the coroutine's frame
// across the waits.
QCoro::Task<> PurchaseDocumentEditorViewModel::loadSuppliersAndUnits(QString companyId)
{
    const PurchasingApi api(_api);
    Mounted mounted(this);
    auto suppliersRequest = api.activeSuppliers(companyId);
    const ApiReply suppliersReply = co_await expectStatus(std::move(suppliersRequest));
    QList<Supplier> suppliers = readSalesList<Supplier>(suppliersReply, "suppliers");
    if (!mounted)
        co_return;
    auto unitsRequest = api.activeUnits(companyId);
    const ApiReply unitsReply = co_await expectStatus(std::move(unitsRequest));
    QList<AccountingUnit> units = readSalesList<AccountingUnit>(unitsReply, "units");
    if (!mounted)
        co_return;
    _suppliers = std::move(suppliers);
    _units = std::move(units);
    notifyListeners();
}

// Missing currency and terms are shown as EUR and 14, and the next docFromUi() sends those values.
// No listener is told here; the callers in this class notify once they are no longer busy.
void PurchaseDocumentEditorViewModel::applyDocToUi(const PurchaseDocument &document)
{
    _supplierId = document.supplierId;
    _issued = purchaseDateText(document.issuedDate);
    _due = purchaseDateText(document.dueDate);
    _currency = document.currency.value_or(QStringLiteral("EUR"));
    _terms = QString::number(document.paymentTermsDays.value_or(14));
    _titleField = document.title.value_or(QString());
}

// Starts from a copy of the held document, so its lines and id are kept, and lays the header
// fields over it. Totals out of the decimal range throw here, unlike in recompute(); in sendSave()
// that happens before a request is made, so nothing is sent.
PurchaseDocument PurchaseDocumentEditorViewModel::docFromUi() const
{
    PurchaseDocument document;
    if (_doc) {
        document = *_doc;
    } else {
        // Without a held document there is only the type to start from. canSave() lets this case
        // through only when the editor was opened without an id.
        document.docType = _docType;
    }
    document.supplierId = _supplierId && !_supplierId->trimmed().isEmpty() ? _supplierId : std::nullopt;
    document.currency = noneIfEmpty(_currency);
    // Terms that are no integer or do not fit an int are sent as none instead of being cut:
    // 3000000000 exceeds 2147483647 and is dropped.
    const std::optional<qint64> terms = integerOf(_terms);
    document.paymentTermsDays = terms && *terms >= std::numeric_limits<int>::min() &&
                                        *terms <= std::numeric_limits<int>::max()
                                    ? std::optional(int(*terms))
                                    : std::nullopt;
    document.issuedDate = typedDate(_issued);
    document.dueDate = typedDate(_due);
    document.title = noneIfEmpty(_titleField);
    // Service dates and every field this page does not show travel on from the held document.
    recomputePurchaseTotals(document);
    return document;
}

bool PurchaseDocumentEditorViewModel::missingSupplier() const
{
    return purchaseTypeNeedsSupplier(_docType) && _supplierId.value_or(QString()).trimmed().isEmpty();
}

// Shared by save() and finalize(), which handle the busy flag and the errors. If an exception
// leaves this method, neither the fields nor the held document have changed.
QCoro::Task<> PurchaseDocumentEditorViewModel::sendSave(QString companyId)
{
    const PurchaseDocument document = docFromUi();
    // The id comes from the held document, not from the one the editor was opened with. A new
    // draft is therefore created at its first save, and once the reply brings an id, later saves
    // update that document.
    const std::optional<QString> id = noneIfEmpty(document.id.value_or(QString()));
    const PurchasingApi api(_api);
    Mounted mounted(this);
    auto sending = id ? api.updateDocument(companyId, *id, document.toJson())
                      : api.createDocument(companyId, document.toJson());
    const ApiReply reply = co_await expectStatus(std::move(sending));
    if (!mounted)
        co_return;
    PurchaseDocument saved = PurchaseDocument::fromJson(salesReplyObject(reply)).value_or(PurchaseDocument{});
    applyDocToUi(saved);
    _doc = std::move(saved);
}

QCoro::Task<> PurchaseDocumentEditorViewModel::save()
{
    if (!canSave())
        co_return;
    // Checked before the busy flag is set, so this early return has nothing to undo.
    if (missingSupplier()) {
        _error = _language.pick(QStringLiteral("Pflichtfeld"), QStringLiteral("Required"));
        notifyListeners();
        co_return;
    }
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    bool saved = false;
    try {
        const QString company = *companyOrFail();
        co_await sendSave(company);
        saved = true;
    } catch (...) { // shown above the header fields
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
    // Sent last, when the flag is cleared and listeners have been told, so a receiver of the
    // notice finds the model idle.
    if (saved)
        Q_EMIT notice(_language.pick(QStringLiteral("Gespeichert"), QStringLiteral("Saved")));
}

QCoro::Task<> PurchaseDocumentEditorViewModel::finalize()
{
    if (!canFinalize())
        co_return;
    // The held document needs an id already, so a draft that was never saved is turned away here
    // even though finalizing saves first.
    if (!_doc || _doc->id.value_or(QString()).trimmed().isEmpty() || missingSupplier()) {
        _error = _language.pick(QStringLiteral("Pflichtfeld"), QStringLiteral("Required"));
        notifyListeners();
        co_return;
    }
    // The date goes as typed, even when the save could not read it.
    const QString typedIssueDate = _issued.trimmed();
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    bool finalized = false;
    try {
        const QString company = *companyOrFail();
        co_await sendSave(company);
        if (!mounted)
            co_return;
        // The held document is now the reply to the save, so its id is read afresh and may be
        // missing. If this or the finalize request fails, the saved state stays in the editor, and
        // another attempt saves again first.
        const QString id = _doc->id.value_or(QString()).trimmed();
        if (id.isEmpty())
            throw AccountingJsonError(QStringLiteral("The saved document has no id"));
        // typedIssueDate was copied before sendSave(), whose reply rewrites the issue date field;
        // reading the field now would give the reply's date. A blank entry sends no date.
        auto request = PurchasingApi(_api).finalizeDocument(
            company, id, typedIssueDate.isEmpty() ? std::nullopt : std::optional(typedIssueDate));
        const ApiReply reply = co_await expectStatus(std::move(request));
        if (!mounted)
            co_return;
        PurchaseDocument document = PurchaseDocument::fromJson(salesReplyObject(reply)).value_or(PurchaseDocument{});
        applyDocToUi(document);
        _doc = std::move(document);
        finalized = true;
    } catch (...) { // shown above the header fields
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
    if (finalized)
        Q_EMIT notice(_language.pick(QStringLiteral("Gespeichert"), QStringLiteral("Saved")));
}

// Passing no value clears the choice; missingSupplier() then stops a save for the types that need
// a supplier.
void PurchaseDocumentEditorViewModel::selectSupplier(std::optional<QString> id)
{
    if (isLocked())
        return;
    _supplierId = std::move(id);
    notifyListeners();
}

// Unreadable text behaves like an empty field and starts at today. A typed date in 1999 starts at
// the first day of 2000.
QDate PurchaseDocumentEditorViewModel::pickerStart(const QString &fieldText) const
{
    const std::optional<Timestamp> typed = typedDate(fieldText);
    const QDate start = typed ? typed->date() : _clock.today();
    return std::clamp(start, pickerFirst(), pickerLast());
}

// The picked date becomes text in the same format as a loaded one, because the field holds text
// only and docFromUi() parses it again.
void PurchaseDocumentEditorViewModel::pickIssuedDate(const QDate &date)
{
    if (isLocked() || !date.isValid())
        return;
    _issued = purchaseDateText(Timestamp::fromLocal(date));
    notifyListeners();
}

void PurchaseDocumentEditorViewModel::pickDueDate(const QDate &date)
{
    if (isLocked() || !date.isValid())
        return;
    _due = purchaseDateText(Timestamp::fromLocal(date));
    notifyListeners();
}

// Catches the range error because applyLine() and removeLine() call it outside any try block; the
// edit itself is kept.
void PurchaseDocumentEditorViewModel::recompute(PurchaseDocument &document)
{
    try {
        recomputePurchaseTotals(document);
    } catch (const mervane_shared::DecimalError &failure) { // the lines stay; the sums say they are out of range
        _error = QString::fromUtf8(failure.what());
    }
}

// With two lines, index 1 replaces the second, while 2 or anything higher appends. The line's
// position is stored as given, so the caller has to set it.
void PurchaseDocumentEditorViewModel::applyLine(int index, PurchaseDocumentItem line)
{
    if (!_doc || isLocked() || index < 0)
        return;
    if (index < _doc->items.size())
        _doc->items[index] = std::move(line);
    else
        _doc->items.append(std::move(line));
    recompute(*_doc);
    notifyListeners();
}

void PurchaseDocumentEditorViewModel::removeLine(int index)
{
    if (!_doc || isLocked() || index < 0 || index >= _doc->items.size())
        return;
    _doc->items.removeAt(index);
    // Removing the middle of three lines leaves positions 1 and 3, which become 1 and 2, so the
    // next line can be numbered from the count without a duplicate.
    for (qsizetype i = 0; i < _doc->items.size(); ++i)
        _doc->items[i].position = int(i) + 1;
    recompute(*_doc);
    notifyListeners();
}

// Trimming removes the blank that would be left at the end when the document has no currency.
QString PurchaseDocumentEditorViewModel::totalText() const
{
    if (!_doc)
        return QString();
    return (_language.pick(QStringLiteral("Gesamt"), QStringLiteral("Total")) + QStringLiteral(": ") +
            purchaseMoneyText(_doc->totalGross) + u' ' + _doc->currency.value_or(QString()))
        .trimmed();
}

} // namespace palvero
