#pragma once

#include "viewmodels/accounting/records/record_list_model.h"

#include <QtCore/QAbstractListModel>

#include <functional>

namespace palvero {

class AppLocalizations;
class PurchaseDocumentListViewModel;

/// The rows of a purchase document list that match the search, one entry each, with the roles
/// of `RecordListModel` (display: the number, else the id). Entries are described once per load
/// and on a language change, so a keystroke in the search reads no row.
class PurchaseDocumentListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = RecordListModel::SubtitleRole, SearchTextRole = RecordListModel::SearchTextRole, IdRole };

    PurchaseDocumentListModel(PurchaseDocumentListViewModel &list, std::function<const AppLocalizations &()> texts,
                              QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void retranslate();

    /// Keeps the rows whose search text contains the query, trimmed and lower-cased; a blank
    /// query keeps all, in the list's order. Filtering reads the prepared texts directly, so a
    /// keystroke over tens of thousands of rows stays well inside a frame.
    void setQuery(const QString &query);
    const QString &query() const { return _query; }
    /// The index into the list's rows of a shown row.
    int listRow(int row) const { return _shown.value(row, -1); }

private:
    void rebuild();
    void refilter();

    PurchaseDocumentListViewModel &_list;
    std::function<const AppLocalizations &()> _texts;
    QList<RecordListEntry> _entries;
    QString _query;
    /// List rows that match the query, in order.
    QList<int> _shown;
};

} // namespace palvero
