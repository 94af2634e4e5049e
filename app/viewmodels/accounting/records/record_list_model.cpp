/*
 * Serves the page controller's records to Qt views as described entries, so data() reads a stored
 * entry and not the JSON. The controller's two signals bracket each replacement of its records:
 * the first opens the model reset, the second rebuilds the entries and closes it.
 */
#include "viewmodels/accounting/records/record_list_model.h"

#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

RecordListModel::RecordListModel(RecordPageController &page, Describe describe, QObject *parent)
    : QAbstractListModel(parent), _page(page), _describe(std::move(describe))
{
    connect(&_page, &RecordPageController::recordsAboutToReset, this, [this] { beginResetModel(); });
    connect(&_page, &RecordPageController::recordsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    // Picks up records loaded before this model existed, for which no signal will come; no view
    // can be attached yet, so no reset is needed.
    rebuild();
}

void RecordListModel::rebuild()
{
    _entries.clear();
    const QList<Json> &records = _page.records();
    _entries.reserve(records.size());
    for (const Json &record : records) {
        RecordListEntry entry = _describe(record);
        entry.searchText = entry.searchText.toLower();
        _entries.append(std::move(entry));
    }
}

void RecordListModel::retranslate()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordListEntry &entry = _entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.title;
    case SubtitleRole:
        return entry.subtitle;
    case SearchTextRole:
        return entry.searchText;
    default:
        return {};
    }
}

} // namespace palvero
