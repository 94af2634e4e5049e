/*
 * Shows the accounting dashboard page: a header with range, refresh and customise controls, a flow
 * of small cards, alerts for overdue sums and a flow of large panels. The view model holds the
 * figures and its change signal leads to sync, which updates the fixed parts and then calls
 * rebuild. Rebuild throws away all cards and panels and makes them anew from the two id lists,
 * which come from the stored preferences. A drop changes one of these lists, rebuilds and saves
 * it. Rebuilding can be refused by _hold, which the dashboard items share.
 */
#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"

#include "api/api.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon_button.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_customize_dialog.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_widgets.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace palvero {

namespace dashboard_page_local {

using Group = AccountingDashboardWidgetGroup;
constexpr int kGap = kAccountingDashboardGap;
// The green for good figures; it does not come from the theme, unlike the error colour used as its
// counterpart.
const QColor kPositive(0x4C, 0xAF, 0x50);

// Creates one alert and returns its two labels through the references, so that sync can fill them
// later. The button may be null; otherwise the card's layout takes it over.
QWidget *alertCard(const QString &name, QLabel *&title, QLabel *&text, QPushButton *button)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("alertIcon"));
    icon->setPixmap(accountingDashboardPicture(QStringLiteral("warning"), themeColorsOf(card).onSurfaceVariant, 22));
    title = new QLabel(card);
    title->setObjectName(QStringLiteral("alertTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    text = new QLabel(card);
    text->setObjectName(QStringLiteral("alertText"));
    text->setProperty("styleRole", QStringLiteral("muted"));
    auto *texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(text);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    if (button)
        layout->addWidget(button);
    return card;
}

} // namespace dashboard_page_local

using namespace dashboard_page_local;

// Many children start without a parent and get one when they are put into a layout below. Members
// are initialised in the order of their declaration, so _kpiArea and _panelArea have to be
// declared before the flows built on them. The model receives the language as a function, which
// lets it ask again after a switch. Until the preferences are read, the default id lists apply.
DesktopAccountingDashboardContent::DesktopAccountingDashboardContent(EngineContext &context,
                                                                     AccountingDashboardLinks links, QWidget *parent,
                                                                     std::chrono::milliseconds longPress)
    : QWidget(parent), _context(context), _links(std::move(links)), _longPress(longPress),
      _model(new AccountingDashboardViewModel(context.api(), context.session(), context.clock(), context.log(),
                                              [&context] { return salesIsGerman(context.localizations()); }, this)),
      _smallOrder(accountingDashboardDefaults(Group::small)), _largeOrder(accountingDashboardDefaults(Group::large)),
      _scroll(new QScrollArea(this)), _title(new QLabel), _range(new QComboBox), _refresh(new QToolButton),
      _customize(new QToolButton), _kpiArea(new QWidget), _kpiFlow(new FlowLayout(_kpiArea, kGap, kGap)),
      _error(new QLabel), _openReport(new QPushButton), _panelArea(new QWidget),
      _panelFlow(new FlowLayout(_panelArea, kGap, kGap)), _spinner(new Spinner(nullptr, 28))
{
    setObjectName(QStringLiteral("DesktopAccountingDashboardContent"));
    setProperty("identityKey", QStringLiteral("accounting.dashboard"));
    _title->setObjectName(QStringLiteral("dashboardTitle"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _range->setObjectName(QStringLiteral("dashboardRange"));
    // The same texts in both languages.
    _range->addItem(QStringLiteral("Letzte 30 Tage"), int(DashboardRangePreset::last30Days));
    _range->addItem(QStringLiteral("Letzte 90 Tage"), int(DashboardRangePreset::last90Days));
    _range->addItem(QStringLiteral("Seit Jahresbeginn"), int(DashboardRangePreset::ytd));
    _refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _customize->setObjectName(QStringLiteral("dashboardCustomize"));
    setLineIcon(_customize, LineIcon::settings);
    _kpiArea->setObjectName(QStringLiteral("dashboardKpis"));
    _panelArea->setObjectName(QStringLiteral("dashboardPanels"));
    _error->setObjectName(QStringLiteral("dashboardError"));
    _error->setWordWrap(true);
    _error->setMargin(12);
    _openReport->setObjectName(QStringLiteral("openAgedReceivables"));
    _openReport->setFlat(true);
    // The alerts must exist before the page layout below adds them and before the first sync
    // writes to their labels.
    _receivablesAlert = alertCard(QStringLiteral("dashboardReceivablesAlert"), _receivablesAlertTitle,
                                  _receivablesAlertText, _openReport);
    _payablesAlert = alertCard(QStringLiteral("dashboardPayablesAlert"), _payablesAlertTitle, _payablesAlertText,
                               nullptr);
    _spinner->setObjectName(QStringLiteral("dashboardSpinner"));

    auto *page = new QWidget;
    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_range);
    header->addWidget(_refresh);
    header->addWidget(_customize);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    pageLayout->setSpacing(12);
    pageLayout->addLayout(header);
    pageLayout->addWidget(_kpiArea);
    pageLayout->addWidget(_error);
    pageLayout->addWidget(_receivablesAlert);
    pageLayout->addWidget(_payablesAlert);
    pageLayout->addWidget(_panelArea);
    pageLayout->addWidget(_spinner, 0, Qt::AlignHCenter);
    pageLayout->addStretch(1);
    // The page follows the width of the viewport, so cards and panels wrap into more rows and
    // scrolling is vertical only.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);

    // The activated signal comes from user choices alone. The index set by sync therefore does not
    // return here and start another load.
    connect(_range, &QComboBox::activated, this, [this](int index) {
        _model->setPreset(DashboardRangePreset(_range->itemData(index).toInt()));
    });
    connect(_refresh, &QToolButton::clicked, _model, &AccountingDashboardViewModel::reloadLater);
    connect(_customize, &QToolButton::clicked, this, [this] {
        // Passing this page as the anchor ties the dialog to it. The click handler cannot wait for
        // the dialog, so a failure goes to the log.
        fireAndForget(showAccountingDashboardCustomizeDialog(_context, this), _context.log(),
                      QStringLiteral("Accounting dashboard not customised"));
    });
    connect(_openReport, &QPushButton::clicked, this, [this] {
        // The links are optional; without a handler the button does nothing.
        if (_links.onOpenItem)
            _links.onOpenItem(AccountingNavItem::agedReceivables);
    });
    // Another place, such as the customise dialog, can change the stored lists, so they are read
    // again whenever the preferences report a change.
    connect(&AccountingDashboardPrefs::of(_context).revision(), &ChangeNotifier::changed, this, [this] {
        fireAndForget(loadDashboardPrefs(), _context.log(), QStringLiteral("Accounting dashboard preferences not loaded"));
    });
    connect(_model, &ChangeNotifier::changed, this, &DesktopAccountingDashboardContent::sync);
    // The fixed texts are set in sync and the others during its rebuild, so a language switch
    // needs nothing beyond this call.
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this, &DesktopAccountingDashboardContent::sync);

    // Reading may finish later, so sync fills the page right away with the default lists. When the
    // stored ones arrive, loadDashboardPrefs rebuilds.
    fireAndForget(loadDashboardPrefs(), _context.log(), QStringLiteral("Accounting dashboard preferences not loaded"));
    sync();
}

DesktopAccountingDashboardContent::~DesktopAccountingDashboardContent() = default;

bool DesktopAccountingDashboardContent::german() const
{
    return salesIsGerman(_context.localizations());
}

QString DesktopAccountingDashboardContent::text(const char *german, const char *english) const
{
    // The parameter hides the method of the same name, hence the explicit this.
    return QString::fromUtf8(this->german() ? german : english);
}

QString DesktopAccountingDashboardContent::rangeText() const
{
    const auto [start, end] = _model->effectiveRange();
    return dashboardDateText(start) + QStringLiteral(" → ") + dashboardDateText(end);
}

// Reads both lists, then replaces both orders together, so no rebuild in between can show a new
// small list beside an old large one.
QCoro::Task<> DesktopAccountingDashboardContent::loadDashboardPrefs()
{
    // The page can be destroyed while a read is pending. The guard is asked after each wait,
    // before any member is touched; the preferences live in the coroutine itself and stay usable.
    Mounted mounted(this);
    AccountingDashboardPrefs prefs = AccountingDashboardPrefs::of(_context);
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    if (!mounted)
        co_return;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!mounted)
        co_return;
    // A list never stored arrives as an empty optional, which is not the same as a stored list
    // without entries.
    _smallOrder = accountingDashboardEnabledIds(small, Group::small);
    _largeOrder = accountingDashboardEnabledIds(large, Group::large);
    rebuild();
}

// Brings the whole page in line with the model and the language. It may run at any time and as
// often as needed, since it sets every state anew and adds nothing to the earlier one.
void DesktopAccountingDashboardContent::sync()
{
    const ThemeColors colors = themeColorsOf(this);
    const AccountingDashboardViewModel &model = *_model;
    _title->setText(_context.localizations().accountingItemTitle(QStringLiteral("dashboard")));
    _refresh->setToolTip(text("Aktualisieren", "Refresh"));
    _customize->setToolTip(text("Dashboard anpassen", "Customize dashboard"));
    // Finds the entry by the preset stored as its data, so the order of the entries does not
    // matter. An unlisted preset gives -1 and leaves the box without a selection.
    _range->setCurrentIndex(_range->findData(int(model.preset())));
    // Range and refresh are locked during a load, so the user cannot start a second one from here.
    _range->setEnabled(!model.loading());
    _refresh->setEnabled(!model.loading());

    _error->setVisible(model.error().has_value());
    _error->setText(model.error().value_or(QString()));
    // Background and text colour fall back together: a container text colour on the plain error
    // colour might not be readable.
    const QColor errorBack = colors.errorContainer.isValid() ? colors.errorContainer : colors.error;
    const QColor errorText = colors.errorContainer.isValid() ? colors.onErrorContainer : colors.onError;
    _error->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; }")
                              .arg(errorBack.name(), errorText.name()));

    const double receivablesOverdue = model.receivables().totals.overdueSum();
    const double payablesOverdue = model.payables().totals.overdueSum();
    const QString overdueLabel = text("Summe überfällig", "Total overdue") + QStringLiteral(": ");
    // Both conditions count: before the first successful load the sums say nothing, and a sum of
    // zero is no reason for an alert.
    _receivablesAlert->setVisible(model.hasFigures() && receivablesOverdue > 0);
    _receivablesAlertTitle->setText(text("Überfällige Forderungen", "Overdue receivables"));
    _receivablesAlertText->setText(overdueLabel + accountingMoney(receivablesOverdue));
    _openReport->setText(text("Report öffnen", "Open report"));
    _payablesAlert->setVisible(model.hasFigures() && payablesOverdue > 0);
    _payablesAlertTitle->setText(text("Überfällige Verbindlichkeiten", "Overdue payables"));
    _payablesAlertText->setText(overdueLabel + accountingMoney(payablesOverdue));
    _spinner->setVisible(model.loading());
    // Comes last and on each sync, because cards and panels copy their figures when built and do
    // not follow the model themselves.
    rebuild();
}

// Every new card and panel has to pass through here. It connects the item with _hold, the same
// state that rebuild asks for admission, and hands over rebuild as the callback.
void DesktopAccountingDashboardContent::hold(PlantrailDashboardItem *item)
{
    holdModuleDashboardItem(item, this, _hold, [this] { rebuild(); });
}

void DesktopAccountingDashboardContent::rebuild()
{
    // Asked before anything is cleared, so a refused rebuild leaves the present items whole. The
    // id lists and the model keep the new state for the next one.
    if (!_hold.admit())
        return;
    // The old items go away here, so no pointer to a card or panel may be kept across a rebuild.
    clearModuleDashboardFlow(_kpiFlow);
    clearModuleDashboardFlow(_panelFlow);
    // The const view keeps the loop from detaching the shared list. An id that yields no widget,
    // because it is unknown or belongs to the other group, is skipped.
    for (const QString &id : std::as_const(_smallOrder))
        if (QWidget *card = buildCard(id))
            _kpiFlow->addWidget(card);
    for (const QString &id : std::as_const(_largeOrder))
        if (QWidget *panel = buildPanel(id))
            _panelFlow->addWidget(panel);
    // New panels have no size of their own yet, so they are laid out right after being added.
    layoutPanels();
}

void DesktopAccountingDashboardContent::layoutPanels()
{
    layoutModuleDashboardPanels(_panelFlow, _panelArea, accountingDashboardPanelWidth(_panelArea->width()),
                                kAccountingDashboardPanelHeight);
}

void DesktopAccountingDashboardContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Waits for the next turn of the event loop, when the scroll area and page have taken their
    // new size; the panel width is derived from the width of _panelArea. With this as the context,
    // the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &DesktopAccountingDashboardContent::layoutPanels);
}

// Builds one small card: first its value, subtitle and accent colour by id, then the widgets. An
// id unknown to the registry or from the large group gives null, which rebuild skips. The accent
// colours the icon in the title row, not the value.
QWidget *DesktopAccountingDashboardContent::buildCard(const QString &id)
{
    const AccountingDashboardWidgetDef *def = accountingDashboardWidget(id);
    if (!def || def->group != Group::small)
        return nullptr;
    const ThemeColors colors = themeColorsOf(this);
    const AccountingDashboardViewModel &model = *_model;
    // Not every theme has a tertiary colour; the secondary one replaces it.
    const QColor tertiary = colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    QString value;
    QString subtitle;
    QColor accent = colors.primary;
    if (id == u"kpi_revenue") {
        value = accountingMoney(model.revenue());
        subtitle = rangeText();
    } else if (id == u"kpi_expense") {
        value = accountingMoney(model.expense());
        subtitle = rangeText();
        accent = colors.error;
    } else if (id == u"kpi_net_profit") {
        value = accountingMoney(model.netProfit());
        subtitle = rangeText();
        // Zero counts as good: a profit of 0 is green, and -0.01 takes the error colour.
        accent = model.netProfit() >= 0 ? kPositive : colors.error;
    } else if (id == u"kpi_cash_net") {
        value = accountingMoney(model.cashNet());
        subtitle = QStringLiteral("In: ") + accountingMoney(model.cashIn()) + QStringLiteral(" · Out: ") +
                   accountingMoney(model.cashOut());
        accent = model.cashNet() >= 0 ? kPositive : colors.error;
    } else if (id == u"kpi_aged_receivables") {
        value = accountingMoney(model.receivables().totals.value("total"));
        subtitle = text("Offene Forderungen", "Open receivables");
        accent = tertiary;
    } else if (id == u"kpi_aged_payables") {
        value = accountingMoney(model.payables().totals.value("total"));
        subtitle = text("Offene Rechnungen", "Open payables");
        accent = colors.secondary;
    } else if (id == u"kpi_open_reconciliations") {
        value = QString::number(model.openReconciliations());
        subtitle = text("Offene Perioden", "Open periods");
        // Here a low number is good: 0 open periods is green, 1 or more takes the error colour.
        accent = model.openReconciliations() < 1 ? kPositive : colors.error;
    } else if (id == u"kpi_vat_period") {
        // Without a snapshot, value and subtitle each have their own replacement, even when other
        // figures are loaded.
        value = model.vat() ? accountingMoney(model.vat()->netTax) : QStringLiteral("—");
        subtitle = model.vat() ? model.vat()->kpiSubtitle(german()) : text("Keine Daten", "No data");
    }
    // Figures that were never read are no amounts: a failed first load must not look like zero.
    if (!model.hasFigures())
        value = QStringLiteral("—");

    auto *card = new PlantrailDashboardItem(id, _longPress, _kpiArea);
    card->setProperty("identityKey", QStringLiteral("acc_kpi:") + id);
    card->setFixedSize(kCardWidth, kCardHeight);
    QWidget *titleRow = moduleDashboardCardTitleRow(card, accountingDashboardPicture(def->icon, accent),
                                                    def->title(german()),
                                                    text("Zum Sortieren ziehen", "Drag to reorder"));
    // The value and the subtitle take long presses too: only the handle starts a drag.
    auto *body = new PlantrailPressSink(card);
    body->setObjectName(QStringLiteral("cardBody"));
    auto *valueLabel = new QLabel(value, body);
    valueLabel->setObjectName(QStringLiteral("cardValue"));
    QFont big = valueLabel->font();
    // A 10 point font becomes 19 points.
    big.setPointSizeF(big.pointSizeF() * 1.9);
    big.setBold(true);
    valueLabel->setFont(big);
    auto *subtitleLabel = moduleDashboardCutLabel(subtitle, body);
    subtitleLabel->setObjectName(QStringLiteral("cardSubtitle"));
    subtitleLabel->setProperty("styleRole", QStringLiteral("muted"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addStretch(1);
    bodyLayout->addWidget(valueLabel);
    bodyLayout->addWidget(subtitleLabel);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(titleRow);
    layout->addWidget(body, 1);
    // Created after the title row and body, so it lies above them; the card owns it. During a
    // reload the earlier figures stay in place beneath it.
    if (model.loading())
        new PlantrailLoadingLayer(card);
    hold(card);
    // The flag names the flow the card belongs to, since dropped serves both cards and panels.
    connect(card, &PlantrailDashboardItem::dropped, this, [this, card](const QPoint &at) { dropped(card, true, at); });
    return card;
}

QWidget *DesktopAccountingDashboardContent::buildQuickActions(QWidget *parent)
{
    auto *buttons = new QWidget(parent);
    buttons->setObjectName(QStringLiteral("quickActions"));
    auto *flow = new FlowLayout(buttons, kGap, kGap);
    const struct {
        AccountingNavItem item;
        const char *icon;
    } actions[] = {
        {AccountingNavItem::invoices, "description"}, {AccountingNavItem::expenses, "cart"},
        {AccountingNavItem::bankTransactions, "account_balance"}, {AccountingNavItem::profitLoss, "assessment"},
        {AccountingNavItem::cashFlow, "waterfall"},  {AccountingNavItem::vatReturns, "receipt"},
    };
    const ThemeColors colors = themeColorsOf(this);
    bool first = true;
    // The first action is the highlighted one and takes the primary colours, so changing the order
    // of the table also moves the highlight.
    for (const auto &action : actions) {
        const QString key = accountingNavKey(action.item);
        auto *button = new QPushButton(_context.localizations().accountingItemTitle(key), buttons);
        button->setObjectName(QStringLiteral("quick_") + key);
        const QColor back = first ? colors.primary : colors.secondaryContainer;
        const QColor fore = first ? colors.onPrimary : colors.onSecondaryContainer;
        // The icon is drawn in a fixed colour and does not follow the style sheet, so it gets the
        // text colour directly, or the button's palette colour if the theme has none.
        button->setIcon(QIcon(accountingDashboardPicture(QString::fromLatin1(action.icon),
                                                         fore.isValid() ? fore : button->palette().color(QPalette::ButtonText))));
        // Styled only when both colours are known. With one missing, the button keeps its native
        // look instead of pairing a theme colour with an unrelated one.
        if (back.isValid() && fore.isValid())
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                 "border-radius: 16px; padding: 6px 14px; }")
                                      .arg(back.name(), fore.name()));
        first = false;
        // Copied for the handler, because action refers to a local table that is gone by the time
        // of a click.
        const AccountingNavItem item = action.item;
        connect(button, &QPushButton::clicked, this, [this, item] {
            if (_links.onOpenItem)
                _links.onOpenItem(item);
        });
        flow->addWidget(button);
    }
    return buttons;
}

// Builds one large panel: the shared frame first, then the content chosen by id. An id unknown to
// the registry or from the small group gives null. A new large id needs its own branch below, as
// child stays null without one.
QWidget *DesktopAccountingDashboardContent::buildPanel(const QString &id)
{
    const AccountingDashboardWidgetDef *def = accountingDashboardWidget(id);
    if (!def || def->group != Group::large)
        return nullptr;
    const ThemeColors colors = themeColorsOf(this);
    const AccountingDashboardViewModel &model = *_model;
    const bool de = german();

    auto *panel = new PlantrailDashboardItem(id, _longPress, _panelArea);
    panel->setProperty("identityKey", QStringLiteral("acc_panel:") + id);
    const ModuleDashboardPanelFrame frame =
        moduleDashboardPanelFrame(panel, def->title(de), text("Zum Sortieren ziehen", "Drag to reorder"));
    QWidget *content = frame.content;

    bool busy = model.loading();
    QWidget *child = nullptr;
    // Builders would present figures never read as real ones, such as an aging panel claiming that
    // nothing is open. The quick actions need no figures and are exempt.
    if (!model.hasFigures() && id != u"panel_quick_actions") {
        auto *none = new QLabel(text("Keine Daten", "No data"), content);
        none->setObjectName(QStringLiteral("panelNoData"));
        none->setAlignment(Qt::AlignCenter);
        none->setProperty("styleRole", QStringLiteral("muted"));
        child = none;
    } else if (id == u"panel_cash_trend") {
        // The line takes its colour from the net over the whole range, by the same rule as the
        // cash card, so the two agree.
        child = buildCashSparkline(model.cashPoints(), model.cashNet() >= 0 ? kPositive : colors.error, content);
    } else if (id == u"panel_receivables_aging") {
        child = buildAgingDonut(model.receivables().totals, text("Keine offenen Forderungen", "No open receivables"),
                                colors, de, content);
    } else if (id == u"panel_payables_aging") {
        child = buildAgingDonut(model.payables().totals,
                                text("Keine offenen Verbindlichkeiten", "No open payables"), colors, de, content);
    } else if (id == u"panel_cash_positions") {
        child = buildCashAccounts(model.cashAccounts(), de, content);
    } else if (id == u"panel_vat_snapshot") {
        child = buildVatSnapshotPanel(model.vat(), de, content);
    } else if (id == u"panel_top_categories") {
        child = buildTopCategories(model.plRows(), de, content);
    } else if (id == u"panel_top_overdue_receivables") {
        // Cutting the list down to the overdue rows to show happens before the builder, which
        // prints all it is given.
        child = buildTopAgingRows(
            dashboardTopOverdue(model.receivables().rows), "customer_name", "invoice_number",
            [this](const Json &row) {
                // The row finds its invoice through a search for the number. With a blank number
                // there is nothing to search for, so the tap does nothing.
                const QString number = dashboardTextOf(row, "invoice_number").trimmed();
                if (!number.isEmpty() && _links.onOpenInvoicesWithSearch)
                    _links.onOpenInvoicesWithSearch(number);
            },
            de, content);
    } else if (id == u"panel_top_overdue_payables") {
        child = buildTopAgingRows(
            dashboardTopOverdue(model.payables().rows), "supplier_name", "document_number",
            [this](const Json &row) {
                // The number alone decides whether the tap acts; the document type is passed along
                // with it and may be empty.
                const QString number = dashboardTextOf(row, "document_number").trimmed();
                if (!number.isEmpty() && _links.onOpenPurchaseDocWithSearch)
                    _links.onOpenPurchaseDocWithSearch(dashboardTextOf(row, "doc_type").trimmed(), number);
            },
            de, content);
    } else if (id == u"panel_quick_actions") {
        // The buttons do not depend on the load, so this panel is never shown as busy and stays
        // usable meanwhile.
        busy = false;
        child = buildQuickActions(content);
    }
    frame.contentLayout->addWidget(child, 1);
    finishModuleDashboardPanel(panel, frame, busy);
    hold(panel);
    connect(panel, &PlantrailDashboardItem::dropped, this, [this, panel](const QPoint &at) { dropped(panel, false, at); });
    return panel;
}

// Turns the drop position into two places, from and to, within the flow the item belongs to. Both
// outcomes are deferred to the next turn of the event loop: they end in a rebuild, which removes
// the very item whose signal is still being handled.
void DesktopAccountingDashboardContent::dropped(QWidget *item, bool small, const QPoint &globalPos)
{
    const auto places = moduleDashboardDropMove(small ? _kpiFlow : _panelFlow, small ? _kpiArea : _panelArea, item,
                                              globalPos);
    if (!places) {
        // The drop hit no valid place. The order is unchanged, and the rebuild puts the items back
        // where they were.
        QTimer::singleShot(0, this, &DesktopAccountingDashboardContent::rebuild);
        return;
    }
    // The places are copied into the function, since the local result is gone when it runs.
    QTimer::singleShot(0, this, [this, places, small] {
        if (small)
            reorderSmall(places->first, places->second);
        else
            reorderLarge(places->first, places->second);
    });
}

void DesktopAccountingDashboardContent::reorderSmall(int from, int to)
{
    reorder(Group::small, from, to);
}

void DesktopAccountingDashboardContent::reorderLarge(int from, int to)
{
    reorder(Group::large, from, to);
}

// Applies a move to one of the two id lists, shows it and then saves it. The positions refer to
// that list, and equal positions end here without a rebuild or a save.
void DesktopAccountingDashboardContent::reorder(AccountingDashboardWidgetGroup group, int from, int to)
{
    if (from == to)
        return;
    const bool small = group == Group::small;
    // A reference to the member, so the assignment below changes the list that rebuild reads.
    QStringList &order = small ? _smallOrder : _largeOrder;
    order = accountingDashboardMoved(order, from, to);
    // The new order is shown before saving, so the user does not wait for the storage. If saving
    // fails, the failure is logged and the page keeps the new order for now.
    rebuild();
    AccountingDashboardPrefs prefs = AccountingDashboardPrefs::of(_context);
    fireAndForget(small ? prefs.saveSmallEnabledWidgetIdsSilent(order) : prefs.saveLargeEnabledWidgetIdsSilent(order),
                  _context.log(), QStringLiteral("Accounting dashboard order not saved"));
}

} // namespace palvero
