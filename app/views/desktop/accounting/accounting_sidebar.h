#pragma once

#include "utils/permissions/accounting_permissions.h"
#include "viewmodels/accounting/accounting_nav.h"

#include <QtCore/QHash>
#include <QtWidgets/QScrollArea>

#include <functional>

class QSpacerItem;

namespace palvero {

class AccountingSidebarModel;
class AccountingUi;
class CollapsibleSection;
class EngineContext;
class Spinner;
class SidebarTile;
class SidebarItemEntry;

/// The accounting screen's left column: the customise entry, the permissions entry for those
/// who may grant, and the listed items in their sections. A click selects an item through the
/// screen; in customise mode the eye buttons hide and show items and the entry saves the set.
class AccountingSidebar final : public QScrollArea {
    Q_OBJECT
public:
    AccountingSidebar(EngineContext &context, AccountingUi &ui, QWidget *parent = nullptr);
    ~AccountingSidebar() override;

    AccountingSidebarModel &model() const { return *_model; }

    void setOnItemSelected(std::function<void(AccountingNavItem)> callback) { _onItemSelected = std::move(callback); }
    void setCustomizeModeCallback(std::function<void(bool)> callback);
    /// The permission map of the screen's current build and its selected item.
    void setState(const PermissionMap &perms, AccountingNavItem selected);

    /// The entry of a listed item; none when it is not listed.
    SidebarItemEntry *entryOf(AccountingNavItem item) const;

private:
    void sync();
    void rebuildSections();
    void applyTexts();
    void applyTheme();
    void customizePressed();
    void permissionsPressed();

    EngineContext &_context;
    AccountingUi &_ui;
    AccountingSidebarModel *_model;
    std::function<void(AccountingNavItem)> _onItemSelected;
    PermissionMap _perms;
    AccountingNavItem _selected = AccountingNavItem::dashboard;

    SidebarTile *_customize = nullptr;
    SidebarTile *_permissions = nullptr;
    /// The gap above the permissions entry, closed while the entry is not shown.
    QSpacerItem *_permissionsGap = nullptr;
    QWidget *_sectionsHost = nullptr;
    QList<CollapsibleSection *> _sections;
    QHash<AccountingNavItem, SidebarItemEntry *> _entries;
    /// The expanded state of each section, kept across rebuilds.
    QHash<int, bool> _expanded;
    /// What the listed sections were built from; a rebuild only when it changes.
    QString _builtFrom;
};

} // namespace palvero
