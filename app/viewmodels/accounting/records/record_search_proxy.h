#pragma once

#include <QtCore/QSortFilterProxyModel>

namespace palvero {

/// Keeps the rows whose search text (the source's `searchRole`, lower-cased) contains the
/// query, trimmed and lower-cased; a blank query keeps all. The order is the source's.
class RecordSearchProxy final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    RecordSearchProxy(int searchRole, QObject *parent = nullptr);

    void setQuery(const QString &query);
    const QString &query() const { return _query; }
    /// The source row of a proxy row.
    int sourceRow(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int _searchRole;
    QString _query;
};

} // namespace palvero
