#pragma once

#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/supplier.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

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

/// "de-DE" for a locale whose "<language>-<country>" starts with "de", else "en-GB".
QString purchaseDocLanguageForLocale(const QString &languageCode, const QString &countryCode = QString());
/// Whether a document of the type must name a supplier before it is saved.
bool purchaseTypeNeedsSupplier(const QString &docType);

/**
 * The purchase document editor without widgets: suppliers, units, then the document (or a new
 * draft); the header fields as typed; the lines with their exact totals; save and finalize.
 *
 * Save is refused while busy, while the document is locked (it would put the client's totals
 * over the server's) and, for a document opened by id, until that document has been loaded
 * (else it would create a line-less copy). Finalize saves the form first and finalizes only
 * once that save succeeded, so nothing typed is lost. Nothing applies once the model is gone.
 */
class PurchaseDocumentEditorViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// `localeLanguage` answers the app's language code ("de", "en", ...) when asked.
    PurchaseDocumentEditorViewModel(SessionState &session, Api &api, const Clock &clock, RecordLanguage language,
                                    QString title, QString docType, std::optional<QString> documentId,
                                    std::function<QString()> localeLanguage, QObject *parent = nullptr);

    const QString &pageTitle() const { return _title; }
    const QString &docType() const { return _docType; }
    const RecordLanguage &language() const { return _language; }
    /// The document's number, else the page title.
    QString barTitle() const;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<mervane_shared::PurchaseDocument> &document() const { return _doc; }
    const QList<mervane_shared::Supplier> &suppliers() const { return _suppliers; }
    /// The units the line dialog offers: the active ones, in the loaded order.
    QList<mervane_shared::AccountingUnit> activeUnits() const;
    bool isLocked() const;
    bool canSave() const;
    bool canFinalize() const;

    /// Suppliers, units, then the document of the id or a new draft; a failure sets the error.
    QCoro::Task<> bootstrap();
    QCoro::Task<> save();
    QCoro::Task<> finalize();

    // Header fields, as typed.
    const std::optional<QString> &selectedSupplierId() const { return _supplierId; }
    void selectSupplier(std::optional<QString> id);
    const QString &issuedDateText() const { return _issued; }
    const QString &dueDateText() const { return _due; }
    const QString &currencyText() const { return _currency; }
    const QString &termsText() const { return _terms; }
    const QString &titleText() const { return _titleField; }
    void setIssuedDateText(const QString &text) { _issued = text; }
    void setDueDateText(const QString &text) { _due = text; }
    void setCurrencyText(const QString &text) { _currency = text; }
    void setTermsText(const QString &text) { _terms = text; }
    void setTitleText(const QString &text) { _titleField = text; }
    /// Where the date picker starts for a field's text: its date, else today, held within the
    /// picker's range (2000-01-01 to 2100-01-01).
    QDate pickerStart(const QString &fieldText) const;
    static QDate pickerFirst() { return QDate(2000, 1, 1); }
    static QDate pickerLast() { return QDate(2100, 1, 1); }
    void pickIssuedDate(const QDate &date);
    void pickDueDate(const QDate &date);

    // Lines.
    /// Replaces the line at `index`, or appends it when `index` is past the end; recomputes.
    void applyLine(int index, mervane_shared::PurchaseDocumentItem line);
    /// Removes the line, numbers the rest 1, 2, 3 ...; recomputes.
    void removeLine(int index);
    /// "Gesamt: 21.42 EUR" with the document's stored currency; empty without a document.
    QString totalText() const;

    void applyDocToUi(const mervane_shared::PurchaseDocument &document);
    /// The document a save sends, with its totals recomputed.
    mervane_shared::PurchaseDocument docFromUi() const;

Q_SIGNALS:
    /// A short message for the foot of the page ("Gespeichert").
    void notice(const QString &text);

private:
    QCoro::Task<> loadSuppliersAndUnits(QString companyId);
    /// The saved document, adopted; throws on failure.
    QCoro::Task<> sendSave(QString companyId);
    std::optional<QString> companyOrFail();
    bool missingSupplier() const;
    void recompute(mervane_shared::PurchaseDocument &document);

    SessionState &_session;
    Api &_api;
    const Clock &_clock;
    RecordLanguage _language;
    QString _title;
    QString _docType;
    std::optional<QString> _documentId;
    std::function<QString()> _localeLanguage;

    bool _busy = false;
    std::optional<QString> _error;
    std::optional<mervane_shared::PurchaseDocument> _doc;
    QList<mervane_shared::Supplier> _suppliers;
    QList<mervane_shared::AccountingUnit> _units;
    std::optional<QString> _supplierId;
    QString _issued;
    QString _due;
    QString _currency = QStringLiteral("EUR");
    QString _terms = QStringLiteral("14");
    QString _titleField;
};

} // namespace palvero
