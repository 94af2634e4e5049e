#pragma once

#include "viewmodels/accounting/records/record_list_model.h"

#include <QtCore/QAbstractListModel>

#include <functional>

namespace palvero {

class AppLocalizations;
class PurchaseDocumentListViewModel;

/// The rows of a purchase document list, one entry each, with the roles of `RecordListModel`
/// (display: the number, else the id). Entries are described once per load and on a language
/// change, so a keystroke in the search reads no row.
class PurchaseDocumentListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = RecordListModel::SubtitleRole, SearchTextRole = RecordListModel::SearchTextRole, IdRole };

    PurchaseDocumentListModel(PurchaseDocumentListViewModel &list, std::function<const AppLocalizations &()> texts,
                              QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void retranslate();

private:
    void rebuild();

    PurchaseDocumentListViewModel &_list;
    std::function<const AppLocalizations &()> _texts;
    QList<RecordListEntry> _entries;
};

} // namespace palvero
