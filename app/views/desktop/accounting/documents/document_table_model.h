#pragma once

#include <QtCore/QAbstractTableModel>

namespace palvero {

class EngineContext;
class DocumentListViewModel;

/// The rows of a sales document list as a table; a next batch inserts rows, a reset load
/// resets. The status and actions columns are painted by `DocumentTableDelegate`.
class DocumentTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    DocumentTableModel(EngineContext &context, DocumentListViewModel &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// The headers follow a language change.
    void retranslate();

private:
    EngineContext &_context;
    DocumentListViewModel &_list;
};

} // namespace palvero
