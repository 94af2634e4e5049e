#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/company_settings_texts.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/desktop/shell/app_shell.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

using mervane_shared::Company;
using mervane_shared::CompanyRole;

QWidget *centredTextPage(const QString &objectName, const QString &text)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

/// Whether the session's user may open the company settings of the company: its role there is
/// owner or admin. The role is taken from the session's own company list, never from the caller.
bool mayOpenCompanySettings(const SessionState &session, const QString &companyId)
{
    const QString wanted = companyId.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const Company &company : session.companies().value_or(QList<Company>{})) {
        if (company.companyId.value_or(QString()).trimmed() == wanted)
            return company.companyRole == CompanyRole::owner || company.companyRole == CompanyRole::admin;
    }
    return false;
}

QWidget *refusedPage(EngineContext &context)
{
    return centredTextPage(QStringLiteral("companySettingsRefused"),
                           context.moduleText(QStringLiteral("companySettings.refused")));
}

/// The router's page for the selected company; a change of category keeps the page on screen.
QWidget *selectedCompanySettingsPage(EngineContext &context, const PageRequest &request)
{
    const std::optional<Company> company = context.session().selectedCompany();
    const QString companyId = company ? company->companyId.value_or(QString()).trimmed() : QString();
    if (companyId.isEmpty())
        return centredTextPage(QStringLiteral("companySettingsNoCompany"),
                               context.moduleText(QStringLiteral("companySettings.noCompany")));
    if (!mayOpenCompanySettings(context.session(), companyId))
        return refusedPage(context);
    auto *shell = qobject_cast<AppShell *>(request.reuse);
    auto *scope = shell ? qobject_cast<CompanySettingsScope *>(shell->child()) : nullptr;
    if (scope && scope->companyId() == companyId && scope->companyRole() == company->companyRole) {
        scope->screen()->setCategory(request.category);
        return shell;
    }
    return AppShell::aroundRouterPage(
        context, new CompanySettingsScope(context, companyId, company->companyRole, request.category));
}

/// The navigator's page for the company its arguments name ("companyId", "companyRole").
QWidget *namedCompanySettingsPage(EngineContext &context, const PageRequest &request)
{
    QString companyId;
    std::optional<CompanyRole> role;
    if (request.arguments.typeId() == QMetaType::QVariantMap) {
        const QVariantMap arguments = request.arguments.toMap();
        companyId = arguments.value(QStringLiteral("companyId")).toString();
        const QVariant roleValue = arguments.value(QStringLiteral("companyRole"));
        if (roleValue.metaType() == QMetaType::fromType<CompanyRole>())
            role = roleValue.value<CompanyRole>();
    }
    if (!mayOpenCompanySettings(context.session(), companyId))
        return refusedPage(context);
    return new CompanySettingsScope(context, companyId, role, QStringLiteral("company"));
}

} // namespace

void registerCompanySettingsModule(ModuleRegistry &registry)
{
    registry.addTexts(companySettingsTexts());
    registry.addTexts(companyOrganizationTexts());
    registry.addTexts(companyUsersTexts());
    registry.addRouterPage(QLatin1String(route_pages::kCompanySettings), &selectedCompanySettingsPage);
    registry.addNavigatorPage(QStringLiteral("/company-settings"), &namedCompanySettingsPage);
    registry.addNavigatorPage(QStringLiteral("/mobile/company-settings"), &namedCompanySettingsPage);
}

} // namespace palvero
