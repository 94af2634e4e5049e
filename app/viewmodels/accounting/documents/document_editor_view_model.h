#pragma once

#include "mervane_shared/models/accounting_currency.h"
#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class Api;
struct ApiReply;
class Clock;
class SessionLog;
class SessionState;

/// "de" gives "de-DE", "en" "en-US", any other code the code, "-" and the code upper-cased.
QString defaultDocLanguageForLocale(const QString &languageCode);

/// A date text of the sales document form ("2026-03-05") read back; none for empty or
/// unreadable text ("—" included).
std::optional<QDate> documentDateOfText(const QString &text);

/// One entry of the currency drop-down.
struct DocumentCurrencyItem {
    QString value;
    QString label;
    bool operator==(const DocumentCurrencyItem &) const = default;
};

/// The sales document editor's state without widgets: one document of any sales type (and, read
/// only, an invoice reached from a storno), its lookups, the form texts, the due-date rule, the
/// lock, the template and customer choices, the reference check, save and finalize. The page
/// edits the document's lines in place through `editLine`. Operations that finish after the
/// model is gone apply nothing.
class DocumentEditorViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// `localeLanguage` answers the app's language code ("de", "en", ...) when asked.
    DocumentEditorViewModel(SessionState &session, Api &api, const Clock &clock, SessionLog &log, QString title,
                            QString docType, std::optional<QString> documentId,
                            std::function<QString()> localeLanguage, QObject *parent = nullptr);
    ~DocumentEditorViewModel() override;

    /// Starts the start-up once, without waiting for it.
    void start();
    bool started() const { return _started; }
    /// Lookups, templates, then a new document or the one of the id; every failure ends it.
    QCoro::Task<> bootstrap();

    const QString &pageTitle() const { return _title; }
    const QString &docType() const { return _docType; }
    /// The id the page was opened with (the title follows it, not the saved id).
    const std::optional<QString> &openedWithId() const { return _documentId; }
    bool isDeliveryNote() const { return _docType == u"delivery_note"; }
    bool isCreditNote() const { return _docType == u"credit_note"; }
    bool needsReference() const { return _docType == u"credit_note" || _docType == u"storno"; }

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<mervane_shared::AccountingDocument> &document() const { return _doc; }
    std::optional<QString> documentId() const;
    /// A stored status other than "draft", or the lock flag; false without a document.
    bool isLocked() const;

    // Lookups.
    const QList<mervane_shared::Customer> &customers() const { return _customers; }
    const QList<mervane_shared::AccountingUnit> &units() const { return _units; }
    const QList<mervane_shared::AccountingCurrency> &currencies() const { return _currencies; }
    QCoro::Task<> loadCustomersUnitsAndCurrencies();
    QCoro::Task<> loadDocumentTemplates();
    /// Replaces the document and the form with the server's copy; failures reach the caller.
    QCoro::Task<> loadDocument(QString id);
    /// The page's refresh: `loadDocument` of the held id; nothing without one.
    QCoro::Task<> refresh();

    // Form texts. Writes of the issued date and the terms run the due-date rule.
    const QString &issuedDateText() const { return _issuedDateField; }
    const QString &dueDateText() const { return _dueDateField; }
    const QString &termsText() const { return _termsField; }
    const QString &titleText() const { return _titleField; }
    const QString &subjectText() const { return _subjectField; }
    const QString &headerText() const { return _headerField; }
    const QString &footerText() const { return _footerField; }
    void setIssuedDateText(const QString &text);
    void setTermsText(const QString &text);
    void setTitleText(const QString &text) { _titleField = text; }
    void setSubjectText(const QString &text) { _subjectField = text; }
    void setHeaderText(const QString &text) { _headerField = text; }
    const std::optional<QString> &lastAutoDueText() const { return _lastAutoDueText; }
    void syncDueDateFromIssuedAndTerms();

    // Dates picked in the page's calendar (2000-01-01 to 2100-01-01).
    QDate issuedPickerStart() const;
    QDate duePickerStart() const;
    void pickIssuedDate(const QDate &date);
    void pickDueDate(const QDate &date);

    // Currency.
    const QString &currency() const { return _currency; }
    QString defaultCurrencyCode() const;
    QList<DocumentCurrencyItem> currencyDropdownItems() const;
    /// Stored as the page's currency and in the document.
    void setCurrency(const QString &code);

    // Lines, bound to keys that stay with their line until the document is replaced.
    const QList<quint64> &lineKeys() const { return _lineKeys; }
    const mervane_shared::AccountingDocumentItem *line(quint64 key) const;
    /// Applies `edit` to the line in place; notifies nothing (no figure of the page depends on it).
    void editLine(quint64 key, const std::function<void(mervane_shared::AccountingDocumentItem &)> &edit);
    void addItem();
    void removeItem(int index);

    // Customer and reference.
    const std::optional<QString> &customerId() const { return _customerId; }
    std::optional<mervane_shared::Customer> selectedCustomer() const;
    /// The picker's answer: none changes nothing; a credit note loses its reference when the
    /// customer changes; then the automatic template.
    void chooseCustomer(const std::optional<QString> &pickerResult);
    const QList<mervane_shared::Invoice> &invoices() const { return _invoices; }
    bool loadingInvoices() const { return _loadingInvoices; }
    /// The first page of the company's invoices, again on every call; returns at once while a
    /// load runs.
    QCoro::Task<> ensureInvoicesLoaded();
    /// Before the reference picker: without a customer the hint to choose one as a notice and
    /// false; else the invoices loaded (a failure reaches the caller); false when the editor
    /// went away meanwhile.
    QCoro::Task<bool> prepareReferencePicker();
    /// The line above the picker's search field: the hint to choose a customer first, else empty.
    QString referencePickerNote() const;
    /// The chosen customer's invoices whose search text contains the query.
    QList<mervane_shared::Invoice> invoicesForPicker(const QString &query) const;
    void chooseReference(const std::optional<QString> &pickerResult);
    /// The referenced invoice's number when it is loaded, else the id; "—" for none.
    QString referenceText() const;
    /// The invoice of that id among those the reference picker loaded.
    std::optional<mervane_shared::Invoice> loadedInvoice(const QString &id) const;

    // Templates.
    const QList<mervane_shared::DocumentTemplate> &templates() const { return _templates; }
    bool loadingTemplates() const { return _loadingTemplates; }
    const QString &selectedTemplateId() const { return _selectedTemplateId; }
    std::optional<QString> autoTemplateId() const;
    void chooseTemplate(const std::optional<QString> &pickerResult);
    void applyAutoTemplateIfPossible();

    void applyDocToUi(const mervane_shared::AccountingDocument &document);
    /// The document the save sends; zeroes a delivery note's prices and renumbers the lines of
    /// the held document in place.
    mervane_shared::AccountingDocument docFromUi();
    QCoro::Task<> save();
    QCoro::Task<> finalize();

Q_SIGNALS:
    /// Lines were added, removed or replaced (a new document applied).
    void linesChanged();
    /// A short message for the foot of the page.
    void notice(const QString &text);

private:
    bool german() const;
    QString text(const char *de, const char *en) const;
    mervane_shared::AccountingDocumentItem newItem(qint64 position) const;
    void setDocument(mervane_shared::AccountingDocument document, bool newLines);
    void applyTemplate(const mervane_shared::DocumentTemplate &entry);
    /// The checks a save or finalize starts with; with a company they passed and the model is busy.
    std::optional<QString> beginChange(bool needsSavedDocument);
    void takeRepliedDocument(const ApiReply &reply, const char *noticeDe, const char *noticeEn);

    SessionState &_session;
    Api &_api;
    const Clock &_clock;
    SessionLog &_log;
    QString _title;
    QString _docType;
    std::optional<QString> _documentId;
    std::function<QString()> _localeLanguage;
    bool _started = false;

    bool _busy = false;
    std::optional<QString> _error;
    std::optional<mervane_shared::AccountingDocument> _doc;
    QList<quint64> _lineKeys;
    quint64 _nextKey = 0;
    QList<mervane_shared::Customer> _customers;
    std::optional<QString> _customerId;
    QList<mervane_shared::AccountingUnit> _units;
    QList<mervane_shared::AccountingCurrency> _currencies;
    QString _currency = QStringLiteral("EUR");
    QList<mervane_shared::DocumentTemplate> _templates;
    bool _loadingTemplates = false;
    QString _selectedTemplateId;
    QList<mervane_shared::Invoice> _invoices;
    bool _loadingInvoices = false;

    QString _issuedDateField, _dueDateField;
    QString _termsField = QStringLiteral("14");
    QString _titleField, _subjectField, _headerField, _footerField;
    bool _syncingDueDate = false;
    std::optional<QString> _lastAutoDueText;
};

} // namespace palvero
