/*
 * Holds a sales document in two forms, the held document and the editable form texts, and moves
 * data between them. Loading and server replies go through `applyDocToUi` and then `setDocument`;
 * saving goes back through `docFromUi`, while line edits act on the held document directly.
 * Start-up must load currencies, units and templates before it builds a new document, whose
 * defaults come from them. `save` and `finalize` share `beginChange` and `takeRepliedDocument`, so
 * the server's answer replaces both forms. Each coroutine holds a `Mounted` guard and tests it
 * after a wait before it touches members again.
 */
#include "viewmodels/accounting/documents/document_editor_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/documents_api.h"
#include "api/accounting/invoices_api.h"
#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <algorithm>

namespace palvero {

using mervane_shared::AccountingCurrency;
using mervane_shared::AccountingDocument;
using mervane_shared::AccountingDocumentItem;
using mervane_shared::AccountingUnit;
using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;

namespace {

// Treats a missing text and a blank one alike: both come back empty, so callers need a single
// `isEmpty` test for "not set".
QString trimmedOf(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

} // namespace

// Only "en" truly needs its own case, since the general rule would turn it into "en-EN". A code
// such as "fr" becomes "fr-FR". Case and surrounding spaces of the input do not matter.
QString defaultDocLanguageForLocale(const QString &languageCode)
{
    const QString code = languageCode.trimmed().toLower();
    if (code == u"de")
        return QStringLiteral("de-DE");
    if (code == u"en")
        return QStringLiteral("en-US");
    return code + u'-' + code.toUpper();
}

std::optional<QDate> documentDateOfText(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // The plain date is tried first, so a text such as "2026-03-05" never passes through the time
    // zone conversion below and cannot shift by a day.
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (date.isValid())
        return date;
    const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (moment.isValid())
        return moment.toLocalTime().date();
    return std::nullopt;
}

// Only stores its arguments and sets the template choice to automatic; no request is sent until
// `start` or one of the loaders is called. The session, API, clock and log are kept as references
// and must outlive the model.
DocumentEditorViewModel::DocumentEditorViewModel(SessionState &session, Api &api, const Clock &clock, SessionLog &log,
                                                 QString title, QString docType, std::optional<QString> documentId,
                                                 std::function<QString()> localeLanguage, QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _clock(clock),
      _log(log),
      _title(std::move(title)),
      _docType(std::move(docType)),
      _documentId(std::move(documentId)),
      _localeLanguage(std::move(localeLanguage)),
      _selectedTemplateId(kAutoTemplateId)
{
}

DocumentEditorViewModel::~DocumentEditorViewModel() = default;

// The language is asked for on each call, so messages follow a switch made while the editor is
// open. Only the bare code "de" counts; a code with a region such as "de-AT" gives the English
// texts.
bool DocumentEditorViewModel::german() const
{
    return _localeLanguage().trimmed().toLower() == u"de";
}

// Both texts are read as UTF-8, which the umlauts in the German literals depend on.
QString DocumentEditorViewModel::text(const char *de, const char *en) const
{
    return QString::fromUtf8(german() ? de : en);
}

void DocumentEditorViewModel::start()
{
    if (_started)
        return;
    // Set before the coroutine is called, because a QCoro task runs up to its first wait inside
    // the call. A listener that calls `start` again during the first notification then finds it
    // already done.
    _started = true;
    fireAndForget(bootstrap(), _log, QStringLiteral("Document editor: start-up"));
}

// Runs the lookups, the templates and the document strictly in that order. A failure in one step
// skips the rest and ends in the error text, and the busy flag is cleared on success and failure
// alike.
QCoro::Task<> DocumentEditorViewModel::bootstrap()
{
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    try {
        co_await loadCustomersUnitsAndCurrencies();
        // The model may have been destroyed during the wait, so each `co_await` is followed by
        // this test before another member is read.
        if (!mounted)
            co_return;
        co_await loadDocumentTemplates();
        if (!mounted)
            co_return;
        if (!_documentId) {
            const QDate today = _clock.today();
            AccountingDocument document;
            document.docType = _docType;
            document.status = QStringLiteral("draft");
            document.locked = false;
            // Needs the loaded currencies; without an active one the code falls back to "EUR".
            document.currency = defaultCurrencyCode();
            document.language = defaultDocLanguageForLocale(_localeLanguage());
            // Terms and dates have to agree: issued on 2026-03-05 with 14 days gives a due date of
            // 2026-03-19.
            document.paymentTermsDays = 14;
            document.issuedDate = today;
            document.dueDate = today.addDays(14);
            document.title = _title;
            document.items.append(newItem(1));
            // The form is filled first because `setDocument` takes the document by move. The
            // automatic template comes last, since it does nothing until a document is held.
            applyDocToUi(document);
            setDocument(std::move(document), true);
            applyAutoTemplateIfPossible();
        } else {
            // An opened document gets no automatic template, so its stored texts stay as they are.
            const QString id = *_documentId;
            co_await loadDocument(id);
        }
    } catch (...) { // shown in place of the form (or above it)
        // The exception can also arrive after the model is gone; then there is no member left to
        // write the text to.
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

// Builds a line that can be sent as it stands: quantity 1, price 0 and the default unit, or "pc"
// when the loaded units give none. A delivery note carries no amounts, so its tax rate starts at 0
// instead of 19.
AccountingDocumentItem DocumentEditorViewModel::newItem(qint64 position) const
{
    AccountingDocumentItem item;
    item.name = german() ? QStringLiteral("Position") : QStringLiteral("Item");
    item.unit = defaultUnitCodeOf(_units).value_or(QStringLiteral("pc"));
    item.position = position;
    item.quantity = 1;
    item.unitPriceNet = 0;
    item.discountPercent = 0;
    item.vatRate = isDeliveryNote() ? 0 : 19;
    return item;
}

// Replaces the held document. Pass `newLines` as true whenever the lines may differ: each then
// gets a fresh key. With false the old keys stay, which is right only if the number and order of
// the lines are unchanged, as after a template.
void DocumentEditorViewModel::setDocument(AccountingDocument document, bool newLines)
{
    _doc = std::move(document);
    if (newLines) {
        _lineKeys.clear();
        // The counter is never set back, so a key from a replaced document finds nothing instead
        // of another line. Two lines keyed 1 and 2 come back from a reload as 3 and 4.
        for (qsizetype i = 0; i < _doc->items.size(); ++i)
            _lineKeys.append(++_nextKey);
        // Sent after document and keys agree again, so a receiver can already look up the new
        // lines by key.
        Q_EMIT linesChanged();
    }
    notifyListeners();
}

// A blank id counts as not saved yet. The id is returned untrimmed, just as the document holds it.
std::optional<QString> DocumentEditorViewModel::documentId() const
{
    if (!_doc || trimmedOf(_doc->id).isEmpty())
        return std::nullopt;
    return _doc->id;
}

bool DocumentEditorViewModel::isLocked() const
{
    if (!_doc)
        return false;
    if (_doc->locked)
        return true;
    // A document without a status counts as a draft and stays editable.
    const QString status = _doc->status.isEmpty() ? QStringLiteral("draft") : _doc->status;
    return status != u"draft";
}

// Asks for the three lists one after the other and keeps them in locals until the last has
// arrived. A failure on the way therefore leaves the earlier lists untouched instead of mixing old
// and new ones.
QCoro::Task<> DocumentEditorViewModel::loadCustomersUnitsAndCurrencies()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        throw AccountingRequestError(text("Keine Firma ausgewählt", "No company selected"));
    const DocumentsApi documents(_api);
    Mounted mounted(this);
    auto customersRequest = documents.activeLookup("customers", *company);
    const ApiReply customersReply = co_await expectStatus(std::move(customersRequest));
    QList<Customer> customers = readSalesList<Customer>(customersReply, "customers");
    if (!mounted)
        co_return;
    auto unitsRequest = documents.activeLookup("units", *company);
    const ApiReply unitsReply = co_await expectStatus(std::move(unitsRequest));
    QList<AccountingUnit> units = uniqueByCode(readSalesList<AccountingUnit>(unitsReply, "units"));
    if (!mounted)
        co_return;
    auto currenciesRequest = documents.activeLookup("currencies", *company);
    const ApiReply currenciesReply = co_await expectStatus(std::move(currenciesRequest));
    QList<AccountingCurrency> currencies = uniqueByCode(readSalesList<AccountingCurrency>(currenciesReply, "currencies"));
    if (!mounted)
        co_return;
    _customers = std::move(customers);
    _units = std::move(units);
    _currencies = std::move(currencies);
    notifyListeners();
}

QCoro::Task<> DocumentEditorViewModel::loadDocumentTemplates()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        throw AccountingRequestError(text("Keine Firma ausgewählt", "No company selected"));
    Mounted mounted(this);
    // The loader returns its failure as a value instead of throwing it. It is thrown again below
    // so that the caller, such as `bootstrap`, can show it, but only while the model still exists.
    const std::exception_ptr failure = (co_await loadFlaggedList<DocumentTemplate>(
        *this, _loadingTemplates, DocumentsApi(_api).activeLookup("document-templates", *company), "document_templates",
        [this](QList<DocumentTemplate> loaded) {
            // Sorted before it is stored, so readers of the list never see the unsorted order.
            sortDocumentTemplates(loaded);
            _templates = std::move(loaded);
        })).failure;
    if (failure && mounted)
        std::rethrow_exception(failure);
}

// Takes the id by value, because the coroutine may still need it after the caller's string is
// gone. Form and document are replaced only after the reply has arrived, so a failed request
// leaves the current edits in place.
QCoro::Task<> DocumentEditorViewModel::loadDocument(QString id)
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        throw AccountingRequestError(text("Keine Firma ausgewählt", "No company selected"));
    Mounted mounted(this);
    auto request = DocumentsApi(_api).get(*company, id);
    const ApiReply reply = co_await expectStatus(std::move(request));
    if (!mounted)
        co_return;
    AccountingDocument document = AccountingDocument::fromJson(salesReplyObject(reply)).value_or(AccountingDocument{});
    applyDocToUi(document);
    setDocument(std::move(document), true);
}

// Edits not yet saved are lost once the reply arrives, since form and lines are then replaced. The
// busy flag is not touched here.
QCoro::Task<> DocumentEditorViewModel::refresh()
{
    const std::optional<QString> id = documentId();
    if (!id)
        co_return;
    co_await loadDocument(*id);
}

// Sends no notification of its own; listeners hear of the change only if the due date moves with
// it. Callers that change the text from outside the field, like `pickIssuedDate`, notify
// themselves.
void DocumentEditorViewModel::setIssuedDateText(const QString &text)
{
    _issuedDateField = text;
    syncDueDateFromIssuedAndTerms();
}

void DocumentEditorViewModel::setTermsText(const QString &text)
{
    _termsField = text;
    syncDueDateFromIssuedAndTerms();
}

// Computes the due date from issue date plus terms, but only over an empty field or a text this
// rule wrote itself. With 2026-03-05 and 14 days an empty field becomes 2026-03-19, and changing
// the terms to 30 moves it to 2026-04-04. A date picked by hand stays.
void DocumentEditorViewModel::syncDueDateFromIssuedAndTerms()
{
    if (_syncingDueDate || isLocked() || isDeliveryNote())
        return;
    const std::optional<QDate> issued = documentDateOfText(_issuedDateField);
    const std::optional<qint64> terms = integerOf(_termsField);
    // A half-typed date or number leaves the due date as it is until both texts can be read.
    if (!issued || !terms)
        return;
    const QString candidate = salesDate(issued->addDays(*terms));
    const QString current = _dueDateField.trimmed();
    // `_lastAutoDueText` remembers the rule's last result; a field that differs from it, or has no
    // such record, belongs to the user or the document.
    if (!current.isEmpty() && (!_lastAutoDueText || *_lastAutoDueText != current))
        return;
    _syncingDueDate = true;
    _dueDateField = candidate;
    _lastAutoDueText = candidate;
    _syncingDueDate = false;
    notifyListeners();
}

QDate DocumentEditorViewModel::issuedPickerStart() const
{
    // An empty or unreadable field opens the calendar on today.
    return documentDateOfText(_issuedDateField).value_or(_clock.today());
}

QDate DocumentEditorViewModel::duePickerStart() const
{
    return documentDateOfText(_dueDateField).value_or(_clock.today());
}

void DocumentEditorViewModel::pickIssuedDate(const QDate &date)
{
    if (isLocked() || !date.isValid())
        return;
    setIssuedDateText(salesDate(date));
    notifyListeners();
}

void DocumentEditorViewModel::pickDueDate(const QDate &date)
{
    if (isLocked() || !date.isValid())
        return;
    _dueDateField = salesDate(date);
    // Forgetting the automatic text marks this date as chosen by hand, so later changes of issue
    // date or terms no longer overwrite it.
    _lastAutoDueText.reset();
    notifyListeners();
}

// Two passes let the marked default win over an active currency that merely stands earlier in the
// list: with USD active and CHF active and default, the answer is CHF. Only if no active entry has
// a code does "EUR" apply.
QString DocumentEditorViewModel::defaultCurrencyCode() const
{
    for (const AccountingCurrency &entry : _currencies) {
        if (entry.active && entry.isDefault && !entry.code.trimmed().isEmpty())
            return entry.code.trimmed();
    }
    for (const AccountingCurrency &entry : _currencies) {
        if (entry.active && !entry.code.trimmed().isEmpty())
            return entry.code.trimmed();
    }
    return QStringLiteral("EUR");
}

// Offers the active currencies once per code, sorted by code; of duplicates the first entry
// supplies the symbol. A code EUR with the symbol € is labelled "EUR (€)", one without a symbol
// shows the code alone.
QList<DocumentCurrencyItem> DocumentEditorViewModel::currencyDropdownItems() const
{
    QList<DocumentCurrencyItem> items;
    QStringList seen;
    for (const AccountingCurrency &entry : _currencies) {
        const QString code = entry.code.trimmed();
        if (!entry.active || code.isEmpty() || seen.contains(code))
            continue;
        seen << code;
        const QString symbol = trimmedOf(entry.symbol);
        items.append({code, symbol.isEmpty() ? code : code + QStringLiteral(" (") + symbol + u')'});
    }
    std::sort(items.begin(), items.end(),
              [](const DocumentCurrencyItem &a, const DocumentCurrencyItem &b) { return a.value < b.value; });
    const bool held = std::any_of(items.begin(), items.end(),
                                  [this](const DocumentCurrencyItem &item) { return item.value == _currency; });
    // A document may use a currency that is no longer active or was never in the list. It is put
    // on top after sorting, so the drop-down always has an entry for the current value.
    if (!_currency.trimmed().isEmpty() && !held)
        items.prepend({_currency, _currency});
    if (items.isEmpty())
        items.append({QStringLiteral("EUR"), QStringLiteral("EUR")});
    return items;
}

// Both places must change together: the drop-down and `docFromUi` read the field, while other
// readers see the held document.
void DocumentEditorViewModel::setCurrency(const QString &code)
{
    _currency = code;
    if (_doc)
        _doc->currency = code;
    notifyListeners();
}

// The pointer leads into the held document's list and must not be kept across anything that adds,
// removes or replaces lines. An unknown or outdated key gives null.
const AccountingDocumentItem *DocumentEditorViewModel::line(quint64 key) const
{
    const qsizetype index = _lineKeys.indexOf(key);
    if (!_doc || index < 0 || index >= _doc->items.size())
        return nullptr;
    return &_doc->items.at(index);
}

// An outdated key is ignored, so a late edit from a removed line does no harm. `edit` receives a
// reference into the list and must not add or remove lines or replace the document while it runs.
void DocumentEditorViewModel::editLine(quint64 key, const std::function<void(AccountingDocumentItem &)> &edit)
{
    const qsizetype index = _lineKeys.indexOf(key);
    if (!_doc || index < 0 || index >= _doc->items.size())
        return;
    edit(_doc->items[index]);
}

void DocumentEditorViewModel::addItem()
{
    // After a failed start there may be no document; an empty one of the page's type is then
    // created to hold the line.
    if (!_doc) {
        AccountingDocument empty;
        empty.docType = _docType;
        _doc = std::move(empty);
        _lineKeys.clear();
    }
    _doc->items.append(newItem(_doc->items.size() + 1));
    // `_lineKeys` runs parallel to the items: entry n is the key of line n, so each append or
    // removal has to be made in both lists.
    _lineKeys.append(++_nextKey);
    Q_EMIT linesChanged();
    notifyListeners();
}

// Takes a position in the list, not a key. The remaining lines keep their keys but are renumbered
// from 1: removing index 1 from keys 4, 5, 6 leaves 4 and 6 at positions 1 and 2.
void DocumentEditorViewModel::removeItem(int index)
{
    if (!_doc || index < 0 || index >= _doc->items.size())
        return;
    _doc->items.removeAt(index);
    _lineKeys.removeAt(index);
    for (qsizetype i = 0; i < _doc->items.size(); ++i)
        _doc->items[i].position = i + 1;
    Q_EMIT linesChanged();
    notifyListeners();
}

// Gives none as well when an id is set but its customer is not among the loaded ones;
// `_customerId` itself is still sent on save.
std::optional<Customer> DocumentEditorViewModel::selectedCustomer() const
{
    const QString wanted = trimmedOf(_customerId);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Customer &customer : _customers) {
        if (trimmedOf(customer.id) == wanted)
            return customer;
    }
    return std::nullopt;
}

// A missing result means the picker was left without a choice, whereas an empty text removes the
// customer.
void DocumentEditorViewModel::chooseCustomer(const std::optional<QString> &pickerResult)
{
    if (!pickerResult)
        return;
    const QString previous = trimmedOf(_customerId);
    const QString next = pickerResult->trimmed();
    _customerId = next.isEmpty() ? std::nullopt : std::optional(next);
    notifyListeners();
    // The old reference belongs to the previous customer's invoices, and `save` would reject it
    // for the new one. Choosing the same customer again keeps it.
    if (isCreditNote() && previous != next) {
        if (_doc)
            _doc->relatedDocumentId.reset();
        notifyListeners();
        Q_EMIT notice(text("Referenz wurde zurückgesetzt (Kunde geändert).", "Reference cleared (customer changed)."));
    }
    // Runs last because the template lookup depends on the customer just stored.
    applyAutoTemplateIfPossible();
}

QCoro::Task<> DocumentEditorViewModel::ensureInvoicesLoaded()
{
    // Returns without waiting for the running load, so a caller may go on with the previous list.
    // `save` copes with that by asking for a missing invoice directly.
    if (_loadingInvoices)
        co_return;
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        throw AccountingRequestError(text("Keine Firma ausgewählt", "No company selected"));
    const QueryEncoder::Params params{{QStringLiteral("company_id"), *company}};
    Mounted mounted(this);
    const std::exception_ptr failure = (co_await loadFlaggedList<Invoice>(
        *this, _loadingInvoices, InvoicesApi(_api).list(params), "invoices",
        [this](QList<Invoice> loaded) { _invoices = std::move(loaded); })).failure;
    if (failure && mounted)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> DocumentEditorViewModel::prepareReferencePicker()
{
    if (trimmedOf(_customerId).isEmpty()) {
        Q_EMIT notice(text("Bitte zuerst einen Kunden auswählen.", "Please select a customer first."));
        co_return false;
    }
    Mounted mounted(this);
    co_await ensureInvoicesLoaded();
    // The conversion tells the caller whether the model outlived the load; on false it must not
    // open the picker.
    co_return bool(mounted);
}

QString DocumentEditorViewModel::referencePickerNote() const
{
    return trimmedOf(_customerId).isEmpty()
               ? text("Bitte zuerst einen Kunden auswählen.", "Please select a customer first.")
               : QString();
}

// Matches the query, trimmed and without regard to case, against number, buyer name and status
// joined by spaces. An empty query gives all loaded invoices of the customer, and without a
// customer the result is empty.
QList<Invoice> DocumentEditorViewModel::invoicesForPicker(const QString &query) const
{
    QList<Invoice> rows;
    const QString customer = trimmedOf(_customerId);
    if (customer.isEmpty())
        return rows;
    const QString q = query.trimmed().toLower();
    for (const Invoice &invoice : _invoices) {
        if (trimmedOf(invoice.customerId) != customer)
            continue;
        // An invoice that has no number yet is searched by its id.
        const QString label = invoice.number ? *invoice.number : invoice.id.value_or(QString());
        const QString haystack = QStringList{label, invoice.buyerName.value_or(QString()),
                                             mervane_shared::toDbString(invoice.status)}
                                     .join(u' ')
                                     .toLower();
        if (q.isEmpty() || haystack.contains(q))
            rows.append(invoice);
    }
    return rows;
}

void DocumentEditorViewModel::chooseReference(const std::optional<QString> &pickerResult)
{
    if (!pickerResult || !_doc)
        return;
    // An empty answer is stored as an empty reference, which `referenceText` shows as a dash and
    // `save` treats as missing.
    _doc->relatedDocumentId = pickerResult->trimmed();
    notifyListeners();
}

// Only the invoice's own id is trimmed for the comparison, so callers must pass a trimmed one.
std::optional<Invoice> DocumentEditorViewModel::loadedInvoice(const QString &id) const
{
    for (const Invoice &invoice : _invoices) {
        if (trimmedOf(invoice.id) == id)
            return invoice;
    }
    return std::nullopt;
}

QString DocumentEditorViewModel::referenceText() const
{
    const QString reference = _doc ? trimmedOf(_doc->relatedDocumentId) : QString();
    if (reference.isEmpty())
        return QStringLiteral("—");
    const std::optional<Invoice> invoice = loadedInvoice(reference);
    return invoice && invoice->number && !invoice->number->isEmpty() ? *invoice->number : reference;
}

std::optional<QString> DocumentEditorViewModel::autoTemplateId() const
{
    // The document's language decides, not the app's, so a customer can get texts in another
    // language than the user reads.
    const QString language = _doc ? trimmedOf(_doc->language) : QString();
    return autoTemplateIdForCustomer(_templates, selectedCustomer(), _docType, language);
}

// Lays the template's title, subject, header and footer over document and form. A blank text in
// the template leaves the present one alone, so a template holding only a footer changes nothing
// else.
void DocumentEditorViewModel::applyTemplate(const DocumentTemplate &entry)
{
    if (!_doc || isLocked())
        return;
    AccountingDocument copy = *_doc;
    // The customer choice lives only in the form until now; copying it keeps the held document in
    // step.
    copy.customerId = _customerId;
    const auto take = [](std::optional<QString> &target, QString &field, const std::optional<QString> &value) {
        const QString held = value.value_or(QString());
        if (held.trimmed().isEmpty())
            return;
        // The document keeps the template's text as it stands; the field shows it trimmed.
        target = held;
        field = held.trimmed();
    };
    take(copy.title, _titleField, entry.title);
    take(copy.subject, _subjectField, entry.subject);
    take(copy.headerText, _headerField, entry.headerText);
    take(copy.footerText, _footerField, entry.footerText);
    // The lines are the same as before, so their keys stay valid and the page need not rebuild
    // them.
    setDocument(std::move(copy), false);
}

// Does nothing once the user has picked a particular template, so a later change of customer does
// not overwrite its texts.
void DocumentEditorViewModel::applyAutoTemplateIfPossible()
{
    if (_selectedTemplateId != kAutoTemplateId || isLocked() || !_doc)
        return;
    const std::optional<QString> id = autoTemplateId();
    if (!id || id->isEmpty())
        return;
    if (const DocumentTemplate *entry = findTemplate(_templates, *id))
        applyTemplate(*entry);
}

void DocumentEditorViewModel::chooseTemplate(const std::optional<QString> &pickerResult)
{
    if (!pickerResult)
        return;
    _selectedTemplateId = *pickerResult;
    notifyListeners();
    if (*pickerResult == kAutoTemplateId) {
        applyAutoTemplateIfPossible();
        return;
    }
    // An id that is not among the loaded templates is remembered as the choice but changes no
    // text.
    if (const DocumentTemplate *entry = findTemplate(_templates, *pickerResult))
        applyTemplate(*entry);
}

// Fills the form from a document without storing the document itself; callers follow up with
// `setDocument`. Only the form texts, customer and currency are covered, as lines are read from
// the held document.
void DocumentEditorViewModel::applyDocToUi(const AccountingDocument &document)
{
    _customerId = document.customerId;
    setIssuedDateText(salesDate(document.issuedDate));
    // Written after the issue date, because `setIssuedDateText` may put a computed date into this
    // field, which the document's own has to replace.
    _dueDateField = salesDate(document.dueDate);
    const QString currency = trimmedOf(document.currency);
    _currency = currency.isEmpty() ? defaultCurrencyCode() : currency;
    setTermsText(document.paymentTermsDays ? QString::number(*document.paymentTermsDays) : QStringLiteral("14"));
    _titleField = document.title.value_or(QString());
    _subjectField = document.subject.value_or(QString());
    _headerField = document.headerText.value_or(QString());
    _footerField = document.footerText.value_or(QString());
    // From here on a due date that came with a document counts as set by hand.
    _lastAutoDueText.reset();
}

AccountingDocument DocumentEditorViewModel::docFromUi()
{
    // Without a held document (a failed start) the base is an empty one that is not kept: the
    // page goes on showing its error in place of a form.
    AccountingDocument empty;
    empty.docType = _docType;
    AccountingDocument &base = _doc ? *_doc : empty;
    // The held document's lines are the ones sent: the page edits them in place.
    QList<AccountingDocumentItem> &lines = base.items;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Zeroed on every save, so amounts from an edit or a loaded document never leave with a
        // delivery note.
        if (isDeliveryNote()) {
            lines[i].unitPriceNet = 0;
            lines[i].discountPercent = 0;
            lines[i].vatRate = 0;
        }
        lines[i].position = i + 1;
    }
    // Starting from a copy carries along what has no form text, such as the id, status, language,
    // reference and lines. The assignments below then overwrite the parts the form owns.
    AccountingDocument built = base;
    built.docType = _docType;
    built.customerId = _customerId;
    const QString currency = _currency.trimmed();
    built.currency = currency.isEmpty() ? defaultCurrencyCode() : currency;
    // Terms or dates that cannot be read are sent as none; they do not stop the save.
    built.paymentTermsDays = integerOf(_termsField);
    built.issuedDate = documentDateOfText(_issuedDateField);
    built.dueDate = documentDateOfText(_dueDateField);
    built.title = noneIfEmpty(_titleField);
    built.subject = noneIfEmpty(_subjectField);
    built.headerText = noneIfEmpty(_headerField);
    built.footerText = noneIfEmpty(_footerField);
    return built;
}

// Checks company, saved id and lock in that order and reports the first that fails. When it
// returns a company, the model is already busy and the caller has to clear the flag on each path
// where the model still exists.
std::optional<QString> DocumentEditorViewModel::beginChange(bool needsSavedDocument)
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        _error = text("Keine Firma ausgewählt", "No company selected");
        notifyListeners();
        return std::nullopt;
    }
    if (needsSavedDocument && !documentId()) {
        _error = text("Bitte zuerst speichern", "Save first");
        notifyListeners();
        return std::nullopt;
    }
    if (isLocked()) {
        _error = text("Dokument ist gesperrt / nicht im Entwurf", "Document is locked / not draft");
        notifyListeners();
        return std::nullopt;
    }
    // Set only after the checks have passed, so a refused change never leaves the page busy.
    _busy = true;
    _error.reset();
    notifyListeners();
    return company;
}

// The server's copy becomes the new state, including the id given to a new document, which makes
// the next save an update instead of a second creation. The notice comes last, when form and
// document already match.
void DocumentEditorViewModel::takeRepliedDocument(const ApiReply &reply, const char *noticeDe, const char *noticeEn)
{
    AccountingDocument document = AccountingDocument::fromJson(salesReplyObject(reply)).value_or(AccountingDocument{});
    applyDocToUi(document);
    setDocument(std::move(document), true);
    Q_EMIT notice(text(noticeDe, noticeEn));
}

// Builds the document from the form, checks customer and reference, then sends it. Each failed
// check throws, so all errors reach the one handler below and the form keeps its contents.
QCoro::Task<> DocumentEditorViewModel::save()
{
    const std::optional<QString> company = beginChange(false);
    if (!company)
        co_return;
    Mounted mounted(this);
    try {
        const AccountingDocument document = docFromUi();
        const QString customer = trimmedOf(document.customerId);
        if (customer.isEmpty())
            throw AccountingRequestError(text("Kunde ist erforderlich", "Customer is required"));
        // Credit notes and stornos must name an invoice of the same customer. The list is loaded
        // afresh first, so the check does not rest on an old copy.
        if (needsReference()) {
            const QString reference = trimmedOf(document.relatedDocumentId);
            if (reference.isEmpty())
                throw AccountingRequestError(text("Referenz ist erforderlich.", "Reference is required."));
            co_await ensureInvoicesLoaded();
            if (!mounted)
                co_return;
            std::optional<Invoice> invoice = loadedInvoice(reference);
            if (!invoice) {
                // Not on the loaded page of the list: an older invoice still exists, so the
                // invoice itself is asked for before the reference counts as not found.
                auto request = InvoicesApi(_api).get(*company, reference);
                std::optional<ApiReply> reply;
                try {
                    reply = co_await std::move(request);
                } catch (const ApiError &failure) {
                    // A timeout leaves `reply` empty and is reported below as no response; any
                    // other failure goes straight to the outer handler.
                    if (failure.kind() != ApiError::Kind::TimedOut)
                        throw;
                }
                if (!mounted)
                    co_return;
                if (!reply)
                    throw AccountingRequestError::noResponse();
                // Tested ahead of the general status check, because a missing invoice deserves its
                // own message.
                if (reply->statusCode == 404)
                    throw AccountingRequestError(text("Referenz-Rechnung nicht gefunden.", "Referenced invoice not found."));
                if (reply->statusCode != 200)
                    throw AccountingRequestError::unexpectedStatus(*reply);
                invoice = Invoice::fromJson(salesReplyObject(*reply)).value_or(Invoice{});
            }
            const QString owner = trimmedOf(invoice->customerId);
            // An invoice that names no customer is accepted; only a different one is refused.
            if (!owner.isEmpty() && owner != customer)
                throw AccountingRequestError(text("Referenz-Rechnung gehört zu einem anderen Kunden.",
                                                  "Referenced invoice belongs to a different customer."));
        }
        const DocumentsApi documents(_api);
        const Json body = document.toJson();
        const std::optional<QString> id = noneIfEmpty(document.id.value_or(QString()));
        // The presence of an id alone decides between changing the stored document and creating a
        // new one.
        auto sending = id ? documents.update(*company, *id, body) : documents.create(*company, body);
        const ApiReply reply = co_await expectStatus(std::move(sending));
        if (!mounted)
            co_return;
        takeRepliedDocument(reply, "Gespeichert", "Saved");
    } catch (...) { // shown above the form
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

// Sends only company and id, not the form. Edits made since the last save are not part of the
// request, and the reply then replaces them.
QCoro::Task<> DocumentEditorViewModel::finalize()
{
    const std::optional<QString> id = documentId();
    // With true it returns a company only if a saved id exists, which is what makes reading `*id`
    // below valid.
    const std::optional<QString> company = beginChange(true);
    if (!company)
        co_return;
    Mounted mounted(this);
    try {
        auto request = DocumentsApi(_api).finalize(*company, *id);
        const ApiReply reply = co_await expectStatus(std::move(request));
        if (!mounted)
            co_return;
        takeRepliedDocument(reply, "Finalisiert", "Finalized");
    } catch (...) { // shown above the form
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

} // namespace palvero
