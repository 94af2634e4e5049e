/*
 * Works out which dashboard widgets are enabled and in what order, and keeps one id list per group
 * in the preferences store. The free functions only compute: selected ids follow the stored order
 * first and the registry order after it. The public load and save methods hand copies of the key
 * and the pointers to two static coroutines, so a running task needs the store and the revision
 * but not this handle. A save reads before it writes and raises the shared revision only after a
 * write that succeeded.
 */
#include "viewmodels/shared/module_dashboard_prefs.h"

#include "utils/windows_shared_preferences_store.h"

#include <stdexcept>

namespace palvero {

QStringList moduleDashboardGroupIds(const QList<ModuleDashboardWidgetDef> &registry,
                                    ModuleDashboardWidgetGroup group)
{
    QStringList ids;
    for (const ModuleDashboardWidgetDef &entry : registry)
        if (entry.group == group)
            ids.append(entry.id);
    return ids;
}

QStringList moduleDashboardApplyOrder(const QSet<QString> &selected,
                                      const std::optional<QStringList> &stored,
                                      const QStringList &defaults,
                                      const QList<ModuleDashboardWidgetDef> &registry)
{
    // Both choices are const lists owned by the caller, so this binds to one of them without a
    // copy.
    const QStringList &base = stored && !stored->isEmpty() ? *stored : defaults;
    QStringList ids;
    // With stored c, a, c, selected a, b, c and a registry of a, b, c, this loop yields c, a and
    // the next one appends b.
    for (const QString &id : base)
        if (selected.contains(id) && !ids.contains(id))
            ids.append(id);
    for (const ModuleDashboardWidgetDef &entry : registry)
        if (selected.contains(entry.id) && !ids.contains(entry.id))
            ids.append(entry.id);
    return ids;
}

QStringList moduleDashboardCustomizeRows(const QSet<QString> &selected,
                                         const std::optional<QStringList> &stored,
                                         ModuleDashboardWidgetGroup group,
                                         const QList<ModuleDashboardWidgetDef> &registry)
{
    const QStringList known = moduleDashboardGroupIds(registry, group);
    QStringList ids;
    // The selection may hold ids of the other group, and the order may carry stored ids the
    // registry lacks; the filter drops both.
    for (const QString &id : moduleDashboardApplyOrder(selected, stored, known, registry))
        if (known.contains(id))
            ids.append(id);
    for (const QString &id : known)
        if (!selected.contains(id))
            ids.append(id);
    return ids;
}

ModuleDashboardPrefs::ModuleDashboardPrefs(WindowsSharedPreferencesStore &store,
                                           ValueNotifier<int> &revision, const Keys &keys)
    : _store(&store), _revision(&revision), _keys(keys)
{
}

QCoro::Task<std::optional<QStringList>>
ModuleDashboardPrefs::load(WindowsSharedPreferencesStore *store, QString key, bool emptyIsNone)
{
    auto reading = store->getStringList(key);
    std::optional<QStringList> stored = co_await reading;
    if (emptyIsNone && stored && stored->isEmpty())
        stored.reset();
    co_return stored;
}

QCoro::Task<> ModuleDashboardPrefs::save(WindowsSharedPreferencesStore *store,
                                         ValueNotifier<int> *revision, QString key, QStringList ids,
                                         const char *writeFailure)
{
    auto reading = store->getStringList(key);
    const std::optional<QStringList> stored = co_await reading;
    // The comparison includes order, so a mere reordering is written. Nothing stored differs from
    // an empty list, so saving an empty list then still writes.
    if (stored && *stored == ids)
        co_return;
    auto writing = store->setStringList(key, ids);
    // Throwing here leaves the revision as it was, so followers are not told of a change that was
    // not stored.
    if (!co_await writing)
        throw std::runtime_error(writeFailure);
    if (revision)
        revision->setValue(revision->value() + 1);
}

QCoro::Task<std::optional<QStringList>> ModuleDashboardPrefs::loadSmallEnabledWidgetIds()
{
    return load(_store, QString::fromLatin1(_keys.small), _keys.emptyIsNone);
}

QCoro::Task<std::optional<QStringList>> ModuleDashboardPrefs::loadLargeEnabledWidgetIds()
{
    return load(_store, QString::fromLatin1(_keys.large), _keys.emptyIsNone);
}

QCoro::Task<> ModuleDashboardPrefs::saveSmallEnabledWidgetIds(QStringList ids)
{
    // The key becomes a QString owned by the task, while the failure text is passed as a bare
    // pointer and must outlive the task.
    return save(_store, _revision, QString::fromLatin1(_keys.small), std::move(ids),
                _keys.writeFailure);
}

QCoro::Task<> ModuleDashboardPrefs::saveLargeEnabledWidgetIds(QStringList ids)
{
    return save(_store, _revision, QString::fromLatin1(_keys.large), std::move(ids),
                _keys.writeFailure);
}

QCoro::Task<> ModuleDashboardPrefs::saveSmallEnabledWidgetIdsSilent(QStringList ids)
{
    return save(_store, nullptr, QString::fromLatin1(_keys.small), std::move(ids),
                _keys.writeFailure);
}

QCoro::Task<> ModuleDashboardPrefs::saveLargeEnabledWidgetIdsSilent(QStringList ids)
{
    return save(_store, nullptr, QString::fromLatin1(_keys.large), std::move(ids),
                _keys.writeFailure);
}

} // namespace palvero
