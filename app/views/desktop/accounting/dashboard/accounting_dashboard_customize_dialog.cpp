#include "views/desktop/accounting/dashboard/accounting_dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_widgets.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace dashboard_customize_local {

using Group = AccountingDashboardWidgetGroup;

QSet<QString> selectionFrom(const std::optional<QStringList> &stored, Group group)
{
    const QStringList ids = stored ? *stored : accountingDashboardDefaults(group);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace dashboard_customize_local

using namespace dashboard_customize_local;

AccountingDashboardCustomizeDialog::AccountingDashboardCustomizeDialog(AccountingDashboardPrefs prefs, SessionLog &log,
                                                                       std::optional<QStringList> storedSmall,
                                                                       std::optional<QStringList> storedLarge,
                                                                       QWidget *parent)
    : QDialog(parent), _prefs(prefs), _log(log), _storedSmall(std::move(storedSmall)),
      _storedLarge(std::move(storedLarge)), _selectedSmall(selectionFrom(_storedSmall, Group::small)),
      _selectedLarge(selectionFrom(_storedLarge, Group::large)), _groups(new QVBoxLayout)
{
    setObjectName(QStringLiteral("accountingDashboardCustomizeDialog"));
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
    auto *intro = new QLabel(QStringLiteral("Wähle aus, welche Widgets im Accounting-Dashboard angezeigt werden sollen.\n"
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

    connect(defaults, &QPushButton::clicked, this, &AccountingDashboardCustomizeDialog::resetToDefaults);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        fireAndForget(save(), _log, QStringLiteral("Accounting dashboard preferences not saved"));
    });
    rebuild();
}

QStringList AccountingDashboardCustomizeDialog::order(Group group) const
{
    const QSet<QString> &selected = group == Group::small ? _selectedSmall : _selectedLarge;
    const std::optional<QStringList> &stored = group == Group::small ? _storedSmall : _storedLarge;
    const QStringList known = accountingDashboardDefaults(group);
    QStringList ids;
    for (const QString &id : accountingDashboardApplyOrder(selected, stored, group))
        if (known.contains(id))
            ids.append(id);
    for (const QString &id : known)
        if (!selected.contains(id))
            ids.append(id);
    return ids;
}

QStringList AccountingDashboardCustomizeDialog::shownIds(Group group) const
{
    return order(group);
}

QStringList AccountingDashboardCustomizeDialog::shownChecked(Group group) const
{
    const QSet<QString> &selected = group == Group::small ? _selectedSmall : _selectedLarge;
    QStringList ids;
    for (const QString &id : order(group))
        if (selected.contains(id))
            ids.append(id);
    return ids;
}

void AccountingDashboardCustomizeDialog::rebuild()
{
    while (QLayoutItem *item = _groups->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addGroup = [this](Group group, const QString &title) {
        auto *box = new QWidget;
        box->setObjectName(group == Group::small ? QStringLiteral("customizeSmall") : QStringLiteral("customizeLarge"));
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
            const AccountingDashboardWidgetDef *def = accountingDashboardWidget(id);
            auto *row = new QWidget(box);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 1, 0, 1);
            auto *check = new QCheckBox(def->germanTitle, row);
            check->setObjectName(QStringLiteral("customize_") + id);
            check->setChecked(selected.contains(id));
            auto *icon = new QLabel(accountingDashboardGlyph(def->icon), row);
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

void AccountingDashboardCustomizeDialog::setChecked(const QString &id, bool checked)
{
    const AccountingDashboardWidgetDef *def = accountingDashboardWidget(id);
    if (!def)
        return;
    QSet<QString> &selected = def->group == Group::small ? _selectedSmall : _selectedLarge;
    if (checked)
        selected.insert(id);
    else
        selected.remove(id);
    rebuild();
}

void AccountingDashboardCustomizeDialog::resetToDefaults()
{
    _selectedSmall = selectionFrom(std::nullopt, Group::small);
    _selectedLarge = selectionFrom(std::nullopt, Group::large);
    rebuild();
}

QCoro::Task<> AccountingDashboardCustomizeDialog::save()
{
    Mounted mounted(this);
    AccountingDashboardPrefs prefs = _prefs;
    const QStringList small = accountingDashboardApplyOrder(_selectedSmall, _storedSmall, Group::small);
    const QStringList large = accountingDashboardApplyOrder(_selectedLarge, _storedLarge, Group::large);
    co_await prefs.saveSmallEnabledWidgetIds(small);
    co_await prefs.saveLargeEnabledWidgetIds(large);
    if (mounted)
        accept();
}

QCoro::Task<> showAccountingDashboardCustomizeDialog(EngineContext &context, QWidget *anchor)
{
    QPointer<QWidget> shown(anchor);
    AccountingDashboardPrefs prefs = AccountingDashboardPrefs::of(context);
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    if (!shown)
        co_return;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!shown)
        co_return;
    auto *dialog = new AccountingDashboardCustomizeDialog(prefs, context.log(), small, large);
    co_await DialogHost::openAndWait(shown, dialog, true);
}

} // namespace palvero
