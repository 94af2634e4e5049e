#pragma once

#include "api/api.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/accounting_nav.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace palvero {

class AccountingUi;
class SessionState;

/// The state of the accounting sidebar: which items the user hides, and the customise mode in
/// which he changes that and saves it to his server-side preferences.
///
/// The working set follows the stored preferences on every session change, except while the
/// customise mode edits it; while a save runs, toggles and a second save are ignored, so the
/// set sent is the set on screen.
class AccountingSidebarModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using TextLookup = std::function<QString(const QString &key)>;

    AccountingSidebarModel(Api &api, SessionState &session, AccountingUi &ui, TextLookup text,
                           QObject *parent = nullptr);

    /// Told when the customise mode starts (true) and ends (false); the screen covers its pages.
    void setCustomizeModeCallback(std::function<void(bool)> callback) { _onCustomizeMode = std::move(callback); }

    bool isCustomizing() const { return _customizing; }
    bool isSaving() const { return _saving; }
    /// A user with a non-empty id is signed in.
    bool canCustomize() const;
    /// The set read from the user's preferences.
    AccountingNavSet storedHidden() const;
    /// The working set, or the stored set while there is none.
    AccountingNavSet hidden() const;

    /// The sections and items to list: hidden items (in normal mode), placeholders and items not
    /// allowed with `perms` are left out, and so are sections left empty.
    QList<AccountingSection> listedSections(const PermissionMap &perms) const;

    void enterCustomizeMode();
    void toggleVisibility(AccountingNavItem item);
    QCoro::Task<> saveAndExitCustomizeMode();
    /// Stores `set` as the hidden items; true once the backend took it.
    QCoro::Task<bool> persistHidden(AccountingNavSet set);

private:
    void syncFromSession();
    void leaveCustomizeMode();

    Api &_api;
    SessionState &_session;
    AccountingUi &_ui;
    TextLookup _text;
    std::function<void(bool)> _onCustomizeMode;
    bool _customizing = false;
    bool _saving = false;
    std::optional<AccountingNavSet> _working;
};

} // namespace palvero
