#pragma once

#include "viewmodels/accounting/accounting_nav.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace palvero {

class AccountingDashboardViewModel;
class EngineContext;
class FlowLayout;
class PlantrailDashboardItem;
class Spinner;

/// Moves to other pages only through the screen's callbacks.
struct AccountingDashboardLinks {
    std::function<void(AccountingNavItem)> onOpenItem;
    std::function<void(const QString &text)> onOpenInvoicesWithSearch;
    std::function<void(const QString &docType, const QString &documentNumber)> onOpenPurchaseDocWithSearch;
};

/// The first page of the accounting screen: key-figure cards and panels of the selected
/// company's figures over a chosen range, chosen in the customise dialog and reordered by
/// dragging after a long press.
class DesktopAccountingDashboardContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    static constexpr std::chrono::milliseconds kLongPress{500};
    static constexpr int kCardWidth = 260;
    static constexpr int kCardHeight = 146;

    DesktopAccountingDashboardContent(EngineContext &context, AccountingDashboardLinks links, QWidget *parent = nullptr,
                                      std::chrono::milliseconds longPress = kLongPress);
    ~DesktopAccountingDashboardContent() override;

    bool embedded() const { return true; }
    const AccountingDashboardLinks &links() const { return _links; }
    AccountingDashboardViewModel &model() const { return *_model; }

    const QStringList &smallOrder() const { return _smallOrder; }
    const QStringList &largeOrder() const { return _largeOrder; }
    /// Moves one card or panel from `from` to `to` (places among those shown), shows it at once
    /// and stores the order without raising the revision.
    void reorderSmall(int from, int to);
    void reorderLarge(int from, int to);
    /// Lays the panels out for the grid's width now (the column rule).
    void layoutPanels();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadDashboardPrefs();
    /// Moves one item of the group, shows it and stores the order silently.
    void reorder(AccountingDashboardWidgetGroup group, int from, int to);
    void sync();
    void rebuild();
    void hold(PlantrailDashboardItem *item);
    QWidget *buildCard(const QString &id);
    QWidget *buildPanel(const QString &id);
    QWidget *buildQuickActions(QWidget *parent);
    void dropped(QWidget *item, bool small, const QPoint &globalPos);
    bool german() const;
    QString text(const char *german, const char *english) const;
    QString rangeText() const;

    EngineContext &_context;
    AccountingDashboardLinks _links;
    std::chrono::milliseconds _longPress;
    AccountingDashboardViewModel *_model;
    QStringList _smallOrder;
    QStringList _largeOrder;
    ModuleDashboardHold _hold;

    QScrollArea *_scroll;
    QLabel *_title;
    QComboBox *_range;
    QToolButton *_refresh;
    QToolButton *_customize;
    QWidget *_kpiArea;
    FlowLayout *_kpiFlow;
    QLabel *_error;
    QWidget *_receivablesAlert;
    QLabel *_receivablesAlertTitle;
    QLabel *_receivablesAlertText;
    QPushButton *_openReport;
    QWidget *_payablesAlert;
    QLabel *_payablesAlertTitle;
    QLabel *_payablesAlertText;
    QWidget *_panelArea;
    FlowLayout *_panelFlow;
    Spinner *_spinner;
};

} // namespace palvero
