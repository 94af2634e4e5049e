#pragma once

#include "api/accounting/ledger/ledger_list_api.h"
#include "api/accounting/opening_balances/opening_balances_api.h"
#include "mervane_shared/models/accounting_ledger_account.h"
#include "mervane_shared/models/accounting_opening_balance.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/opening_balances/opening_balance_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class Clock;
class SessionState;

/// What the page hands the opening balance dialog when it opens it.
struct OpeningBalanceDialogInput {
    /// Opened from a row ("Edit opening balance") rather than by "New / Update by year".
    bool editing = false;
    QList<mervane_shared::AccountingLedgerAccount> accounts;
    OpeningBalanceForm form;
};

/// Opens the dialog; answers what was typed when "Save" passed the checks, none on "Cancel".
using OpeningBalanceDialogOpener =
    std::function<QCoro::Task<std::optional<OpeningBalanceForm>>(OpeningBalanceDialogInput input)>;

/**
 * The opening balances page without its widgets: the company's opening balances with all its
 * ledger accounts as line choices, loaded once; the edit, save and delete cycle, after which
 * only the balances are loaded again. An edit opens only on a fetched balance with its lines,
 * and a refused save reopens the dialog on what was typed. Nothing is applied after the state
 * is gone.
 */
class DesktopOpeningBalancesContentState final : public ChangeNotifier {
    Q_OBJECT
public:
    DesktopOpeningBalancesContentState(SessionState &session, Api &api, const Clock &clock, QObject *parent = nullptr);
    ~DesktopOpeningBalancesContentState() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const QList<mervane_shared::AccountingOpeningBalance> &balances() const { return _balances; }
    const QList<mervane_shared::AccountingLedgerAccount> &accounts() const { return _accounts; }

    /// The first load: the accounts, then the balances unless the accounts failed.
    QCoro::Task<> reloadAll();
    QCoro::Task<> reloadBalances();
    /// "New / Update by year" without `existing`, "Edit" with the row: fetch, dialog, save, reload.
    QCoro::Task<> createOrUpdate(std::optional<mervane_shared::AccountingOpeningBalance> existing,
                                 OpeningBalanceDialogOpener dialog);
    /// Asks through `ui`, then deletes the balance and loads the balances again.
    QCoro::Task<> remove(mervane_shared::AccountingOpeningBalance balance, AccountingUi &ui);

Q_SIGNALS:
    /// The balances were replaced (before `changed`).
    void balancesChanged();

private:
    std::optional<QString> companyId() const;
    void setBusy(bool busy, bool clearError = false);
    void setError(std::optional<QString> error);
    /// Loads the balances; a failure reaches the caller.
    QCoro::Task<> fetchBalances();

    SessionState &_session;
    OpeningBalancesApi _api;
    LedgerListApi _accountsApi;
    const Clock &_clock;
    bool _busy = false;
    std::optional<QString> _error;
    QList<mervane_shared::AccountingOpeningBalance> _balances;
    QList<mervane_shared::AccountingLedgerAccount> _accounts;
};

} // namespace palvero
