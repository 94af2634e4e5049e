#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_dashboard_figures.h"
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace palvero {

namespace {

using Group = PlantrailDashboardWidgetGroup;
using namespace plantrail_dashboard;

const QColor kGreen(0x2e, 0x9d, 0x4f);

/// A quick action: its drawn icon beside its label.
QPushButton *quickAction(QWidget *parent, const plantrail_icons::Shape &icon, plantrail_icons::Ink ink,
                         const QString &label)
{
    auto *button = new QPushButton(parent);
    plantrail_icons::setIcon(button, icon, ink);
    button->setText(label);
    return button;
}

// A count bar with rounded ends on a track.
class CountBar final : public QWidget {
public:
    CountBar(double share, QColor fill, QColor track, QWidget *parent)
        : QWidget(parent), _share(share), _fill(fill), _track(track)
    {
        setFixedHeight(10);
        setProperty("share", share);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_track);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setBrush(_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(_share, 0.0, 1.0), height()), 5, 5);
    }

private:
    double _share;
    QColor _fill;
    QColor _track;
};

QLabel *centred(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("panelEmpty"));
    label->setAlignment(Qt::AlignCenter);
    plantrail_ui::setMuted(label);
    return label;
}

// A list inside a panel: rows separated by dividers, scrolling within the panel.
QScrollArea *panelList(QWidget *parent, QVBoxLayout *&rows)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

void addDivider(QVBoxLayout *rows, QWidget *parent)
{
    if (rows->count() == 0)
        return;
    rows->addWidget(plantrail_ui::divider(parent));
}

// A row that reacts to a click.
class ClickRow final : public QWidget {
public:
    ClickRow(std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), _onClick(std::move(onClick))
    {
        if (_onClick)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (_onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

} // namespace

PlantrailDashboardDesktop::PlantrailDashboardDesktop(EngineContext &context,
                                                     PlantrailViewModel &viewModel,
                                                     PlantrailDashboardCallbacks callbacks,
                                                     QWidget *parent,
                                                     std::chrono::milliseconds longPress)
    : QWidget(parent), _context(context), _viewModel(viewModel), _callbacks(std::move(callbacks)),
      _longPress(longPress), _enabledSmall(plantrailDashboardDefaults(Group::small)),
      _enabledLarge(plantrailDashboardDefaults(Group::large)), _scroll(new QScrollArea(this)),
      _title(new QLabel(QStringLiteral("Dashboard"))), _refresh(new QToolButton),
      _customize(new QToolButton), _kpiArea(new QWidget), _kpiFlow(new FlowLayout(_kpiArea, kGap, kGap)),
      _panelArea(new QWidget), _panelFlow(new FlowLayout(_panelArea, kGap, kGap))
{
    setObjectName(QStringLiteral("PlantrailDashboardDesktop"));
    _title->setObjectName(QStringLiteral("dashboardTitle"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _customize->setObjectName(QStringLiteral("dashboardCustomize"));
    plantrail_icons::setIcon(_customize, LineIcon::settings);
    _kpiArea->setObjectName(QStringLiteral("dashboardKpis"));
    _panelArea->setObjectName(QStringLiteral("dashboardPanels"));

    auto *page = new QWidget;
    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_refresh);
    header->addWidget(_customize);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    pageLayout->setSpacing(0);
    pageLayout->addLayout(header);
    pageLayout->addSpacing(12);
    pageLayout->addWidget(_kpiArea);
    pageLayout->addSpacing(16);
    pageLayout->addWidget(_panelArea);
    pageLayout->addStretch(1);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);

    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(refresh(), _context.log(), QStringLiteral("Plantrail dashboard not refreshed"));
    });
    connect(_customize, &QToolButton::clicked, this, [this] {
        fireAndForget(showPlantrailDashboardCustomizeDialog(_context, this), _context.log(),
                      QStringLiteral("Plantrail dashboard not customised"));
    });
    connect(&PlantrailDashboardPrefs::of(_context).revision(), &ChangeNotifier::changed, this, [this] {
        fireAndForget(loadDashboardPrefs(), _context.log(),
                      QStringLiteral("Plantrail dashboard preferences not loaded"));
    });
    connect(&_context.session(), &ChangeNotifier::changed, this,
            &PlantrailDashboardDesktop::onSessionChanged);
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this,
            &PlantrailDashboardDesktop::sync);

    fireAndForget(loadDashboardPrefs(), _context.log(),
                  QStringLiteral("Plantrail dashboard preferences not loaded"));
    onSessionChanged();
    sync();
}

PlantrailDashboardDesktop::~PlantrailDashboardDesktop() = default;

bool PlantrailDashboardDesktop::german() const
{
    return plantrailDashboardIsGerman(_context.localizationScope().locale());
}

QString PlantrailDashboardDesktop::text(const char *german, const char *english) const
{
    return QString::fromUtf8(this->german() ? german : english);
}

void PlantrailDashboardDesktop::onSessionChanged()
{
    const std::optional<QString> company = _context.session().selectedCompanyId();
    if (_companySeen && company == _lastCompanyId)
        return;
    _companySeen = true;
    _lastCompanyId = company;
    _dataKey.reset();
    scheduleAllSpacesLoad();
}

void PlantrailDashboardDesktop::scheduleAllSpacesLoad()
{
    // After the next frame, and only while the dashboard is still shown then.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(ensureAllSpacesDataLoaded(), _context.log(),
                      QStringLiteral("Plantrail dashboard data not loaded"));
    });
}

QCoro::Task<> PlantrailDashboardDesktop::loadDashboardPrefs()
{
    Mounted mounted(this);
    PlantrailDashboardPrefs prefs = PlantrailDashboardPrefs::of(_context);
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    // The preferences store may be gone together with the dashboard.
    if (!mounted)
        co_return;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!mounted)
        co_return;
    _enabledSmall = plantrailDashboardEnabledIds(small, plantrailDashboardDefaults(Group::small));
    _enabledLarge = plantrailDashboardEnabledIds(large, plantrailDashboardDefaults(Group::large));
    rebuild();
}

QCoro::Task<> PlantrailDashboardDesktop::loadSpace(QString spaceId)
{
    // The view model may go together with the dashboard: stop once the dashboard is gone.
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    co_await model.loadColumnsForSpace(spaceId);
    if (!mounted)
        co_return;
    co_await model.loadProjectsForSpace(spaceId);
    if (!mounted)
        co_return;
    co_await model.loadWorkloadForSpace(spaceId);
    if (!mounted)
        co_return;
    co_await model.loadWorkloadByProjectForSpace(spaceId);
}

QCoro::Task<> PlantrailDashboardDesktop::ensureAllSpacesDataLoaded()
{
    QStringList spaceIds;
    for (const PlantrailMap &space : _viewModel.spaces())
        if (const QString id = space.trimmedId(); !id.isEmpty())
            spaceIds.append(id);
    PlantrailViewModel &model = _viewModel;
    if (spaceIds.isEmpty()) {
        co_await model.loadUniqueMembersCountAllSpaces();
        co_return;
    }
    // One load at a time. One asked for meanwhile (a refresh that emptied the caches the running
    // load has already passed) runs once more afterwards instead of being lost.
    if (_loadingAllSpaces) {
        _allSpacesLoadAgain = true;
        co_return;
    }
    Mounted mounted(this);
    _loadingAllSpaces = true;
    struct Clear {
        Mounted<PlantrailDashboardDesktop> &dashboard;
        ~Clear()
        {
            if (dashboard) {
                dashboard->_loadingAllSpaces = false;
                dashboard->_allSpacesLoadAgain = false;
            }
        }
    } clear{mounted};
    do {
        _allSpacesLoadAgain = false;
        co_await model.loadUniqueMembersCountAllSpaces();
        if (!mounted)
            co_return;
        // The spaces side by side, each space's four loads one after the other.
        std::vector<QCoro::Task<>> loads;
        for (const QString &id : spaceIds)
            loads.push_back(loadSpace(id));
        for (QCoro::Task<> &load : loads)
            co_await load;
        if (!mounted)
            co_return;
        spaceIds.clear();
        for (const PlantrailMap &space : model.spaces())
            if (const QString id = space.trimmedId(); !id.isEmpty())
                spaceIds.append(id);
    } while (_allSpacesLoadAgain);
}

QCoro::Task<> PlantrailDashboardDesktop::refresh()
{
    Mounted mounted(this);
    co_await _viewModel.refresh();
    if (mounted)
        co_await ensureAllSpacesDataLoaded();
}

void PlantrailDashboardDesktop::sync()
{
    _refresh->setToolTip(text("Aktualisieren", "Refresh"));
    _customize->setToolTip(text("Dashboard anpassen", "Customize dashboard"));
    _refresh->setEnabled(!_viewModel.isBusy());

    QStringList spaceIds;
    for (const PlantrailMap &space : _viewModel.spaces())
        if (const QString id = space.trimmedId(); !id.isEmpty())
            spaceIds.append(id);
    std::sort(spaceIds.begin(), spaceIds.end());
    const QString key = _lastCompanyId.value_or(QString()) + QStringLiteral("::") +
                        spaceIds.join(u',');
    if (key != _dataKey) {
        _dataKey = key;
        scheduleAllSpacesLoad();
    }
    rebuild();
}

void PlantrailDashboardDesktop::hold(PlantrailDashboardItem *item)
{
    holdModuleDashboardItem(item, this, _hold, [this] { rebuild(); });
}

void PlantrailDashboardDesktop::rebuild()
{
    if (!_hold.admit())
        return;
    const PlantrailDashboardFigures figures =
        computePlantrailDashboardFigures(PlantrailDashboardSource::of(_viewModel));
    clearModuleDashboardFlow(_kpiFlow);
    clearModuleDashboardFlow(_panelFlow);
    for (const QString &id : std::as_const(_enabledSmall))
        if (QWidget *card = buildCard(id, figures))
            _kpiFlow->addWidget(card);
    for (const QString &id : std::as_const(_enabledLarge))
        if (QWidget *panel = buildPanel(id, figures))
            _panelFlow->addWidget(panel);
    layoutPanels();
}

double PlantrailDashboardDesktop::panelWidth() const
{
    return plantrail_dashboard::panelWidth(_panelArea->width());
}

void PlantrailDashboardDesktop::layoutPanels()
{
    layoutModuleDashboardPanels(_panelFlow, _panelArea, panelWidth(), kPanelHeight);
}

void PlantrailDashboardDesktop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Accents, tracks and muted texts are the theme's: a switch of the theme builds them anew.
    if (event->type() == QEvent::PaletteChange && _panelFlow)
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(this, &PlantrailDashboardDesktop::rebuild, Qt::QueuedConnection);
}

void PlantrailDashboardDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, &PlantrailDashboardDesktop::layoutPanels);
}

QWidget *PlantrailDashboardDesktop::buildCard(const QString &id,
                                              const PlantrailDashboardFigures &figures)
{
    const ThemeColors colors = themeColorsOf(this);
    const bool busy = _viewModel.isBusy();
    QString value;
    QString subtitle;
    QColor accent = colors.primary;
    bool loading = busy;
    // Figures of spaces that could not be read are unknown, not zero.
    const bool known = _viewModel.spacesLoaded();
    const auto figure = [known](qsizetype count) {
        return known ? QString::number(count) : QStringLiteral("—");
    };
    if (id == u"kpi_spaces") {
        value = figure(_viewModel.spaces().size());
        subtitle = text("Gesamt", "Total");
    } else if (id == u"kpi_projects") {
        value = figure(figures.projects.size());
        subtitle = text("Über alle Spaces", "Across all spaces");
        accent = colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    } else if (id == u"kpi_tasks_total") {
        value = figure(figures.tasksTotal);
        subtitle = text("Über alle Spaces", "Across all spaces");
    } else if (id == u"kpi_tasks_open") {
        value = figure(figures.tasksOpen);
        subtitle = text("Nicht erledigt", "Not done");
        accent = colors.secondary;
    } else if (id == u"kpi_tasks_done") {
        value = figure(figures.tasksDone);
        subtitle = text("Fertig", "Completed");
        accent = kGreen;
    } else if (id == u"kpi_members") {
        const auto count = _viewModel.uniqueMembersCountAllSpaces();
        value = count ? QString::number(*count) : QStringLiteral("—");
        subtitle = text("Über alle Spaces", "Across all spaces");
        loading = busy || _viewModel.isUniqueMembersCountLoading();
    } else {
        return nullptr;
    }
    const auto registry = plantrailDashboardWidgetRegistry();
    const auto def = std::find_if(registry.cbegin(), registry.cend(),
                                  [&id](const auto &entry) { return entry.id == id; });

    auto *card = new PlantrailDashboardItem(id, _longPress, _kpiArea);
    card->setFixedSize(kCardWidth, kCardHeight);
    QWidget *titleRow = moduleDashboardCardTitleRow(card, plantrailDashboardPicture(def->icon, accent),
                                                    def->title(german()),
                                                    text("Zum Sortieren ziehen", "Drag to reorder"));
    auto *valueLabel = new QLabel(value, card);
    valueLabel->setObjectName(QStringLiteral("cardValue"));
    QFont big = valueLabel->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setWeight(QFont::DemiBold);
    valueLabel->setFont(big);
    auto *subtitleLabel = moduleDashboardCutLabel(subtitle, card);
    subtitleLabel->setObjectName(QStringLiteral("cardSubtitle"));
    plantrail_ui::setMuted(subtitleLabel);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(titleRow);
    layout->addStretch(1);
    layout->addWidget(valueLabel);
    layout->addWidget(subtitleLabel);
    if (loading)
        new PlantrailLoadingLayer(card);
    hold(card);
    connect(card, &PlantrailDashboardItem::dropped, this,
            [this, card](const QPoint &at) { dropped(card, true, at); });
    return card;
}

QWidget *PlantrailDashboardDesktop::buildPanel(const QString &id,
                                               const PlantrailDashboardFigures &figures)
{
    const ThemeColors colors = themeColorsOf(this);
    const auto registry = plantrailDashboardWidgetRegistry();
    const auto def = std::find_if(registry.cbegin(), registry.cend(),
                                  [&id](const auto &entry) { return entry.id == id; });
    if (def == registry.cend() || def->group != Group::large)
        return nullptr;

    auto *panel = new PlantrailDashboardItem(id, _longPress, _panelArea);
    const ModuleDashboardPanelFrame frame = moduleDashboardPanelFrame(
        panel, def->title(german()), text("Zum Sortieren ziehen", "Drag to reorder"));
    QWidget *content = frame.content;
    QVBoxLayout *contentLayout = frame.contentLayout;

    bool loading = _viewModel.isBusy();
    if (!_viewModel.spacesLoaded() && id != u"panel_quick_actions") {
        // Nothing to count while the spaces could not be read: no "no data" for an unknown.
        contentLayout->addWidget(centred(QStringLiteral("—"), content));
    } else if (id == u"panel_workload_by_column") {
        const auto rows = columnRows(figures.columns);
        if (rows.isEmpty()) {
            contentLayout->addWidget(centred(text("Keine Daten", "No data"), content));
        } else {
            QVBoxLayout *list = nullptr;
            contentLayout->addWidget(panelList(content, list));
            const int largest = std::max(1, rows.first().count);
            QColor track = colors.surfaceContainerHighest;
            track.setAlpha(120);
            for (const PlantrailColumnAggregate &row : rows) {
                addDivider(list, content);
                auto *entry = new QWidget;
                entry->setObjectName(QStringLiteral("columnRow"));
                auto *line = new QHBoxLayout;
                line->addWidget(moduleDashboardCutLabel(row.name, entry), 1);
                auto *count = new QLabel(QString::number(row.count), entry);
                QFont bold = count->font();
                bold.setBold(true);
                count->setFont(bold);
                line->addWidget(count);
                auto *entryLayout = new QVBoxLayout(entry);
                entryLayout->setContentsMargins(0, 6, 0, 6);
                entryLayout->addLayout(line);
                entryLayout->addWidget(new CountBar(double(row.count) / largest,
                                                    row.done ? kGreen : colors.primary, track, entry));
                list->addWidget(entry);
            }
            list->addStretch(1);
        }
    } else if (id == u"panel_projects_workload") {
        const auto rows = projectRows(figures);
        if (figures.projects.isEmpty()) {
            contentLayout->addWidget(centred(text("Keine Projekte", "No projects"), content));
        } else {
            QVBoxLayout *list = nullptr;
            contentLayout->addWidget(panelList(content, list));
            for (const PlantrailProjectEntry &row : rows) {
                addDivider(list, content);
                std::function<void()> open;
                if (!row.spaceId.isEmpty() && _callbacks.onOpenProject) {
                    open = [this, row] {
                        fireAndForget(_callbacks.onOpenProject(row.spaceId, row.id), _context.log(),
                                      QStringLiteral("Plantrail project not opened"));
                    };
                }
                auto *entry = new ClickRow(open, nullptr);
                entry->setObjectName(QStringLiteral("projectRow_") + row.id);
                auto *line = new QHBoxLayout(entry);
                line->setContentsMargins(0, 8, 0, 8);
                line->addWidget(moduleDashboardCutLabel(row.name, entry), 1);
                auto *total = new QLabel(QString::number(row.total), entry);
                QFont bold = total->font();
                bold.setBold(true);
                total->setFont(bold);
                line->addWidget(total);
                if (open)
                    line->addWidget(plantrail_icons::picture(entry, LineIcon::chevronRight));
                list->addWidget(entry);
            }
            list->addStretch(1);
        }
    } else if (id == u"panel_spaces_overview") {
        const auto rows = spaceRows(_viewModel.spaces());
        if (_viewModel.spaces().isEmpty()) {
            contentLayout->addWidget(centred(text("Keine Spaces", "No spaces"), content));
        } else {
            QVBoxLayout *list = nullptr;
            contentLayout->addWidget(panelList(content, list));
            const QString selected = _viewModel.selectedSpaceId().value_or(QString()).trimmed();
            for (const PlantrailSpaceEntry &row : rows) {
                addDivider(list, content);
                auto *entry = new ClickRow(
                    [this, row] {
                        if (_callbacks.onOpenSpace)
                            fireAndForget(_callbacks.onOpenSpace(row.id), _context.log(),
                                          QStringLiteral("Plantrail space not opened"));
                    },
                    nullptr);
                entry->setObjectName(QStringLiteral("spaceRow_") + row.id);
                const bool current = row.id == selected;
                QLabel *radio = plantrail_icons::picture(
                    entry, current ? LineIcon::radioChecked : LineIcon::circle,
                    current ? plantrail_icons::Ink::primary : plantrail_icons::Ink::muted);
                auto *line = new QHBoxLayout(entry);
                line->setContentsMargins(0, 8, 0, 8);
                line->addWidget(radio);
                line->addWidget(moduleDashboardCutLabel(row.name, entry), 1);
                line->addWidget(plantrail_icons::picture(entry, LineIcon::chevronRight));
                list->addWidget(entry);
            }
            list->addStretch(1);
        }
    } else if (id == u"panel_quick_actions") {
        loading = false;
        auto *buttons = new QWidget(content);
        auto *flow = new FlowLayout(buttons, kGap, kGap);
        auto *spaces = quickAction(buttons, PlantrailScreenIcon::viewList, plantrail_icons::Ink::onPrimary,
                                   text("Spaces öffnen", "Open spaces"));
        spaces->setObjectName(QStringLiteral("quickShowSpaces"));
        spaces->setDefault(true);
        auto *space = quickAction(buttons, LineIcon::add, plantrail_icons::Ink::primary,
                                  text("Space erstellen", "Create space"));
        space->setObjectName(QStringLiteral("quickCreateSpace"));
        auto *project = quickAction(buttons, LineIcon::folderOpen, plantrail_icons::Ink::primary,
                                    text("Projekt erstellen", "Create project"));
        project->setObjectName(QStringLiteral("quickCreateProject"));
        project->setEnabled(!_viewModel.spaces().isEmpty());
        flow->addWidget(spaces);
        flow->addWidget(space);
        flow->addWidget(project);
        connect(spaces, &QPushButton::clicked, this, [this] {
            if (_callbacks.onShowSpaces)
                _callbacks.onShowSpaces();
        });
        connect(space, &QPushButton::clicked, this, [this] {
            if (_callbacks.onCreateSpace)
                _callbacks.onCreateSpace();
        });
        connect(project, &QPushButton::clicked, this, [this] {
            if (_callbacks.onCreateProject)
                _callbacks.onCreateProject();
        });
        contentLayout->addWidget(buttons);
        contentLayout->addStretch(1);
    }

    finishModuleDashboardPanel(panel, frame, loading);
    hold(panel);
    connect(panel, &PlantrailDashboardItem::dropped, this,
            [this, panel](const QPoint &at) { dropped(panel, false, at); });
    return panel;
}

void PlantrailDashboardDesktop::dropped(QWidget *item, bool small, const QPoint &globalPos)
{
    const auto places = moduleDashboardDropMove(small ? _kpiFlow : _panelFlow,
                                                small ? _kpiArea : _panelArea, item, globalPos);
    if (!places) {
        QTimer::singleShot(0, this, &PlantrailDashboardDesktop::rebuild);
        return;
    }
    QTimer::singleShot(0, this, [this, places, small] {
        if (small)
            reorderSmall(places->first, places->second);
        else
            reorderLarge(places->first, places->second);
    });
}

void PlantrailDashboardDesktop::reorderSmall(int from, int to)
{
    if (from == to)
        return;
    _enabledSmall = moved(_enabledSmall, from, to);
    rebuild();
    fireAndForget(PlantrailDashboardPrefs::of(_context).saveSmallEnabledWidgetIdsSilent(_enabledSmall),
                  _context.log(), QStringLiteral("Plantrail dashboard order not saved"));
}

void PlantrailDashboardDesktop::reorderLarge(int from, int to)
{
    if (from == to)
        return;
    _enabledLarge = moved(_enabledLarge, from, to);
    rebuild();
    fireAndForget(PlantrailDashboardPrefs::of(_context).saveLargeEnabledWidgetIdsSilent(_enabledLarge),
                  _context.log(), QStringLiteral("Plantrail dashboard order not saved"));
}

} // namespace palvero
