/*
 * Holds the fixed list of dashboard items and works out which are shown, in what order, and how
 * wide the panels are. A stored id list is filtered against its group's defaults before display,
 * and a selection is turned back into a list to store. The column and width functions split an
 * available width into a grid. The prefs class adds two storage keys to the shared base, and
 * instances made through `of` share one revision per engine.
 */
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"

#include "global/engine_context.h"
#include "utils/windows_shared_preferences_store.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace palvero {

namespace {

using Group = AccountingDashboardWidgetGroup;

// The engine's one revision, kept by the engine context.
struct AccountingDashboardRevision {
    ValueNotifier<int> value{0};
};

AccountingDashboardWidgetDef def(const char *id, Group group, const char *icon, const char *german,
                                 const char *english)
{
    return {QString::fromLatin1(id), group, QString::fromLatin1(icon), QString::fromUtf8(german),
            QString::fromUtf8(english)};
}

} // namespace

const QList<AccountingDashboardWidgetDef> &accountingDashboardWidgetRegistry()
{
    // Built once at first use and constant from then on, so references and pointers into it hold
    // until the program ends. The order of the entries is also the default order within each
    // group.
    static const QList<AccountingDashboardWidgetDef> registry = {
        def("kpi_revenue", Group::small, "trending_up", "Erlöse", "Revenue"),
        def("kpi_expense", Group::small, "trending_down", "Aufwand", "Expense"),
        def("kpi_net_profit", Group::small, "show_chart", "Gewinn / Verlust", "Net profit"),
        def("kpi_cash_net", Group::small, "wallet", "Netto", "Net"),
        def("kpi_aged_receivables", Group::small, "receipt_long", "Offene Posten (Debitoren)", "Aged Receivables"),
        def("kpi_aged_payables", Group::small, "request_quote", "Offene Verbindlichkeiten", "Aged payables"),
        def("kpi_open_reconciliations", Group::small, "fact_check", "Bankabgleich", "Bank reconciliation"),
        def("kpi_vat_period", Group::small, "account_balance", "USt (Periode)", "VAT (period)"),
        def("panel_cash_trend", Group::large, "show_chart", "Cashflow (Netto) Trend", "Cash flow trend (net)"),
        def("panel_receivables_aging", Group::large, "donut_large", "Offene Posten (Forderungen)", "Receivables aging"),
        def("panel_payables_aging", Group::large, "donut_large", "Offene Posten (Verbindlichkeiten)", "Payables aging"),
        def("panel_cash_positions", Group::large, "account_balance", "Kontostände", "Cash positions"),
        def("panel_vat_snapshot", Group::large, "receipt", "USt Snapshot", "VAT snapshot"),
        def("panel_top_categories", Group::large, "category", "Top Kategorien", "Top categories"),
        def("panel_top_overdue_receivables", Group::large, "warning", "Top überfällig (Forderungen)",
            "Top overdue receivables"),
        def("panel_top_overdue_payables", Group::large, "warning", "Top überfällig (Verbindlichkeiten)",
            "Top overdue payables"),
        def("panel_quick_actions", Group::large, "bolt", "Schnellaktionen", "Quick actions"),
    };
    return registry;
}

const AccountingDashboardWidgetDef *accountingDashboardWidget(const QString &id)
{
    // The loop variable must be a reference: the returned pointer has to point into the registry,
    // not at a copy that ends with the loop.
    for (const AccountingDashboardWidgetDef &entry : accountingDashboardWidgetRegistry())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

QStringList accountingDashboardDefaults(AccountingDashboardWidgetGroup group)
{
    return moduleDashboardGroupIds(accountingDashboardWidgetRegistry(), group);
}

QStringList accountingDashboardEnabledIds(const std::optional<QStringList> &stored, AccountingDashboardWidgetGroup group)
{
    const QStringList defaults = accountingDashboardDefaults(group);
    // Ids of the other group, unknown ids and repeats drop out here. A small list stored as
    // kpi_net_profit, panel_cash_trend, kpi_net_profit, kpi_revenue gives kpi_net_profit,
    // kpi_revenue.
    QStringList ids;
    for (const QString &id : stored.value_or(defaults))
        if (defaults.contains(id) && !ids.contains(id))
            ids.append(id);
    return ids.isEmpty() ? defaults : ids;
}

QStringList accountingDashboardApplyOrder(const QSet<QString> &selected, const std::optional<QStringList> &stored,
                                          AccountingDashboardWidgetGroup group)
{
    return moduleDashboardApplyOrder(selected, stored, accountingDashboardDefaults(group),
                                     accountingDashboardWidgetRegistry());
}

QStringList accountingDashboardMoved(QStringList ids, int from, int to)
{
    if (from == to || from < 0 || from >= ids.size())
        return ids;
    // Taking the item out first shortens the list, so `to` counts positions in what remains. With
    // a, b, c, moving 0 to 2 leaves b, c and inserts at 2, giving b, c, a. A larger `to` is
    // clamped to that same end, a negative one to the front.
    const QString id = ids.takeAt(from);
    ids.insert(std::clamp(to, 0, int(ids.size())), id);
    return ids;
}

int accountingDashboardPanelColumns(double width)
{
    if (!std::isfinite(width) || width <= 0)
        return 0;
    // n columns have only n − 1 gaps, so one gap is added to the width and each column then counts
    // 372: a 360 panel plus its 12 gap. 732 gives 744 / 372 = 2 columns of 360, 731 still gives 1,
    // and narrower widths are clamped up to 1.
    const int columns = int(std::floor((width + kAccountingDashboardGap) / 372.0));
    return std::clamp(columns, 1, 3);
}

double accountingDashboardPanelWidth(double width)
{
    const int columns = accountingDashboardPanelColumns(width);
    if (columns <= 1)
        return columns == 1 ? width : 0;
    return (width - kAccountingDashboardGap * (columns - 1)) / columns;
}

AccountingDashboardPrefs::AccountingDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision)
    : ModuleDashboardPrefs(store, revision,
                           {kSmallKey, kLargeKey, "Failed to write the accounting dashboard preferences", true})
{
}

AccountingDashboardPrefs AccountingDashboardPrefs::of(EngineContext &context)
{
    auto &revision = context.engineObject<AccountingDashboardRevision>(
        [] { return std::make_shared<AccountingDashboardRevision>(); });
    return AccountingDashboardPrefs(context.preferences(), revision.value);
}

} // namespace palvero
