/*
 * Builds a page with a tab bar above one list of master data, either cost centers or cost units.
 * Both lists are the same class, told apart by a MasterDataPage value from which the list
 * settings, the titles and the function that opens the record dialog are derived. The constructor
 * shows the first tab itself; from then on the tab bar's currentChanged signal drives showTab,
 * which replaces the list.
 */
#include "views/desktop/accounting/masterdata/desktop_cost_centers_content.h"

#include "mervane_shared/models/accounting_cost_center.h"
#include "views/desktop/accounting/masterdata/master_data_dialogs.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace cost_centers_local {

// Points at string literals, which live as long as the program, so nothing needs freeing. The
// texts are read with fromLatin1 and must stay within Latin-1.
struct TabTexts {
    const char *name;
    const char *newTitle;
    const char *editTitle;
    const char *deleteTitle;
};

TabTexts textsOf(MasterDataPage page)
{
    if (page == MasterDataPage::costUnits)
        return {"costUnits", "New cost unit", "Edit cost unit", "Delete cost unit?"};
    return {"costCenters", "New cost center", "Edit cost center", "Delete cost center?"};
}

MasterDataPageTraits tabTraits(MasterDataPage page)
{
    const TabTexts texts = textsOf(page);
    return {masterDataList(page),
            QString::fromLatin1(texts.name),
            {{}, [] { return QStringLiteral("New"); }, [] { return QStringLiteral("Show inactive"); }},
            [title = QString::fromLatin1(texts.deleteTitle)] { return title; },
            [](const Json &record) {
                // A record that cannot be read still gets a question, with nothing between the
                // quotes.
                const auto read = mervane_shared::AccountingCostCenter::fromJson(record);
                return QStringLiteral("Delete \"%1\"?").arg(read ? read->code : QString());
            }};
}

MasterDataListPage::DialogOpener tabDialog(MasterDataPage page)
{
    const TabTexts texts = textsOf(page);
    // The opener runs after tabDialog has returned, so it owns copies of both titles. A given
    // record selects the edit title.
    return [newTitle = QString::fromLatin1(texts.newTitle), editTitle = QString::fromLatin1(texts.editTitle)](
               QWidget *anchor, AccountingUi &, std::optional<Json> existing) {
        const QString title = existing ? editTitle : newTitle;
        return openCodeNameDialog(anchor, title, std::move(existing));
    };
}

} // namespace cost_centers_local

CostAssignmentTab::CostAssignmentTab(EngineContext &context, MasterDataPage page, QWidget *parent)
    : MasterDataListPage(context,
                         page == MasterDataPage::costUnits ? QStringLiteral("CostUnitsTab")
                                                           : QStringLiteral("CostCentersTab"),
                         true, cost_centers_local::tabTraits(page), cost_centers_local::tabDialog(page), parent)
{
}

DesktopCostCentersContent::DesktopCostCentersContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent), _context(context), _embedded(embedded), _tabs(new QTabBar), _body(new QVBoxLayout)
{
    setObjectName(QStringLiteral("DesktopCostCentersContent"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 16, 0, 0);
    root->setSpacing(8);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(8);
    root->addLayout(header);
    auto *title = new QLabel(QStringLiteral("Cost Centers / Cost Units"));
    title->setObjectName(QStringLiteral("costCentersTitle"));
    QFont font = title->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    header->addWidget(title);
    _tabs->setObjectName(QStringLiteral("costCentersTabs"));
    _tabs->addTab(QStringLiteral("Cost Centers"));
    _tabs->addTab(QStringLiteral("Cost Units"));
    header->addWidget(_tabs);
    _body->setContentsMargins(0, 0, 0, 0);
    root->addLayout(_body, 1);
    // Adding the first tab already made it current, before anything was connected, so the first
    // list has to be built by hand. Connecting before the tabs are added would build it twice.
    showTab(0);
    connect(_tabs, &QTabBar::currentChanged, this, &DesktopCostCentersContent::showTab);
}

void DesktopCostCentersContent::showTab(int index)
{
    // The old list is destroyed before the new one is made, so a pointer taken from currentTab()
    // is dead after a switch.
    if (_current) {
        _body->removeWidget(_current);
        delete _current;
    }
    // Index 1 is the second tab added above; any other index gives cost centers. The list is made
    // without a parent and becomes a child of the page through addWidget.
    _current = new CostAssignmentTab(_context, index == 1 ? MasterDataPage::costUnits : MasterDataPage::costCenters);
    _body->addWidget(_current);
}

} // namespace palvero
