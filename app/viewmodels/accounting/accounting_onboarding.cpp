/*
 * Turns the setup's choice into two requests, one that stores the accounting preferences and one
 * that marks the module configured, and puts what came back onto the session's user. The second
 * request is sent only after the first was answered with 200. Since the user may change while a
 * request runs, saveAccountingOnboarding keeps only his id across the awaits and handOver reads
 * the user afresh before writing.
 */
#include "viewmodels/accounting/accounting_onboarding.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/accounting_workspace_api.h"
#include "global/session_state.h"
#include "mervane_shared/models/user.h"

namespace palvero {

using mervane_shared::User;
using mervane_shared::UserPluginConfig;

namespace {

QString setupSaveFailedText()
{
    return QStringLiteral("Failed to save preferences");
}

bool isAccountingConfig(const UserPluginConfig &config)
{
    return config.pluginId == QLatin1String(kAccountingPluginId);
}

/// Puts what the save produced onto the session's user, who may have changed meanwhile (the
/// permission load mirrors into him), and hands him back.
void handOver(SessionState &session, const QString &userId, const std::optional<mervane_shared::UserPreferences> &prefs,
              const std::optional<UserPluginConfig> &config)
{
    std::optional<User> user = session.user();
    // Someone else, or nobody, is signed in by now, so the replies are dropped.
    if (!user || user->id != userId)
        return;
    if (prefs)
        user->preferences = prefs;
    // Old accounting entries go and the new one is put last, so [a, accounting, b] becomes [a, b,
    // accounting] with exactly one; without a new one the list stays untouched.
    if (config) {
        QList<UserPluginConfig> configs;
        for (const UserPluginConfig &old : user->pluginConfigs.value_or(QList<UserPluginConfig>{})) {
            if (!isAccountingConfig(old))
                configs.append(old);
        }
        configs.append(*config);
        user->pluginConfigs = std::move(configs);
    }
    session.setUser(std::move(user));
}

} // namespace

// Replaces the whole hidden set, so single items switched before with setItemVisible are lost.
void AccountingOnboardingChoice::applyModePreset(AccountingOnboardingMode mode)
{
    _mode = mode;
    _advanced = mode == AccountingOnboardingMode::expert;
    _hidden = hiddenPresetForMode(mode);
}

void AccountingOnboardingChoice::setItemVisible(AccountingNavItem item, bool visible)
{
    if (visible)
        _hidden.remove(item);
    else
        _hidden.insert(item);
}

bool isAccountingConfigured(const User &user)
{
    for (const UserPluginConfig &config : user.pluginConfigs.value_or(QList<UserPluginConfig>{})) {
        if (isAccountingConfig(config))
            return config.isConfigured == true;
    }
    return false;
}

// message and result are taken by value because they must live across the awaits; api and session
// are references and have to outlive the task.
QCoro::Task<> saveAccountingOnboarding(Api &api, SessionState &session,
                                       std::function<void(const QString &)> message,
                                       AccountingOnboardingResult result)
{
    if (!session.user() || !session.user()->id)
        co_return;
    const QString userId = *session.user()->id;
    // Starts from the stored map, as the map is sent whole: its other keys would be missing from
    // the request if it were built from nothing.
    Json accounting = accountingPreferencesMap(session.user()->preferences);
    Json keys = Json::array();
    for (const QString &key : sortedAccountingNavKeys(result.hidden))
        keys.push_back(key.toStdString());
    accounting["sidebar_hidden_items"] = std::move(keys);
    accounting["onboarding"] = Json{{"version", 1},
                                    {"mode", accountingOnboardingModeName(result.mode).toStdString()},
                                    {"advanced", result.advanced}};

    const AccountingWorkspaceApi calls(api);
    std::optional<ApiReply> stored;
    try {
        auto storing = calls.updateAccountingPreferences(std::move(accounting));
        stored = co_await storing;
    } catch (...) {
        // No response leaves stored empty and takes the same way as a refused request below.
        if (!isNoResponse(std::current_exception()))
            throw;
    }
    if (!stored || stored->statusCode != 200) {
        std::optional<QString> error;
        if (stored) {
            const Json &body = stored->json();
            // An error that is no text is shown as its JSON, and a null or absent one gives way to
            // the fixed text.
            if (body.is_object() && body.contains("error") && !body["error"].is_null())
                error = body["error"].is_string() ? QString::fromStdString(body["error"].get<std::string>())
                                                  : QString::fromStdString(body["error"].dump());
        }
        message(error.value_or(setupSaveFailedText()));
        co_return;
    }
    const Json body = replyObject(*stored);
    // Stays empty when a 200 reply brings no preferences object; handOver then keeps the user's
    // old preferences.
    std::optional<mervane_shared::UserPreferences> prefs;
    if (const auto preferences = body.find("preferences"); preferences != body.end() && preferences->is_object())
        prefs = mervane_shared::UserPreferences::fromJson(*preferences);

    std::optional<UserPluginConfig> config;
    try {
        auto marking = calls.markPluginConfigured(QString::fromLatin1(kAccountingPluginId));
        const std::optional<ApiReply> marked = co_await marking;
        // Any other status leaves config empty, so the user's module list is not changed, while
        // the preferences are still handed over.
        if (marked && marked->statusCode == 200) {
            const Json reply = replyJson(*marked);
            if (reply.is_object()) {
                if (const auto entry = reply.find("plugin_config"); entry != reply.end() && entry->is_object())
                    config = UserPluginConfig::fromJson(*entry);
            }
        }
    } catch (...) {
        // The failure goes on to the caller's guard unshown; the stored preferences still reach
        // the user, or the next sidebar save would send the old accounting map back.
        const std::exception_ptr failure = std::current_exception();
        if (!isNoResponse(failure)) {
            handOver(session, userId, prefs, std::nullopt);
            std::rethrow_exception(failure);
        }
    }
    handOver(session, userId, prefs, config);
}

} // namespace palvero
