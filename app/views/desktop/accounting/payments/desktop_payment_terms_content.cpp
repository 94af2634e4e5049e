/*
 * Shows payment terms as a table with a star and an active switch laid over the first two columns,
 * and lets the user add, edit and delete terms. Records stay in the controller as JSON and are
 * decoded to PaymentTerm where a cell, a control or a dialog needs them. The frame's add, edit and
 * delete signals and the row controls start coroutines that hand the work to the controller. A
 * model reset or a palette change places new row controls, while the controller's change notice
 * just enables or disables the present ones.
 */
#include "views/desktop/accounting/payments/desktop_payment_terms_content.h"

#include "api/accounting/payment_endpoints.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/payments/payment_term_rules.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"
#include "views/desktop/accounting/payments/payment_term_dialog.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::PaymentTerm;

namespace payment_terms_local {

// At this width the two control columns and the text template take 2 x 84 + 320 = 488 pixels,
// which leaves at most 612 for the other columns.
constexpr int kCardMinimumWidth = 1100;
constexpr int kTextTemplateWidth = 320;
constexpr int kControlColumnWidth = 84;
const QColor kAmber(0xFF, 0xB3, 0x00);

// Owns the dialog's task through its by-value parameter while waiting. A dialog that yields no
// term yields no record either.
QCoro::Task<std::optional<Json>> termAsJson(QCoro::Task<std::optional<PaymentTerm>> opening)
{
    const std::optional<PaymentTerm> term = co_await std::move(opening);
    if (!term)
        co_return std::nullopt;
    co_return term->toJson();
}

// `cell` counts the texts of paymentTermCells(), not table columns: Name is table column 2 but
// cell 0, and Text Template is column 6 but cell 4. A negative number leaves the cell blank for a
// star or a switch.
RecordColumn column(const char *header, int cell)
{
    return {[text = QString::fromLatin1(header)] { return text; },
            [cell](const Json &record) {
                if (cell < 0)
                    return QString();
                return paymentTermCells(PaymentTerm::fromJson(record).value_or(PaymentTerm{})).value(cell);
            }};
}

QWidget *termCellHolder(QWidget *control)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(control, 0, Qt::AlignCenter);
    return holder;
}

} // namespace payment_terms_local

DesktopPaymentTermsContent::DesktopPaymentTermsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    using namespace payment_terms_local;
    setObjectName(QStringLiteral("DesktopPaymentTermsContent"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    _controller = new RecordPageController(context.session(), context.api(), context.log(),
                                           paymentTermPageParams(language, [this] { return _includeInactive; }), this);
    // The order must match the Column enum, since widths, the text delegate and the row controls
    // are all set by its numbers.
    _model = new RecordTableModel(*_controller,
                                  {column("Default", -1), column("Active", -1), column("Name", 0), column("Days Net", 1),
                                   column("Discount %", 2), column("Discount Days", 3), column("Text Template", 4)},
                                  {}, this);
    RecordTableTexts texts{[] { return QStringLiteral("Payment Terms"); }, [] { return QStringLiteral("Add"); }, {}};
    _frame = new RecordTablePage(QStringLiteral("paymentTerms"), *_controller, *_model, context.log(), std::move(texts));
    _frame->setMinimumTableWidth(kCardMinimumWidth);

    auto *extras = static_cast<QHBoxLayout *>(_frame->headerExtras()->layout());
    extras->addWidget(new QLabel(QStringLiteral("Show inactive")));
    extras->addSpacing(8);
    _showInactive = new ToggleSwitch;
    _showInactive->setObjectName(QStringLiteral("paymentTermsShowInactive"));
    extras->addWidget(_showInactive);
    extras->addSpacing(8);

    QTableView *table = _frame->table();
    QHeaderView *header = table->horizontalHeader();
    for (int control : {int(defaultColumn), int(activeColumn)}) {
        header->setSectionResizeMode(control, QHeaderView::Fixed);
        table->setColumnWidth(control, kControlColumnWidth);
    }
    header->setSectionResizeMode(textTemplateColumn, QHeaderView::Fixed);
    table->setColumnWidth(textTemplateColumn, kTextTemplateWidth);
    // A view does not take ownership of a column's delegate, so the table is passed as its parent.
    table->setItemDelegateForColumn(textTemplateColumn, new ElidedLinesDelegate(2, table));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    // The callback given to the dialog may be called after this page is gone, so it holds a
    // QPointer, which turns null when the page is destroyed. It reads `_ui` at the moment of the
    // message and so follows a later setUi().
    _dialog = [this](std::optional<PaymentTerm> existing) {
        QPointer<DesktopPaymentTermsContent> self(this);
        return showPaymentTermDialog(this, std::move(existing), [self](const QString &text) {
            if (self)
                self->_ui->snack(text);
        });
    };
    connect(_showInactive, &ToggleSwitch::clicked, this, [this](bool checked) { setIncludeInactive(checked); });
    connect(_frame, &RecordTablePage::addRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("Add payment term")); });
    connect(_frame, &RecordTablePage::editRequested, this,
            [this](int row) { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit payment term")); });
    connect(_frame, &RecordTablePage::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete payment term")); });
    connect(_model, &QAbstractItemModel::modelReset, this, &DesktopPaymentTermsContent::placeRowControls);
    connect(_controller, &ChangeNotifier::changed, this, &DesktopPaymentTermsContent::syncRowControls);
    // Needs the model, the frame and the header switch, hence its place at the end.
    placeRowControls();
}

DesktopPaymentTermsContent::~DesktopPaymentTermsContent() = default;

void DesktopPaymentTermsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _started = true;
    _controller->setShown(true);
}

void DesktopPaymentTermsContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

// The timer has the page as its context, so the delayed call is dropped if the page is destroyed
// first. The test of `_model` covers an event that arrives before the constructor has made the
// model.
void DesktopPaymentTermsContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The row's stars are drawn in the theme's colours; they are replaced after the theme's
    // repolish, which must not see them deleted.
    if (event->type() == QEvent::PaletteChange && _model)
        QTimer::singleShot(0, this, &DesktopPaymentTermsContent::placeRowControls);
}

// Before the first showing this stores the flag and sets the switch, but loads nothing. The flag
// has to be stored first, as both the switch and the controller's parameters take their value from
// it.
void DesktopPaymentTermsContent::setIncludeInactive(bool include)
{
    _includeInactive = include;
    syncRowControls();
    if (_started)
        fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Payment terms load"));
}

// Gives nothing for a row outside the records as well as for a record that cannot be read.
std::optional<PaymentTerm> DesktopPaymentTermsContent::termAt(int row) const
{
    const QList<Json> &records = _controller->records();
    if (row < 0 || row >= records.size())
        return std::nullopt;
    return PaymentTerm::fromJson(records.at(row));
}

// The default term gets a plain label, so its star cannot be clicked; other rows get a button that
// makes their term the default. The handlers hold the row number and look the term up when
// clicked, so they hold good just as long as the rows keep their places.
void DesktopPaymentTermsContent::placeRowControls()
{
    using namespace payment_terms_local;
    QTableView *table = _frame->table();
    for (int row = 0; row < _model->rowCount(); ++row) {
        const PaymentTerm term = termAt(row).value_or(PaymentTerm{});
        if (term.isDefault) {
            auto *star = new QLabel;
            star->setObjectName(QStringLiteral("paymentTermsDefault_%1").arg(row));
            star->setPixmap(starIcon(true, kAmber).pixmap(20, 20));
            table->setIndexWidget(_model->index(row, defaultColumn), termCellHolder(star));
        } else {
            QToolButton *star = starButton(QStringLiteral("paymentTermsStar_%1").arg(row), false, QStringLiteral("Set default"));
            connect(star, &QToolButton::clicked, this,
                    [this, row] { fireAndForget(setDefault(row), _context.log(), QStringLiteral("Default payment term")); });
            table->setIndexWidget(_model->index(row, defaultColumn), termCellHolder(star));
        }
        auto *active = new ToggleSwitch;
        active->setObjectName(QStringLiteral("paymentTermsActive_%1").arg(row));
        active->setChecked(term.active);
        connect(active, &ToggleSwitch::clicked, this, [this, active, row](bool checked) {
            // Puts the switch back to its state before the click without sending signals.
            // Switching an inactive term on arrives with `checked` true: the switch returns to
            // off, and true is sent.
            const QSignalBlocker blocker(active);
            active->setChecked(!checked);
            fireAndForget(setActive(row, checked), _context.log(), QStringLiteral("Payment term active"));
        });
        table->setIndexWidget(_model->index(row, activeColumn), termCellHolder(active));
    }
    syncRowControls();
}

// Disabling a holder disables the control inside it, so there is no need to find the child or to
// tell the label from the button. Cells without a holder are skipped.
void DesktopPaymentTermsContent::syncRowControls()
{
    const bool loading = _controller->loading();
    _showInactive->setChecked(_includeInactive);
    _showInactive->setEnabled(!loading);
    QTableView *table = _frame->table();
    for (int row = 0; row < _model->rowCount(); ++row) {
        for (int control : {int(defaultColumn), int(activeColumn)}) {
            if (QWidget *holder = table->indexWidget(_model->index(row, control)))
                holder->setEnabled(!loading);
        }
    }
}

// A given row must lie within the records, otherwise no dialog opens. Without a row the controller
// gets no record, and the dialog gets no term to start from.
QCoro::Task<> DesktopPaymentTermsContent::createOrUpdate(std::optional<int> row)
{
    using namespace payment_terms_local;
    std::optional<Json> existing;
    if (row) {
        if (*row < 0 || *row >= _controller->records().size())
            co_return;
        existing = _controller->records().at(*row);
    }
    // Copied, so the dialog lambda needs no `this` and a later setTermDialog() does not affect it.
    const TermDialog open = _dialog;
    RecordPageController::RecordDialog dialog = [open](std::optional<Json> record) {
        std::optional<PaymentTerm> term;
        if (record)
            term = PaymentTerm::fromJson(*record);
        return termAsJson(open(std::move(term)));
    };
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPaymentTermsContent::remove(int row)
{
    if (row < 0 || row >= _controller->records().size())
        co_return;
    // A copy rather than a reference, because the controller's list may change while the removal
    // is awaited.
    const Json record = _controller->records().at(row);
    const QString name = PaymentTerm::fromJson(record).value_or(PaymentTerm{}).name;
    // A term named Net 30 gives the question: Delete "Net 30"? A record that cannot be read takes
    // its name from a default-made term.
    const QString question = QStringLiteral("Delete \"") + name + QStringLiteral("\"?");
    auto removing = _controller->remove(record, *_ui, QStringLiteral("Delete payment term?"), question);
    co_await std::move(removing);
}

QCoro::Task<> DesktopPaymentTermsContent::setActive(int row, bool active)
{
    const std::optional<PaymentTerm> term = termAt(row);
    // An id that is missing or consists of blanks ends the call before anything is sent.
    const QString id = term ? term->id.value_or(QString()).trimmed() : QString();
    if (id.isEmpty())
        co_return;
    Json values = {{"active", active}};
    auto sending = _controller->directChange(paymentTermSetActivePath(), id, std::move(values));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPaymentTermsContent::setDefault(int row)
{
    const std::optional<PaymentTerm> term = termAt(row);
    const QString id = term ? term->id.value_or(QString()).trimmed() : QString();
    if (id.isEmpty())
        co_return;
    auto sending = _controller->directChange(paymentTermSetDefaultPath(), id);
    co_await std::move(sending);
}

} // namespace palvero
