#pragma once

#include "views/desktop/accounting/masterdata/master_data_list_page.h"

#include <QtWidgets/QWidget>

class QTabBar;
class QVBoxLayout;

namespace palvero {

class EngineContext;

/// One tab of the cost centers page: cost centers or cost units on the compact layout without
/// a heading.
class CostAssignmentTab final : public MasterDataListPage {
    Q_OBJECT
public:
    CostAssignmentTab(EngineContext &context, MasterDataPage page, QWidget *parent = nullptr);
};

/// Cost centers and cost units on two tabs. Only the shown tab exists: a switch discards the
/// other's records, filter and error, and the tab shown is made anew and loads.
class DesktopCostCentersContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopCostCentersContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }
    QTabBar *tabBar() const { return _tabs; }
    /// The shown tab.
    CostAssignmentTab *currentTab() const { return _current; }

private:
    void showTab(int index);

    EngineContext &_context;
    bool _embedded;
    QTabBar *_tabs;
    QVBoxLayout *_body;
    CostAssignmentTab *_current = nullptr;
};

} // namespace palvero
