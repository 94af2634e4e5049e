#include "views/desktop/shell/app_shell_scope.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "services/company/company_service.h"
#include "viewmodels/shell/app_shell_view_model.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

AppShellScope::AppShellScope(EngineContext &context, const QList<mervane_shared::Company> &companies,
                             const std::optional<mervane_shared::Company> &selectedCompany, QWidget *parent)
    : QWidget(parent), _viewModel(new AppShellViewModel(CompanyService(context.api()), context.session(),
                                            context.localizationScope(), this))
{
    setObjectName(QStringLiteral("AppShellScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _viewModel->ensureSessionInitialized(companies, selectedCompany);
}

AppShellScope::~AppShellScope()
{
    // The view model is a child made before the body, so it would go first: the body, with the
    // module it hosts, goes before it.
    delete _body.data();
}

void AppShellScope::setBody(QWidget *body)
{
    _body = body;
    body->setParent(this);
    layout()->addWidget(body);
}

AppShellViewModel *AppShellScope::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<const AppShellScope *>(w))
            return &scope->viewModel();
    }
    return nullptr;
}

} // namespace palvero
