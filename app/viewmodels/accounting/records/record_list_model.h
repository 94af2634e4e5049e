#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>

#include <functional>

namespace palvero {

class RecordPageController;

/// What a list-layout page shows of one record, and the text its search runs on.
struct RecordListEntry {
    QString title;
    QString subtitle;
    /// Lower-cased by the model.
    QString searchText;
};

/// The records of a list-layout page, one entry each. Entries are described once per load
/// (and again on a language change), so typing in the search reads no record.
class RecordListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, SearchTextRole };
    using Describe = std::function<RecordListEntry(const Json &record)>;

    RecordListModel(RecordPageController &page, Describe describe, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void retranslate();

private:
    void rebuild();

    RecordPageController &_page;
    Describe _describe;
    QList<RecordListEntry> _entries;
};

} // namespace palvero
