/*
 * Builds the accounting workspace out of a sidebar, a stack of cached pages and a barrier over the
 * page area, and decides which page is shown. Sidebar clicks, dashboard links and searches each
 * ask mayLeaveSelection, set the selected item and then call rebuild, which fetches or creates the
 * page, shows it and hands permissions and selection to the sidebar. Session and permission
 * changes reach the same rebuild, so it has to cope with being called at any time after
 * construction. Work that waits for the user runs as coroutines, which check that the screen still
 * exists before touching it again. The first show also starts the one-time setup, whose result is
 * saved behind a blocking overlay.
 */
#include "views/desktop/accounting/desktop_accounting_screen.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/full_screen_blocking_dialog.h"
#include "toolkit/input_barrier.h"
#include "toolkit/mounted.h"
#include "toolkit/page_stack.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_effective_permissions.h"
#include "viewmodels/accounting/accounting_onboarding.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "views/desktop/accounting/accounting_onboarding_dialog.h"
#include "views/desktop/accounting/accounting_page_map.h"
#include "views/desktop/accounting/accounting_sidebar.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/shared/full_screen_blocking.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The wide sidebar needs more than this width: a screen 1100 wide still gets the 260 sidebar, one
// 1101 wide gets 320.
constexpr int kWideLayout = 1100;
constexpr int kWideSidebar = 320;
constexpr int kNarrowSidebar = 260;
constexpr double kCustomizeBarrierOpacity = 0.45;

/// The face of the "preparing" overlay: the surface colour with a spinner and the text.
class PreparingPanel final : public QWidget {
public:
    explicit PreparingPanel(const QString &text)
    {
        setObjectName(QStringLiteral("accountingPreparing"));
        auto *layout = new QVBoxLayout(this);
        layout->addStretch(1);
        auto *spinner = new Spinner(this, 28);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        layout->addSpacing(16);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("accountingPreparingText"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        layout->addStretch(1);
    }

protected:
    // The colour is read at each paint rather than stored, so a repaint after a theme change uses
    // the new surface colour.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), themeColorsOf(this).surface); }
};

} // namespace

/// Covers the page area while the sidebar customises: black at 45 %, eating every input.
class CustomizeBarrier final : public InputBarrier {
public:
    explicit CustomizeBarrier(QWidget *parent) : InputBarrier(parent)
    {
        setObjectName(QStringLiteral("accountingCustomizeBarrier"));
        // An explicit hide keeps the barrier hidden when its parent is shown; only setCustomizing
        // makes it visible.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor black(Qt::black);
        black.setAlphaF(float(kCustomizeBarrierOpacity));
        QPainter(this).fillRect(rect(), black);
    }
};

// The templates controller, the permissions and the ui are made before the widgets because the
// sidebar and pages use them. The closing rebuild needs the sidebar, the stack and the signal
// connections in place, so it has to stay last.
DesktopAccountingScreen::DesktopAccountingScreen(EngineContext &context, bool embedded,
                                                 AccountingExitController *exitController, QWidget *parent)
    : QWidget(parent), _context(context), _embedded(embedded), _exitController(exitController),
      _templates(new DocumentTemplatesController(this)),
      _effective(new AccountingEffectivePermissions(context.api(), context.session(), this)),
      _ui(std::make_unique<DesktopAccountingUi>(context, this))
{
    setObjectName(QStringLiteral("DesktopAccountingScreen"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sidebarColumn = new QWidget(this);
    auto *sidebarLayout = new QVBoxLayout(_sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    _sidebar = new AccountingSidebar(context, *_ui, _sidebarColumn);
    sidebarLayout->addWidget(_sidebar);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("accountingDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("accountingPageArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _pages = new PageStack(area);
    _pages->setObjectName(QStringLiteral("accountingPages"));
    areaLayout->addWidget(_pages);
    _barrier = new CustomizeBarrier(area);
    row->addWidget(_sidebarColumn);
    row->addWidget(divider);
    row->addWidget(area, 1);
    applySidebarWidth();

    _sidebar->setOnItemSelected([this](AccountingNavItem item) {
        fireAndForget(onItemSelected(item), _context.log(), QStringLiteral("Accounting selection"));
    });
    _sidebar->setCustomizeModeCallback([self = QPointer(this)](bool on) {
        if (self)
            self->setCustomizing(on);
    });
    // Session and permission changes can alter which items are allowed, so they run a full
    // rebuild. A language change only sets new titles and leaves the selection and the pages as
    // they are.
    connect(&context.session(), &ChangeNotifier::changed, this, &DesktopAccountingScreen::rebuild);
    connect(_effective, &ChangeNotifier::changed, this, &DesktopAccountingScreen::rebuild);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopAccountingScreen::retitlePages);
    bindExitController();
    rebuild();
}

DesktopAccountingScreen::~DesktopAccountingScreen()
{
    // The controller is held by a guarded pointer, so one that was destroyed before the screen
    // reads as null here and is skipped.
    if (_exitController)
        _exitController->unbind();
    // The sidebar and the pages use the permissions, the templates controller and the ui; the
    // first two are children made before them and the ui is a member, so all three would go
    // first: the widgets go before them.
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // The loop above deleted these widgets, so the pointers are cleared rather than left dangling
    // for the rest of the teardown.
    _sidebar = nullptr;
    _sidebarColumn = nullptr;
    _pages = nullptr;
    _barrier = nullptr;
}

void DesktopAccountingScreen::bindExitController()
{
    if (!_exitController)
        return;
    // The bound function is a plain lambda that returns a task, so its capture is not needed once
    // the task has started. With the screen gone it answers true, so a vanished screen cannot hold
    // up the exit.
    _exitController->bind([self = QPointer(this)]() -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return true; }();
        return self->confirmExitIfDirty();
    });
}

void DesktopAccountingScreen::setExitController(AccountingExitController *controller)
{
    if (controller == _exitController)
        return;
    if (_exitController)
        _exitController->unbind();
    // Null is accepted: the old controller is unbound and bindExitController then returns without
    // binding anything.
    _exitController = controller;
    bindExitController();
}

// Returns null both for an item without an entry and for an entry whose page was destroyed
// elsewhere, since the entry holds a guarded pointer. getOrCreatePage then makes a new page and
// storePage reuses the entry.
QWidget *DesktopAccountingScreen::cachedPage(AccountingNavItem item) const
{
    for (const CacheEntry &entry : _cache) {
        if (entry.item == item)
            return entry.page;
    }
    return nullptr;
}

// Replacing a page keeps its entry in place, so a later search does not change this order.
QList<AccountingNavItem> DesktopAccountingScreen::cachedItems() const
{
    QList<AccountingNavItem> items;
    for (const CacheEntry &entry : _cache)
        items.append(entry.item);
    return items;
}

void DesktopAccountingScreen::applySidebarWidth()
{
    _sidebarColumn->setFixedWidth(width() > kWideLayout ? kWideSidebar : kNarrowSidebar);
}

void DesktopAccountingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySidebarWidth();
}

void DesktopAccountingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    // The zero timer lets the show event finish before a dialog can open, and naming the screen as
    // context drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(ensureAccountingPluginOnboarding(), _context.log(), QStringLiteral("Accounting setup"));
    });
}

void DesktopAccountingScreen::rebuild()
{
    // The load is started without waiting, so this pass works with the permissions known now. When
    // they change, the changed signal runs rebuild again.
    if (_effective->needsLoad())
        fireAndForget(_effective->ensureLoaded(), _context.log(), QStringLiteral("Accounting permissions"));
    const PermissionMap perms = _effective->currentPermissions();
    const bool allowed = isAccountingNavItemAllowed(_selected, _context.session(), perms);
    // The switch to the dashboard is put off to a later turn of the event loop instead of
    // recursing here. The flag merges requests: three rebuilds before the timer fires still queue
    // one fallback.
    if (!allowed && !_fallbackScheduled) {
        _fallbackScheduled = true;
        QTimer::singleShot(0, this, [this] {
            _fallbackScheduled = false;
            _selected = AccountingNavItem::dashboard;
            rebuild();
        });
    }
    showPage(getOrCreatePage(_selected));
    _sidebar->setState(perms, _selected);
}

void DesktopAccountingScreen::showPage(QWidget *page)
{
    QWidget *previous = _pages->currentWidget();
    if (page == previous)
        return;
    // The stack turns updates off and on again across everything it holds at each switch; a
    // cached page that is off already stops that walk at its top, so a switch costs the same
    // with sixty pages cached as with two.
    page->setUpdatesEnabled(true);
    _pages->setCurrentWidget(page);
    // Updates go off only if the stack really left the previous page; otherwise the page still on
    // view would stop painting.
    if (previous && previous != _pages->currentWidget())
        previous->setUpdatesEnabled(false);
}

QWidget *DesktopAccountingScreen::getOrCreatePage(AccountingNavItem item)
{
    if (QWidget *page = cachedPage(item))
        return page;
    // The callbacks are positional: open an item, search the invoices, search a purchase document.
    // They capture the bare screen pointer, which holds because the destructor deletes the pages
    // before the screen's members go.
    const AccountingPageContext pages{
        _context, *_templates,
        {[this](AccountingNavItem target) {
             fireAndForget(onItemSelected(target), _context.log(), QStringLiteral("Accounting selection"));
         },
         [this](const QString &text) {
             fireAndForget(openInvoicesWithSearch(text), _context.log(), QStringLiteral("Accounting invoice search"));
         },
         [this](const QString &docType, const QString &number) {
             fireAndForget(openPurchaseDocWithSearch(docType, number), _context.log(),
                           QStringLiteral("Accounting purchase search"));
         }}};
    QWidget *page = createAccountingPage(pages, item);
    // Returning the page afterwards is valid because cachedPage found none, so storePage cannot
    // take the branch that deletes the new page. Only the dashboard gets a key here; an empty key
    // never counts as a match.
    storePage(item, page, item == AccountingNavItem::dashboard ? QStringLiteral("accounting.dashboard") : QString());
    return page;
}

// Takes over the page: it either joins the stack or is deleted, so a caller passing a key that may
// match must not use the pointer afterwards. An entry is appended only when the item has none,
// which keeps one entry per item.
void DesktopAccountingScreen::storePage(AccountingNavItem item, QWidget *page, const QString &identityKey)
{
    for (CacheEntry &entry : _cache) {
        if (entry.item != item)
            continue;
        if (!identityKey.isEmpty() && entry.identityKey == identityKey && entry.page) {
            delete page; // the same search again: the page keeps what the user did on it
            return;
        }
        // The position is read before the old page is removed, so the new one takes its place:
        // with the old page at 2 of 5, removal leaves 4 and the insert at 2 restores 5. If the old
        // page is already gone, the new one goes to the end.
        const int index = entry.page ? _pages->indexOf(entry.page) : _pages->count();
        if (QWidget *old = entry.page) {
            _pages->removeWidget(old);
            old->hide();
            // Deletion waits for the event loop, so calls still running inside the old page can
            // return first.
            old->deleteLater();
        }
        _pages->insertWidget(index, page);
        entry.page = page;
        entry.identityKey = identityKey;
        return;
    }
    _pages->addWidget(page);
    _cache.append({item, page, identityKey});
}

// Answers true at once unless the template page is selected and dirty; only then is the user asked
// through the templates controller.
QCoro::Task<bool> DesktopAccountingScreen::mayLeaveSelection()
{
    if (_selected != AccountingNavItem::documentTemplates || !_templates->isDirty())
        co_return true;
    auto asking = _templates->confirmExitIfDirty();
    co_return co_await asking;
}

QCoro::Task<> DesktopAccountingScreen::onItemSelected(AccountingNavItem item)
{
    Mounted self(this);
    if (item == _selected)
        co_return;
    auto leaving = mayLeaveSelection();
    const bool mayLeave = co_await leaving;
    // The screen may have been destroyed while the question was open, so no member is touched
    // before this check. The selection changes only after a yes, so a refusal needs nothing
    // undone.
    if (!mayLeave || !self)
        co_return;
    _selected = item;
    rebuild();
}

// The text is taken by value so that it outlives the wait. Unlike onItemSelected, this also runs
// when the invoices are already selected, because a new search has to replace the page there.
QCoro::Task<> DesktopAccountingScreen::openInvoicesWithSearch(QString text)
{
    Mounted self(this);
    const QString search = text.trimmed();
    if (search.isEmpty())
        co_return;
    auto leaving = mayLeaveSelection();
    const bool mayLeave = co_await leaving;
    if (!mayLeave || !self)
        co_return;
    const AccountingPageContext pages{_context, *_templates, {}};
    // The trimmed text is part of the key: " A-12 " and "A-12" both end in "search:A-12", so the
    // second call keeps the existing page. Storing comes before rebuild, which then finds this
    // page in the cache instead of making a plain one.
    storePage(AccountingNavItem::invoices, createInvoicesWithSearch(pages, search),
              QStringLiteral("accounting.invoices.search:") + search);
    _selected = AccountingNavItem::invoices;
    rebuild();
}

QCoro::Task<> DesktopAccountingScreen::openPurchaseDocWithSearch(QString docType, QString documentNumber)
{
    Mounted self(this);
    const QString number = documentNumber.trimmed();
    if (number.isEmpty())
        co_return;
    const AccountingNavItem item = purchaseItemForDocType(docType);
    auto leaving = mayLeaveSelection();
    const bool mayLeave = co_await leaving;
    if (!mayLeave || !self)
        co_return;
    const AccountingPageContext pages{_context, *_templates, {}};
    // The type in the key is derived back from the item, so different docType values that lead to
    // the same item share a key for the same number.
    const QString type = purchaseDocTypeOf(item);
    storePage(item, createPurchaseDocsWithSearch(pages, item, number),
              QStringLiteral("accounting.purchase.") + type + QStringLiteral(".search:") + number);
    _selected = item;
    rebuild();
}

QCoro::Task<bool> DesktopAccountingScreen::confirmExitIfDirty()
{
    auto leaving = mayLeaveSelection();
    co_return co_await leaving;
}

void DesktopAccountingScreen::setCustomizing(bool customizing)
{
    _customizing = customizing;
    _barrier->setVisible(customizing);
    // The barrier and the page stack are siblings, so it is raised to lie above the pages.
    if (customizing)
        _barrier->raise();
    rebuild();
}

void DesktopAccountingScreen::retitlePages()
{
    for (const CacheEntry &entry : std::as_const(_cache)) {
        // An entry can outlive its page, hence the null check. Setting the property in place keeps
        // the state of pages that are cached but hidden.
        if (entry.page && accountingPageTakesTitle(entry.item))
            entry.page->setProperty("title", accountingPageTitle(_context, entry.item));
    }
}

QCoro::Task<std::any> DesktopAccountingScreen::showFullScreenBlockingDialog(std::function<QWidget *()> makeContent)
{
    // The namespace is spelled out because this member hides the free function of the same name.
    auto showing = palvero::showFullScreenBlockingDialog(this, std::move(makeContent));
    co_return co_await showing;
}

// The action is held by value in the coroutine, so what it captured stays alive until the awaited
// task is done.
QCoro::Task<> DesktopAccountingScreen::showPreparingPluginAndRun(std::function<QCoro::Task<>()> action)
{
    Mounted self(this);
    const QString text = _context.moduleText(QStringLiteral("accounting.preparing"));
    QPointer<FullScreenBlockingDialog> overlay =
        openFullScreenBlocking(this, [text] { return new PreparingPanel(text); });
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await running;
    } catch (...) { // passed on below once the overlay is closed
        failure = std::current_exception();
    }
    // Closed by its handle, also when the screen went meanwhile: the overlay lies on the window.
    if (overlay)
        overlay->closeWith({});
    // The failure is passed on only after the overlay is closed, and only while the screen exists;
    // otherwise it is dropped.
    if (failure && self)
        std::rethrow_exception(failure);
}

QCoro::Task<> DesktopAccountingScreen::ensureAccountingPluginOnboarding()
{
    Mounted self(this);
    if (_onboardingChecked)
        co_return;
    // Set before the first wait, so a second call made while the dialog is open returns at once.
    // It stays set when the checks below end the run early.
    _onboardingChecked = true;
    const std::optional<mervane_shared::User> user = _context.session().user();
    if (!user || !user->id || user->id->isEmpty() || isAccountingConfigured(*user))
        co_return;
    // A local reference to the context lets the lambdas below work without going through the
    // screen, which may be destroyed while they are in use.
    EngineContext &context = _context;
    auto showing = showFullScreenBlockingDialog([&context] {
        return new AccountingPluginOnboardingDialog(context, allAccountingSections(), AccountingOnboardingMode::simple,
                                                    hiddenPresetForMode(AccountingOnboardingMode::simple));
    });
    const std::any closed = co_await showing;
    if (!self)
        co_return;
    // The pointer form of any_cast gives null instead of throwing when the dialog closed with
    // nothing or with another type; in that case nothing is saved.
    const auto *result = std::any_cast<AccountingOnboardingResult>(&closed);
    if (!result)
        co_return;
    const AccountingOnboardingResult choice = *result;
    // Saving can outlast the screen, so the message callback holds a guarded pointer and shows
    // nothing once the screen is gone.
    QPointer<DesktopAccountingScreen> screen(this);
    auto saving = showPreparingPluginAndRun([&context, screen, choice]() -> QCoro::Task<> {
        return saveAccountingOnboarding(context.api(), context.session(),
                                        [screen](const QString &message) {
                                            if (screen)
                                                showSnack(screen, message);
                                        },
                                        choice);
    });
    co_await saving;
}

} // namespace palvero
