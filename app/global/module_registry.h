#pragma once

#include "l10n/text_table.h"
#include "toolkit/line_icon_kind.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <vector>

class QWidget;

namespace palvero {

class AppLocalizations;
class EngineContext;
class ModuleProviders;
struct DashboardTileServices;

/// What a module button opens: the body of the new shell page, and the check a back request
/// asks before it leaves that page (none: the page may always be left).
struct ModulePage {
    QWidget *body = nullptr;
    std::function<QCoro::Task<bool>()> leaveCheck;
};

/// A module's button in the shell's module row.
struct ShellEntry {
    /// What a tap does while the shell already shows the module.
    enum class WhenShown { Nothing, FreshPage };

    QString moduleId; ///< the backend's module id
    LineIcon icon;
    /// The key of the label used when the member's modules do not name the module.
    QString labelKey;
    /// Place in the row, ascending.
    int order = 0;
    std::function<ModulePage(EngineContext &)> open;
    WhenShown whenShown = WhenShown::FreshPage;
};

/// What a page builder gets: the route's normalised parameters, the page on screen that a page
/// key lets it keep, and a navigator route's arguments.
struct PageRequest {
    QString category;
    std::optional<QString> sub;
    QWidget *reuse = nullptr;
    QVariant arguments;
};
using PageBuilder = std::function<QWidget *(EngineContext &, const PageRequest &)>;

/// A tile the home dashboard can offer; the title is a text key.
struct DashboardTileEntry {
    QString id;
    QString titleKey;
    LineIcon icon;
    double defaultHeight = 0;
    /// Place in the tile list, ascending.
    int order = 0;
    std::function<QWidget *(double height, const DashboardTileServices &services)> builder;
};

/// A widget the root lays above every routed page.
struct RootOverlay {
    int order = 0;
    std::function<QWidget *(EngineContext &, QWidget *parent)> build;
    /// Laid over the whole window (it decides itself where it takes input), rather than at its
    /// size hint in the bottom right corner.
    bool fillsWindow = false;
};

/// What a secondary window's engine gets: the whole argument text of its window.
struct SecondaryWindowLaunch {
    EngineContext &context;
    QString arguments;
    quint16 singleInstancePort = 0;
};

/// A window an engine runs in place of the main application, by the "kind" text of its
/// window arguments.
struct SecondaryWindowEntry {
    QString kind;
    /// Awaited before the root is made; may be empty.
    std::function<QCoro::Task<>(const SecondaryWindowLaunch &)> prepare;
    std::function<QWidget *(const SecondaryWindowLaunch &)> createRoot;
};

/// A module's texts in the two languages; keys are compared exactly.
struct ModuleTexts {
    std::span<const l10n::TextRow> german;
    std::span<const l10n::TextRow> english;
};

enum class ProviderStart {
    OnFirstUse,
    AtOnce, ///< made with the main application's providers
};

/// What the modules add to one engine: shell buttons, router and navigator pages, dashboard
/// tiles, overlays above the pages, secondary windows, the services the main application provides, and texts.
/// Each module fills it from its own folder; the shell, the routes, the root and the dashboard
/// read it and name no module. Lists come back in their entries' order, whatever the order of
/// registration. Registering a key twice is a programming error (std::logic_error).
class ModuleRegistry final {
public:
    ModuleRegistry();
    ~ModuleRegistry();
    ModuleRegistry(const ModuleRegistry &) = delete;
    ModuleRegistry &operator=(const ModuleRegistry &) = delete;

    void addShellEntry(ShellEntry entry);
    /// A page of the top-level router's table, by the key the table names it with.
    void addRouterPage(const QString &key, PageBuilder builder);
    /// A named route of the signed-in area's navigator.
    void addNavigatorPage(const QString &name, PageBuilder builder);
    void addDashboardTile(DashboardTileEntry tile);
    void addRootOverlay(RootOverlay overlay);
    void addTexts(ModuleTexts texts);
    void addSecondaryWindow(SecondaryWindowEntry entry);

    /// A service of the main application of type `T`, made by `make` on first use, or with the
    /// providers when `AtOnce` (those in `order`); all are dropped in reverse order of making.
    template <typename T>
    void addProvider(int order, std::function<std::unique_ptr<T>(ModuleProviders &)> make,
                     ProviderStart start = ProviderStart::OnFirstUse)
    {
        addProviderEntry({std::type_index(typeid(T)), order, start,
                          [make = std::move(make)](ModuleProviders &providers) -> std::shared_ptr<void> {
                              return std::shared_ptr<T>(make(providers));
                          }});
    }

    QList<ShellEntry> shellEntries() const;
    const ShellEntry *shellEntry(const QString &moduleId) const;
    /// None when no module adds the page. Pointers stay valid until the next registration.
    const PageBuilder *routerPage(const QString &key) const;
    const PageBuilder *navigatorPage(const QString &name) const;
    QList<DashboardTileEntry> dashboardTiles() const;
    QList<RootOverlay> rootOverlays() const;
    const SecondaryWindowEntry *secondaryWindow(const QString &kind) const;

    /// The text of `key` in the language of `language`; the key itself when no module has it.
    QString text(const AppLocalizations &language, const QString &key) const;

    struct ProviderEntry {
        std::type_index type;
        int order;
        ProviderStart start;
        std::function<std::shared_ptr<void>(ModuleProviders &)> make;
    };
    /// In their order.
    std::vector<const ProviderEntry *> providers() const;
    const ProviderEntry *provider(std::type_index type) const;

private:
    struct NamedPage {
        QString name;
        PageBuilder builder;
    };

    void addProviderEntry(ProviderEntry entry);

    QList<ShellEntry> _shellEntries;
    QList<NamedPage> _routerPages;
    QList<NamedPage> _navigatorPages;
    QList<DashboardTileEntry> _tiles;
    QList<RootOverlay> _overlays;
    QList<ModuleTexts> _texts;
    std::vector<SecondaryWindowEntry> _secondaryWindows;
    std::vector<ProviderEntry> _providers;
};

} // namespace palvero
