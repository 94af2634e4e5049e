/*
 * Shows one month of depreciation rows in a table, under a header with the month, a date picker, a
 * filter for inactive assets and a refresh button. The widget holds no schedule data of its own:
 * the controls call the DepreciationScheduleState, and its signals bring the result back. The
 * changed signal runs refresh(), which copies the state into the header, total, error and page;
 * rowsReset runs fillRows(), which rebuilds the table and then refreshes as well. The signals are
 * connected before the state is started, so nothing it emits from then on is missed.
 */
#include "views/desktop/accounting/assets/desktop_depreciation_schedules_content.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/assets/depreciation_schedule_state.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QPointer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

const QString kSchedulePrefix = QStringLiteral("depreciationSchedules");

// A missing account and an empty one look the same in the table: both become a dash.
QString scheduleAccountText(const std::optional<QString> &account)
{
    return account && !account->isEmpty() ? *account : QStringLiteral("—");
}

} // namespace

// The state takes today's date once, here, and is a child of this widget, so it is deleted with
// it. The context is kept by reference and must outlive the widget.
DesktopDepreciationSchedulesContent::DesktopDepreciationSchedulesContent(EngineContext &context, bool embedded,
                                                                         QWidget *parent)
    : QWidget(parent), _context(context), _embedded(embedded),
      _state(new DepreciationScheduleState(context.session(), context.api(), context.log(), context.clock().today(),
                                           this))
{
    setObjectName(QStringLiteral("DesktopDepreciationSchedulesContent"));
    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Depreciation Schedules"));
    title->setObjectName(kSchedulePrefix + QStringLiteral("Heading"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    _month = new QLabel;
    _month->setObjectName(kSchedulePrefix + QStringLiteral("Month"));
    header->addWidget(_month);
    _pick = new QPushButton(QStringLiteral("Pick"));
    setRecordButtonIcon(_pick, LineIcon::calendarToday);
    _pick->setProperty("styleRole", QStringLiteral("outlined"));
    _pick->setObjectName(kSchedulePrefix + QStringLiteral("PickButton"));
    header->addWidget(_pick);
    _includeInactive = new QCheckBox(QStringLiteral("Include inactive"));
    _includeInactive->setObjectName(kSchedulePrefix + QStringLiteral("IncludeInactive"));
    header->addWidget(_includeInactive);
    _refresh = new QPushButton(QStringLiteral("Refresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    _refresh->setObjectName(kSchedulePrefix + QStringLiteral("RefreshButton"));
    header->addWidget(_refresh);
    root->addLayout(header);

    _total = new QLabel;
    _total->setObjectName(kSchedulePrefix + QStringLiteral("Total"));
    root->addWidget(_total);
    _error = new QLabel;
    _error->setObjectName(kSchedulePrefix + QStringLiteral("Error"));
    _error->setWordWrap(true);
    paintAsError(_error);
    _error->hide();
    root->addWidget(_error);

    _body = new QStackedWidget;
    auto *loading = new Spinner;
    loading->setObjectName(kSchedulePrefix + QStringLiteral("Loading"));
    auto *table = new QTableView;
    table->setObjectName(kSchedulePrefix + QStringLiteral("Table"));
    // The six columns are addressed by position: the header labels, the stretched column 1 and the
    // cells built in fillRows() must keep the same order.
    _model = new QStandardItemModel(0, 6, this);
    _model->setHorizontalHeaderLabels({QStringLiteral("Asset No"), QStringLiteral("Asset"), QStringLiteral("Period"),
                                       QStringLiteral("Amount"), QStringLiteral("Expense Acc"),
                                       QStringLiteral("Accum. Acc")});
    // A view does not own its model, which is why the model has this widget as its parent.
    table->setModel(_model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    // Each row on one line, the period whole: the columns take their texts' width, the name the rest.
    table->setWordWrap(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The order of adding sets the page numbers refresh() relies on: the table is 0, the spinner
    // 1.
    _body->addWidget(table);
    _body->addWidget(loading);
    root->addWidget(_body, 1);

    connect(_includeInactive, &QCheckBox::toggled, _state, &DepreciationScheduleState::setIncludeInactive);
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("Depreciation schedule load")); });
    connect(_pick, &QPushButton::clicked, this, [this] {
        // The lambda captures nothing and takes the widget as a parameter. A coroutine copies its
        // parameters into its frame, but captures would stay in the lambda object, which is gone
        // once this slot returns while the picker is still open.
        auto picking = [](DesktopDepreciationSchedulesContent *self) -> QCoro::Task<> {
            // The widget can be deleted while the dialog is open. The guard then turns null, and
            // it is tested before anything is read through it.
            QPointer<DesktopDepreciationSchedulesContent> guard(self);
            const QDate first = self->_state->month();
            auto asking = DatePickerDialog::pick(self, first, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                                 QStringLiteral("OK"), QStringLiteral("Cancel"));
            const std::optional<QDate> day = co_await std::move(asking);
            // Without a chosen day the month stays as it is and nothing is loaded.
            if (!guard || !day)
                co_return;
            // The picker works in days, so the chosen day is passed on whole and the state is left
            // to take the month from it.
            co_await guard->_state->pickMonth(*day);
        };
        fireAndForget(picking(this), _context.log(), QStringLiteral("Depreciation month"));
    });
    connect(_state, &DepreciationScheduleState::changed, this, [this] { refresh(); });
    connect(_state, &DepreciationScheduleState::rowsReset, this, [this] { fillRows(); });
    // Fills the labels and the enabled states from the state's initial values before it is
    // started.
    refresh();
    _state->start();
}

DesktopDepreciationSchedulesContent::~DesktopDepreciationSchedulesContent() = default;

// Copies the whole state into the widgets each time, so it can run after any change and in any
// order with other updates. It does not touch the table rows; those belong to fillRows().
void DesktopDepreciationSchedulesContent::refresh()
{
    const bool busy = _state->busy();
    _month->setText(scheduleMonthLabel(_state->month()));
    // While the state is busy neither a new month nor another reload can be started from the
    // buttons.
    _pick->setEnabled(!busy);
    _refresh->setEnabled(!busy);
    {
        // setChecked() emits toggled when the value changes, which would call setIncludeInactive()
        // again from inside an update. The blocker ends with this block, so clicks by the user
        // still get through.
        const QSignalBlocker blocker(_includeInactive);
        _includeInactive->setChecked(_state->includeInactive());
    }
    // The total is worked out from the rows held by the state, not from the cells of the table.
    _total->setText(QStringLiteral("Total: ") + scheduleTotalText(_state->rows()));
    _error->setVisible(_state->error().has_value());
    _error->setText(_state->error().value_or(QString()));
    _body->setCurrentIndex(busy ? 1 : 0);
}

void DesktopDepreciationSchedulesContent::fillRows()
{
    // Dropping the rows keeps the column headers, which clear() would remove too.
    _model->setRowCount(0);
    for (const auto &row : _state->rows()) {
        QList<QStandardItem *> cells{
            new QStandardItem(row.assetNo),
            new QStandardItem(row.assetName),
            new QStandardItem(assetDateOnly(row.periodStart) + QStringLiteral(" – ") + assetDateOnly(row.periodEnd)),
            new QStandardItem(assetAmountText(row.amount)),
            new QStandardItem(scheduleAccountText(row.expenseAccountNo)),
            new QStandardItem(scheduleAccountText(row.accumulatedDepreciationAccountNo))};
        // Index 3 is the amount; aligned right, the figures line up at their ends.
        cells[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The model takes ownership of the items.
        _model->appendRow(cells);
    }
    // The total depends on the rows, so it is brought up to date here without relying on a changed
    // signal to follow.
    refresh();
}

} // namespace palvero
