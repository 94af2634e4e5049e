#pragma once

#include "viewmodels/shared/module_dashboard_prefs.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class EngineContext;
class WindowsSharedPreferencesStore;

using AccountingDashboardWidgetGroup = ModuleDashboardWidgetGroup;
/// One item of the accounting dashboard: a key-figure card (small) or a panel (large).
using AccountingDashboardWidgetDef = ModuleDashboardWidgetDef;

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

/// The accounting dashboard's two enabled lists; an empty stored list reads as nothing stored.
class AccountingDashboardPrefs final : public ModuleDashboardPrefs {
public:
    static constexpr const char *kSmallKey = "dashboard.accounting.desktop.v1.small_enabled";
    static constexpr const char *kLargeKey = "dashboard.accounting.desktop.v1.large_enabled";

    AccountingDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision);
    /// Over the engine's store and its one revision, made at first use with 0.
    static AccountingDashboardPrefs of(EngineContext &context);
};

} // namespace palvero
