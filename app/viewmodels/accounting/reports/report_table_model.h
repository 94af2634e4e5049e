#pragma once

#include "viewmodels/accounting/records/record_texts.h"
#include "viewmodels/accounting/reports/report_params.h"
#include "viewmodels/accounting/reports/report_rows.h"

#include <QtCore/QAbstractTableModel>

namespace palvero {

/// The rows of a report page's table: the headers in the page's language, each cell written
/// when the view asks for it (only the rows on screen are).
class ReportTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    ReportTableModel(const ReportParams &params, RecordLanguage language, QObject *parent = nullptr);

    void setRows(const ReportRows &rows);
    const ReportRows &rows() const { return _rows; }
    /// The headers follow the page's language.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ReportText> _headers;
    RecordLanguage _language;
    ReportRows _rows;
};

} // namespace palvero
