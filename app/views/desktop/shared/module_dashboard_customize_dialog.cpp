/*
 * Lets the user tick which widgets a dashboard shows and stores the choice on request.
 * `showModuleDashboardCustomizeDialog` reads both stored lists and opens the dialog on them.
 * Inside, a tick or "Standard" changes the two selected sets, and `rebuild` then throws the rows
 * away and makes them again from those sets, the stored lists and the registry. `save` turns the
 * sets back into ordered lists, writes the small group before the large one, and accepts the
 * dialog if it still exists.
 */
#include "views/desktop/shared/module_dashboard_customize_dialog.h"

#include "toolkit/theme_colors_of.h"

#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace module_dashboard_customize_local {

// An empty stored list differs from a missing one: with `stored` holding an empty list the result
// is empty and nothing is checked, while `nullopt` gives the ids in `defaults`.
QSet<QString> selectionOf(const std::optional<QStringList> &stored, const QStringList &defaults)
{
    const QStringList &ids = stored ? *stored : defaults;
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace module_dashboard_customize_local

// The class declares `_setup` and the stored lists ahead of the selected sets, and members are
// initialised in that order. The sets rely on it: they read the members, because the parameters
// have already been moved from.
ModuleDashboardCustomizeDialog::ModuleDashboardCustomizeDialog(
    ModuleDashboardCustomizeSetup setup, ModuleDashboardPrefs prefs, SessionLog &log,
    std::optional<QStringList> storedSmall, std::optional<QStringList> storedLarge, QWidget *parent)
    : QDialog(parent), _setup(std::move(setup)), _prefs(prefs), _log(log),
      _storedSmall(std::move(storedSmall)), _storedLarge(std::move(storedLarge)),
      _selectedSmall(module_dashboard_customize_local::selectionOf(
          _storedSmall,
          moduleDashboardGroupIds(_setup.registry, ModuleDashboardWidgetGroup::small))),
      _selectedLarge(module_dashboard_customize_local::selectionOf(
          _storedLarge,
          moduleDashboardGroupIds(_setup.registry, ModuleDashboardWidgetGroup::large))),
      _groups(new QVBoxLayout)
{
    setObjectName(_setup.objectName);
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
    auto *intro = new QLabel(_setup.intro, content);
    intro->setObjectName(QStringLiteral("customizeIntro"));
    intro->setProperty("styleRole", QStringLiteral("muted"));
    intro->setWordWrap(true);
    contentLayout->addWidget(intro);
    contentLayout->addLayout(_groups);
    // The stretch takes the spare height, so few rows stay together at the top.
    contentLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *defaults = new QPushButton(QStringLiteral("Standard"), this);
    defaults->setObjectName(QStringLiteral("customizeDefaults"));
    defaults->setFlat(_setup.flatDefaults);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("customizeCancel"));
    cancel->setFlat(_setup.flatCancel);
    auto *saveButton = new QPushButton(QStringLiteral("Speichern"), this);
    saveButton->setObjectName(QStringLiteral("customizeSave"));
    // As the default button it also answers Enter in the dialog.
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

    connect(defaults, &QPushButton::clicked, this,
            &ModuleDashboardCustomizeDialog::resetToDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `save` is a coroutine and a click cannot wait for it, so it runs detached and a failure goes
    // to the log under the module's own line. The dialog then stays open, because `accept` comes
    // after both writes.
    connect(saveButton, &QPushButton::clicked, this,
            [this] { fireAndForget(save(), _log, _setup.saveFailure); });
    rebuild();
    // A keyboard user starts on the first row's box, not on "Speichern".
    if (auto *check = findChild<QCheckBox *>())
        check->setFocus();
}

QSet<QString> &ModuleDashboardCustomizeDialog::selected(ModuleDashboardWidgetGroup group)
{
    return group == ModuleDashboardWidgetGroup::small ? _selectedSmall : _selectedLarge;
}

const QSet<QString> &
ModuleDashboardCustomizeDialog::selected(ModuleDashboardWidgetGroup group) const
{
    return group == ModuleDashboardWidgetGroup::small ? _selectedSmall : _selectedLarge;
}

const std::optional<QStringList> &
ModuleDashboardCustomizeDialog::stored(ModuleDashboardWidgetGroup group) const
{
    return group == ModuleDashboardWidgetGroup::small ? _storedSmall : _storedLarge;
}

// Passing `nullopt` takes the path of a user with nothing stored, so "Standard" and a first
// opening give the same selection.
QSet<QString>
ModuleDashboardCustomizeDialog::defaultSelection(ModuleDashboardWidgetGroup group) const
{
    return module_dashboard_customize_local::selectionOf(
        std::nullopt, moduleDashboardGroupIds(_setup.registry, group));
}

// Works the order out anew on each call from the current selection, which is why a row can change
// its place as soon as it is ticked or cleared.
QStringList ModuleDashboardCustomizeDialog::shownIds(ModuleDashboardWidgetGroup group) const
{
    return moduleDashboardCustomizeRows(selected(group), stored(group), group, _setup.registry);
}

// Filters the shown rows instead of listing the set, since a `QSet` has no order of its own.
QStringList ModuleDashboardCustomizeDialog::shownChecked(ModuleDashboardWidgetGroup group) const
{
    QStringList ids;
    for (const QString &id : shownIds(group))
        if (selected(group).contains(id))
            ids.append(id);
    return ids;
}

// Must not run inside a signal of one of the check boxes, as it deletes them. It can be called any
// number of times: it starts by emptying `_groups`.
void ModuleDashboardCustomizeDialog::rebuild()
{
    // The rows are made anew: the focus stays on the row it was on.
    const QWidget *focused = focusWidget();
    // The name is kept as text because the box itself is deleted below. With the focus on a button
    // it stays empty and the focus is left alone.
    const QString focusedName = qobject_cast<const QCheckBox *>(focused) ? focused->objectName() : QString();
    // `takeAt` gives up the layout item but does not delete its widget, so both have to go;
    // otherwise the old group would stay on screen under the new one.
    while (QLayoutItem *item = _groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addGroup = [this](ModuleDashboardWidgetGroup group, const QString &title) {
        auto *box = new QWidget;
        box->setObjectName(group == ModuleDashboardWidgetGroup::small
                               ? QStringLiteral("customizeSmall")
                               : QStringLiteral("customizeLarge"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        auto *heading = new QLabel(title, box);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        for (const QString &id : shownIds(group)) {
            const auto def = std::find_if(
                _setup.registry.cbegin(), _setup.registry.cend(),
                [&id](const ModuleDashboardWidgetDef &entry) { return entry.id == id; });
            auto *row = new QWidget(box);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 1, 0, 1);
            auto *check = new QCheckBox(def->title(_setup.german), row);
            // The name is built from the id, so it is the same after a rebuild and the focus can
            // find its row again: id "a" gives "customize_a" wherever the row now stands.
            check->setObjectName(QStringLiteral("customize_") + id);
            // Set before `toggled` is connected. The other way round, filling in a checked row
            // would count as a click and queue another rebuild, which would do the same again
            // without end.
            check->setChecked(selected(group).contains(id));
            auto *icon = new QLabel(row);
            icon->setPixmap(_setup.picture(def->icon, themeColorsOf(this).onSurfaceVariant));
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
    addGroup(ModuleDashboardWidgetGroup::small, QStringLiteral("Kleine Widgets (KPIs)"));
    addGroup(ModuleDashboardWidgetGroup::large, QStringLiteral("Große Widgets (Panels)"));
    // The row may have moved between the checked and unchecked ones, so it is looked up by name
    // and not by position.
    if (!focusedName.isEmpty()) {
        if (auto *check = findChild<QCheckBox *>(focusedName))
            check->setFocus(Qt::OtherFocusReason);
    }
}

// The id alone is enough, because its registry entry tells which of the two sets it belongs to.
// Setting a state the id already has leaves the set unchanged but still rebuilds the rows.
void ModuleDashboardCustomizeDialog::setChecked(const QString &id, bool checked)
{
    const auto def =
        std::find_if(_setup.registry.cbegin(), _setup.registry.cend(),
                     [&id](const ModuleDashboardWidgetDef &entry) { return entry.id == id; });
    if (def == _setup.registry.cend())
        return;
    QSet<QString> &ids = selected(def->group);
    if (checked)
        ids.insert(id);
    else
        ids.remove(id);
    rebuild();
}

// Changes the selection on screen, nothing stored. The stored lists are kept as well, so they go
// on steering the order of the rows and of a later `save`.
void ModuleDashboardCustomizeDialog::resetToDefaults()
{
    _selectedSmall = defaultSelection(ModuleDashboardWidgetGroup::small);
    _selectedLarge = defaultSelection(ModuleDashboardWidgetGroup::large);
    rebuild();
}

// Everything needed from the dialog is read before the first `co_await`, since the dialog may be
// closed and deleted while a write runs. After that point the coroutine uses its own locals, and
// `mounted` tells whether `accept` still has an object to act on.
QCoro::Task<> ModuleDashboardCustomizeDialog::save()
{
    Mounted mounted(this);
    // A copy in the coroutine's frame, so the second write does not go through a member of a
    // deleted dialog.
    ModuleDashboardPrefs prefs = _prefs;
    const QStringList small = moduleDashboardApplyOrder(
        _selectedSmall, _storedSmall,
        moduleDashboardGroupIds(_setup.registry, ModuleDashboardWidgetGroup::small),
        _setup.registry);
    const QStringList large = moduleDashboardApplyOrder(
        _selectedLarge, _storedLarge,
        moduleDashboardGroupIds(_setup.registry, ModuleDashboardWidgetGroup::large),
        _setup.registry);
    // The writes run one after the other. If the first throws, the second is not started.
    co_await prefs.saveSmallEnabledWidgetIds(small);
    co_await prefs.saveLargeEnabledWidgetIds(large);
    if (mounted)
        accept();
}

// `anchor` is a `QPointer` taken by value, so it turns null when the widget is destroyed during a
// read. It is checked after each one.
QCoro::Task<> showModuleDashboardCustomizeDialog(
    QPointer<QWidget> anchor, ModuleDashboardPrefs prefs,
    std::function<QDialog *(std::optional<QStringList> small, std::optional<QStringList> large)>
        make)
{
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    if (!anchor)
        co_return;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!anchor)
        co_return;
    // `make` runs after both reads, so the dialog has its final lists from the start and needs no
    // loading state.
    QDialog *dialog = make(small, large);
    co_await DialogHost::openAndWait(anchor, dialog, true);
}

} // namespace palvero
