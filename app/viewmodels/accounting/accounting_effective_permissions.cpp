/*
 * Fetches the permission map of the session's user in the selected company and keeps it with the
 * pair of ids it was asked for. ensureLoaded asks needsLoad first, then sends requests in a loop
 * until a reply belongs to the pair selected at that moment, and finish stores the result and
 * writes a received map back into the session's user. The loading flag is shared by these steps
 * and keeps a second call from starting a parallel request.
 */
#include "viewmodels/accounting/accounting_effective_permissions.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/accounting_workspace_api.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"

namespace palvero {

AccountingEffectivePermissions::AccountingEffectivePermissions(Api &api, SessionState &session, QObject *parent)
    : ChangeNotifier(parent), _api(api), _session(session)
{
}

PermissionMap AccountingEffectivePermissions::currentPermissions() const
{
    return _effectivePermsLoaded ? _effectivePerms : currentUserAccountingPermissions(_session);
}

std::optional<std::pair<QString, QString>> AccountingEffectivePermissions::currentPair() const
{
    const std::optional<QString> userId = _session.user() ? _session.user()->id : std::nullopt;
    const std::optional<mervane_shared::Company> company = _session.selectedCompany();
    const std::optional<QString> companyId = company ? company->companyId : std::nullopt;
    if (!userId || userId->isEmpty() || !companyId || companyId->isEmpty())
        return std::nullopt;
    return std::pair{*userId, *companyId};
}

bool AccountingEffectivePermissions::needsLoad() const
{
    if (_effectivePermsLoading)
        return false;
    const auto pair = currentPair();
    if (!pair)
        return false;
    // The stored ids are those of the last request, so a new company alone is enough for a reload:
    // loaded for (u1, c1) with (u1, c2) selected gives true.
    return !_effectivePermsLoaded || _effectivePermsUserId != pair->first || _effectivePermsCompanyId != pair->second;
}

QCoro::Task<> AccountingEffectivePermissions::ensureLoaded()
{
    Mounted self(this);
    if (!needsLoad())
        co_return;
    // Set before the first suspension, so a call that comes in while the request runs gets false
    // from needsLoad and returns.
    _effectivePermsLoading = true;
    for (;;) {
        const auto pair = currentPair();
        if (!pair) {
            _effectivePermsLoading = false;
            notifyListeners();
            co_return;
        }
        const auto [userId, companyId] = *pair;
        _effectivePermsUserId = userId;
        _effectivePermsCompanyId = companyId;
        notifyListeners();

        // Stays empty for no reply, a status other than 200 or an exception; finish turns that
        // into an empty map that still counts as loaded.
        std::optional<PermissionMap> loaded;
        try {
            auto request = AccountingWorkspaceApi(_api).userPermissions(companyId, userId,
                                                                        QString::fromLatin1(kAccountingPluginId));
            std::optional<ApiReply> reply = co_await request;
            if (!self)
                co_return;
            if (reply && reply->statusCode == 200)
                loaded = permissionMapFromJson(replyObject(*reply).value("permissions", Json()));
        } catch (...) { // a failed load counts as loaded and empty, like a refused one
            if (!self)
                co_return;
        }
        // The selection moved on while the request ran: this reply describes nobody on screen.
        if (currentPair() != pair)
            continue;
        finish(std::move(loaded));
        co_return;
    }
}

void AccountingEffectivePermissions::finish(std::optional<PermissionMap> loaded)
{
    _effectivePerms = loaded.value_or(PermissionMap{});
    _effectivePermsLoaded = true;
    // Only a map the backend gave is mirrored; a failed load leaves the stored one as it was.
    if (std::optional<mervane_shared::User> user = loaded ? _session.user() : std::nullopt) {
        if (mirrorAccountingPermissions(*user, _effectivePerms)) {
            // Cleared before setUser, so code that runs inside that call already finds this load
            // finished.
            _effectivePermsLoading = false;
            _session.setUser(std::move(user));
            notifyListeners();
            return;
        }
    }
    _effectivePermsLoading = false;
    notifyListeners();
}

} // namespace palvero
