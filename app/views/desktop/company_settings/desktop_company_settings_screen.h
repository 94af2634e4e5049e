#pragma once

#include "mervane_shared/models/company_role.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace palvero {

class CompanyMembershipRequests;
class CompanyOrganizationViewModel;
class CompanySection;
class CompanySettingsViewModel;
class CompanyUsersSection;
class EngineContext;
class ReportsAnalyticsSection;
class SecurityLogsSection;
class SupportExternalAccessSection;

namespace company_widgets {
class ScrimOverlay;
}

/// The company settings screen: its app bar with the close button, the categories in a rail
/// (from 700 px, labelled from 1000 px) or a drawer below that, the selected category's
/// section, and a veil over the body while the company data is being saved. The category
/// follows the route; choosing one replaces the route without a new history entry.
class DesktopCompanySettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailMinWidth = 700;
    static constexpr int kExtendedRailMinWidth = 1000;

    DesktopCompanySettingsScreen(EngineContext &context, CompanySettingsViewModel &vm,
                                 CompanyOrganizationViewModel &orgVm, CompanyMembershipRequests &requests,
                                 std::optional<mervane_shared::CompanyRole> companyRole, QString category,
                                 QWidget *parent = nullptr);
    ~DesktopCompanySettingsScreen() override;

    const std::optional<mervane_shared::CompanyRole> &companyRole() const { return _companyRole; }
    const QString &category() const { return _category; }
    /// The route's category; a text other than the last one is taken over after the frame.
    void setCategory(const QString &category);

    CompanyUsersSection *usersSection() const { return _usersSection; }
    CompanySection *companySection() const { return _companySection; }

    /// What a rail destination or a drawer entry does.
    void chooseCategory(int position);
    /// What "Schließen" does: back where the screen was opened from, else "/".
    void closeScreen();
    void openDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class CategoryDrawer;

    void applyCategoryFromRoute(const QString &category);
    void sync();
    void retranslate();
    void syncLayout();
    void paintIcons();
    QString label(int position);
    bool busy() const;

    EngineContext &_context;
    CompanySettingsViewModel &_vm;
    CompanyOrganizationViewModel &_orgVm;
    std::optional<mervane_shared::CompanyRole> _companyRole;
    QString _category;
    std::optional<QString> _lastAppliedCategory;

    QWidget *_appBar;
    QToolButton *_drawerButton;
    QLabel *_title;
    QToolButton *_closeButton;
    QWidget *_body;
    QWidget *_rail;
    QList<QToolButton *> _railButtons;
    QWidget *_railDivider;
    QStackedWidget *_sections;
    CompanySection *_companySection;
    CompanyUsersSection *_usersSection;
    SecurityLogsSection *_securitySection;
    ReportsAnalyticsSection *_reportsSection;
    SupportExternalAccessSection *_supportSection;
    company_widgets::ScrimOverlay *_busyOverlay;
    CategoryDrawer *_drawer;
};

} // namespace palvero
