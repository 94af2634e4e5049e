#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class WindowsSharedPreferencesStore;

/// A module dashboard's two kinds of item: key-figure cards (small) and panels (large).
enum class ModuleDashboardWidgetGroup { small, large };

/// One item a module dashboard can show.
struct ModuleDashboardWidgetDef {
    QString id;
    ModuleDashboardWidgetGroup group;
    /// The glyph's name; the page draws it.
    QString icon;
    QString germanTitle;
    QString englishTitle;

    QString title(bool german) const { return german ? germanTitle : englishTitle; }
};

/// The group's ids in registry order.
QStringList moduleDashboardGroupIds(const QList<ModuleDashboardWidgetDef> &registry,
                                    ModuleDashboardWidgetGroup group);
/// The ids to store for a group: the selected ids of the stored order (of `defaults` when
/// nothing or an empty list is stored), then the other selected ids of the registry in registry
/// order. Stored ids the registry does not know stay when selected.
QStringList moduleDashboardApplyOrder(const QSet<QString> &selected,
                                      const std::optional<QStringList> &stored,
                                      const QStringList &defaults,
                                      const QList<ModuleDashboardWidgetDef> &registry);
/// The rows a customise dialog lists for a group: the checked ids it knows in the order they
/// would be stored, then the unchecked ones in registry order.
QStringList moduleDashboardCustomizeRows(const QSet<QString> &selected,
                                         const std::optional<QStringList> &stored,
                                         ModuleDashboardWidgetGroup group,
                                         const QList<ModuleDashboardWidgetDef> &registry);

/// A module dashboard's two enabled lists in the local preferences store, with the engine's one
/// revision that open pages follow. A cheap handle; a running task never touches it after its
/// first suspension.
class ModuleDashboardPrefs {
public:
    /// Where the lists live and how an empty stored list reads.
    struct Keys {
        const char *small;
        const char *large;
        /// The message of the error a failed write throws.
        const char *writeFailure;
        /// True: an empty stored list loads as none (nothing stored).
        bool emptyIsNone;
    };

    ModuleDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision,
                         const Keys &keys);

    ValueNotifier<int> &revision() const { return *_revision; }

    /// The stored list; none when nothing is stored.
    QCoro::Task<std::optional<QStringList>> loadSmallEnabledWidgetIds();
    QCoro::Task<std::optional<QStringList>> loadLargeEnabledWidgetIds();
    /// Write unless the stored list is the same, then raise the revision. Throw
    /// `std::runtime_error` when the write fails.
    QCoro::Task<> saveSmallEnabledWidgetIds(QStringList ids);
    QCoro::Task<> saveLargeEnabledWidgetIds(QStringList ids);
    /// The same writes; the revision is left alone.
    QCoro::Task<> saveSmallEnabledWidgetIdsSilent(QStringList ids);
    QCoro::Task<> saveLargeEnabledWidgetIdsSilent(QStringList ids);

private:
    static QCoro::Task<std::optional<QStringList>> load(WindowsSharedPreferencesStore *store,
                                                        QString key, bool emptyIsNone);
    static QCoro::Task<> save(WindowsSharedPreferencesStore *store, ValueNotifier<int> *revision,
                              QString key, QStringList ids, const char *writeFailure);

    WindowsSharedPreferencesStore *_store;
    ValueNotifier<int> *_revision;
    Keys _keys;
};

} // namespace palvero
