#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "mervane_shared/models/payment_account.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class SessionLog;
class SessionState;

/**
 * The bank reconciliations of the selected company (up to 100, optionally of one payment
 * account), the bank transactions a match may name (up to 200, of the same filter) and the
 * matches of the selected reconciliation. A reload asks for the three in this order under one
 * loading flag; a failure of the first ends it, a failure of the other two only sets the error
 * text. Each load kind applies only its newest reply, the matches only while their
 * reconciliation is still the selected one. When the selected company turns into another one,
 * everything loaded for the old one is dropped and the page bootstraps again when next shown.
 */
class BankReconciliationViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using ReconciliationDialog = std::function<QCoro::Task<std::optional<mervane_shared::AccountingBankReconciliation>>(
        std::optional<QString> initialAccountId, QList<mervane_shared::PaymentAccount> accounts)>;
    using MatchDialog = std::function<QCoro::Task<std::optional<MatchDialogResult>>(QList<Json> transactions)>;

    BankReconciliationViewModel(SessionState &session, Api &api, SessionLog &log, RecordLanguage language,
                                QObject *parent = nullptr);
    ~BankReconciliationViewModel() override;

    const RecordLanguage &language() const { return _language; }
    bool loading() const { return _running > 0; }
    const std::optional<QString> &error() const { return _error; }
    const QList<Json> &accounts() const { return _accounts; }
    QList<mervane_shared::PaymentAccount> paymentAccounts() const;
    const std::optional<QString> &accountFilter() const { return _filter; }
    const QList<Json> &reconciliations() const { return _reconciliations; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    std::optional<Json> selectedReconciliation() const;
    /// Whether the selected reconciliation is closed (read-only).
    bool selectionClosed() const;
    const QList<Json> &matches() const { return _matches; }
    const QList<Json> &bankTransactions() const { return _transactions; }

    /// The first showing, and the first after a company switch, start `bootstrap` without waiting.
    void setShown(bool shown);
    QCoro::Task<> bootstrap();
    QCoro::Task<> loadAccounts();
    QCoro::Task<> reload();
    QCoro::Task<> reloadBankTransactions();
    QCoro::Task<> reloadMatches();

    /// Selects the reconciliation (also the selected one again), empties the matches and starts
    /// their load without waiting.
    void select(const QString &id);
    /// Sets the filter (none or empty: all accounts), clears the selection and reloads.
    void chooseAccountFilter(std::optional<QString> accountId);

    QCoro::Task<> createReconciliation(ReconciliationDialog dialog);
    QCoro::Task<> closeReconciliation(QString id, AccountingUi &ui);
    QCoro::Task<> createMatch(MatchDialog dialog);
    QCoro::Task<> deleteMatch(QString id, AccountingUi &ui);

Q_SIGNALS:
    void accountsChanged();
    void reconciliationsChanged();
    void matchesChanged();

private:
    std::optional<QString> companyId() const;
    void setReconciliations(QList<Json> rows);
    void setMatches(QList<Json> rows);
    void onSessionChanged();
    /// One change request; success reloads the whole page or only the matches before the
    /// loading flag goes off.
    QCoro::Task<> sendChange(int epoch, HttpVerb verb, QString path, Json body, bool reloadAll);

    SessionState &_session;
    Api &_api;
    SessionLog &_log;
    RecordLanguage _language;

    int _running = 0;
    int _epoch = 0;
    int _accountGeneration = 0;
    int _listGeneration = 0;
    int _transactionGeneration = 0;
    int _matchGeneration = 0;
    std::optional<QString> _error;
    QList<Json> _accounts;
    std::optional<QString> _filter;
    QList<Json> _reconciliations;
    std::optional<QString> _selectedId;
    QList<Json> _matches;
    QList<Json> _transactions;
    std::optional<QString> _boundCompany;
    bool _shown = false;
    bool _needsBootstrap = true;
};

} // namespace palvero
