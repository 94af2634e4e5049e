#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QHash>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

using Group = PlantrailDashboardWidgetGroup;

std::optional<QStringList> storedOf(Group group, const std::optional<QStringList> &small,
                                    const std::optional<QStringList> &large)
{
    return group == Group::small ? small : large;
}

QSet<QString> selectionOf(const std::optional<QStringList> &stored, Group group)
{
    const QStringList ids = stored ? *stored : plantrailDashboardDefaults(group);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace

QString plantrailDashboardGlyph(const QString &icon)
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("space_dashboard"), QStringLiteral("\u25A6")},
        {QStringLiteral("folder_open"), QStringLiteral("\u25B1")},
        {QStringLiteral("list_alt"), QStringLiteral("\u2630")},
        {QStringLiteral("pending_actions"), QStringLiteral("\u25F7")},
        {QStringLiteral("task_alt"), QStringLiteral("\u2714")},
        {QStringLiteral("group"), QStringLiteral("\u2687")},
        {QStringLiteral("stacked_bar_chart"), QStringLiteral("\u2587")},
        {QStringLiteral("table_chart"), QStringLiteral("\u25A4")},
        {QStringLiteral("view_list"), QStringLiteral("\u2261")},
        {QStringLiteral("bolt"), QStringLiteral("\u26A1")},
    };
    return glyphs.value(icon, QStringLiteral("\u25CF"));
}

PlantrailDashboardCustomizeDialog::PlantrailDashboardCustomizeDialog(
    PlantrailDashboardPrefs prefs, SessionLog &log, bool german,
    std::optional<QStringList> storedSmall, std::optional<QStringList> storedLarge,
    QWidget *parent)
    : QDialog(parent), _prefs(prefs), _log(log), _german(german),
      _storedSmall(std::move(storedSmall)), _storedLarge(std::move(storedLarge)),
      _selectedSmall(selectionOf(_storedSmall, Group::small)),
      _selectedLarge(selectionOf(_storedLarge, Group::large)),
      _registry(plantrailDashboardWidgetRegistry()), _groups(new QVBoxLayout)
{
    setObjectName(QStringLiteral("plantrailDashboardCustomizeDialog"));
    setWindowTitle(QStringLiteral("Dashboard anpassen"));
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);

    auto *title = new QLabel(QStringLiteral("Dashboard anpassen"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    auto *intro = new QLabel(
        QStringLiteral("Wähle aus, welche Widgets im Plantrail-Dashboard angezeigt werden sollen.\n"
                       "Reihenfolge: per Drag & Drop im Dashboard."),
        content);
    intro->setObjectName(QStringLiteral("customizeIntro"));
    intro->setProperty("styleRole", QStringLiteral("muted"));
    intro->setWordWrap(true);
    contentLayout->addWidget(intro);
    contentLayout->addLayout(_groups);
    contentLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *defaults = new QPushButton(QStringLiteral("Standard"), this);
    defaults->setObjectName(QStringLiteral("customizeDefaults"));
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("customizeCancel"));
    cancel->setFlat(true);
    auto *saveButton = new QPushButton(QStringLiteral("Speichern"), this);
    saveButton->setObjectName(QStringLiteral("customizeSave"));
    saveButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(defaults);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    connect(defaults, &QPushButton::clicked, this, &PlantrailDashboardCustomizeDialog::resetToDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        fireAndForget(save(), _log, QStringLiteral("Plantrail dashboard preferences not saved"));
    });
    rebuild();
}

QStringList PlantrailDashboardCustomizeDialog::order(Group group) const
{
    const QSet<QString> &selected = group == Group::small ? _selectedSmall : _selectedLarge;
    const QStringList applied = plantrailDashboardApplyOrder(
        selected, storedOf(group, _storedSmall, _storedLarge), plantrailDashboardDefaults(group));
    const QStringList known = plantrailDashboardDefaults(group);
    QStringList ids;
    for (const QString &id : applied)
        if (known.contains(id))
            ids.append(id);
    for (const QString &id : known)
        if (!selected.contains(id))
            ids.append(id);
    return ids;
}

QStringList PlantrailDashboardCustomizeDialog::shownIds(Group group) const
{
    return order(group);
}

QStringList PlantrailDashboardCustomizeDialog::shownChecked(Group group) const
{
    const QSet<QString> &selected = group == Group::small ? _selectedSmall : _selectedLarge;
    QStringList ids;
    for (const QString &id : order(group))
        if (selected.contains(id))
            ids.append(id);
    return ids;
}

void PlantrailDashboardCustomizeDialog::rebuild()
{
    while (QLayoutItem *item = _groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addGroup = [this](Group group, const QString &title) {
        auto *box = new QWidget;
        box->setObjectName(group == Group::small ? QStringLiteral("customizeSmall")
                                                 : QStringLiteral("customizeLarge"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        auto *heading = new QLabel(title, box);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        const QSet<QString> &selected = group == Group::small ? _selectedSmall : _selectedLarge;
        for (const QString &id : order(group)) {
            const auto def = std::find_if(_registry.cbegin(), _registry.cend(),
                                          [&id](const auto &entry) { return entry.id == id; });
            auto *row = new QWidget(box);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 1, 0, 1);
            auto *check = new QCheckBox(def->title(_german), row);
            check->setObjectName(QStringLiteral("customize_") + id);
            check->setChecked(selected.contains(id));
            auto *icon = new QLabel(plantrailDashboardGlyph(def->icon), row);
            icon->setProperty("styleRole", QStringLiteral("muted"));
            rowLayout->addWidget(check, 1);
            rowLayout->addWidget(icon);
            layout->addWidget(row);
            connect(check, &QCheckBox::toggled, this, [this, id](bool checked) {
                // Rebuilt after the click: the box must not go while it still delivers it.
                QMetaObject::invokeMethod(
                    this, [this, id, checked] { setChecked(id, checked); }, Qt::QueuedConnection);
            });
        }
        _groups->addWidget(box);
    };
    addGroup(Group::small, QStringLiteral("Kleine Widgets (KPIs)"));
    addGroup(Group::large, QStringLiteral("Große Widgets (Panels)"));
}

void PlantrailDashboardCustomizeDialog::setChecked(const QString &id, bool checked)
{
    const bool small = plantrailDashboardDefaults(Group::small).contains(id);
    QSet<QString> &selected = small ? _selectedSmall : _selectedLarge;
    if (checked)
        selected.insert(id);
    else
        selected.remove(id);
    rebuild();
}

void PlantrailDashboardCustomizeDialog::resetToDefaults()
{
    _selectedSmall = selectionOf(std::nullopt, Group::small);
    _selectedLarge = selectionOf(std::nullopt, Group::large);
    rebuild();
}

QCoro::Task<> PlantrailDashboardCustomizeDialog::save()
{
    Mounted mounted(this);
    PlantrailDashboardPrefs prefs = _prefs;
    const QStringList small = plantrailDashboardApplyOrder(
        _selectedSmall, _storedSmall, plantrailDashboardDefaults(Group::small));
    const QStringList large = plantrailDashboardApplyOrder(
        _selectedLarge, _storedLarge, plantrailDashboardDefaults(Group::large));
    co_await prefs.saveSmallEnabledWidgetIds(small);
    co_await prefs.saveLargeEnabledWidgetIds(large);
    if (mounted)
        accept();
}

QCoro::Task<> showPlantrailDashboardCustomizeDialog(EngineContext &context, QWidget *anchor)
{
    QPointer<QWidget> shown(anchor);
    PlantrailDashboardPrefs prefs = PlantrailDashboardPrefs::of(context);
    const bool german = plantrailDashboardIsGerman(context.localizationScope().locale());
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!shown)
        co_return;
    auto *dialog = new PlantrailDashboardCustomizeDialog(prefs, context.log(), german, small, large);
    co_await DialogHost::openAndWait(shown, dialog, true);
}

} // namespace palvero
