/*
 * Lets the user choose a period and a currency, runs the OSS report and draws the JSON that comes
 * back. The controls write to OssReportState, and its changed signal runs sync. That method
 * refreshes the controls and picks one of three pages: spinner, empty text or report. A finished
 * report is drawn by showReport, which builds its column anew each time.
 */
#include "views/desktop/accounting/taxes/oss_report_view.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/taxes/oss_report_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {


// Page indexes in _content; they must match the order in which the constructor adds the pages.
enum OssPage { ossBusyPage, ossEmptyPage, ossReportPage };

// Only a missing key reads as "0", so a body without total_tax shows "0 EUR" while EUR is chosen.
// A value that is present, even null, is left to figureText.
QString ossFigure(const Json &report, const char *key)
{
    const auto it = report.find(key);
    return it == report.end() ? QStringLiteral("0") : vat_taxes::figureText(*it);
}

// A missing member becomes an empty object, so the breakdown functions still get an object to
// read. The result is a copy, not a reference into the report.
Json ossMember(const Json &report, const char *key)
{
    const auto it = report.find(key);
    return it == report.end() ? Json::object() : *it;
}

} // namespace

// The layout _reportColumn is created on _report, so _report has to stay declared before it in the
// class: members are initialised in the order of declaration.
OssReportView::OssReportView(EngineContext &context, const QString &title, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _state(new OssReportState(context.session(), context.api(), vatLanguage(context), context.clock().today(), this)),
      _currency(new QComboBox),
      _start(vatIconTextButton(QStringLiteral("ossReportStart"), LineIcon::calendarToday, QStringLiteral("outlined"))),
      _end(vatIconTextButton(QStringLiteral("ossReportEnd"), LineIcon::calendarToday, QStringLiteral("outlined"))),
      _run(vatIconTextButton(QStringLiteral("ossReportRun"), LineIcon::play, QStringLiteral("filled"))),
      _error(new QLabel),
      _content(new QStackedWidget),
      _report(new QWidget),
      _reportColumn(new QVBoxLayout(_report))
{
    setObjectName(QStringLiteral("ossReportView"));
    const RecordLanguage &language = _state->language();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(vatHeading(QStringLiteral("ossReportTitle"), title));
    header->addStretch(1);
    _currency->setObjectName(QStringLiteral("ossReportCurrency"));
    _currency->addItem(QStringLiteral("EUR"));
    header->addWidget(_currency);
    header->addWidget(_start);
    header->addWidget(_end);
    _run->setText(language.pick(QStringLiteral("Generieren"), QStringLiteral("Generate")));
    header->addWidget(_run);
    root->addLayout(header);

    _error->setObjectName(QStringLiteral("ossReportError"));
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paintAsError(_error);
    root->addWidget(_error);

    auto *busyPage = new QWidget;
    auto *spinner = new Spinner(busyPage);
    spinner->setObjectName(QStringLiteral("ossReportLoading"));
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _content->addWidget(busyPage);
    auto *empty = new QLabel(language.pick(QStringLiteral("Noch kein Bericht"), QStringLiteral("No report yet")));
    empty->setObjectName(QStringLiteral("ossReportEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    _content->addWidget(empty);
    _report->setObjectName(QStringLiteral("ossReport"));
    _reportColumn->setContentsMargins(0, 0, 0, 0);
    _reportColumn->setSpacing(10);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Lets the report widget follow the width of the scroll area, so the row of figures can wrap
    // to it.
    area->setWidgetResizable(true);
    area->setWidget(_report);
    _content->addWidget(area);
    root->addWidget(_content, 1);

    connect(_state, &ChangeNotifier::changed, this, &OssReportView::sync);
    // textActivated comes only from a choice by the user. The setCurrentIndex call in sync does
    // not raise it, so a redraw never writes back to the state.
    connect(_currency, &QComboBox::textActivated, this, [this](const QString &code) {
        _state->setCurrency(code.isEmpty() ? QStringLiteral("EUR") : code);
    });
    connect(_start, &QPushButton::clicked, this,
            [this] { fireAndForget(pickDay(true), _context.log(), QStringLiteral("OSS report start")); });
    connect(_end, &QPushButton::clicked, this,
            [this] { fireAndForget(pickDay(false), _context.log(), QStringLiteral("OSS report end")); });
    connect(_run, &QPushButton::clicked, this,
            [this] { fireAndForget(_state->run(), _context.log(), QStringLiteral("OSS report")); });
    // Shows the state's first values, since no changed signal has arrived yet.
    sync();
}

OssReportView::~OssReportView() = default;

// Changes one end of the period: the start when the flag is true, otherwise the end. The calendar
// opens on the day currently held for that end.
QCoro::Task<> OssReportView::pickDay(bool start)
{
    // The view may be destroyed while the calendar is open. This has to be created before the
    // await and checked after it, before any member is touched.
    Mounted mounted(this);
    auto picking = pickVatDate(this, start ? _state->periodStart() : _state->periodEnd(), _state->language());
    const std::optional<QDate> picked = co_await std::move(picking);
    // A closed calendar without a choice leaves the period as it was.
    if (!mounted || !picked)
        co_return;
    // The other end is read after the wait, so it is the one held now. With 1 January to 31 March,
    // picking 1 February as start sets 1 February to 31 March.
    if (start)
        _state->setPeriod(*picked, _state->periodEnd());
    else
        _state->setPeriod(_state->periodStart(), *picked);
}

void OssReportView::sync()
{
    const bool busy = _state->busy();
    _start->setText(mervane_shared::formatDate(_state->periodStart()));
    _end->setText(mervane_shared::formatDate(_state->periodEnd()));
    _start->setEnabled(!busy);
    _end->setEnabled(!busy);
    _run->setEnabled(!busy);
    // findText gives -1 for a currency that is not in the list, and the box then shows no choice.
    _currency->setCurrentIndex(_currency->findText(_state->currency()));
    _error->setText(_state->error().value_or(QString()));
    // The error label sits above the stacked pages, so it can be seen together with any of them.
    // Hidden, it takes up no space.
    _error->setVisible(_state->error().has_value());
    // Checked before the report, so nothing is rebuilt while a run is under way.
    if (busy) {
        _content->setCurrentIndex(ossBusyPage);
        return;
    }
    // showReport dereferences the optional report, so it may only be called past this point.
    if (!_state->report()) {
        _content->setCurrentIndex(ossEmptyPage);
        return;
    }
    // The column is filled before the page is switched, so the old contents do not show first.
    showReport();
    _content->setCurrentIndex(ossReportPage);
}

// Empties the column and fills it from the state's report. The caller must have made sure that
// there is one.
void OssReportView::showReport()
{
    // takeAt hands over the layout item but not the widget in it, so both are disposed of. The
    // closing stretch is an item without a widget, hence the null test. deleteLater leaves the
    // widgets alive until control is back in the event loop.
    while (QLayoutItem *item = _reportColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const RecordLanguage &language = _state->language();
    const OssReportState::Report &report = *_state->report();
    const Json &body = report.body;
    // Holds a leading space, so it can be appended directly to an amount. The document count gets
    // no currency.
    const QString currency = u' ' + _state->currency();
    auto *figures = new QWidget;
    figures->setObjectName(QStringLiteral("ossReportFigures"));
    auto *flow = new FlowLayout(figures, 24, 8);
    flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Belege"), QStringLiteral("Docs")),
                                ossFigure(body, "document_count")));
    flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Netto"), QStringLiteral("Net")),
                                ossFigure(body, "total_net") + currency));
    flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Steuer"), QStringLiteral("Tax")),
                                ossFigure(body, "total_tax") + currency));
    flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Brutto"), QStringLiteral("Gross")),
                                ossFigure(body, "total_gross") + currency));
    _reportColumn->addWidget(figures);
    _reportColumn->addWidget(vatHeading(QStringLiteral("ossReportBreakdownHeading"),
                                        language.pick(QStringLiteral("Aufschlüsselung nach USt-Satz"),
                                                      QStringLiteral("Breakdown by VAT rate"))));
    _reportColumn->addWidget(vatBreakdownTable(QStringLiteral("ossReportBreakdown"),
                                               vat_taxes::breakdownRows(ossMember(body, "breakdown")), language));
    _reportColumn->addWidget(vatHeading(QStringLiteral("ossReportCountriesHeading"),
                                        language.pick(QStringLiteral("OSS-Aufschlüsselung nach Land"),
                                                      QStringLiteral("OSS breakdown by country"))));
    // Adds a heading and a table for each country. All of them share the same two object names, so
    // a lookup by name has to expect several matches.
    for (const auto &[country, rows] : vat_taxes::countryBreakdowns(ossMember(body, "oss_breakdown"))) {
        _reportColumn->addWidget(vatHeading(QStringLiteral("ossReportCountry"), country));
        _reportColumn->addWidget(vatBreakdownTable(QStringLiteral("ossReportCountryTable"), rows, language));
    }
    // Takes up spare height, so a short report stays at the top.
    _reportColumn->addStretch(1);
}

} // namespace palvero
