#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class EngineContext;
class WindowsSharedPreferencesStore;

enum class AccountingDashboardWidgetGroup { small, large };

/// One item of the accounting dashboard: a key-figure card (small) or a panel (large).
struct AccountingDashboardWidgetDef {
    QString id;
    AccountingDashboardWidgetGroup group;
    /// The icon's name; the page draws it.
    QString icon;
    QString germanTitle;
    QString englishTitle;

    QString title(bool german) const { return german ? germanTitle : englishTitle; }
};

/// The seventeen items in their fixed order.
const QList<AccountingDashboardWidgetDef> &accountingDashboardWidgetRegistry();
/// The item of `id`; none for an id the registry does not know.
const AccountingDashboardWidgetDef *accountingDashboardWidget(const QString &id);
/// The group's ids in registry order: its defaults and every id it knows.
QStringList accountingDashboardDefaults(AccountingDashboardWidgetGroup group);

/// The ids the page shows for a group: the group's ids of the stored list, once each, in stored
/// order; nothing stored, or nothing usable, gives the defaults.
QStringList accountingDashboardEnabledIds(const std::optional<QStringList> &stored, AccountingDashboardWidgetGroup group);
/// The ids to store for a group: the selected ids of the stored list (of the defaults when none
/// is stored), then the other selected ids in registry order. Stored ids the registry does not
/// know stay when selected.
QStringList accountingDashboardApplyOrder(const QSet<QString> &selected, const std::optional<QStringList> &stored,
                                          AccountingDashboardWidgetGroup group);
/// The list with the item at `from` moved to `to` (at most to the end of the shortened list).
QStringList accountingDashboardMoved(QStringList ids, int from, int to);

inline constexpr int kAccountingDashboardGap = 12;
inline constexpr int kAccountingDashboardPanelHeight = 320;
/// floor((W + 12) / 372) kept to 1..3; 0 for a width that is no number or not above 0.
int accountingDashboardPanelColumns(double width);
/// The width of one panel: W for one column, else (W − 12 × (c − 1)) / c; 0 when none fits.
double accountingDashboardPanelWidth(double width);

/// The dashboard's two enabled lists in the local preferences store, with the engine's one
/// revision that open pages follow. A cheap handle; a running task never touches it after its
/// first suspension.
class AccountingDashboardPrefs final {
public:
    static constexpr const char *kSmallKey = "dashboard.accounting.desktop.v1.small_enabled";
    static constexpr const char *kLargeKey = "dashboard.accounting.desktop.v1.large_enabled";

    AccountingDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision);
    /// Over the engine's store and its one revision, made at first use with 0.
    static AccountingDashboardPrefs of(EngineContext &context);

    ValueNotifier<int> &revision() const { return *_revision; }

    /// The stored list; none when nothing or an empty list is stored.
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
    static QCoro::Task<std::optional<QStringList>> load(WindowsSharedPreferencesStore *store, QString key);
    static QCoro::Task<> save(WindowsSharedPreferencesStore *store, ValueNotifier<int> *revision, QString key,
                              QStringList ids);

    WindowsSharedPreferencesStore *_store;
    ValueNotifier<int> *_revision;
};

} // namespace palvero
