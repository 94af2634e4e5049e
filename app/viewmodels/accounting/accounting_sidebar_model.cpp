/*
 * Lists the sidebar entries a user may see and lets him choose which of them are hidden. The set
 * read from the session's user is copied into _working, and hidden() and listedSections() draw on
 * that copy. Entering the customise mode takes a fresh copy and stops session changes from
 * replacing it; toggles then edit it. saveAndExitCustomizeMode() sends it through persistHidden(),
 * which puts the preferences from the reply back into the session, and leaves the mode only when
 * that succeeded or nothing had changed.
 */
#include "viewmodels/accounting/accounting_sidebar_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/accounting_workspace_api.h"
#include "global/session_state.h"
#include "mervane_shared/models/user_preferences.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"

namespace palvero {

namespace {

QString saveFailedText()
{
    return QStringLiteral("Failed to save preferences");
}

/// The reply's "error" as text; none when it has none.
std::optional<QString> errorTextOf(const Json &body)
{
    const auto error = body.find("error");
    if (error == body.end() || error->is_null())
        return std::nullopt;
    // An error that is not a string is shown as its JSON text, so {"error":{"code":5}} gives
    // {"code":5}.
    return error->is_string() ? QString::fromStdString(error->get<std::string>())
                              : QString::fromStdString(error->dump());
}

} // namespace

AccountingSidebarModel::AccountingSidebarModel(Api &api, SessionState &session, AccountingUi &ui, TextLookup text,
                                               QObject *parent)
    : ChangeNotifier(parent), _api(api), _session(session), _ui(ui), _text(std::move(text))
{
    connect(&_session, &ChangeNotifier::changed, this, &AccountingSidebarModel::syncFromSession);
    syncFromSession();
}

bool AccountingSidebarModel::canCustomize() const
{
    // persistHidden relies on this check before it dereferences the session's user.
    return _session.user() && _session.user()->id && !_session.user()->id->isEmpty();
}

AccountingNavSet AccountingSidebarModel::storedHidden() const
{
    return hiddenItemsFromPreferences(_session.user() ? _session.user()->preferences : std::nullopt);
}

AccountingNavSet AccountingSidebarModel::hidden() const
{
    return _working ? *_working : storedHidden();
}

void AccountingSidebarModel::syncFromSession()
{
    // A session change during editing must not overwrite the user's unsaved toggles.
    if (_customizing && _working)
        return;
    _working = storedHidden();
    notifyListeners();
}

QList<AccountingSection> AccountingSidebarModel::listedSections(const PermissionMap &perms) const
{
    const AccountingNavSet hiddenItems = hidden();
    QList<AccountingSection> listed;
    for (AccountingSection section : allAccountingSections()) {
        QList<AccountingNavItem> items;
        for (AccountingNavItem item : std::as_const(section.items)) {
            if (isAccountingNavPlaceholder(item) || !isAccountingNavItemAllowed(item, _session, perms))
                continue;
            // In customise mode hidden items stay in the list, as otherwise there would be nothing
            // to click to show them again.
            if (!_customizing && hiddenItems.contains(item))
                continue;
            items.append(item);
        }
        if (!items.isEmpty())
            listed.append({section.id, std::move(items)});
    }
    return listed;
}

void AccountingSidebarModel::enterCustomizeMode()
{
    // A second call while customising would reload the stored set and lose the edits made so far.
    if (_customizing || !canCustomize())
        return;
    _customizing = true;
    _working = storedHidden();
    notifyListeners();
    if (_onCustomizeMode)
        _onCustomizeMode(true);
}

void AccountingSidebarModel::toggleVisibility(AccountingNavItem item)
{
    if (isAccountingNavPlaceholder(item) || _saving)
        return;
    AccountingNavSet next = _working.value_or(AccountingNavSet{});
    // remove() reports whether the item was in the set: a hidden item is taken out and so shown
    // again, a visible one is added.
    if (!next.remove(item))
        next.insert(item);
    _working = std::move(next);
    notifyListeners();
}

void AccountingSidebarModel::leaveCustomizeMode()
{
    // _working is kept, so the list goes on showing the edited set; with the flag down, the next
    // session change reads the stored set again.
    _customizing = false;
    notifyListeners();
    if (_onCustomizeMode)
        _onCustomizeMode(false);
}

QCoro::Task<> AccountingSidebarModel::saveAndExitCustomizeMode()
{
    // The model can be destroyed while the save is awaited; self then turns false and no member
    // may be touched.
    Mounted self(this);
    if (_saving)
        co_return;
    const AccountingNavSet working = _working.value_or(AccountingNavSet{});
    // An unchanged set skips the request and just leaves the mode. After a failed save the mode
    // stays on with the edits in place, so the user can try again.
    if (working != storedHidden()) {
        auto saving = persistHidden(working);
        const bool saved = co_await saving;
        if (!saved || !self)
            co_return;
    }
    leaveCustomizeMode();
}

QCoro::Task<bool> AccountingSidebarModel::persistHidden(AccountingNavSet set)
{
    Mounted self(this);
    if (!canCustomize())
        co_return false;
    _saving = true;
    notifyListeners();

    // The update starts from the user's current accounting preferences and replaces one key, so
    // the other entries of that map are sent along with it.
    Json accounting = accountingPreferencesMap(_session.user()->preferences);
    Json keys = Json::array();
    for (const QString &key : sortedAccountingNavKeys(set))
        keys.push_back(key.toStdString());
    accounting["sidebar_hidden_items"] = std::move(keys);

    std::optional<QString> message;
    bool saved = false;
    try {
        auto request = AccountingWorkspaceApi(_api).updateAccountingPreferences(std::move(accounting));
        const std::optional<ApiReply> reply = co_await request;
        if (!self)
            co_return false;
        // No reply and a status other than 200 both leave saved false; the second prefers the
        // error text the backend sent.
        if (!reply) {
            message = saveFailedText();
        } else if (reply->statusCode == 200) {
            const Json body = replyObject(*reply);
            saved = true;
            message = _text(QStringLiteral("accounting.sidebar.saved"));
            const auto preferences = body.find("preferences");
            if (preferences != body.end() && preferences->is_object()) {
                if (std::optional<mervane_shared::User> user = _session.user()) {
                    user->preferences = mervane_shared::UserPreferences::fromJson(*preferences);
                    // Cleared before setUser, so that code reacting to the new user already finds
                    // the save finished.
                    _saving = false;
                    _session.setUser(std::move(user));
                }
            }
        } else {
            message = errorTextOf(replyObject(*reply)).value_or(saveFailedText());
        }
    } catch (...) { // every failure on the way ends in the message below
        if (!self)
            co_return false;
        // saved may already be true here, when reading the returned preferences threw after a
        // status of 200.
        saved = false;
        const std::exception_ptr failure = std::current_exception();
        message = isNoResponse(failure) ? saveFailedText()
                                        : saveFailedText() + QStringLiteral(": ") + exceptionReason(failure);
    }
    // Covers the paths that did not go through setUser: a failure, or a reply without a
    // preferences object.
    _saving = false;
    notifyListeners();
    if (message)
        _ui.snack(*message);
    co_return saved;
}

} // namespace palvero
