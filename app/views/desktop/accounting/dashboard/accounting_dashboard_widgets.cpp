/*
 * Builds the widgets that fill the dashboard's panels from figures already loaded, and draws the
 * icons for its cards and buttons. Except for the sparkline, a builder returns a centred text when
 * its data is missing, otherwise a donut with legend or a scrolling column. The columns start in
 * scrollingList, whose layout then receives headings, compactLine rows and thin dividers. Apart
 * from the icon table nothing is kept between calls, so changed figures need a newly built widget.
 */
#include "views/desktop/accounting/dashboard/accounting_dashboard_widgets.h"

#include "toolkit/theme_roles.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_values.h"

#include "toolkit/elided_label.h"
#include "toolkit/lazy_row_list.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"

#include <QtCore/QHash>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace dashboard_widgets_local {

// Both texts are read as UTF-8, which the umlauts in the German literals need.
QString choose(bool german, const char *de, const char *en)
{
    return QString::fromUtf8(german ? de : en);
}

QLabel *centredText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("panelEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("styleRole", QStringLiteral("muted"));
    return label;
}

// The minimum height comes from the font the label has here: a font height of 16 gives 20. A
// smaller font set later, as compactLine does for its subtitle, does not lower it.
QLabel *elidedLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    const QFontMetrics metrics = label->fontMetrics();
    label->setFullText(text);
    label->setMinimumHeight(metrics.height() + 4);
    return label;
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A line that reacts to a click when it has a target.
class TapRow final : public QWidget {
public:
    // An empty callback is allowed and makes a plain line: no hand cursor, and clicks do nothing.
    TapRow(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap counts on release and inside the row, so a user can press, move off the row and
        // let go without triggering it.
        if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

// A scrolling list inside a panel; rows go into `rows`.
QScrollArea *scrollingList(QWidget *parent, QVBoxLayout *&rows)
{
    // With the content resizable and the horizontal bar off, rows get the width of the viewport.
    // Long titles are therefore cut by their elided labels instead of widening the list.
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("panelRows"));
    // The layout has to be on the content before setWidget below, since Qt does not show a scroll
    // area's content whose layout is added afterwards. The caller gets the layout through the
    // reference and fills it.
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

// The line is created without a parent; it gets one from the widget that owns the layout.
void addThinDivider(QVBoxLayout *rows)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setProperty("styleRole", QStringLiteral("divider"));
    rows->addWidget(line);
}

// Icon, title with an optional small subtitle below it, and a bold text at the end.
QWidget *compactLine(std::optional<LineIcon> icon, const QString &title, const QString &subtitle,
                     const QString &trailing, std::function<void()> onTap = {})
{
    // The row has no parent yet, so the caller must put it into a layout, which then takes
    // ownership.
    auto *row = new TapRow(std::move(onTap), nullptr);
    row->setObjectName(QStringLiteral("panelRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    if (icon) {
        auto *picture = new QLabel(row);
        picture->setObjectName(QStringLiteral("rowIcon"));
        // An 18 pixel icon in a 26 pixel column leaves 8 pixels of air and lines up the titles of
        // all rows with icons.
        picture->setFixedWidth(26);
        picture->setPixmap(lineIcon(*icon, themeColorsOf(row).onSurfaceVariant, 18).pixmap(18, 18));
        layout->addWidget(picture);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = elidedLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = elidedLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("rowSubtitle"));
        sub->setProperty("styleRole", QStringLiteral("muted"));
        QFont small = sub->font();
        // A 10 point font becomes 8.5 points.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        sub->setFont(small);
        texts->addWidget(sub);
    }
    // The texts take all spare width, which pushes the value to the right edge.
    layout->addLayout(texts, 1);
    if (!trailing.isEmpty()) {
        auto *end = boldLabel(trailing, row);
        end->setObjectName(QStringLiteral("rowValue"));
        layout->addWidget(end);
    }
    return row;
}

QWidget *listHeading(const QString &text)
{
    auto *label = boldLabel(text, nullptr);
    label->setObjectName(QStringLiteral("listHeading"));
    label->setContentsMargins(0, 6, 0, 2);
    return label;
}

// A circle of 10 by 10 in the segment's colour.
class LegendDot final : public QWidget {
public:
    // The fixed size keeps the dot round, because paintEvent fills whatever rectangle the widget
    // has.
    LegendDot(QColor color, QWidget *parent) : QWidget(parent), _color(std::move(color)) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

} // namespace dashboard_widgets_local

using namespace dashboard_widgets_local;

QList<DonutSegment> agingDonutSegments(const DashboardAgingTotals &totals, const QColor &errorColor, bool german)
{
    QList<DonutSegment> segments;
    // Written as a negated comparison so that a NaN total also ends up here, which a test for <= 0
    // would let through.
    if (!(totals.value("total") > 0))
        return segments;
    // The order of this table is the order of the ring segments and the legend lines. The keys
    // must match those in the totals; the labels are display text only.
    const struct {
        QString label;
        const char *key;
        QColor color;
    } buckets[] = {
        {choose(german, "Aktuell", "Current"), "current", QColor(0x4C, 0xAF, 0x50)},
        {QStringLiteral("1–30"), "1_30", QColor(0x8B, 0xC3, 0x4A)},
        {QStringLiteral("31–60"), "31_60", QColor(0xFF, 0x98, 0x00)},
        {QStringLiteral("61–90"), "61_90", QColor(0xFF, 0x57, 0x22)},
        {QStringLiteral("90+"), "90_plus", errorColor},
    };
    for (const auto &bucket : buckets) {
        const double amount = totals.value(bucket.key);
        // A ring cannot draw a negative or empty share, so credits and unused buckets are left
        // out. With current 100, 1_30 at -20 and a total of 80, one segment of 100 remains.
        if (amount > 0)
            segments.append(DonutSegment{bucket.label, amount, bucket.color});
    }
    return segments;
}

QWidget *buildAgingDonut(const DashboardAgingTotals &totals, const QString &emptyText, const ThemeColors &colors,
                         bool german, QWidget *parent)
{
    const double total = totals.value("total");
    // Tested here as well as in agingDonutSegments, because without a positive total the text must
    // replace the whole chart, not just the ring.
    if (!(total > 0))
        return centredText(emptyText, parent);
    auto *chart = new QWidget(parent);
    chart->setObjectName(QStringLiteral("agingDonut"));
    auto *ring = new AccountingDonutRing(chart);
    const QList<DonutSegment> segments = agingDonutSegments(totals, colors.error, german);
    // The centre shows the given total and not the sum of the segments. The two differ when a
    // bucket is negative and so has no segment.
    ring->setSegments(segments, accountingMoney(total));
    auto *legend = new QWidget(chart);
    legend->setObjectName(QStringLiteral("donutLegend"));
    auto *lines = new QVBoxLayout(legend);
    lines->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the loop keep the legend vertically centred beside the ring.
    lines->addStretch(1);
    for (const DonutSegment &segment : segments) {
        auto *line = new QHBoxLayout;
        line->addWidget(new LegendDot(segment.color, legend));
        auto *label = elidedLabel(segment.label, legend);
        label->setObjectName(QStringLiteral("legendLabel"));
        line->addWidget(label, 1);
        auto *amount = new QLabel(accountingMoney(segment.amount), legend);
        QFont semi = amount->font();
        semi.setWeight(QFont::DemiBold);
        amount->setFont(semi);
        line->addWidget(amount);
        lines->addLayout(line);
    }
    lines->addStretch(1);
    auto *row = new QHBoxLayout(chart);
    row->setContentsMargins(0, 0, 0, 0);
    // Ring and legend share the width 2 to 3: of 500 pixels, about 200 go to the ring, less the
    // spacing.
    row->addWidget(ring, 2);
    row->addWidget(legend, 3);
    return chart;
}

// Plots the net of each point in the order given. An empty list is passed on as an empty series,
// without a text in its place.
QWidget *buildCashSparkline(const QList<DashboardCashFlowPoint> &points, const QColor &color, QWidget *parent)
{
    auto *chart = new AccountingSparkline(parent);
    QList<double> values;
    values.reserve(points.size());
    for (const DashboardCashFlowPoint &point : points)
        values.append(point.net);
    chart->setSeries(std::move(values), color);
    return chart;
}

// Splits the rows by account type, sorts both groups by amount and lists up to five of each. Rows
// of another type are ignored. A group without rows keeps its heading, so the panel has the same
// structure whatever the data.
QWidget *buildTopCategories(const QList<Json> &plRows, bool german, QWidget *parent)
{
    if (plRows.isEmpty())
        return centredText(choose(german, "Keine Daten", "No data"), parent);
    QList<std::pair<double, Json>> revenue;
    QList<std::pair<double, Json>> expense;
    for (const Json &row : plRows) {
        const QString type = dashboardTextOf(row, "account_type");
        const double amount = accountingAmountOf(row, "net");
        if (type == u"revenue")
            revenue.append(std::pair(amount, row));
        else if (type == u"expense")
            expense.append(std::pair(-amount, row));
    }
    const auto largestFirst = [](const auto &a, const auto &b) { return a.first > b.first; };
    // A stable sort keeps accounts with equal amounts in the order they came, so the list does not
    // shuffle between rebuilds.
    std::stable_sort(revenue.begin(), revenue.end(), largestFirst);
    std::stable_sort(expense.begin(), expense.end(), largestFirst);

    QVBoxLayout *rows = nullptr;
    QScrollArea *list = scrollingList(parent, rows);
    list->setObjectName(QStringLiteral("topCategories"));
    const auto addRows = [rows](const QList<std::pair<double, Json>> &entries) {
        // The template argument is spelled out because 5 is an int and size() a qsizetype, from
        // which std::min could not deduce one type.
        for (qsizetype i = 0; i < std::min<qsizetype>(5, entries.size()); ++i) {
            const Json &row = entries[i].second;
            // The account number stands in when the name is missing or null, and a dash when both
            // are. Presence is tested before the key is read.
            const QString title = row.contains("account_name") && !row["account_name"].is_null()
                                      ? dashboardTextOf(row, "account_name")
                                  : row.contains("account_no") && !row["account_no"].is_null()
                                      ? dashboardTextOf(row, "account_no")
                                      : QStringLiteral("—");
            rows->addWidget(compactLine(std::nullopt, title, dashboardTextOf(row, "account_no"), accountingMoney(entries[i].first)));
        }
    };
    rows->addWidget(listHeading(choose(german, "Erträge", "Revenue")));
    addRows(revenue);
    addThinDivider(rows);
    rows->addWidget(listHeading(choose(german, "Aufwand", "Expenses")));
    addRows(expense);
    rows->addStretch(1);
    return list;
}

QWidget *buildVatSnapshotPanel(const std::optional<DashboardVatSnapshot> &vat, bool german, QWidget *parent)
{
    // A snapshot can exist without a period; it counts as no data, since the lines below depend on
    // the period.
    if (!vat || !vat->period)
        return centredText(choose(german, "Keine Daten", "No data"), parent);
    const mervane_shared::AccountingTaxPeriod &period = *vat->period;
    // The last arg call fills both dates at once. Type Q, year 2024 and number 3 give "Q 2024/3"
    // followed by the two dates in brackets.
    const QString periodText = QStringLiteral("%1 %2/%3 (%4–%5)")
                                   .arg(period.periodType)
                                   .arg(period.periodYear)
                                   .arg(period.periodNo)
                                   .arg(dashboardDateText(period.dateFrom), dashboardDateText(period.dateTo));
    // Trimming serves the emptiness test alone: a status of blanks becomes a dash, any other is
    // shown as stored.
    const QString status = vat->vatReturn && !vat->vatReturn->status.trimmed().isEmpty() ? vat->vatReturn->status
                                                                                         : QStringLiteral("—");
    QVBoxLayout *rows = nullptr;
    QScrollArea *list = scrollingList(parent, rows);
    list->setObjectName(QStringLiteral("vatSnapshot"));
    // The lines are built without parents and belong to the panel once the loop below adds them.
    // Only the direction "receivable" reads as a refund; every other value is labelled as payable.
    QWidget *const lines[] = {
        compactLine(LineIcon::calendarToday, choose(german, "Periode", "Period"), periodText, {}),
        compactLine(LineIcon::factCheck, QStringLiteral("Status"), status, accountingMoney(vat->netTax)),
        compactLine(LineIcon::upload, choose(german, "USt (Ausgang)", "Output VAT"), {},
                    accountingMoney(vat->outputTax)),
        compactLine(LineIcon::download, choose(german, "VSt (Eingang)", "Input VAT"), {},
                    accountingMoney(vat->inputTax)),
        compactLine(LineIcon::swapHoriz, choose(german, "Netto", "Net"),
                    vat->direction == u"receivable" ? choose(german, "Erstattung", "Receivable")
                                                    : choose(german, "Zahllast", "Payable"),
                    accountingMoney(vat->netTax)),
        compactLine(LineIcon::pendingActions, choose(german, "Offene UStVA", "Pending returns"), {},
                    QString::number(vat->pendingCount)),
    };
    for (QWidget *line : lines) {
        // Dividers go between lines, so the first line gets none.
        if (rows->count() > 0)
            addThinDivider(rows);
        rows->addWidget(line);
    }
    rows->addStretch(1);
    return list;
}

// Serves customers and suppliers alike: the keys say which fields hold the name and the document
// number. Rows appear in the order given and are not limited here, so the caller sorts and cuts
// the list.
QWidget *buildTopAgingRows(const QList<Json> &agingRows, const char *nameKey, const char *numberKey,
                           std::function<void(const Json &row)> onTapRow, bool german, QWidget *parent)
{
    if (agingRows.isEmpty())
        return centredText(choose(german, "Keine Daten", "No data"), parent);
    QVBoxLayout *rows = nullptr;
    QScrollArea *list = scrollingList(parent, rows);
    list->setObjectName(QStringLiteral("topAgingRows"));
    for (const Json &row : agingRows) {
        const QString name = dashboardTextOf(row, nameKey).trimmed();
        QStringList parts;
        if (const QString number = dashboardTextOf(row, numberKey).trimmed(); !number.isEmpty())
            parts << number;
        // Number and days are joined with a dot, as in "4711 · 12 Tage". A missing number or a row
        // not overdue drops its part, and with both gone the line has no subtitle.
        if (const qint64 days = dashboardDaysOverdue(row); days > 0)
            parts << QString::number(days) + choose(german, " Tage", " days");
        std::function<void()> tap;
        // Wrapped only if there is a callback, because a lambda around an empty one would count as
        // set and give the row a hand cursor. Callback and row are copied, since the click comes
        // long after this function has returned.
        if (onTapRow)
            tap = [onTapRow, row] { onTapRow(row); };
        if (rows->count() > 0)
            addThinDivider(rows);
        rows->addWidget(compactLine(std::nullopt, name.isEmpty() ? QStringLiteral("—") : name, parts.join(QStringLiteral(" · ")),
                                    accountingMoney(accountingAmountOf(row, "open_amount")), std::move(tap)));
    }
    rows->addStretch(1);
    return list;
}

QWidget *buildCashAccounts(const QList<DashboardCashAccount> &accounts, bool german, QWidget *parent)
{
    if (accounts.isEmpty())
        return centredText(choose(german, "Keine Konten", "No accounts"), parent);
    QVBoxLayout *rows = nullptr;
    QScrollArea *list = scrollingList(parent, rows);
    list->setObjectName(QStringLiteral("cashAccounts"));
    // LazyRowList keeps this function and calls it for lines as they are needed, after the
    // caller's list may be gone. It therefore holds its own copy of the accounts, which is cheap
    // because QList shares its data.
    const auto line = [accounts](int index, QWidget *rowParent) {
        const DashboardCashAccount &snapshot = accounts.at(index);
        QStringList parts;
        if (const QString currency = snapshot.account.currency.value_or(QString()).trimmed(); !currency.isEmpty())
            parts << currency;
        if (snapshot.lastTransaction) {
            const auto &transaction = *snapshot.lastTransaction;
            // The value date stands in when there is no booking date; with neither, the subtitle
            // has no date.
            const auto date = transaction.bookingDate ? transaction.bookingDate : transaction.valueDate;
            if (date)
                parts << dashboardDateText(date->date());
        }
        // An unknown balance is shown as a dash, while a balance of zero is an amount and shown as
        // one.
        const std::optional<double> balance = snapshot.runningBalance();
        auto *row = new QWidget(rowParent);
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The first line has no divider and is thus a little shorter; the stretch at the end fills
        // the difference up to the common height.
        if (index > 0)
            addThinDivider(layout);
        layout->addWidget(compactLine(std::nullopt, snapshot.account.displayName(), parts.join(QStringLiteral(" · ")),
                                      balance ? accountingMoney(*balance) : QStringLiteral("—")));
        layout->addStretch(1);
        return row;
    };
    // Only the lines in view exist: an account list of hundreds costs what a panel shows. All
    // lines are as tall as one with a divider and a subtitle.
    QWidget *content = rows->parentWidget();
    // A throwaway line that is measured for the common height. It is a child of the content so
    // that it inherits the same font and style as the real lines.
    auto *sample = new QWidget(content);
    auto *sampleLayout = new QVBoxLayout(sample);
    sampleLayout->setContentsMargins(0, 0, 0, 0);
    sampleLayout->setSpacing(0);
    addThinDivider(sampleLayout);
    sampleLayout->addWidget(compactLine(std::nullopt, QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")));
    // Style rules can change fonts and margins, and they take effect on polishing, which otherwise
    // waits until a widget is shown. Without this the size hint could be that of the unstyled
    // line. Nested labels need it too, hence the loop over all descendants.
    sample->ensurePolished();
    for (QWidget *part : sample->findChildren<QWidget *>())
        part->ensurePolished();
    const int height = sample->sizeHint().height();
    // Deleted at once, as a child left in the content would remain part of the panel.
    delete sample;
    rows->addWidget(new LazyRowList(int(accounts.size()), height, line, content));
    rows->addStretch(1);
    return list;
}

QPixmap accountingDashboardPicture(const QString &icon, const QColor &color, int size)
{
    // Built on the first call and shared by all later ones. The names are those of the widget
    // registry and the quick actions; a new name needs an entry here.
    static const QHash<QString, LineIcon> icons = {
        {QStringLiteral("trending_up"), LineIcon::trendingUp},
        {QStringLiteral("trending_down"), LineIcon::trendingDown},
        {QStringLiteral("show_chart"), LineIcon::showChart},
        {QStringLiteral("wallet"), LineIcon::wallet},
        {QStringLiteral("receipt_long"), LineIcon::receiptLong},
        {QStringLiteral("request_quote"), LineIcon::requestQuote},
        {QStringLiteral("fact_check"), LineIcon::factCheck},
        {QStringLiteral("account_balance"), LineIcon::accountBalance},
        {QStringLiteral("donut_large"), LineIcon::donutLarge},
        {QStringLiteral("receipt"), LineIcon::receipt},
        {QStringLiteral("category"), LineIcon::category},
        {QStringLiteral("warning"), LineIcon::warning},
        {QStringLiteral("bolt"), LineIcon::bolt},
        {QStringLiteral("description"), LineIcon::pdfDocument},
        {QStringLiteral("cart"), LineIcon::shoppingCartCheckout},
        {QStringLiteral("assessment"), LineIcon::assessment},
        {QStringLiteral("waterfall"), LineIcon::waterfallChart},
    };
    // An unknown name falls back to a circle, so a missing entry shows up as a wrong picture and
    // not as an empty one.
    return lineIcon(icons.value(icon, LineIcon::circle), color, size).pixmap(size, size);
}

} // namespace palvero
