#pragma once

#include "api/api.h"
#include "viewmodels/accounting/accounting_nav.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace mervane_shared {
struct User;
}

namespace palvero {

class SessionState;

/// What the first-run setup closes with.
struct AccountingOnboardingResult {
    AccountingOnboardingMode mode = AccountingOnboardingMode::simple;
    bool advanced = false;
    AccountingNavSet hidden;
};

/// The setup dialog's choice: a preset, the advanced flag and the hidden items.
class AccountingOnboardingChoice final {
public:
    explicit AccountingOnboardingChoice(AccountingOnboardingMode mode = AccountingOnboardingMode::simple,
                                        AccountingNavSet hidden = hiddenPresetForMode(AccountingOnboardingMode::simple))
        : _mode(mode), _hidden(std::move(hidden))
    {
    }

    AccountingOnboardingMode mode() const { return _mode; }
    bool advanced() const { return _advanced; }
    const AccountingNavSet &hidden() const { return _hidden; }

    bool matchesSimplePreset() const { return _hidden == hiddenPresetForMode(AccountingOnboardingMode::simple); }
    bool matchesExpertPreset() const { return _hidden == hiddenPresetForMode(AccountingOnboardingMode::expert); }

    /// The preset's hidden set; expert turns the advanced view on, simple off.
    void applyModePreset(AccountingOnboardingMode mode);
    void setAdvanced(bool advanced) { _advanced = advanced; }
    /// Empties the hidden set; mode and advanced flag stay.
    void showAll() { _hidden.clear(); }
    void setItemVisible(AccountingNavItem item, bool visible);

    AccountingOnboardingResult result() const { return {_mode, _advanced, _hidden}; }

private:
    AccountingOnboardingMode _mode;
    bool _advanced = false;
    AccountingNavSet _hidden;
};

/// The first entry of the user's module configurations for accounting says it is configured.
bool isAccountingConfigured(const mervane_shared::User &user);

/// Stores the setup's choice: the hidden items and the onboarding record in the accounting
/// preferences, then marks the module configured, then hands the user to the session.
///
/// A refused or unanswered preferences request shows its "error" (or "Failed to save
/// preferences") and stops before the configured mark; an unanswered or refused mark passes
/// silently. Any other failure is thrown on unshown, for the caller's guard to log; preferences
/// already stored still reach the session first. `message` is the screen's transient message.
QCoro::Task<> saveAccountingOnboarding(Api &api, SessionState &session,
                                       std::function<void(const QString &)> message,
                                       AccountingOnboardingResult result);

} // namespace palvero
