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

/// The session's own record of the company (matched by trimmed id); the role in it decides what
/// the screen lets the user edit, never a role a caller claims.
std::optional<Company> sessionCompany(const SessionState &session, const QString &companyId)
{
    const QString wanted = companyId.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Company &company : session.companies().value_or(QList<Company>{})) {
        if (company.companyId.value_or(QString()).trimmed() == wanted)
            return company;
    }
    return std::nullopt;
}

QWidget *noCompanyPage(EngineContext &context)
{
    return centredTextPage(QStringLiteral("companySettingsNoCompany"),
                           context.moduleText(QStringLiteral("companySettings.noCompany")));
}

/// The router's page for the selected company; a change of category keeps the page on screen.
QWidget *selectedCompanySettingsPage(EngineContext &context, const PageRequest &request)
{
    const std::optional<Company> company = context.session().selectedCompany();
    const QString companyId = company ? company->companyId.value_or(QString()).trimmed() : QString();
    if (companyId.isEmpty())
        return noCompanyPage(context);
    auto *shell = qobject_cast<AppShell *>(request.reuse);
    auto *scope = shell ? qobject_cast<CompanySettingsScope *>(shell->child()) : nullptr;
    if (scope && scope->companyId() == companyId && scope->companyRole() == company->companyRole) {
        scope->screen()->setCategory(request.category);
        return shell;
    }
    return AppShell::aroundRouterPage(
        context, new CompanySettingsScope(context, companyId, company->companyRole, request.category));
}

/// The navigator's page for the company its arguments name ("companyId"); the role is the one the
/// session holds for that company.
QWidget *namedCompanySettingsPage(EngineContext &context, const PageRequest &request)
{
    QString companyId;
    if (request.arguments.typeId() == QMetaType::QVariantMap)
        companyId = request.arguments.toMap().value(QStringLiteral("companyId")).toString();
    const std::optional<Company> company = sessionCompany(context.session(), companyId);
    if (!company)
        return noCompanyPage(context);
    return new CompanySettingsScope(context, companyId.trimmed(), company->companyRole, QStringLiteral("company"));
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
