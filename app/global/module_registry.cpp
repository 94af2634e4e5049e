/*
 * Collects what the modules contribute to an engine and answers lookups by key. The add methods
 * for keyed entries first use the matching lookup, or a scan, and throw on a duplicate before
 * anything is stored, so a failed registration leaves the registry as it was. Entries stay in
 * registration order; the list getters sort a copy or a list of pointers when asked.
 */
#include "global/module_registry.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <stdexcept>

namespace palvero {

namespace {

// Takes the list by value, so the stored one keeps its order. The stable sort leaves equal places
// in registration order: entries X, Y, Z with orders 20, 10, 10 come back as Y, Z, X.
template <typename T>
QList<T> inOrder(QList<T> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const T &a, const T &b) { return a.order < b.order; });
    return entries;
}

[[noreturn]] void twice(const char *what, const QString &key)
{
    throw std::logic_error(std::string(what) + " registered twice: " + key.toStdString());
}

} // namespace

ModuleRegistry::ModuleRegistry() = default;
ModuleRegistry::~ModuleRegistry() = default;

void ModuleRegistry::addShellEntry(ShellEntry entry)
{
    if (shellEntry(entry.moduleId))
        twice("shell entry", entry.moduleId);
    _shellEntries.append(std::move(entry));
}

void ModuleRegistry::addRouterPage(const QString &key, PageBuilder builder)
{
    if (routerPage(key))
        twice("router page", key);
    _routerPages.append({key, std::move(builder)});
}

void ModuleRegistry::addNavigatorPage(const QString &name, PageBuilder builder)
{
    if (navigatorPage(name))
        twice("navigator page", name);
    _navigatorPages.append({name, std::move(builder)});
}

void ModuleRegistry::addDashboardTile(DashboardTileEntry tile)
{
    // as_const keeps the loop from detaching, and so copying, a list whose data is shared with
    // another QList.
    for (const DashboardTileEntry &known : std::as_const(_tiles))
        if (known.id == tile.id)
            twice("dashboard tile", tile.id);
    _tiles.append(std::move(tile));
}

// Overlays carry no key, so the same one added twice is kept twice.
void ModuleRegistry::addRootOverlay(RootOverlay overlay)
{
    _overlays.append(std::move(overlay));
}

// Stores just the two spans, not the rows, so the tables behind them must outlive the registry.
void ModuleRegistry::addTexts(ModuleTexts texts)
{
    _texts.append(texts);
}

void ModuleRegistry::addSecondaryWindow(SecondaryWindowEntry entry)
{
    if (secondaryWindow(entry.kind))
        twice("secondary window", entry.kind);
    _secondaryWindows.push_back(std::move(entry));
}

const SecondaryWindowEntry *ModuleRegistry::secondaryWindow(const QString &kind) const
{
    for (const SecondaryWindowEntry &entry : _secondaryWindows) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

void ModuleRegistry::addProviderEntry(ProviderEntry entry)
{
    // The type name serves the message alone; its spelling depends on the compiler, so it should
    // not be used as a key.
    if (provider(entry.type))
        twice("provider", QString::fromUtf8(entry.type.name()));
    _providers.push_back(std::move(entry));
}

QList<ShellEntry> ModuleRegistry::shellEntries() const
{
    return inOrder(_shellEntries);
}

const ShellEntry *ModuleRegistry::shellEntry(const QString &moduleId) const
{
    for (const ShellEntry &entry : _shellEntries)
        if (entry.moduleId == moduleId)
            return &entry;
    return nullptr;
}

const PageBuilder *ModuleRegistry::routerPage(const QString &key) const
{
    for (const NamedPage &page : _routerPages)
        if (page.name == key)
            return &page.builder;
    return nullptr;
}

const PageBuilder *ModuleRegistry::navigatorPage(const QString &name) const
{
    for (const NamedPage &page : _navigatorPages)
        if (page.name == name)
            return &page.builder;
    return nullptr;
}

QList<DashboardTileEntry> ModuleRegistry::dashboardTiles() const
{
    return inOrder(_tiles);
}

QList<RootOverlay> ModuleRegistry::rootOverlays() const
{
    return inOrder(_overlays);
}

QString ModuleRegistry::text(const AppLocalizations &language, const QString &key) const
{
    // Every locale other than exactly "de" reads the English rows.
    const bool german = language.localeName() == u"de";
    // Modules are searched in the order they were added and the first match wins, so a key used by
    // two modules shows the earlier one's text. A key found only in the other language is not
    // borrowed from there; the caller gets the key back.
    for (const ModuleTexts &texts : _texts) {
        const std::span<const l10n::TextRow> rows = german ? texts.german : texts.english;
        for (const l10n::TextRow &row : rows)
            if (key == QStringView(row.key))
                return QString::fromUtf16(row.text);
    }
    return key;
}

// Sorts pointers rather than entries. They point into _providers, so a registration made while a
// caller still holds the list can leave them dangling.
std::vector<const ModuleRegistry::ProviderEntry *> ModuleRegistry::providers() const
{
    std::vector<const ProviderEntry *> ordered;
    for (const ProviderEntry &entry : _providers)
        ordered.push_back(&entry);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ProviderEntry *a, const ProviderEntry *b) { return a->order < b->order; });
    return ordered;
}

// Null is an ordinary answer: addProviderEntry takes it as a free type, while ModuleProviders
// turns it into an exception.
const ModuleRegistry::ProviderEntry *ModuleRegistry::provider(std::type_index type) const
{
    for (const ProviderEntry &entry : _providers)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

} // namespace palvero
