#pragma once

// Where an invoice's PDF comes from and what a client-built one needs: the backend's stored PDF
// for final and locked invoices, a locally built one for unlocked drafts.

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "mervane_shared/models/payment_account.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <exception>
#include <optional>

namespace palvero {

class Api;

/// Locked or not a draft: the backend's PDF is the invoice's PDF.
bool usesCanonicalPdf(const mervane_shared::Invoice &invoice);

/// The trimmed number ("invoice" when blank) with each run of characters other than ASCII
/// letters, digits, ".", "_" and "-" turned into one "_", then ".pdf".
QString invoicePdfFileName(const std::optional<QString> &number);

/// The payment details printed on the invoice, from the account the invoice names; none when
/// it names none of `accounts` or the account has nothing to print.
std::optional<QString> paymentMethodText(const QList<mervane_shared::PaymentAccount> &accounts,
                                         const mervane_shared::Invoice &invoice, bool german);

/// The invoice PDF on A4 with 2 cm margins.
QCoro::Task<QByteArray> buildA4InvoicePdf(mervane_shared::Invoice invoice, std::optional<mervane_shared::Company> company,
                                          std::optional<QByteArray> logo, std::optional<QString> paymentText,
                                          std::optional<mervane_shared::DocumentTemplate> documentTemplate);

/// Everything one invoice's PDF needs, as loaded anew for each preview, download and e-mail.
struct InvoicePreviewData {
    mervane_shared::Invoice invoice;
    std::optional<mervane_shared::DocumentTemplate> documentTemplate;
    std::optional<QByteArray> logoBytes;
    /// Present for every invoice whose PDF is the backend's.
    std::optional<QByteArray> canonicalPdfBytes;
    std::optional<QString> paymentMethodText;
    std::optional<QString> customerEmail;
};

/// The PDF of `data` by the source rule: the canonical bytes, or one built for `company`.
QCoro::Task<QByteArray> invoicePdfBytes(InvoicePreviewData data, std::optional<mervane_shared::Company> company);

/// The requests behind an invoice's PDF, each sent after the one before has answered.
class InvoicePdfLoader final {
public:
    InvoicePdfLoader(Api &api, bool german) : _api(&api), _german(german) {}

    /// The backend's PDF; fails with "No response", "Empty PDF response" or "HTTP <status>: <body>".
    QCoro::Task<QByteArray> fetchCanonicalPdf(QString companyId, QString invoiceId) const;
    /// The invoice and, for a backend PDF, that PDF (their failures fail the load); then template,
    /// customer, logo and payment details, whose failures leave the parts not found as none.
    QCoro::Task<InvoicePreviewData> load(QString companyId, QString invoiceId) const;
    /// Sends the e-mail request (with a client-built PDF for an unlocked draft only) and answers
    /// the invoice of its reply.
    QCoro::Task<mervane_shared::Invoice> sendEmail(mervane_shared::Company company, QString companyId,
                                                   QString invoiceId, std::optional<QString> number) const;

private:
    QCoro::Task<> loadTemplateAndCustomer(QString companyId, InvoicePreviewData &data) const;

    Api *_api;
    bool _german;
};

/// The invoice the e-mail request's 200 reply names: its "invoice" object, else the whole reply.
mervane_shared::Invoice invoiceOfEmailReply(const Json &reply);

/// One template logo fetch, shared by everyone who asks while it runs and after.
class TemplateLogoFetch final : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    std::optional<QByteArray> bytes;
    std::exception_ptr failure;

Q_SIGNALS:
    void done();
};

/// The editor's logos: each template's logo is fetched at most once while the cache lives; an
/// empty or failed fetch is not repeated, its outcome answers every later call.
class TemplateLogoCache final {
public:
    explicit TemplateLogoCache(Api &api) : _api(&api) {}
    ~TemplateLogoCache();

    /// The logo of the template; a transport failure of its fetch is thrown to every caller.
    QCoro::Task<std::optional<QByteArray>> getOrFetch(QString companyId, QString templateId);
    /// How many fetches were started (for the tests).
    int fetchesStarted() const { return _fetches.size(); }

private:
    Api *_api;
    QHash<QString, QPointer<TemplateLogoFetch>> _fetches;
};

/// The logo request: a 200 reply's body (possibly empty), none for no reply or another status;
/// a transport failure is passed on.
QCoro::Task<std::optional<QByteArray>> fetchTemplateLogoBytes(Api &api, QString companyId, QString templateId);

} // namespace palvero
