/*
 * Registers the home page for the route "/", the five dashboard tiles and their title texts. The
 * page listens to the session and swaps its single content widget between a spinner and a
 * HomeDesktop. The tile builders registered here are what the dashboard grid calls when it first
 * needs a tile.
 */
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "toolkit/spinner.h"
#include "views/desktop/home/dashboard_tiles.h"
#include "views/desktop/home/home_desktop.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr l10n::TextRow kHomeGerman[] = {
    {u"home.tile.members", u"Members"},
    {u"home.tile.companyInfo", u"Company"},
    {u"home.tile.myProfile", u"My profile"},
    {u"home.tile.clock", u"Clock"},
    {u"home.tile.welcome", u"Welcome"},
};
constexpr l10n::TextRow kHomeEnglish[] = {
    {u"home.tile.members", u"Members"},
    {u"home.tile.companyInfo", u"Company"},
    {u"home.tile.myProfile", u"My profile"},
    {u"home.tile.clock", u"Clock"},
    {u"home.tile.welcome", u"Welcome"},
};

/// Follows the session: a progress indicator while nobody is signed in, else the dashboard.
class HomeRoutePage final : public QWidget {
public:
    // The layout has to exist before sync runs, since replaceContent adds to it.
    explicit HomeRoutePage(EngineContext &context) : _context(context), _session(context.session())
    {
        setObjectName(QStringLiteral("HomeRoutePage"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        connect(&_session, &ChangeNotifier::changed, this, &HomeRoutePage::sync);
        sync();
    }

private:
    // The type of the current content tells which state is on show, so repeated session signals
    // change nothing.
    void sync()
    {
        // A rebuild keeps what is already there: the shell and its dashboard follow the session.
        if (!_session.user()) {
            if (qobject_cast<Spinner *>(_content.data()))
                return;
            replaceContent(new Spinner(this));
            // Alignment can be set only for a widget already in the layout, hence after
            // replaceContent.
            layout()->setAlignment(_content, Qt::AlignCenter);
            return;
        }
        // While the shell is being built, _content still holds the old widget, so the type test
        // alone would let the nested call build a second HomeDesktop.
        if (qobject_cast<HomeDesktop *>(_content.data()) || _building)
            return;
        // The new shell seeds the session, which calls back here while it is being built.
        _building = true;
        // A session without a company list yet passes an empty one.
        auto *home = new HomeDesktop(_context, _session.user(),
                                     _session.companies().value_or(QList<mervane_shared::Company>{}),
                                     _session.selectedCompany(), this);
        _building = false;
        replaceContent(home);
    }

    void replaceContent(QWidget *content)
    {
        // The old content may be the sender of the signal being handled, so it is deleted later
        // from the event loop.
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

void registerHomeModule(ModuleRegistry &registry)
{
    registry.addTexts({kHomeGerman, kHomeEnglish});
    registry.addNavigatorPage(QStringLiteral("/"),
                              [](EngineContext &context, const PageRequest &) { return new HomeRoutePage(context); });
    // The first string is the id under which the grid keeps the tile; the second has to match a
    // key in the text tables above.
    registry.addDashboardTile({QStringLiteral("members"), QStringLiteral("home.tile.members"), LineIcon::group, 260, 10,
                               &buildMembersTile});
    registry.addDashboardTile({QStringLiteral("company_info"), QStringLiteral("home.tile.companyInfo"),
                               LineIcon::apartment, 300, 20, &buildCompanyInfoTile});
    registry.addDashboardTile({QStringLiteral("my_profile"), QStringLiteral("home.tile.myProfile"),
                               LineIcon::accountCircle, 280, 30, &buildMyProfileTile});
    registry.addDashboardTile(
        {QStringLiteral("clock"), QStringLiteral("home.tile.clock"), LineIcon::schedule, 260, 40, &buildClockTile});
    registry.addDashboardTile({QStringLiteral("welcome"), QStringLiteral("home.tile.welcome"), LineIcon::wavingHand, 240,
                               50, &buildWelcomeTile});
}

} // namespace palvero
