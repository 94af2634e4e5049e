/*
 * Builds a report page from its parameters and keeps it in step with a ReportPageState. User
 * actions go to the state as a reload, a date pick or a new account filter. The state answers with
 * rowsReset, which hands fresh rows to the table model, and with changed, which runs sync over the
 * chips, the metrics and the visible content page. A model reset also measures the columns again.
 * The first load starts from the first show event, not from the constructor, and a locale change
 * goes through applyTexts, which ends in sync.
 */
#include "views/desktop/accounting/reports/report_page.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/clock.h"
#include "toolkit/flow_layout.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/reports/report_table_model.h"
#include "views/desktop/accounting/records/record_icons.h"
#include "views/desktop/accounting/reports/report_account_field.h"
#include "views/desktop/accounting/reports/report_date_chip.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace report_page_local {

// The values are page indexes in _content, so they must follow the order in which the constructor
// adds the pages: spinner, error text, table.
enum ContentPage { loadingPage, errorPage, tablePage };

/// A plain chip showing a text; it takes no clicks.
QPushButton *metricChip(const QString &name)
{
    auto *chip = new QPushButton;
    chip->setObjectName(name);
    chip->setProperty("styleRole", QStringLiteral("chip"));
    chip->setFocusPolicy(Qt::NoFocus);
    // The button stays enabled, so it is not drawn greyed out, yet the mouse passes through it to
    // the widget beneath.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

ReportText dateLabel(ReportPageState::DateSlot slot)
{
    using Slot = ReportPageState::DateSlot;
    switch (slot) {
    case Slot::from:
        return {QStringLiteral("Von"), QStringLiteral("From")};
    case Slot::to:
        return {QStringLiteral("Bis"), QStringLiteral("To")};
    case Slot::asOf:
        // Leaves the switch for the return below, so a value is returned on every path. Without a
        // default label the compiler can warn when a new slot is not handled here.
        break;
    }
    return {QStringLiteral("Stichtag"), QStringLiteral("As of")};
}

} // namespace report_page_local

ReportPage::ReportPage(EngineContext &context, bool embedded, ReportParams params, const QString &className,
                       QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _state(new ReportPageState(context.session(), context.api(), context.clock(), vatLanguage(context),
                                 std::move(params), this)),
      _title(new QLabel),
      _refresh(new QToolButton),
      _content(new QStackedWidget),
      _error(new QLabel),
      _table(new QTableView)
{
    using namespace report_page_local;
    using Slot = ReportPageState::DateSlot;
    setObjectName(className);
    // The constructor's params were moved into the state, so from here on they are read back from
    // there.
    const ReportParams &p = _state->params();
    const QString &name = p.name;
    _model = new ReportTableModel(p, _state->language(), this);
    // Kept as a replaceable function: startPick passes on whichever picker is set at the time of
    // the click.
    _picker = [this](QDate initial) { return pickVatDate(this, initial, _state->language()); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    _title->setObjectName(name + QStringLiteral("Title"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(_title, 0, Qt::AlignLeft);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    if (p.accountFilter) {
        _filter = new ReportAccountField(name + QStringLiteral("AccountFilter"));
        controls->addWidget(_filter, 1);
    }
    // A range gives two chips, from and to; any other setting gives the single as-of chip.
    const QList<Slot> dateSlots = p.dates == ReportParams::Dates::range ? QList<Slot>{Slot::from, Slot::to}
                                                                       : QList<Slot>{Slot::asOf};
    for (const Slot slot : dateSlots) {
        const QString suffix = slot == Slot::from ? QStringLiteral("From")
                               : slot == Slot::to ? QStringLiteral("To")
                                                  : QStringLiteral("AsOf");
        auto *chip = new ReportDateChip(p.chipForm, name + suffix);
        // The slot is captured by value because the loop variable is gone by the time the user
        // clicks.
        connect(chip, &ReportDateChip::pickRequested, this, [this, slot] { startPick(slot); });
        controls->addWidget(chip, 1);
        _chips.append({slot, chip});
    }
    _refresh->setObjectName(name + QStringLiteral("Refresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh, 20);
    _refresh->setAutoRaise(true);
    controls->addWidget(_refresh);
    root->addLayout(controls);

    // Without totals there is no metrics row and _metrics stays empty. Otherwise the chips are
    // appended in the order of p.totals, and sync relies on that order when it asks the state for
    // the text of each index.
    if (!p.totals.isEmpty()) {
        auto *metrics = new QWidget;
        metrics->setObjectName(name + QStringLiteral("Metrics"));
        auto *flow = new FlowLayout(metrics, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ReportTotal &total : p.totals) {
            QPushButton *chip = metricChip(name + QStringLiteral("Metric_") + total.key);
            flow->addWidget(chip);
            _metrics.append(chip);
        }
        root->addWidget(metrics);
    }

    auto *box = new QFrame;
    box->setObjectName(name + QStringLiteral("Box"));
    box->setProperty("styleRole", QStringLiteral("outlinedField"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto *loading = new QWidget;
    auto *spinner = new Spinner(loading);
    spinner->setObjectName(name + QStringLiteral("Loading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _content->addWidget(loading);
    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _error->setContentsMargins(16, 16, 16, 16);
    _content->addWidget(_error);
    _table->setObjectName(name + QStringLiteral("Table"));
    _table->setModel(_model);
    _table->setFrameShape(QFrame::NoFrame);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setSortingEnabled(false);
    _table->setWordWrap(false);
    _table->setShowGrid(false);
    _table->verticalHeader()->hide();
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = _table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    _content->addWidget(_table);
    _content->setCurrentIndex(tablePage);
    boxLayout->addWidget(_content);
    root->addWidget(box, 1);

    // The rows are read from the state when the signal arrives. The model is the context object,
    // so the connection ends with it.
    connect(_state, &ReportPageState::rowsReset, _model, [this] { _model->setRows(_state->rows()); });
    // Column widths depend on the texts in the rows, so they are measured again after each reset.
    connect(_model, &QAbstractItemModel::modelReset, this, &ReportPage::fitColumns);
    connect(_state, &ChangeNotifier::changed, this, &ReportPage::sync);
    connect(_refresh, &QToolButton::clicked, this, &ReportPage::startLoad);
    if (_filter) {
        // Every edit is passed to the state at once, so that a load started by Return or by the
        // refresh button finds the current text there.
        connect(_filter, &QLineEdit::textChanged, _state, &ReportPageState::setAccountFilter);
        connect(_filter, &QLineEdit::returnPressed, this, &ReportPage::startLoad);
    }
    // Comes last because it touches the chips, the metrics and the model. Its closing sync also
    // shows the state's first values before any signal has arrived.
    applyTexts();
}

// Sets the language-dependent texts in place, so the widgets and their connections survive a
// change of language. It runs once from the constructor and again on each locale change.
void ReportPage::applyTexts()
{
    const RecordLanguage &language = _state->language();
    _title->setText(_context.localizations().accountingItemTitle(_state->params().name));
    if (_filter)
        _filter->setLabel(language.pick(QStringLiteral("Konto"), QStringLiteral("Account")));
    for (const auto &[slot, chip] : std::as_const(_chips)) {
        const ReportText label = report_page_local::dateLabel(slot);
        chip->setLabel(language.pick(label.german, label.english));
        chip->setPickToolTip(language.pick(QStringLiteral("Datum wählen"), QStringLiteral("Pick date")));
    }
    _refresh->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    // Must come before fitColumns, which measures the header texts that the model returns.
    _model->retranslate();
    // A header of the other language may be wider.
    fitColumns();
    // Date and metric texts come from the state, so they are fetched again too.
    sync();
}

void ReportPage::fitColumns()
{
    // Cells are not cut: a column is as wide as its widest text (never narrower than its usual
    // width) and the table scrolls sideways instead. The widest is looked for among the
    // longest texts and the amounts of most digits, not in every cell of a long report.
    const QFontMetrics cells = _table->fontMetrics();
    // The header may use another font than the cells, so its texts are measured with its own
    // metrics.
    const QFontMetrics headers = _table->horizontalHeader()->fontMetrics();
    const QList<ReportColumn> &columns = _state->params().columns;
    const ReportRows &rows = _model->rows();
    for (int column = 0; column < _model->columnCount(); ++column) {
        // The header text is the starting width, so a column without any candidate texts still
        // fits its title.
        int widest = headers.horizontalAdvance(_model->headerData(column, Qt::Horizontal).toString());
        for (const QString &text : rows.widestCandidates(column))
            widest = std::max(widest, cells.horizontalAdvance(text));
        // 24 pixels are added to the widest text before it is compared with the column's own
        // width. With a column width of 100, a text of 90 gives 114, while a text of 60 gives 84
        // and the column stays at 100. The parameters must list at least as many columns as the
        // model reports.
        _table->horizontalHeader()->resizeSection(column, std::max(columns.at(column).width, widest + 24));
    }
}

void ReportPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The language setting reaches the window as its locale.
    if (event->type() == QEvent::LocaleChange)
        applyTexts();
}

// The state, the model and the widgets belong to the page through Qt parents and layouts, so
// nothing is deleted by hand.
ReportPage::~ReportPage() = default;

void ReportPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Set before the timer fires, so a second show event in between queues no second load. It is
    // not reset, so hiding the page and showing it again does not reload it.
    _started = true;
    // After the first frame; a page dropped before then loads nothing.
    QTimer::singleShot(0, this, &ReportPage::startLoad);
}

// Shared by the first show, the refresh button and Return in the account filter. The task is not
// awaited here; its outcome comes back through the state's signals.
void ReportPage::startLoad()
{
    fireAndForget(_state->reload(), _context.log(), QStringLiteral("Load report ") + _state->params().name);
}

// The page changes no date itself. The state gets the slot and the picker, and the chip shows the
// new day when sync next runs.
void ReportPage::startPick(ReportPageState::DateSlot slot)
{
    fireAndForget(_state->pick(slot, _picker), _context.log(), QStringLiteral("Pick report date"));
}

// Redraws everything from the state and remembers nothing between calls, so it may run any number
// of times and in any situation.
void ReportPage::sync()
{
    using namespace report_page_local;
    const bool busy = _state->busy();
    for (const auto &[slot, chip] : std::as_const(_chips)) {
        chip->setValue(_state->dateText(slot));
        chip->setPickable(!busy);
    }
    // The account filter stays open: submitting it starts the next load.
    _refresh->setEnabled(!busy);
    for (int index = 0; index < _metrics.size(); ++index)
        _metrics.at(index)->setText(_state->metricText(index));
    // Without an error the label is emptied, so no old message is left behind on the hidden page.
    const std::optional<QString> &error = _state->error();
    _error->setText(error.value_or(QString()));
    // Busy wins over an error, so a retry shows the spinner even if the state still holds the last
    // message. With neither, the table is shown, also when it has no rows.
    _content->setCurrentIndex(busy ? loadingPage : error ? errorPage : tablePage);
}

} // namespace palvero
