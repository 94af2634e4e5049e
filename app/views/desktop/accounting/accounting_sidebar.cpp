/*
 * Builds the accounting navigation column: a customise tile, a permissions tile and collapsible
 * sections of item entries. The sidebar model decides which sections are listed and which items
 * are hidden, while setState supplies the permissions and the selected item. Changes of the model,
 * session or language end in sync, which updates the two tiles and lets rebuildSections either
 * recreate the entries or only refresh their flags. Clicks on entries go to the selection
 * callback, or, in customise mode, their eye buttons go to the model.
 */
#include "views/desktop/accounting/accounting_sidebar.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_sidebar_model.h"
#include "views/desktop/accounting/accounting_permissions_dialog.h"
#include "views/desktop/accounting/accounting_sidebar_entries.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

AccountingSidebar::AccountingSidebar(EngineContext &context, AccountingUi &ui, QWidget *parent)
    : QScrollArea(parent), _context(context), _ui(ui),
      _model(new AccountingSidebarModel(context.api(), context.session(), ui,
                                        [&context](const QString &key) { return context.moduleText(key); }, this))
{
    setObjectName(QStringLiteral("accountingSidebar"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("accountingSidebarColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    _customize = new SidebarTile(QStringLiteral("sidebarCustomize"), column);
    _permissions = new SidebarTile(QStringLiteral("sidebarPermissions"), column);
    layout->addWidget(_customize);
    // Kept as a member so that sync can collapse it together with the permissions tile; otherwise
    // a gap would remain under the customise tile.
    _permissionsGap = new QSpacerItem(0, 6, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(_permissionsGap);
    layout->addWidget(_permissions);
    layout->addSpacing(8);
    _sectionsHost = new QWidget(column);
    auto *sections = new QVBoxLayout(_sectionsHost);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(8);
    layout->addWidget(_sectionsHost);
    layout->addSpacing(24);
    layout->addStretch(1);
    setWidget(column);

    connect(_customize, &QAbstractButton::clicked, this, &AccountingSidebar::customizePressed);
    connect(_permissions, &QAbstractButton::clicked, this, &AccountingSidebar::permissionsPressed);
    connect(_model, &ChangeNotifier::changed, this, &AccountingSidebar::sync);
    connect(&context.session(), &ChangeNotifier::changed, this, &AccountingSidebar::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, [this] {
        // Section and item titles are set only when the entries are built. A signature starts with
        // "c|" or "n|", so the cleared one cannot match and sync rebuilds them in the new
        // language.
        _builtFrom.clear();
        sync();
    });
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &AccountingSidebar::applyTheme);
    sync();
}

AccountingSidebar::~AccountingSidebar() = default;

void AccountingSidebar::setCustomizeModeCallback(std::function<void(bool)> callback)
{
    _model->setCustomizeModeCallback(std::move(callback));
}

// Changed permissions can alter the listed items and need a full sync; a mere change of selection
// moves the highlight on the existing entries.
void AccountingSidebar::setState(const PermissionMap &perms, AccountingNavItem selected)
{
    const bool permsChanged = perms != _perms;
    _perms = perms;
    _selected = selected;
    if (permsChanged) {
        sync();
        return;
    }
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        it.value()->setHighlighted(it.key() == _selected);
}

// Null when the item is not listed at present. The pointer is valid only until the sections are
// next rebuilt.
SidebarItemEntry *AccountingSidebar::entryOf(AccountingNavItem item) const
{
    return _entries.value(item, nullptr);
}

// One tile serves both steps: the first press enters customise mode, the next one saves and leaves
// it.
void AccountingSidebar::customizePressed()
{
    if (!_model->isCustomizing()) {
        _model->enterCustomizeMode();
        return;
    }
    fireAndForget(_model->saveAndExitCustomizeMode(), _context.log(), QStringLiteral("Save accounting sidebar"));
}

// Passes no member, so the dialog picks its own default.
void AccountingSidebar::permissionsPressed()
{
    fireAndForget(showAccountingPermissionsDialog(_context, this), _context.log(),
                  QStringLiteral("Accounting permissions dialog"));
}

// Brings tiles and sections to the current state of model, session and permissions.
void AccountingSidebar::sync()
{
    applyTexts();
    _customize->setEnabled(_model->canCustomize());
    _customize->setBusy(_model->isSaving());
    const bool mayGrant = canSeeAccountingPermissionsAdminPage(_context.session(), _perms);
    _permissions->setVisible(mayGrant);
    if (_permissionsGap->sizeHint().height() != (mayGrant ? 6 : 0)) {
        _permissionsGap->changeSize(0, mayGrant ? 6 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer resized after it was added to a layout has no effect until the layout is
        // invalidated.
        widget()->layout()->invalidate();
    }
    _permissions->setEnabled(!_model->isCustomizing());
    rebuildSections();
}

// Writes both tiles anew, since the customise tile turns into a save tile with a hint while
// customising. The icons are made with the theme's colour of the moment.
void AccountingSidebar::applyTexts()
{
    const ThemeColors c = themeColorsOf(this);
    const bool customizing = _model->isCustomizing();
    _customize->setContent(
        lineIcon(customizing ? LineIcon::save : LineIcon::tune, c.onSurface, 20),
        _context.moduleText(customizing ? QStringLiteral("accounting.sidebar.save")
                                        : QStringLiteral("accounting.sidebar.customize")),
        customizing ? _context.moduleText(QStringLiteral("accounting.sidebar.customizeHint")) : QString());
    _permissions->setContent(lineIcon(LineIcon::shield, c.onSurface, 20),
                             _context.moduleText(QStringLiteral("accounting.sidebar.permissions")),
                             _context.moduleText(QStringLiteral("accounting.sidebar.permissionsHint")));
}

// The tile icons carry their colour in them and must be made again for a new theme.
void AccountingSidebar::applyTheme()
{
    applyTexts();
    for (SidebarItemEntry *entry : std::as_const(_entries))
        entry->setHighlighted(entry->isHighlighted()); // colours follow through changeEvent
}

// Recreates the sections if their contents changed, then refreshes highlight and visibility flags
// on all entries.
void AccountingSidebar::rebuildSections()
{
    const QList<AccountingSection> listed = _model->listedSections(_perms);
    const bool customizing = _model->isCustomizing();
    const AccountingNavSet hidden = _model->hidden();

    // The list only changes with the listed items and the customise mode; hidden flags change in place.
    QString signature = customizing ? QStringLiteral("c|") : QStringLiteral("n|");
    // A section with key "sales" and items 3 and 4 gives "n|sales:3,4," in normal mode and
    // "c|sales:3,4," while customising.
    for (const AccountingSection &section : listed) {
        signature += accountingSectionKey(section.id) + QLatin1Char(':');
        for (AccountingNavItem item : section.items)
            signature += QString::number(int(item)) + QLatin1Char(',');
    }
    const AppLocalizations &texts = _context.localizations();
    if (signature != _builtFrom) {
        _builtFrom = signature;
        // Deletion is deferred because the change may stem from a click on an entry inside one of
        // these sections. The entries are children of the section bodies and go with them, so
        // `_entries` must be cleared too.
        for (CollapsibleSection *section : std::as_const(_sections)) {
            section->hide();
            section->deleteLater();
        }
        _sections.clear();
        _entries.clear();
        auto *layout = static_cast<QVBoxLayout *>(_sectionsHost->layout());
        for (const AccountingSection &section : listed) {
            // The expanded flag is stored by section id, so it survives a rebuild; a section not
            // seen before starts open.
            const int id = int(section.id);
            auto *card = new CollapsibleSection(texts.accountingSectionTitle(accountingSectionKey(section.id)),
                                                _sectionsHost, _expanded.value(id, true));
            card->setObjectName(QStringLiteral("accountingSection:") + accountingSectionKey(section.id));
            connect(card, &CollapsibleSection::expandedChanged, this, [this, id](bool expanded) { _expanded[id] = expanded; });
            for (AccountingNavItem item : section.items) {
                const QString key = accountingNavKey(item);
                auto *entry = new SidebarItemEntry(key, texts.accountingItemTitle(key), card->body());
                card->bodyLayout()->addWidget(entry);
                // In customise mode a click on an entry does not navigate. Outside it, the click
                // is dropped while no callback is set.
                connect(entry, &QAbstractButton::clicked, this, [this, item] {
                    if (!_model->isCustomizing() && _onItemSelected)
                        _onItemSelected(item);
                });
                connect(entry, &SidebarItemEntry::eyePressed, this, [this, item] { _model->toggleVisibility(item); });
                _entries.insert(item, entry);
            }
            layout->addWidget(card);
            _sections.append(card);
        }
    }
    const QString show = _context.moduleText(QStringLiteral("accounting.sidebar.showItem"));
    const QString hide = _context.moduleText(QStringLiteral("accounting.sidebar.hideItem"));
    // Runs after a rebuild as well as without one, since new entries start without these flags.
    // The text names what a press on the eye would do: "show" for a hidden item, "hide" for a
    // visible one.
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        const bool isHidden = hidden.contains(it.key());
        it.value()->setHighlighted(it.key() == _selected);
        it.value()->setCustomizing(customizing, isHidden, isHidden ? show : hide);
    }
}

} // namespace palvero
