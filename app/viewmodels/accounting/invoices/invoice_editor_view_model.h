#pragma once

#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "mervane_shared/models/payment_account.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/invoices/invoice_totals.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class Api;
class Clock;
class SessionLog;
class SessionState;

/// Which of due date and payment terms follows the other.
enum class DueSyncMode { fromTerms, fromDue };

/// "de-DE" for a German locale, "en-US" for every other.
QString defaultInvoiceLanguageForLocale(const QString &languageCode);

/// An invoice line with the key its editor row is bound to (positions change, keys do not).
struct InvoiceLine {
    quint64 key;
    mervane_shared::InvoiceItem item;
};

/// The invoice editor's state without widgets: the form values of one new or draft invoice, its
/// lookups (customers, payment accounts, units, templates), due date and terms in step, exact
/// totals, the template choice and the save. Operations that finish after the model is gone
/// apply nothing.
class InvoiceEditorViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kDocType = "invoice";
    /// Opens the customer dialog for a new customer of the company; none when it was cancelled.
    using CreateCustomer = std::function<QCoro::Task<std::optional<mervane_shared::Customer>>(QString companyId)>;

    /// `german` tells the app's active language at the moment of asking.
    InvoiceEditorViewModel(SessionState &session, Api &api, const Clock &clock, SessionLog &log,
                           std::optional<QString> invoiceId, std::function<bool()> german, QObject *parent = nullptr);
    ~InvoiceEditorViewModel() override;

    void setCreateCustomer(CreateCustomer create) { _createCustomer = std::move(create); }

    /// The one-time locale defaults (language; title and first line of a new invoice), then the
    /// automatic template of a new invoice.
    void applyLocaleDefaults();
    /// Starts, once and without waiting, the lookups and the load of an existing invoice.
    void startLoads();

    /// The id the page was opened with; it never changes while the page is open.
    const std::optional<QString> &openedId() const { return _openedId; }
    /// The id a save updates: the opened one, or the one a save that kept the page open
    /// created.
    const std::optional<QString> &invoiceId() const { return _invoiceId; }
    /// Opened without an id. Stays so after a save that keeps the page open.
    bool isNew() const { return !_openedId; }
    bool busy() const { return _busy || _busyHeld; }
    void setBusy(bool busy);
    /// Keeps the editor busy across steps that set and clear their own busy state (a finalize
    /// that saves first).
    void holdBusy(bool held);
    const std::optional<QString> &error() const { return _error; }
    void setError(std::optional<QString> error);

    // Lookups.
    bool loadingCustomers() const { return _loadingCustomers; }
    const QList<mervane_shared::Customer> &customers() const { return _customers; }
    bool loadingPaymentAccounts() const { return _loadingPaymentAccounts; }
    const QList<mervane_shared::PaymentAccount> &paymentAccounts() const { return _paymentAccounts; }
    const QList<mervane_shared::AccountingUnit> &units() const { return _units; }
    bool loadingTemplates() const { return _loadingTemplates; }
    const QList<mervane_shared::DocumentTemplate> &templates() const { return _templates; }
    QCoro::Task<> loadCustomers();
    QCoro::Task<> loadPaymentAccounts();
    QCoro::Task<> loadUnits();
    QCoro::Task<> loadDocumentTemplates();
    QCoro::Task<> load();

    // Customer.
    const std::optional<QString> &customerId() const { return _customerId; }
    std::optional<mervane_shared::Customer> selectedCustomer() const;
    /// The picker's answer: none changes nothing, an empty text clears the customer; then the
    /// automatic template.
    void chooseCustomer(const std::optional<QString> &pickerResult);
    /// The customer dialog, then the customers again, then the new customer chosen (no template).
    QCoro::Task<> newCustomerInline();

    // Payment account.
    const std::optional<QString> &paymentAccountId() const { return _paymentAccountId; }
    void setPaymentAccountId(std::optional<QString> id);
    const mervane_shared::PaymentAccount *selectedPaymentAccount() const;

    // Texts and choices.
    const QString &title() const { return _title; }
    const QString &subject() const { return _subject; }
    const QString &headerText() const { return _headerText; }
    const QString &footerText() const { return _footerText; }
    const QString &externalNote() const { return _externalNote; }
    const QString &internalNote() const { return _internalNote; }
    const QString &paymentTermsText() const { return _paymentTermsDays; }
    void setTitle(const QString &text) { _title = text; }
    void setSubject(const QString &text) { _subject = text; }
    void setHeaderText(const QString &text) { _headerText = text; }
    void setFooterText(const QString &text) { _footerText = text; }
    void setExternalNote(const QString &text) { _externalNote = text; }
    void setInternalNote(const QString &text) { _internalNote = text; }
    /// The terms field's edit: the due date follows again.
    void setPaymentTermsText(const QString &text);
    const QString &currency() const { return _currency; }
    void setCurrency(const QString &currency);
    const QString &language() const { return _language; }
    /// Then the automatic template.
    void setLanguage(const QString &language);

    // Dates.
    QDate issuedDate() const { return _issuedDate; }
    QDate dueDate() const { return _dueDate; }
    const std::optional<QDate> &serviceFrom() const { return _serviceFrom; }
    const std::optional<QDate> &serviceTo() const { return _serviceTo; }
    DueSyncMode dueSyncMode() const { return _dueSyncMode; }
    /// The terms as an integer (negative counts 0); none when the text is no integer.
    std::optional<int> currentTerms() const;
    void pickIssuedDate(const QDate &date);
    void pickDueDate(const QDate &date);
    void setServiceFrom(std::optional<QDate> date);
    void setServiceTo(std::optional<QDate> date);

    // Lines. Value edits notify `changed()` only; adding, removing and loading emit `linesChanged()`.
    const QList<InvoiceLine> &lines() const { return _lines; }
    QList<mervane_shared::InvoiceItem> items() const;
    void addLine();
    void removeLine(quint64 key);
    /// Applies `edit` to the line with `key` and notifies.
    void editLine(quint64 key, const std::function<void(mervane_shared::InvoiceItem &)> &edit);
    std::optional<QString> defaultUnitCode() const;
    std::optional<InvoiceTotals> totals() const { return computeInvoiceTotals(items()); }

    // Templates.
    const QString &selectedTemplateId() const { return _selectedTemplateId; }
    std::optional<QString> autoTemplateId() const;
    /// The picker's answer: none changes nothing; "__AUTO__" applies the automatic template,
    /// an id that template with overwrite.
    void chooseTemplate(const std::optional<QString> &pickerResult);
    void applyTemplateById(const QString &id, bool overwrite);
    void applyAutoTemplateIfPossible();

    /// Saves as a draft; none when nothing was saved. With `closeOnSuccess` the page is asked to
    /// close with the saved invoice. A new invoice takes the returned id, so saving again updates.
    QCoro::Task<std::optional<mervane_shared::Invoice>> save(bool closeOnSuccess);
    /// The invoice the save sends.
    mervane_shared::Invoice buildInvoice(const QString &companyId) const;

Q_SIGNALS:
    void linesChanged();
    void closeRequested(const mervane_shared::Invoice &saved);

private:
    QString defaultTitle() const;
    QString noCompanyText() const;
    void recalcDueFromTerms(bool notify);
    void recalcTermsFromDue();
    void normalizePositions();
    void ensureDefaultUnitOnItems();
    InvoiceLine newLine(mervane_shared::InvoiceItem item);
    void run(QCoro::Task<> task, const char *what);

    SessionState &_session;
    Api &_api;
    SessionLog &_log;
    std::function<bool()> _german;
    CreateCustomer _createCustomer;
    const std::optional<QString> _openedId;
    std::optional<QString> _invoiceId;

    bool _busy = false;
    bool _busyHeld = false;
    std::optional<QString> _error;
    bool _lookupsScheduled = false;
    bool _dependenciesReady = false;
    bool _loadingCustomers = false;
    QList<mervane_shared::Customer> _customers;
    std::optional<QString> _customerId;
    bool _loadingPaymentAccounts = false;
    QList<mervane_shared::PaymentAccount> _paymentAccounts;
    std::optional<QString> _paymentAccountId;
    QList<mervane_shared::AccountingUnit> _units;
    bool _loadingTemplates = false;
    QList<mervane_shared::DocumentTemplate> _templates;
    QString _selectedTemplateId;

    QString _title, _subject, _headerText, _footerText, _externalNote, _internalNote;
    QString _paymentTermsDays = QStringLiteral("14");
    DueSyncMode _dueSyncMode = DueSyncMode::fromTerms;
    bool _suppressTermsListener = false;
    QString _currency = QStringLiteral("EUR");
    QString _language = QStringLiteral("en-US");
    QDate _issuedDate;
    QDate _dueDate;
    std::optional<QDate> _serviceFrom, _serviceTo;
    QList<InvoiceLine> _lines;
    quint64 _nextKey = 0;
};

} // namespace palvero
