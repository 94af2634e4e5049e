/*
 * Shows recurring invoices as a scrolling list of real widgets, one row each with three buttons
 * and a switch, and passes the user's actions to the view model. The controller gives two signals
 * with separate jobs: a reset of the records rebuilds the rows, while other changes only run sync,
 * which picks the spinner, the message or the list. Row widgets know their record by its position,
 * so they must be rebuilt whenever the records are replaced. Dialogs are handed to the model as
 * functions, and actions run as background tasks that report to the session log.
 */
#include "views/desktop/accounting/recurring/desktop_recurring_invoices_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/spinner.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_icons.h"
#include "views/desktop/accounting/recurring/recurring_invoice_dialog.h"
#include "views/desktop/accounting/recurring/recurring_runs_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingRecurringInvoice;

// The context is kept by reference and has to outlive the widget. _rowsLayout is created on _rows,
// so _rows has to be declared before it.
DesktopRecurringInvoicesContent::DesktopRecurringInvoicesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _title(new QLabel),
      _new(new QPushButton),
      _includeInactive(new QCheckBox),
      _refresh(new QToolButton),
      _box(new QStackedWidget),
      _spinner(new Spinner),
      _message(new QLabel),
      _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows))
{
    setObjectName(QStringLiteral("DesktopRecurringInvoicesContent"));
    // The function asks the context anew at each call instead of keeping one set of texts, so a
    // change of language is seen later on.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    _model = new RecurringInvoicesViewModel(context.session(), context.api(), context.log(), language, this);
    // The page's own implementation serves until setUi puts another in its place.
    _model->setUi(_ownUi.get());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto *header = new QHBoxLayout;
    _title->setObjectName(QStringLiteral("recurringTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(_title, 1);
    _new->setObjectName(QStringLiteral("recurringNewButton"));
    header->addWidget(_new);
    root->addLayout(header);
    auto *controls = new QHBoxLayout;
    _includeInactive->setObjectName(QStringLiteral("recurringIncludeInactive"));
    controls->addWidget(_includeInactive);
    controls->addStretch();
    _refresh->setObjectName(QStringLiteral("recurringRefreshButton"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    setRecordButtonIcon(_new, LineIcon::add);
    _refresh->setAutoRaise(true);
    controls->addWidget(_refresh);
    root->addLayout(controls);

    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("recurringBox"));
    // The object name in the selector keeps the border to this one frame. QLabel and QScrollArea
    // derive from QFrame, so a plain QFrame rule would draw a border around the labels in the rows
    // too.
    frame->setStyleSheet(QStringLiteral("QFrame#recurringBox { border: 1px solid palette(mid); border-radius: 8px; }"));
    auto *frameLayout = new QVBoxLayout(frame);
    // One pixel on each side keeps the content off the border.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(_box);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner->setObjectName(QStringLiteral("recurringLoading"));
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    // Pages are added in the order spinner, message, list; sync selects the first and the last by
    // the numbers 0 and 2.
    _box->addWidget(spinnerPage);
    _message->setObjectName(QStringLiteral("recurringMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _box->addWidget(_message);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("recurringList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without sideways scrolling the rows have to fit the width, which is why their subtitles
    // wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    // This stretch keeps the rows at the top and must remain the last item: rebuildRows inserts
    // before it and spares it when clearing.
    _rowsLayout->addStretch();
    scroll->setWidget(_rows);
    _box->addWidget(scroll);
    root->addWidget(frame, 1);

    // The clock is read when the dialog opens, not here, so a page left open for days still passes
    // the current time.
    _scheduleDialog = [this](RecurringDialogInput input) {
        return RecurringInvoiceDialog::ask(this, std::move(input), _model->language(), _context.clock().now());
    };
    _runsDialog = [this](QList<mervane_shared::AccountingRecurringInvoiceRun> runs) {
        return RecurringRunsDialog::showRuns(this, std::move(runs), _model->language());
    };
    SessionLog &log = context.log();
    connect(_new, &QPushButton::clicked, this,
            [this, &log] { fireAndForget(_model->create(_scheduleDialog), log, QStringLiteral("New recurring invoice")); });
    // Listens to clicked and not toggled: sync sets the box from the model, which emits toggled
    // but not clicked, so that update does not come back here as a user's choice.
    connect(_includeInactive, &QCheckBox::clicked, this, [this](bool checked) { _model->setIncludeInactive(checked); });
    connect(_refresh, &QToolButton::clicked, this,
            [this, &log] { fireAndForget(_model->page().reload(), log, QStringLiteral("Recurring invoices load")); });
    // Loading and error changes alone do not reset the records, so the rows survive them and only
    // sync runs.
    connect(&_model->page(), &RecordPageController::recordsReset, this, &DesktopRecurringInvoicesContent::rebuildRows);
    connect(&_model->page(), &ChangeNotifier::changed, this, &DesktopRecurringInvoicesContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopRecurringInvoicesContent::applyTexts);
    applyTexts();
    // Unlike the other record pages this one loads as soon as it exists.
    _model->page().setShown(true);
}

// Defined here, where the included header makes DesktopAccountingUi a complete type, which the
// unique_ptr needs in order to delete it.
DesktopRecurringInvoicesContent::~DesktopRecurringInvoicesContent() = default;

// The pointer is only passed on and not owned here, so the caller has to keep the object alive
// while the model uses it.
void DesktopRecurringInvoicesContent::setUi(AccountingUi *ui)
{
    _model->setUi(ui);
}

void DesktopRecurringInvoicesContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _model->page().setShown(true);
}

// Tells the controller that the page is out of sight; showEvent reports the opposite when it
// returns.
void DesktopRecurringInvoicesContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _model->page().setShown(false);
}

void DesktopRecurringInvoicesContent::applyTexts()
{
    const RecordLanguage &language = _model->language();
    _title->setText(_context.localizations().accountingItemTitle(QStringLiteral("recurringInvoices")));
    _new->setText(language.pick(QStringLiteral("Neu"), QStringLiteral("New")));
    _includeInactive->setText(language.pick(QStringLiteral("Inaktive anzeigen"), QStringLiteral("Include inactive")));
    _refresh->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    // The rows hold their texts in labels made at build time, so a new language needs new rows.
    rebuildRows();
}

void DesktopRecurringInvoicesContent::rebuildRows()
{
    // Stops at one item, the closing stretch.
    while (_rowsLayout->count() > 1) {
        QLayoutItem *item = _rowsLayout->takeAt(0);
        // The rebuild may run while a button of one of these rows is still handling its click, so
        // the widget is deleted later, from the event loop. The layout item does not own the
        // widget and is deleted separately.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const RecordLanguage &language = _model->language();
    const QList<Json> &records = _model->page().records();
    // Counts layout places, dividers included, and so runs ahead of i: three records put rows at
    // 0, 2 and 4 with dividers at 1 and 3, and the stretch ends up at 5.
    int position = 0;
    for (int i = 0; i < records.size(); ++i) {
        // A record that cannot be read still gets a row, filled from a default schedule. Skipping
        // it would do no harm to the other rows' record numbers, but the list would no longer show
        // all records.
        const AccountingRecurringInvoice schedule =
            AccountingRecurringInvoice::fromJson(records.at(i)).value_or(AccountingRecurringInvoice{});
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _rowsLayout->insertWidget(position++, divider);
        }
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("recurringRow_%1").arg(i));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 8, 12, 8);
        layout->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(recurringRowTitle(schedule, language));
        title->setObjectName(QStringLiteral("recurringRowTitle_%1").arg(i));
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        texts->addWidget(title);
        auto *subtitle = new QLabel(recurringRowSubtitle(schedule, language));
        subtitle->setObjectName(QStringLiteral("recurringRowSubtitle_%1").arg(i));
        subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        // Captures by reference, which holds because it is called only within this pass of the
        // loop. The click handler inside runs later and therefore copies the row number and the
        // action.
        const auto addButton = [&](const QString &action, LineIcon icon, const QString &tip) {
            auto *button = new QToolButton;
            // For the first row this gives names such as recurringEdit_0.
            button->setObjectName(QStringLiteral("recurring%1_%2").arg(action).arg(i));
            setRecordButtonIcon(button, icon);
            button->setToolTip(tip);
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, [this, i, action] { runRowAction(i, action); });
            layout->addWidget(button);
        };
        addButton(QStringLiteral("Runs"), LineIcon::history, language.pick(QStringLiteral("Läufe"), QStringLiteral("Runs")));
        addButton(QStringLiteral("Edit"), LineIcon::edit, language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
        addButton(QStringLiteral("Delete"), LineIcon::deleteBin, language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        auto *active = new ToggleSwitch;
        active->setObjectName(QStringLiteral("recurringActive_%1").arg(i));
        active->setCheckable(true);
        active->setChecked(schedule.active);
        // For a schedule listed as active, a click arrives with checked false: the switch goes
        // back to on, and false is passed on as the wanted state. setChecked does not emit
        // clicked, so the handler does not call itself.
        connect(active, &QAbstractButton::clicked, this, [this, i, active, was = schedule.active](bool checked) {
            // The switch shows the listed state until the reload brings the new one.
            active->setChecked(was);
            runRowAction(i, QStringLiteral("Active"), checked);
        });
        layout->addWidget(active);
        _rowsLayout->insertWidget(position++, row);
    }
    // The number of records may have changed between none and some, so the choice between message
    // and list is made again.
    sync();
}

// Carries out a row's button or switch on the record at that position. The value counts for the
// Active action alone, and an unknown action does nothing.
void DesktopRecurringInvoicesContent::runRowAction(int row, const QString &action, bool value)
{
    const QList<Json> &records = _model->page().records();
    // Guards against a click from a row whose record is gone, for instance after the list got
    // shorter.
    if (row < 0 || row >= records.size())
        return;
    // A copy, so that a replaced list cannot pull the record away while the calls below are using
    // it.
    const Json record = records.at(row);
    SessionLog &log = _context.log();
    if (action == u"Runs")
        fireAndForget(_model->showRuns(record, _runsDialog), log, QStringLiteral("Recurring invoice runs"));
    else if (action == u"Edit")
        fireAndForget(_model->edit(record, _scheduleDialog), log, QStringLiteral("Edit recurring invoice"));
    else if (action == u"Delete")
        fireAndForget(_model->remove(record), log, QStringLiteral("Delete recurring invoice"));
    else if (action == u"Active")
        fireAndForget(_model->setActive(record, value), log, QStringLiteral("Recurring invoice state"));
}

void DesktopRecurringInvoicesContent::sync()
{
    const RecordPageController &page = _model->page();
    const bool loading = page.loading();
    _new->setEnabled(!loading);
    _includeInactive->setEnabled(!loading);
    // Brings the box back to what the model holds, in case the two differ after a click.
    _includeInactive->setChecked(_model->includeInactive());
    _refresh->setEnabled(!loading);
    // The order decides what wins: loading hides an earlier error, and an error hides the records
    // even if there are some. The same label serves for the error and for the empty list, so its
    // text is set each time before it is shown.
    if (loading) {
        _box->setCurrentIndex(0);
    } else if (page.error()) {
        _message->setText(*page.error());
        _box->setCurrentWidget(_message);
    } else if (page.records().isEmpty()) {
        _message->setText(_model->language().pick(QStringLiteral("Keine wiederkehrenden Rechnungen"),
                                                  QStringLiteral("No recurring invoices")));
        _box->setCurrentWidget(_message);
    } else {
        _box->setCurrentIndex(2);
    }
}

} // namespace palvero
