#include "viewmodels/accounting/purchasing/purchase_document_list_model.h"

#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"

namespace palvero {

using mervane_shared::PurchaseDocumentListRow;

PurchaseDocumentListModel::PurchaseDocumentListModel(PurchaseDocumentListViewModel &list,
                                                     std::function<const AppLocalizations &()> texts, QObject *parent)
    : QAbstractListModel(parent), _list(list), _texts(std::move(texts))
{
    connect(&_list, &PurchaseDocumentListViewModel::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&_list, &PurchaseDocumentListViewModel::rowsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    rebuild();
}

int PurchaseDocumentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant PurchaseDocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.row() >= _list.rows().size())
        return {};
    const RecordListEntry &entry = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case SubtitleRole:
        return entry.subtitle;
    case SearchTextRole:
        return entry.searchText;
    case IdRole:
        return _list.rows().at(index.row()).id;
    default:
        return {};
    }
}

void PurchaseDocumentListModel::retranslate()
{
    if (_entries.isEmpty())
        return;
    rebuild();
    Q_EMIT dataChanged(index(0), index(int(_entries.size()) - 1));
}

void PurchaseDocumentListModel::rebuild()
{
    _entries.clear();
    const AppLocalizations &texts = _texts();
    for (const PurchaseDocumentListRow &row : _list.rows())
        _entries.append({row.number.value_or(row.id), purchaseRowSubtitle(row, texts), purchaseRowSearchText(row)});
}

} // namespace palvero
