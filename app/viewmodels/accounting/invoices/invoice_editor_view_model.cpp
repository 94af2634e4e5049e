/*
 * Holds the state of one invoice form, fills it from the API and writes it back. startLoads sets
 * off the lookups and, for an opened invoice, the record itself; the replies may arrive in any
 * order, so steps that need several of them are repeated when another one comes in. Setters change
 * a field, tell the listeners and, where the customer or language changes, try the automatic
 * template again. Due date and payment terms are kept in step by a mode that remembers which was
 * edited last. save turns the fields into an invoice and takes over the id it gets back.
 */
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/invoices_api.h"
#include "global/session_state.h"
#include "mervane_shared/json_text.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>

namespace palvero {

using mervane_shared::AccountingUnit;
using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;
using mervane_shared::PaymentAccount;

// Compares the whole code, ignoring case: "DE" gives "de-DE", while a code with a region such as
// "de-AT" falls to "en-US".
QString defaultInvoiceLanguageForLocale(const QString &languageCode)
{
    return languageCode.toLower() == u"de" ? QStringLiteral("de-DE") : QStringLiteral("en-US");
}

InvoiceEditorViewModel::InvoiceEditorViewModel(SessionState &session, Api &api, const Clock &clock, SessionLog &log,
                                               std::optional<QString> invoiceId, std::function<bool()> german,
                                               QObject *parent)
    : ChangeNotifier(parent),
      _session(session),
      _api(api),
      _log(log),
      _german(std::move(german)),
      _openedId(std::move(invoiceId)),
      _invoiceId(_openedId),
      _selectedTemplateId(kAutoTemplateId),
      _issuedDate(clock.today())
{
    // The form starts with one line whose name "Item" is a placeholder: applyLocaleDefaults
    // recognises it and puts the localized name in its place. For an opened invoice, load throws
    // this line away.
    InvoiceItem first;
    first.position = 1;
    first.name = QStringLiteral("Item");
    _lines.append(newLine(first));
    recalcDueFromTerms(false);
}

InvoiceEditorViewModel::~InvoiceEditorViewModel() = default;

// Keys count up from 1 and are not given out again after a removal. removeLine and editLine find a
// line by its key, because its position shifts when lines before it go.
InvoiceLine InvoiceEditorViewModel::newLine(InvoiceItem item)
{
    return {++_nextKey, std::move(item)};
}

void InvoiceEditorViewModel::run(QCoro::Task<> task, const char *what)
{
    fireAndForget(std::move(task), _log, QString::fromLatin1(what));
}

QString InvoiceEditorViewModel::defaultTitle() const
{
    return _german() ? QStringLiteral("Rechnung") : QStringLiteral("Invoice");
}

QString InvoiceEditorViewModel::noCompanyText() const
{
    return _german() ? QStringLiteral("Keine Firma ausgewählt") : QStringLiteral("No company selected");
}

void InvoiceEditorViewModel::applyLocaleDefaults()
{
    // Works once only, so that a later call cannot overwrite a language or title the user has
    // since changed.
    if (_dependenciesReady)
        return;
    _dependenciesReady = true;
    const bool german = _german();
    // Also set for an opened invoice, whose own language replaces it in load; the call therefore
    // has to come before that reply.
    _language = defaultInvoiceLanguageForLocale(german ? QStringLiteral("de") : QStringLiteral("en"));
    if (isNew()) {
        if (_title.trimmed().isEmpty())
            _title = defaultTitle();
        // Only an untouched placeholder is renamed, in German to "Position 1"; a name the user has
        // typed stays.
        if (!_lines.isEmpty() && (_lines.first().item.name == u"Item" || _lines.first().item.name == u"Item 1"))
            _lines.first().item.name = (german ? QStringLiteral("Position") : QStringLiteral("Item")) + QStringLiteral(" 1");
        applyAutoTemplateIfPossible();
    }
    notifyListeners();
}

void InvoiceEditorViewModel::startLoads()
{
    if (_lookupsScheduled)
        return;
    _lookupsScheduled = true;
    // None of these waits for another. loadUnits and load both end with ensureDefaultUnitOnItems,
    // so whichever finishes last gives the lines their missing units.
    run(loadCustomers(), "Invoice editor: customers");
    run(loadPaymentAccounts(), "Invoice editor: payment accounts");
    run(loadUnits(), "Invoice editor: units");
    run(loadDocumentTemplates(), "Invoice editor: document templates");
    if (_openedId)
        run(load(), "Invoice editor: load");
}

void InvoiceEditorViewModel::setBusy(bool busy)
{
    _busy = busy;
    notifyListeners();
}

// Kept apart from _busy, which save and load clear when they end; a hold that spans several steps
// thus outlasts each of them.
void InvoiceEditorViewModel::holdBusy(bool held)
{
    _busyHeld = held;
    notifyListeners();
}

void InvoiceEditorViewModel::setError(std::optional<QString> error)
{
    _error = std::move(error);
    notifyListeners();
}

QCoro::Task<> InvoiceEditorViewModel::loadCustomers()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        co_return;
    _loadingCustomers = true;
    notifyListeners();
    // Taken before the wait, so that the code after it can tell whether the form still exists
    // before it touches a member.
    Mounted mounted(this);
    std::optional<QList<Customer>> loaded =
        co_await fetchOptionalList<Customer>(InvoicesApi(_api).customers(*company), "customers");
    if (!mounted)
        co_return;
    // Without a result the former list stays, but the loading flag below is cleared all the same.
    if (loaded)
        _customers = std::move(*loaded);
    _loadingCustomers = false;
    notifyListeners();
}

QCoro::Task<> InvoiceEditorViewModel::loadPaymentAccounts()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        co_return;
    _loadingPaymentAccounts = true;
    notifyListeners();
    Mounted mounted(this);
    std::optional<QList<PaymentAccount>> loaded =
        co_await fetchOptionalList<PaymentAccount>(InvoicesApi(_api).paymentAccounts(*company), "payment_accounts");
    if (!mounted)
        co_return;
    if (loaded) {
        // An account without an id could be neither selected nor stored on the invoice, so it is
        // dropped here.
        loaded->removeIf([](const PaymentAccount &account) { return account.id.value_or(QString()).trimmed().isEmpty(); });
        _paymentAccounts = std::move(*loaded);
        // A choice already made is kept; otherwise the first account marked as default is
        // selected, and with none marked the field stays empty.
        if (!_paymentAccountId) {
            for (const PaymentAccount &account : std::as_const(_paymentAccounts)) {
                if (account.isDefault.value_or(false)) {
                    _paymentAccountId = account.id;
                    break;
                }
            }
        }
    }
    _loadingPaymentAccounts = false;
    notifyListeners();
}

QCoro::Task<> InvoiceEditorViewModel::loadUnits()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        co_return;
    Mounted mounted(this);
    std::optional<QList<AccountingUnit>> loaded =
        co_await fetchOptionalList<AccountingUnit>(InvoicesApi(_api).units(*company), "units");
    if (!mounted || !loaded)
        co_return;
    QList<AccountingUnit> units = uniqueByCode(std::move(*loaded));
    _units = std::move(units);
    notifyListeners();
    ensureDefaultUnitOnItems();
}

QCoro::Task<> InvoiceEditorViewModel::loadDocumentTemplates()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company)
        co_return;
    Mounted mounted(this);
    const std::exception_ptr failure = (co_await loadFlaggedList<DocumentTemplate>(
        *this, _loadingTemplates, InvoicesApi(_api).documentTemplates(*company), "document_templates",
        [this](QList<DocumentTemplate> loaded) {
            sortDocumentTemplates(loaded);
            _templates = std::move(loaded);
        })).failure;
    if (!mounted)
        co_return;
    // The customer or language may have been chosen while the list was still empty, when the
    // automatic template could not be applied; this makes up for it.
    if (isNew())
        applyAutoTemplateIfPossible();
    // Passed on only after the form is up to date, so that the failure reaches the task started by
    // run.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> InvoiceEditorViewModel::load()
{
    if (!_invoiceId)
        co_return;
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        setError(noCompanyText());
        co_return;
    }
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    try {
        auto request = InvoicesApi(_api).get(*company, *_invoiceId);
        const ApiReply reply = co_await expectStatus(std::move(request));
        if (!mounted)
            co_return;
        const Invoice invoice = Invoice::fromJson(salesReplyObject(reply)).value_or(Invoice{});
        _suppressTermsListener = true;
        _customerId = invoice.customerId;
        _paymentAccountId = invoice.paymentAccountId;
        const QString keptTemplate = invoice.documentTemplateId.value_or(QString()).trimmed();
        // A blank id stands for the automatic choice, the reverse of what buildInvoice does when
        // it leaves the id out.
        _selectedTemplateId = keptTemplate.isEmpty() ? kAutoTemplateId : keptTemplate;
        // A date absent from the reply leaves the form's present one, which starts out as today
        // for the issue date.
        if (invoice.issuedDate)
            _issuedDate = *invoice.issuedDate;
        if (invoice.dueDate)
            _dueDate = *invoice.dueDate;
        _serviceFrom = invoice.serviceFrom;
        _serviceTo = invoice.serviceTo;
        _currency = invoice.currency;
        _language = invoice.language;
        // Written directly and not through setPaymentTermsText, which would recompute the due date
        // and lose the stored one.
        _paymentTermsDays = QString::number(invoice.paymentTermsDays);
        _title = invoice.title && !invoice.title->trimmed().isEmpty() ? *invoice.title : defaultTitle();
        _subject = invoice.subject.value_or(QString());
        _headerText = invoice.headerText.value_or(QString());
        _footerText = invoice.footerText.value_or(QString());
        _externalNote = invoice.externalNote.value_or(QString());
        _internalNote = invoice.internalNote.value_or(QString());
        _lines.clear();
        // Each loaded line gets a fresh key, so a key remembered from before the load no longer
        // finds a line.
        for (const InvoiceItem &item : invoice.items)
            _lines.append(newLine(item));
        normalizePositions();
        _suppressTermsListener = false;
        Q_EMIT linesChanged();
        notifyListeners();
        ensureDefaultUnitOnItems();
    } catch (...) { // shown above the form
        _suppressTermsListener = false;
        if (mounted)
            _error = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    _busy = false;
    notifyListeners();
}

// Answers none not only without a choice but also while the customer list has not arrived or does
// not contain the id; _customerId itself is kept in these cases.
std::optional<Customer> InvoiceEditorViewModel::selectedCustomer() const
{
    const QString wanted = _customerId.value_or(QString()).trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Customer &customer : _customers) {
        if (customer.id.value_or(QString()).trimmed() == wanted)
            return customer;
    }
    return std::nullopt;
}

// None means the picker gave no answer and changes nothing, whereas a blank string clears the
// customer. The template is tried afterwards because the automatic choice depends on the customer.
void InvoiceEditorViewModel::chooseCustomer(const std::optional<QString> &pickerResult)
{
    if (!pickerResult)
        return;
    const QString id = pickerResult->trimmed();
    _customerId = id.isEmpty() ? std::nullopt : std::optional(id);
    notifyListeners();
    applyAutoTemplateIfPossible();
}

QCoro::Task<> InvoiceEditorViewModel::newCustomerInline()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company || !_createCustomer)
        co_return;
    Mounted mounted(this);
    auto dialog = _createCustomer(*company);
    const std::optional<Customer> created = co_await std::move(dialog);
    if (!mounted || !created)
        co_return;
    // The list is reloaded before the id is set, so that selectedCustomer can find the new entry
    // when the listeners are told.
    co_await loadCustomers();
    if (!mounted)
        co_return;
    _customerId = created->id;
    notifyListeners();
}

void InvoiceEditorViewModel::setPaymentAccountId(std::optional<QString> id)
{
    _paymentAccountId = std::move(id);
    notifyListeners();
}

// The pointer leads into _paymentAccounts and must not be kept across a reload, which replaces
// that list.
const PaymentAccount *InvoiceEditorViewModel::selectedPaymentAccount() const
{
    if (!_paymentAccountId)
        return nullptr;
    for (const PaymentAccount &account : _paymentAccounts) {
        if (account.id == _paymentAccountId)
            return &account;
    }
    return nullptr;
}

// Typing terms makes them the leading value, and the due date follows. While the suppress flag is
// set the text is only stored. Text that is not a whole number is stored too, but leaves the due
// date alone and sends no notification.
void InvoiceEditorViewModel::setPaymentTermsText(const QString &text)
{
    _paymentTermsDays = text;
    if (_suppressTermsListener)
        return;
    _dueSyncMode = DueSyncMode::fromTerms;
    recalcDueFromTerms(true);
}

void InvoiceEditorViewModel::setCurrency(const QString &currency)
{
    _currency = currency;
    notifyListeners();
}

void InvoiceEditorViewModel::setLanguage(const QString &language)
{
    _language = language;
    notifyListeners();
    applyAutoTemplateIfPossible();
}

// Limits the number to what the date arithmetic is meant to take: -5 counts as 0 and 2000000 as
// 1000000. Unreadable text gives none, and the callers decide what that means.
std::optional<int> InvoiceEditorViewModel::currentTerms() const
{
    const std::optional<qint64> terms = integerOf(_paymentTermsDays);
    if (!terms)
        return std::nullopt;
    return int(std::clamp<qint64>(*terms, 0, 1'000'000));
}

// Issued on 1 March with terms of 14, the invoice falls due on 15 March. The constructor passes
// false, as no one can be listening yet.
void InvoiceEditorViewModel::recalcDueFromTerms(bool notify)
{
    const std::optional<int> terms = currentTerms();
    if (!terms)
        return;
    _dueDate = _issuedDate.addDays(*terms);
    if (notify)
        notifyListeners();
}

// A due date before the issue date gives zero days, not a negative number: issued on 10 March and
// due on 5 March, the terms read 0, and the due date itself is not moved.
void InvoiceEditorViewModel::recalcTermsFromDue()
{
    const qint64 days = std::max<qint64>(0, _issuedDate.daysTo(_dueDate));
    _suppressTermsListener = true;
    _paymentTermsDays = QString::number(days);
    _suppressTermsListener = false;
}

// The value edited last stays and the other one follows. With terms of 14, moving the issue date
// from 1 to 5 March moves the due date from 15 to 19 March; had the due date been picked, it would
// stay at 15 March and the terms would become 10. Unreadable terms count as 0 here.
void InvoiceEditorViewModel::pickIssuedDate(const QDate &date)
{
    _issuedDate = date;
    if (_dueSyncMode == DueSyncMode::fromTerms)
        _dueDate = date.addDays(currentTerms().value_or(0));
    else
        recalcTermsFromDue();
    notifyListeners();
}

// From here on the picked date leads and survives changes of the issue date, until
// setPaymentTermsText hands the lead back to the terms.
void InvoiceEditorViewModel::pickDueDate(const QDate &date)
{
    _dueDate = date;
    _dueSyncMode = DueSyncMode::fromDue;
    recalcTermsFromDue();
    notifyListeners();
}

void InvoiceEditorViewModel::setServiceFrom(std::optional<QDate> date)
{
    _serviceFrom = std::move(date);
    notifyListeners();
}

void InvoiceEditorViewModel::setServiceTo(std::optional<QDate> date)
{
    _serviceTo = std::move(date);
    notifyListeners();
}

QList<InvoiceItem> InvoiceEditorViewModel::items() const
{
    QList<InvoiceItem> items;
    items.reserve(_lines.size());
    for (const InvoiceLine &line : _lines)
        items.append(line.item);
    return items;
}

// Relies on positions running from 1 without gaps, which removeLine restores after each removal.
// The unit falls back to "pc" while no default unit is known.
void InvoiceEditorViewModel::addLine()
{
    InvoiceItem item;
    item.position = _lines.size() + 1;
    item.name = _german() ? QStringLiteral("Position") : QStringLiteral("Item");
    item.unit = defaultUnitCode().value_or(QStringLiteral("pc"));
    _lines.append(newLine(item));
    Q_EMIT linesChanged();
    notifyListeners();
}

void InvoiceEditorViewModel::removeLine(quint64 key)
{
    const auto removed = _lines.removeIf([key](const InvoiceLine &line) { return line.key == key; });
    if (removed == 0)
        return;
    // Closes the gap: after the second of three lines goes, the former third has position 2. Its
    // key does not change.
    normalizePositions();
    Q_EMIT linesChanged();
    notifyListeners();
}

// The callback works on the stored item in place, so it must not add or remove lines, which would
// invalidate the reference and this loop. Only the general notification follows, not linesChanged,
// as the set of lines is the same. An unknown key does nothing.
void InvoiceEditorViewModel::editLine(quint64 key, const std::function<void(InvoiceItem &)> &edit)
{
    for (InvoiceLine &line : _lines) {
        if (line.key == key) {
            edit(line.item);
            notifyListeners();
            return;
        }
    }
}

void InvoiceEditorViewModel::normalizePositions()
{
    for (qsizetype i = 0; i < _lines.size(); ++i)
        _lines[i].item.position = i + 1;
}

std::optional<QString> InvoiceEditorViewModel::defaultUnitCode() const
{
    return defaultUnitCodeOf(_units);
}

// Fills blank units only and leaves chosen ones alone. Signals go out only after a real change, so
// repeated calls cost the listeners nothing.
void InvoiceEditorViewModel::ensureDefaultUnitOnItems()
{
    const std::optional<QString> code = defaultUnitCode();
    if (!code)
        return;
    bool changedAny = false;
    for (InvoiceLine &line : _lines) {
        if (!line.item.unit || line.item.unit->trimmed().isEmpty()) {
            line.item.unit = *code;
            changedAny = true;
        }
    }
    if (changedAny) {
        Q_EMIT linesChanged();
        notifyListeners();
    }
}

std::optional<QString> InvoiceEditorViewModel::autoTemplateId() const
{
    return autoTemplateIdForCustomer(_templates, selectedCustomer(), QString::fromLatin1(kDocType), _language);
}

// None leaves the selection as it was. A template picked by hand overwrites the texts, while going
// back to the automatic choice fills only what is still blank.
void InvoiceEditorViewModel::chooseTemplate(const std::optional<QString> &pickerResult)
{
    if (!pickerResult)
        return;
    _selectedTemplateId = *pickerResult;
    notifyListeners();
    if (*pickerResult == kAutoTemplateId)
        applyAutoTemplateIfPossible();
    else
        applyTemplateById(*pickerResult, true);
}

void InvoiceEditorViewModel::applyTemplateById(const QString &id, bool overwrite)
{
    if (id.trimmed().isEmpty())
        return;
    const DocumentTemplate *entry = findTemplate(_templates, id);
    // An id that is not in the list, for instance because the templates have not arrived, leaves
    // all texts as they are.
    if (!entry)
        return;
    const QString title = entry->title.value_or(QString()).trimmed();
    const QString subject = entry->subject.value_or(QString()).trimmed();
    const QString header = entry->headerText.value_or(QString()).trimmed();
    const QString footer = entry->footerText.value_or(QString()).trimmed();
    // A blank text in the template never erases a field, even when overwriting.
    const auto fill = [overwrite](QString &field, const QString &value) {
        if (!value.isEmpty() && (overwrite || field.trimmed().isEmpty()))
            field = value;
    };
    // The default title counts as untouched: without overwrite, "Rechnung" in a German form gives
    // way to the template's title, but a title such as "Projekt A" stays.
    if (!title.isEmpty() && (overwrite || _title.trimmed().isEmpty() || _title.trimmed() == defaultTitle()))
        _title = title;
    fill(_subject, subject);
    fill(_headerText, header);
    fill(_footerText, footer);
    notifyListeners();
}

// Can be called whenever an input of the choice changes, since it does nothing until its
// conditions hold. Because it never overwrites, a subject filled from one customer's template
// stays when another customer is chosen. An opened invoice keeps its saved texts.
void InvoiceEditorViewModel::applyAutoTemplateIfPossible()
{
    if (!isNew() || _selectedTemplateId != kAutoTemplateId || _templates.isEmpty())
        return;
    const std::optional<QString> id = autoTemplateId();
    if (id && !id->isEmpty())
        applyTemplateById(*id, false);
}

Invoice InvoiceEditorViewModel::buildInvoice(const QString &companyId) const
{
    Invoice invoice;
    invoice.id = _invoiceId;
    invoice.companyId = companyId;
    invoice.customerId = _customerId;
    invoice.currency = _currency;
    invoice.language = _language;
    invoice.paymentTermsDays = integerOf(_paymentTermsDays).value_or(14);
    invoice.issuedDate = _issuedDate;
    invoice.dueDate = _dueDate;
    invoice.serviceFrom = _serviceFrom;
    invoice.serviceTo = _serviceTo;
    invoice.title = noneIfEmpty(_title);
    invoice.subject = noneIfEmpty(_subject);
    invoice.headerText = noneIfEmpty(_headerText);
    invoice.footerText = noneIfEmpty(_footerText);
    invoice.externalNote = noneIfEmpty(_externalNote);
    invoice.internalNote = noneIfEmpty(_internalNote);
    invoice.paymentAccountId = _paymentAccountId;
    // The automatic choice is stored as none, so that the invoice follows the customer's and the
    // company's templates as they are when it is printed.
    if (_selectedTemplateId != kAutoTemplateId && !_selectedTemplateId.trimmed().isEmpty())
        invoice.documentTemplateId = _selectedTemplateId.trimmed();
    // The items are copied, so setting the sums to zero affects only what is sent and not the
    // lines in the form.
    for (const InvoiceLine &line : _lines) {
        InvoiceItem item = line.item;
        item.lineNet = 0;
        item.lineTax = 0;
        item.lineGross = 0;
        invoice.items.append(item);
    }
    return invoice;
}

// Answers the saved invoice, or none if the company or customer is missing, the request fails or
// the form has gone. Except in the last case the reason is left in the error text.
QCoro::Task<std::optional<Invoice>> InvoiceEditorViewModel::save(bool closeOnSuccess)
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        setError(noCompanyText());
        co_return std::nullopt;
    }
    if (!_customerId) {
        setError(_german() ? QStringLiteral("Kunde ist erforderlich") : QStringLiteral("Customer is required"));
        co_return std::nullopt;
    }
    _busy = true;
    _error.reset();
    notifyListeners();
    // An edit callback may have changed a position, so the lines are numbered again before the
    // body is built. The body is fixed before the wait: what is typed during the request is not
    // part of it, and the reply does not replace it in the form.
    normalizePositions();
    const Json body = buildInvoice(*company).toJson();
    const InvoicesApi invoices(_api);
    Mounted mounted(this);
    std::optional<Invoice> saved;
    std::exception_ptr failure;
    try {
        // The id decides between the two calls: an opened invoice has it from the start, a new one
        // from its first successful save.
        auto request = _invoiceId ? invoices.update(*company, *_invoiceId, body)
                                  : invoices.create(*company, body);
        const ApiReply reply = co_await expectStatus(std::move(request));
        saved = Invoice::fromJson(replyObject(reply));
        // A reply that cannot be read as an invoice takes the same path as a failed request, so
        // callers never receive an empty invoice.
        if (!saved)
            throw AccountingJsonError(QStringLiteral("The reply is not an invoice"));
    } catch (...) { // shown above the form
        // Only kept here and shown further down, so that the check for a vanished form comes
        // before any member is written.
        failure = std::current_exception();
    }
    if (!mounted)
        co_return std::nullopt;
    if (failure) {
        _error = accountingFailureText(failure);
        _busy = false;
        notifyListeners();
        co_return std::nullopt;
    }
    // Saving again (a retried finalize) must update this invoice, not create another.
    if (saved->id && !saved->id->trimmed().isEmpty())
        _invoiceId = saved->id;
    _busy = false;
    notifyListeners();
    // Comes last, when the id is stored and the busy state cleared, because a listener may close
    // the form; after it only the local result is used.
    if (closeOnSuccess)
        Q_EMIT closeRequested(*saved);
    co_return saved;
}

} // namespace palvero
