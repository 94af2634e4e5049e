#include "routes/app_route_factory.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/spinner.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/desktop/home/home_desktop.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

/// Follows the session: a progress indicator while nobody is signed in, else the dashboard.
class HomeRoutePage final : public QWidget {
public:
    explicit HomeRoutePage(SessionState &session) : _session(session)
    {
        setObjectName(QStringLiteral("HomeRoutePage"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        connect(&session, &ChangeNotifier::changed, this, &HomeRoutePage::sync);
        sync();
    }

private:
    void sync()
    {
        if (_content)
            _content->deleteLater();
        if (!_session.user()) {
            auto *spinner = new Spinner(this);
            layout()->addWidget(spinner);
            layout()->setAlignment(spinner, Qt::AlignCenter);
            _content = spinner;
            return;
        }
        _content = new HomeDesktop(_session.user(), _session.companies().value_or(QList<mervane_shared::Company>{}),
                                   _session.selectedCompany(), this);
        layout()->addWidget(_content);
    }

    SessionState &_session;
    QPointer<QWidget> _content;
};

} // namespace

QWidget *AppRouteFactory::onGenerateRoute(EngineContext &context, const RouteSettings &settings)
{
    if (settings.name == QLatin1String("/"))
        return new HomeRoutePage(context.session());
    if (settings.name == QLatin1String("/company-settings")
        || settings.name == QLatin1String("/mobile/company-settings")) {
        QString companyId;
        std::optional<mervane_shared::CompanyRole> role;
        if (settings.arguments.typeId() == QMetaType::QVariantMap) {
            const QVariantMap arguments = settings.arguments.toMap();
            companyId = arguments.value(QStringLiteral("companyId")).toString();
            const QVariant roleValue = arguments.value(QStringLiteral("companyRole"));
            if (roleValue.metaType() == QMetaType::fromType<mervane_shared::CompanyRole>())
                role = roleValue.value<mervane_shared::CompanyRole>();
        }
        return new CompanySettingsScope(companyId, role,
                                        new DesktopCompanySettingsScreen(role, QStringLiteral("company")));
    }
    return nullptr;
}

} // namespace palvero
