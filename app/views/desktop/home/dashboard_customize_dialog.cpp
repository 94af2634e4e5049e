/*
 * Lets the user tick which dashboard tiles are shown and saves the choice. The free function at
 * the end reads the stored list, opens the dialog with it, or with the defaults when nothing is
 * stored, and waits for it to close. Inside the dialog, _selection holds the ticked ids and the
 * rows are just a picture of it: ticking a box or resetting changes _selection and then builds the
 * rows anew. The preferences stay untouched until save puts the selection in order and writes it,
 * so cancelling drops the changes.
 */
#include "views/desktop/home/dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/dialog_host.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/home/dashboard_registry.h"

#include <QCoro/QCoroSignal>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace palvero {

// _registryIds is computed from the member _registry, not from the parameter, which has been moved
// from by then. This needs _registry to be declared before _registryIds in the class.
DashboardCustomizeDialog::DashboardCustomizeDialog(DesktopDashboardPrefs prefs, SessionLog &log,
                                                   const AppLocalizations &texts, QStringList selection,
                                                   std::optional<QStringList> stored,
                                                   QList<DashboardWidgetDef> registry, QWidget *parent)
    : QDialog(parent), _prefs(prefs), _log(log), _selection(std::move(selection)), _stored(std::move(stored)),
      _registry(std::move(registry)), _registryIds(dashboardRegistryIds(_registry))
{
    setObjectName(QStringLiteral("dashboardCustomizeDialog"));
    setWindowTitle(texts.dashboardCustomize());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    auto *title = new QLabel(texts.dashboardCustomize(), this);
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(title);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(520);
    scroll->setMaximumHeight(520);
    // The rows lie on the dialog's own surface.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *hint = new QLabel(texts.dashboardCustomizeHint(), content);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).onSurfaceVariant.name()));
    contentLayout->addWidget(hint);
    // The rows get a layout of their own so that rebuildRows can empty it without touching the
    // hint above or the stretch below.
    _rows = new QVBoxLayout;
    _rows->setSpacing(0);
    contentLayout->addLayout(_rows);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *defaults = new QPushButton(texts.dashboardCustomizeDefaults(), this);
    defaults->setObjectName(QStringLiteral("customizeDefaults"));
    defaults->setFlat(true);
    auto *cancel = new QPushButton(texts.dashboardCustomizeCancel(), this);
    cancel->setObjectName(QStringLiteral("customizeCancel"));
    cancel->setFlat(true);
    auto *saveButton = new QPushButton(texts.dashboardCustomizeSave(), this);
    saveButton->setObjectName(QStringLiteral("customizeSave"));
    connect(defaults, &QPushButton::clicked, this, &DashboardCustomizeDialog::resetToDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click handler cannot await, so the task is started here and left to run.
    connect(saveButton, &QPushButton::clicked, this,
            [this] { fireAndForget(save(), _log, QStringLiteral("Dashboard selection not saved")); });
    actions->addWidget(defaults);
    actions->addWidget(cancel);
    actions->addWidget(saveButton);
    layout->addLayout(actions);
    rebuildRows();
    // A keyboard user starts on the first row's box, not on "Speichern".
    if (QLayoutItem *first = _rows->itemAt(0); first && first->widget()) {
        if (auto *check = first->widget()->findChild<QCheckBox *>())
            check->setFocus();
    }
}

// A newly ticked id goes to the end of _selection; its place among the tiles is worked out later
// by applyDashboardOrder. Ticking an id that is already there adds no second entry.
void DashboardCustomizeDialog::setChecked(const QString &id, bool checked)
{
    if (checked && !_selection.contains(id))
        _selection.append(id);
    else if (!checked)
        _selection.removeAll(id);
    rebuildRows();
}

void DashboardCustomizeDialog::resetToDefaults()
{
    // _stored is left alone, so the defaults are still arranged with the stored order as input.
    _selection = defaultDashboardWidgetIds();
    rebuildRows();
}

QCoro::Task<> DashboardCustomizeDialog::save()
{
    // The dialog may be destroyed while the write is pending, so the guard is made before the
    // await and asked after it; accept must not run on a deleted dialog.
    Mounted self(this);
    // _selection keeps the order of ticking, so the arranged list is written instead.
    const QStringList ordered = applyDashboardOrder(_selection, _stored, _registryIds);
    auto saving = _prefs.saveEnabledWidgetIds(ordered);
    co_await saving;
    if (self)
        accept();
}

void DashboardCustomizeDialog::rebuildRows()
{
    // The rows are made anew: the focus stays on the row it was on.
    const QWidget *focused = focusWidget();
    // With the focus on a button the name stays empty, and the rebuild then leaves the focus where
    // it is.
    const QString focusedName = qobject_cast<const QCheckBox *>(focused) ? focused->objectName() : QString();
    QCheckBox *refocus = nullptr;
    // A rebuild can be started by the toggled signal of a box in one of these rows, so the widgets
    // are deleted later, once that signal has returned. The layout item does not own its widget
    // and can go at once.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QList<DashboardWidgetDef> &registry = _registry;
    QStringList order = applyDashboardOrder(_selection, _stored, _registryIds);
    // Unticked tiles follow in registry order: with the ids welcome, clock, members and an ordered
    // selection of clock, the rows are clock, welcome, members.
    for (const QString &id : _registryIds) {
        if (!order.contains(id))
            order.append(id);
    }
    const ThemeColors c = themeColorsOf(this);
    for (const QString &id : order) {
        const auto found = std::find_if(registry.cbegin(), registry.cend(),
                                        [&id](const DashboardWidgetDef &definition) { return definition.id == id; });
        // An id in the order that no definition carries gets no row.
        if (found == registry.cend())
            continue;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("customizeRow:") + id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        auto *check = new QCheckBox(found->title, row);
        check->setObjectName(QStringLiteral("customizeCheck:") + id);
        // Set before toggled is connected; otherwise filling in the state would call setChecked
        // and start another rebuild inside this one.
        check->setChecked(_selection.contains(id));
        if (!focusedName.isEmpty() && check->objectName() == focusedName)
            refocus = check;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { setChecked(id, on); });
        auto *icon = new QLabel(row);
        icon->setPixmap(lineIcon(found->icon, c.onSurfaceVariant).pixmap(18, 18));
        rowLayout->addWidget(check, 1);
        rowLayout->addWidget(icon);
        _rows->addWidget(row);
    }
    // Done after the loop, when the row already sits in the dialog through the layout.
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> showDesktopDashboardCustomizeDialog(EngineContext &context, QWidget *anchor)
{
    // The anchor may be destroyed while the preferences are read; without it there is no window to
    // open the dialog over.
    Mounted caller(anchor);
    DesktopDashboardPrefs prefs(context.preferences(), context.dashboardPrefsRevision());
    auto reading = prefs.loadEnabledWidgetIds();
    const std::optional<QStringList> stored = co_await reading;
    if (!caller)
        co_return;
    // An empty stored list counts as a choice and opens with no box ticked; the defaults stand in
    // just when nothing was stored.
    auto *dialog = new DashboardCustomizeDialog(prefs, context.log(), context.localizations(),
                                                stored.value_or(defaultDashboardWidgetIds()), stored,
                                                desktopDashboardRegistry(context));
    auto closing = DialogHost::openAndWait(anchor, dialog, true);
    co_await closing;
}

} // namespace palvero
