/*
 * Supplies the default tile order and merges a selection with a base order, without repeats.
 */
#include "viewmodels/home/dashboard_widget_def.h"

namespace palvero {

QStringList defaultDashboardWidgetIds()
{
    return {QStringLiteral("members"), QStringLiteral("company_info"), QStringLiteral("welcome")};
}

QStringList applyDashboardOrder(const QStringList &selection, const std::optional<QStringList> &stored,
                                const QStringList &registryIds)
{
    QStringList ordered;
    // With selection {notes, welcome}, nothing stored and registry {notes, welcome}, this pass
    // gives welcome and the next adds notes.
    for (const QString &id : stored.value_or(defaultDashboardWidgetIds())) {
        if (selection.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    for (const QString &id : registryIds) {
        if (selection.contains(id) && !ordered.contains(id))
            ordered.append(id);
    }
    return ordered;
}

} // namespace palvero
