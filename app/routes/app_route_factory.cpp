#include "routes/app_route_factory.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/spinner.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/desktop/home/home_desktop.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

/// Follows the session: a progress indicator while nobody is signed in, else the dashboard.
class HomeRoutePage final : public QWidget {
public:
    explicit HomeRoutePage(EngineContext &context) : _context(context), _session(context.session())
    {
        setObjectName(QStringLiteral("HomeRoutePage"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        connect(&_session, &ChangeNotifier::changed, this, &HomeRoutePage::sync);
        sync();
    }

private:
    void sync()
    {
        // A rebuild keeps what is already there: the shell and its dashboard follow the session.
        if (!_session.user()) {
            if (qobject_cast<Spinner *>(_content.data()))
                return;
            replaceContent(new Spinner(this));
            layout()->setAlignment(_content, Qt::AlignCenter);
            return;
        }
        if (qobject_cast<HomeDesktop *>(_content.data()) || _building)
            return;
        // The new shell seeds the session, which calls back here while it is being built.
        _building = true;
        auto *home = new HomeDesktop(_context, _session.user(),
                                     _session.companies().value_or(QList<mervane_shared::Company>{}),
                                     _session.selectedCompany(), this);
        _building = false;
        replaceContent(home);
    }

    void replaceContent(QWidget *content)
    {
        if (_content)
            _content->deleteLater();
        _content = content;
        layout()->addWidget(content);
    }

    EngineContext &_context;
    SessionState &_session;
    QPointer<QWidget> _content;
    bool _building = false;
};

} // namespace

bool mayOpenCompanySettings(const SessionState &session, const QString &companyId)
{
    const QString wanted = companyId.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const mervane_shared::Company &company : session.companies().value_or(QList<mervane_shared::Company>{})) {
        if (company.companyId.value_or(QString()).trimmed() == wanted)
            return company.companyRole == mervane_shared::CompanyRole::owner
                || company.companyRole == mervane_shared::CompanyRole::admin;
    }
    return false;
}

QWidget *companySettingsRefusedPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("companySettingsRefused"));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("Keine Berechtigung für die Firmeneinstellungen."), page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

QWidget *AppRouteFactory::onGenerateRoute(EngineContext &context, const RouteSettings &settings)
{
    if (settings.name == QLatin1String("/"))
        return new HomeRoutePage(context);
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
        if (!mayOpenCompanySettings(context.session(), companyId))
            return companySettingsRefusedPage();
        return new CompanySettingsScope(companyId, role,
                                        new DesktopCompanySettingsScreen(role, QStringLiteral("company")));
    }
    return nullptr;
}

} // namespace palvero
