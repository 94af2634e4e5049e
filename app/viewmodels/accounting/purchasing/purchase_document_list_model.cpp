/*
 * Gives a view the purchase rows that match a search. An entry with prepared texts stands at the
 * same index as its list row, and a separate list of indices says which of them are on show, so a
 * view row is translated through that list before anything is read. New rows rebuild the entries
 * and then the indices within one model reset, while a new query redoes the indices alone.
 */
#include "viewmodels/accounting/purchasing/purchase_document_list_model.h"

#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"

namespace palvero {

using mervane_shared::PurchaseDocumentListRow;

PurchaseDocumentListModel::PurchaseDocumentListModel(PurchaseDocumentListViewModel &list,
                                                     std::function<const AppLocalizations &()> texts, QObject *parent)
    : QAbstractListModel(parent), _list(list), _texts(std::move(texts))
{
    connect(&_list, &PurchaseDocumentListViewModel::rowsAboutToReset, this, [this] { beginResetModel(); });
    // Entries come first because refilter matches against their search texts. The reset ends only
    // when entries and indices both fit the new rows.
    connect(&_list, &PurchaseDocumentListViewModel::rowsReset, this, [this] {
        rebuild();
        refilter();
        endResetModel();
    });
    rebuild();
    refilter();
}

void PurchaseDocumentListModel::setQuery(const QString &query)
{
    const QString next = query.trimmed().toLower();
    // " Abc " and "abc" both become "abc", so a change of outer blanks or case alone causes no
    // reset, which would cost the view its selection.
    if (next == _query)
        return;
    _query = next;
    beginResetModel();
    refilter();
    endResetModel();
}

void PurchaseDocumentListModel::refilter()
{
    _shown.clear();
    _shown.reserve(_entries.size());
    for (int row = 0; row < _entries.size(); ++row) {
        if (_query.isEmpty() || _entries.at(row).searchText.contains(_query))
            _shown.append(row);
    }
}

int PurchaseDocumentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_shown.size());
}

QVariant PurchaseDocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = _shown.at(index.row());
    // The shown indices are renewed only in the rowsReset handler. Until then they can point past
    // the end of a new, shorter list.
    if (row >= _list.rows().size())
        return {};
    const RecordListEntry &entry = _entries.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case SubtitleRole:
        return entry.subtitle;
    case SearchTextRole:
        return entry.searchText;
    case IdRole:
        return _list.rows().at(row).id;
    default:
        return {};
    }
}

void PurchaseDocumentListModel::retranslate()
{
    if (_shown.isEmpty())
        return;
    rebuild();
    Q_EMIT dataChanged(index(0), index(int(_shown.size()) - 1));
}

void PurchaseDocumentListModel::rebuild()
{
    _entries.clear();
    const AppLocalizations &texts = _texts();
    // The search text is made without the localized texts, so a language change leaves the matches
    // as they are.
    for (const PurchaseDocumentListRow &row : _list.rows())
        _entries.append({row.number.value_or(row.id), purchaseRowSubtitle(row, texts), purchaseRowSearchText(row)});
}

} // namespace palvero
