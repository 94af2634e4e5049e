/*
 * Narrows a source model to the rows matching a query: setQuery stores the normalised text and
 * refilters, and filterAcceptsRow compares it with the source's already lower-cased role.
 */
#include "viewmodels/accounting/records/record_search_proxy.h"

namespace palvero {

RecordSearchProxy::RecordSearchProxy(int searchRole, QObject *parent)
    : QSortFilterProxyModel(parent), _searchRole(searchRole)
{
    setDynamicSortFilter(false);
}

void RecordSearchProxy::setQuery(const QString &query)
{
    const QString next = query.trimmed().toLower();
    if (next == _query)
        return;
    _query = next;
    invalidateFilter();
}

int RecordSearchProxy::sourceRow(int row) const
{
    // A row outside the proxy yields an invalid index, so the result is -1.
    return mapToSource(index(row, 0)).row();
}

bool RecordSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (_query.isEmpty())
        return true;
    const QModelIndex at = sourceModel()->index(sourceRow, 0, sourceParent);
    return at.data(_searchRole).toString().contains(_query);
}

} // namespace palvero
