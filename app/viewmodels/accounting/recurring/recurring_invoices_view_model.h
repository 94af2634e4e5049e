#pragma once

#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/payment_account.h"
#include "api/api.h"
#include "mervane_shared/json.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class RecordPageController;
class SessionLog;
class SessionState;

/// What the schedule dialog is opened with.
struct RecurringDialogInput {
    QString title;
    std::optional<mervane_shared::AccountingRecurringInvoice> schedule;
    QList<mervane_shared::Customer> customers;
    QList<mervane_shared::PaymentAccount> paymentAccounts;
    QList<mervane_shared::AccountingDocumentListRow> drafts;
};

/**
 * The recurring invoice schedules of the selected company. The list and the three lookups run
 * through the record frame; the changes here leave its loading flag and error text alone:
 * each reports its failure as a transient message and reloads the list only on success.
 * Create, edit and delete open their dialog or question also without a company and check it
 * only after the answer; the switch and the runs check it first.
 */
class RecurringInvoicesViewModel final : public QObject {
    Q_OBJECT
public:
    using ScheduleDialog = std::function<QCoro::Task<std::optional<mervane_shared::AccountingRecurringInvoice>>(
        RecurringDialogInput input)>;
    using RunsDialog = std::function<QCoro::Task<>(QList<mervane_shared::AccountingRecurringInvoiceRun> runs)>;

    RecurringInvoicesViewModel(SessionState &session, Api &api, SessionLog &log, RecordLanguage language,
                               QObject *parent = nullptr);
    ~RecurringInvoicesViewModel() override;

    RecordPageController &page() const { return *_page; }
    const RecordLanguage &language() const { return _language; }
    /// Where questions and messages go; none: nothing is asked (answered no) or shown.
    void setUi(AccountingUi *ui) { _ui = ui; }

    bool includeInactive() const { return _includeInactive; }
    /// Stores the filter and starts a list load without waiting for it.
    void setIncludeInactive(bool include);

    QList<mervane_shared::Customer> customers() const;
    QList<mervane_shared::PaymentAccount> paymentAccounts() const;
    QList<mervane_shared::AccountingDocumentListRow> drafts() const;

    QCoro::Task<> create(ScheduleDialog dialog);
    QCoro::Task<> edit(Json listed, ScheduleDialog dialog);
    QCoro::Task<> setActive(Json listed, bool active);
    QCoro::Task<> remove(Json listed);
    QCoro::Task<> showRuns(Json listed, RunsDialog dialog);

private:
    QCoro::Task<> openAndSend(std::optional<Json> listed, ScheduleDialog dialog);
    /// Sends one change; success reloads the list, a failure shows `failurePrefix` and its text.
    QCoro::Task<> sendChange(HttpVerb verb, QString path, Json body, QString failurePrefix);
    void message(const QString &text);

    SessionState &_session;
    Api &_api;
    SessionLog &_log;
    RecordLanguage _language;
    RecordPageController *_page;
    AccountingUi *_ui = nullptr;
    bool _includeInactive = false;
};

} // namespace palvero
