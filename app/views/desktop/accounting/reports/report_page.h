#pragma once

#include "viewmodels/accounting/reports/report_page_state.h"

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace palvero {

class EngineContext;
class ReportTableModel;
class ReportAccountField;
class ReportDateChip;

/**
 * A financial report page: its title, the date chips (the general ledger's account filter
 * first) and refresh, the metric chips of its totals, and a bordered box holding the spinner,
 * the error text or the table. Loads right after it is first shown.
 *
 * Children are named after the params' name: "<name>Title", "<name>From", "<name>To",
 * "<name>AsOf" (each with "…Value" and "…Pick", the chip form also "…Icon"), "<name>AccountFilter"
 * (with "…Label" and "…Icon"), "<name>Refresh",
 * "<name>Metrics", "<name>Metric_<total key>", "<name>Box", "<name>Loading", "<name>Error",
 * "<name>Table".
 */
class ReportPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    ReportPage(EngineContext &context, bool embedded, ReportParams params, const QString &className,
               QWidget *parent = nullptr);
    ~ReportPage() override;

    bool embedded() const { return _embedded; }
    ReportPageState &state() const { return *_state; }
    ReportTableModel &model() const { return *_model; }
    QTableView *table() const { return _table; }
    /// Replaces the calendar picker (tests answer it themselves).
    void setDatePicker(ReportDatePicker picker) { _picker = std::move(picker); }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    void fitColumns();
    void sync();
    void startLoad();
    void startPick(ReportPageState::DateSlot slot);

    EngineContext &_context;
    bool _embedded;
    bool _started = false;
    ReportPageState *_state;
    ReportTableModel *_model;
    ReportDatePicker _picker;
    QList<std::pair<ReportPageState::DateSlot, ReportDateChip *>> _chips;
    QLabel *_title;
    ReportAccountField *_filter = nullptr;
    QToolButton *_refresh;
    QList<QPushButton *> _metrics;
    QStackedWidget *_content;
    QLabel *_error;
    QTableView *_table;
};

} // namespace palvero
