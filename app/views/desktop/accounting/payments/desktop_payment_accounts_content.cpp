/*
 * Shows payment accounts as a table whose star, edit button and active switch are real widgets
 * laid over empty cells. The controller holds the records as JSON and the model turns them into
 * cell texts. After a model reset the page places new controls on the rows; on a change notice of
 * the controller it just brings their enabled state up to date. A click starts a coroutine that
 * looks the record up by row and hands a dialog or a direct change to the controller. The inactive
 * flag and the method set are read back through callbacks, so they must be stored before a reload
 * starts.
 */
#include "views/desktop/accounting/payments/desktop_payment_accounts_content.h"

#include "api/accounting/payment_endpoints.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"
#include "views/desktop/accounting/banking/banking_page_parts.h"
#include "views/desktop/accounting/payments/payment_account_dialog.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::PaymentAccount;
using mervane_shared::PaymentMethodType;

namespace payment_accounts_local {

// At this width the three fixed control columns take 3 x 84 = 252 pixels, which leaves at most 668
// for method, name and currency.
constexpr int kCardMinimumWidth = 920;
constexpr int kControlColumnWidth = 84;

// The task is taken by value, so it lives in this coroutine's frame until the dialog has answered.
// No account stays no record and is not turned into an empty one.
QCoro::Task<std::optional<Json>> accountAsJson(QCoro::Task<std::optional<PaymentAccount>> opening)
{
    const std::optional<PaymentAccount> account = co_await std::move(opening);
    if (!account)
        co_return std::nullopt;
    co_return account->toJson();
}

// An empty `cell` gives a column without text, used where a control covers the cell. A record that
// cannot be read is shown through a default-made account, so its row stays and row numbers keep
// matching the controller's records.
RecordColumn column(const char *header, std::function<QString(const PaymentAccount &)> cell)
{
    return {[text = QString::fromLatin1(header)] { return text; },
            [cell = std::move(cell)](const Json &record) {
                return cell ? cell(PaymentAccount::fromJson(record).value_or(PaymentAccount{})) : QString();
            }};
}

/// A control centred in its cell, over the row's own background.
QWidget *cellHolder(QWidget *control)
{
    // The holder, not the control, becomes the index widget. The layout makes it the control's
    // parent, which is why syncRowControls() looks for the control as a child.
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(control, 0, Qt::AlignCenter);
    return holder;
}

} // namespace payment_accounts_local

DesktopPaymentAccountsContent::DesktopPaymentAccountsContent(EngineContext &context, bool embedded, const QString &title,
                                                             std::optional<PaymentMethods> allowedMethods,
                                                             bool methodSelectable, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _title(title),
      _allowed(std::move(allowedMethods)),
      _methodSelectable(methodSelectable)
{
    using namespace payment_accounts_local;
    setObjectName(QStringLiteral("DesktopPaymentAccountsContent"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    // The callbacks read the members when they are called, so a changed flag or method set needs a
    // reload but no new controller.
    _controller = new RecordPageController(
        context.session(), context.api(), context.log(),
        paymentAccountPageParams(language, [this] { return _includeInactive; }, [this] { return _allowed; }), this);
    // These entries must keep the order of the Column enum, because controls are placed by its
    // numbers: `actionsColumn` is 4, the fifth entry here.
    _model = new RecordTableModel(*_controller,
                                  {column("Default", {}), column("Method", methodCell),
                                   column("Display", [](const PaymentAccount &a) { return a.displayName(); }),
                                   column("Currency", [](const PaymentAccount &a) { return textCell(Json(a.currency.value_or(QString()).toStdString())); }),
                                   column("Actions", {}), column("Active", {})},
                                  {}, this);
    RecordTableTexts texts{[this] { return _title; }, [] { return QStringLiteral("Add"); }, {}};
    _frame = new RecordTablePage(QStringLiteral("paymentAccounts"), *_controller, *_model, context.log(), std::move(texts));
    _frame->setMinimumTableWidth(kCardMinimumWidth);

    auto *extras = static_cast<QHBoxLayout *>(_frame->headerExtras()->layout());
    extras->addWidget(new QLabel(QStringLiteral("Show inactive")));
    _showInactive = new ToggleSwitch;
    _showInactive->setObjectName(QStringLiteral("paymentAccountsShowInactive"));
    extras->addWidget(_showInactive);
    extras->addSpacing(8);

    QTableView *table = _frame->table();
    // The frame's own edit-and-delete column gives way to this page's "Actions" before "Active".
    table->setColumnHidden(_model->actionsColumn(), true);
    // A view does not own its delegate, so the table is also its parent. An account without an
    // active value counts as inactive and is shaded; a row that cannot be read is not.
    table->setItemDelegate(new ShadedRowDelegate(
        [this](int row) {
            const std::optional<PaymentAccount> account = accountAt(row);
            return account && !account->active.value_or(false);
        },
        table));
    for (int control : {int(defaultColumn), int(actionsColumn), int(activeColumn)}) {
        table->horizontalHeader()->setSectionResizeMode(control, QHeaderView::Fixed);
        table->setColumnWidth(control, kControlColumnWidth);
    }
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    _dialog = [this](std::optional<PaymentAccount> existing, std::optional<PaymentMethodType> fixedMethod,
                     bool selectable) {
        return showPaymentAccountDialog(this, std::move(existing), fixedMethod, selectable);
    };
    connect(_showInactive, &ToggleSwitch::clicked, this, [this](bool checked) { setIncludeInactive(checked); });
    connect(_frame, &RecordTablePage::addRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("Add payment account")); });
    connect(_model, &QAbstractItemModel::modelReset, this, &DesktopPaymentAccountsContent::placeRowControls);
    connect(_controller, &ChangeNotifier::changed, this, &DesktopPaymentAccountsContent::syncRowControls);
    // Covers rows the model may already hold. It comes last because it uses the frame, the model
    // and the header switch.
    placeRowControls();
}

DesktopPaymentAccountsContent::~DesktopPaymentAccountsContent() = default;

void DesktopPaymentAccountsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Stays true after hiding, so a later change reloads the list even while the page is hidden.
    _started = true;
    _controller->setShown(true);
}

void DesktopPaymentAccountsContent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _controller->setShown(false);
}

QVariant DesktopPaymentAccountsContent::allowedMethodNames() const
{
    // An invalid QVariant stands for every method; a set that is present but empty gives an empty
    // list instead.
    if (!_allowed)
        return {};
    QStringList names;
    for (PaymentMethodType method : *_allowed)
        names.append(mervane_shared::valueName(method));
    return names;
}

void DesktopPaymentAccountsContent::setTitle(const QString &title)
{
    setParameters(title, _allowed);
}

void DesktopPaymentAccountsContent::setParameters(const QString &title, std::optional<PaymentMethods> allowedMethods)
{
    // A method set is handed as a new one each time, so it never counts as the one before:
    // only a page without a set (every method) keeps its list when its title stays.
    const bool changed = title != _title || allowedMethods || _allowed;
    // The old values are compared above, before they are overwritten here. The frame's title
    // callback and the controller's method callback then see the new ones.
    _title = title;
    _allowed = std::move(allowedMethods);
    _frame->applyTexts();
    if (changed)
        startReload();
}

void DesktopPaymentAccountsContent::setIncludeInactive(bool include)
{
    // Stored first, because syncRowControls() sets the header switch from this member and the
    // controller's parameters read it. A call that does not come from the switch therefore moves
    // the switch too.
    _includeInactive = include;
    syncRowControls();
    startReload();
}

void DesktopPaymentAccountsContent::startReload()
{
    // Before the first showing there is nothing to refresh: that showing loads.
    if (_started)
        fireAndForget(_controller->reload(), _context.log(), QStringLiteral("Payment accounts load"));
}

// Gives nothing for a row outside the records and for a record that cannot be read; the callers
// treat both alike.
std::optional<PaymentAccount> DesktopPaymentAccountsContent::accountAt(int row) const
{
    const QList<Json> &records = _controller->records();
    if (row < 0 || row >= records.size())
        return std::nullopt;
    return PaymentAccount::fromJson(records.at(row));
}

// Gives each row new widgets; setIndexWidget() hands them to the table, which deletes those they
// replace. The click handlers keep the row number, not the record, and look the record up when
// clicked, so the controls must follow the rows after a reset.
void DesktopPaymentAccountsContent::placeRowControls()
{
    using namespace payment_accounts_local;
    QTableView *table = _frame->table();
    for (int row = 0; row < _model->rowCount(); ++row) {
        const PaymentAccount account = accountAt(row).value_or(PaymentAccount{});
        const DefaultStar star = defaultStarOf(account, _controller->loading());
        QToolButton *starButton_ = starButton(QStringLiteral("paymentAccountsStar_%1").arg(row), star.filled, star.toolTip);
        connect(starButton_, &QToolButton::clicked, this,
                [this, row] { fireAndForget(setDefault(row), _context.log(), QStringLiteral("Default payment account")); });
        table->setIndexWidget(_model->index(row, defaultColumn), cellHolder(starButton_));

        auto *edit = new QToolButton;
        edit->setObjectName(QStringLiteral("paymentAccountsEdit_%1").arg(row));
        edit->setAutoRaise(true);
        setBankingButtonIcon(edit, LineIcon::edit, false);
        edit->setToolTip(QStringLiteral("Edit"));
        connect(edit, &QToolButton::clicked, this,
                [this, row] { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit payment account")); });
        table->setIndexWidget(_model->index(row, actionsColumn), cellHolder(edit));

        auto *active = new ToggleSwitch;
        active->setObjectName(QStringLiteral("paymentAccountsActive_%1").arg(row));
        active->setChecked(account.active.value_or(false));
        // The click has already flipped the switch, so `!checked` is the state before it: on an
        // active row `checked` is false, the switch goes back to true, and false is what gets
        // sent.
        connect(active, &ToggleSwitch::clicked, this, [this, active, row](bool checked) {
            // The row shows what the server holds once the list is back, not the click.
            const QSignalBlocker blocker(active);
            active->setChecked(!checked);
            fireAndForget(setActive(row, checked), _context.log(), QStringLiteral("Payment account active"));
        });
        table->setIndexWidget(_model->index(row, activeColumn), cellHolder(active));
    }
    syncRowControls();
}

// Creates nothing and skips cells without a widget. The star is decided per account by
// defaultStarOf(), while the edit button and the switch depend on loading alone.
void DesktopPaymentAccountsContent::syncRowControls()
{
    const bool loading = _controller->loading();
    _showInactive->setChecked(_includeInactive);
    _showInactive->setEnabled(!loading);
    QTableView *table = _frame->table();
    for (int row = 0; row < _model->rowCount(); ++row) {
        const PaymentAccount account = accountAt(row).value_or(PaymentAccount{});
        if (QWidget *star = table->indexWidget(_model->index(row, defaultColumn)))
            star->findChild<QToolButton *>()->setEnabled(defaultStarOf(account, loading).enabled);
        if (QWidget *edit = table->indexWidget(_model->index(row, actionsColumn)))
            edit->findChild<QToolButton *>()->setEnabled(!loading);
        if (QWidget *active = table->indexWidget(_model->index(row, activeColumn)))
            active->findChild<ToggleSwitch *>()->setEnabled(!loading);
    }
}

// The controller works in JSON and the dialog in PaymentAccount, so the lambda converts on the way
// in and accountAsJson() on the way out. Without a row the dialog starts a new account.
QCoro::Task<> DesktopPaymentAccountsContent::createOrUpdate(std::optional<int> row)
{
    using namespace payment_accounts_local;
    std::optional<Json> existing;
    if (row) {
        if (*row < 0 || *row >= _controller->records().size())
            co_return;
        // A copy, because the controller's list may be replaced while the dialog is open.
        existing = _controller->records().at(*row);
    }
    // Taken as copies now, so a later setParameters() or setAccountDialog() does not reach into an
    // edit that is already under way.
    const std::optional<PaymentMethodType> fixed = fixedMethodFor(_methodSelectable, _allowed);
    const bool selectable = _methodSelectable;
    const AccountDialog open = _dialog;
    RecordPageController::RecordDialog dialog = [open, fixed, selectable](std::optional<Json> record) {
        std::optional<PaymentAccount> account;
        if (record)
            account = PaymentAccount::fromJson(*record);
        return accountAsJson(open(std::move(account), fixed, selectable));
    };
    auto sending = _controller->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPaymentAccountsContent::setActive(int row, bool active)
{
    const std::optional<PaymentAccount> account = accountAt(row);
    // A missing account, a missing id and an id made of blanks all come out empty here, and then
    // nothing is sent.
    const QString id = account ? account->id.value_or(QString()).trimmed() : QString();
    if (id.isEmpty())
        co_return;
    Json values = {{"active", active}};
    auto sending = _controller->directChange(paymentAccountSetActivePath(), id, std::move(values));
    co_await std::move(sending);
}

QCoro::Task<> DesktopPaymentAccountsContent::setDefault(int row)
{
    const std::optional<PaymentAccount> account = accountAt(row);
    const QString id = account ? account->id.value_or(QString()).trimmed() : QString();
    if (id.isEmpty())
        co_return;
    // The id is enough here; unlike setActive(), no values go with it.
    auto sending = _controller->directChange(paymentAccountSetDefaultPath(), id);
    co_await std::move(sending);
}

} // namespace palvero
