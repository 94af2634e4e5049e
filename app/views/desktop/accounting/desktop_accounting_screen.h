#pragma once

#include "viewmodels/accounting/accounting_exit_controller.h"
#include "viewmodels/accounting/accounting_nav.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <any>
#include <functional>
#include <memory>

namespace palvero {

class AccountingEffectivePermissions;
class AccountingSidebar;
class AccountingUi;
class CustomizeBarrier;
class DocumentTemplatesController;
class EngineContext;
class FullScreenBlockingDialog;
class PageStack;

/// The accounting module's workspace: the sidebar and the page of the selected item. Pages are
/// made from the page map when first shown and kept, hidden, with their state until the screen
/// ends. Leaving the document template page (by selection, a link or the shell's back request)
/// asks that page first when it holds unsaved changes.
class DesktopAccountingScreen final : public QWidget {
    Q_OBJECT
public:
    DesktopAccountingScreen(EngineContext &context, bool embedded, AccountingExitController *exitController,
                            QWidget *parent = nullptr);
    ~DesktopAccountingScreen() override;

    bool embedded() const { return _embedded; }
    AccountingExitController *exitController() const { return _exitController; }
    /// Unbinds the old controller and binds the screen's guard into the new one.
    void setExitController(AccountingExitController *controller);

    AccountingNavItem selectedItem() const { return _selected; }
    /// The cached page of `item`; none when it was not shown yet.
    QWidget *cachedPage(AccountingNavItem item) const;
    /// The cached items in the order they were first shown.
    QList<AccountingNavItem> cachedItems() const;
    bool isCustomizing() const { return _customizing; }
    AccountingSidebar &sidebar() const { return *_sidebar; }
    AccountingEffectivePermissions &effectivePermissions() const { return *_effective; }
    DocumentTemplatesController &templatesController() const { return *_templates; }
    AccountingUi &ui() const { return *_ui; }

    /// Selects `item` unless it is selected; leaving a dirty template page asks first.
    QCoro::Task<> onItemSelected(AccountingNavItem item);
    /// Shows the invoice list searching for `text` (trimmed; nothing for a blank text).
    QCoro::Task<> openInvoicesWithSearch(QString text);
    /// Shows the purchase list of `docType` searching for `documentNumber`.
    QCoro::Task<> openPurchaseDocWithSearch(QString docType, QString documentNumber);
    /// The guard bound into the exit controller: false while a dirty template page keeps the user.
    QCoro::Task<bool> confirmExitIfDirty();
    /// The first-run setup; runs at most once per screen.
    QCoro::Task<> ensureAccountingPluginOnboarding();
    /// A dialog above the whole application; completes with what it closed with.
    QCoro::Task<std::any> showFullScreenBlockingDialog(std::function<QWidget *()> makeContent);
    /// Runs `action` behind the "preparing" overlay, which closes afterwards also on failure.
    QCoro::Task<> showPreparingPluginAndRun(std::function<QCoro::Task<>()> action);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct CacheEntry {
        AccountingNavItem item;
        QPointer<QWidget> page;
        QString identityKey;
    };

    void rebuild();
    /// Makes `page` the one shown; the others keep their updates off while hidden.
    void showPage(QWidget *page);
    QWidget *getOrCreatePage(AccountingNavItem item);
    /// Puts `page` under `item`, replacing its entry unless that has the same identity key.
    void storePage(AccountingNavItem item, QWidget *page, const QString &identityKey);
    QCoro::Task<bool> mayLeaveSelection();
    void setCustomizing(bool customizing);
    void retitlePages();
    void bindExitController();
    void applySidebarWidth();

    EngineContext &_context;
    bool _embedded;
    QPointer<AccountingExitController> _exitController;
    AccountingNavItem _selected = AccountingNavItem::dashboard;
    QList<CacheEntry> _cache;
    DocumentTemplatesController *_templates;
    AccountingEffectivePermissions *_effective;
    std::unique_ptr<AccountingUi> _ui;
    bool _customizing = false;
    bool _onboardingChecked = false;
    bool _firstFrameSeen = false;
    bool _fallbackScheduled = false;

    AccountingSidebar *_sidebar = nullptr;
    QWidget *_sidebarColumn = nullptr;
    PageStack *_pages = nullptr;
    CustomizeBarrier *_barrier = nullptr;
};

} // namespace palvero
