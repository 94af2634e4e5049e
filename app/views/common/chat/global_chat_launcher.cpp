#include "views/common/chat/global_chat_launcher.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "routes/app_router.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/dialog_host.h"
#include "toolkit/elided_label.h"
#include "toolkit/lazy_row_list.h"
#include "toolkit/line_icon.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "toolkit/styled_shadow_effect.h"
#include "toolkit/theme_colors_of.h"
#include "utils/session_log.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "views/common/chat/chat_icons.h"
#include "views/common/chat/chat_launcher_rules.h"
#include "views/common/chat/create_group_dialog.h"
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/common/chat/global_chat_launcher_parts.h"
#include "views/desktop/messenger/dm_chat_pane_scope.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <QtCore/QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace palvero {

namespace {

using mervane_shared::Company;
using mervane_shared::User;
using namespace chat_launcher;

constexpr int kBodySpinner = 0;
constexpr int kBodyPane = 1;
constexpr int kBodyOverview = 2;
constexpr int kBodyEmpty = 3;
constexpr int kButtonIconSize = 26;
constexpr int kHeaderIconSize = 22;
constexpr int kRowIconSize = 18;
constexpr int kEntryRowHeight = 52;
// Entries of a company sorted in the sync itself; more are sorted on a worker thread.
constexpr qsizetype kEntriesSortedAtOnce = 2000;

} // namespace

GlobalChatLauncher *GlobalChatLauncher::create(EngineContext &context, QWidget *parent)
{
    MainAppProviders *providers = MainAppProviders::of(context);
    if (!providers)
        return nullptr;
    return new GlobalChatLauncher(context, providers->provider<GlobalChatLauncherViewModel>(),
                                  providers->provider<MessengerState>(), providers->provider<MessengerService>(),
                                  parent);
}

GlobalChatLauncher::GlobalChatLauncher(EngineContext &context, GlobalChatLauncherViewModel &model,
                                       MessengerState &state, MessengerService &messenger, QWidget *parent)
    : QWidget(parent), _context(context), _model(model), _state(state), _messenger(messenger)
{
    setObjectName(QStringLiteral("GlobalChatLauncher"));

    _button = new QToolButton(this);
    _button->setObjectName(QStringLiteral("chatLauncherButton"));
    _button->setToolTip(text("messenger.launcher.tooltip"));
    _button->setFixedSize(kButtonSize, kButtonSize);
    _button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    connect(_button, &QToolButton::clicked, this, [this] { _model.toggleOpen(); });
    _badge = new QLabel(this);
    _badge->setObjectName(QStringLiteral("chatLauncherBadge"));
    _badge->setAlignment(Qt::AlignCenter);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);

    _scrim = new LauncherPressLayer([this] { _model.close(); }, this);
    _scrim->setObjectName(QStringLiteral("chatLauncherScrim"));

    _panel = new QFrame(this);
    _panel->setObjectName(QStringLiteral("chatLauncherPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    // Blurred once as a nine-patch: the stock effect re-rendered and blurred the whole panel, with
    // every message in it, at each caret blink and scroll step.
    auto *shadow = new StyledShadowEffect(_panel);
    shadow->setBlurRadius(24);
    shadow->setOffset(-2, 0);
    shadow->setColor(QColor(0, 0, 0, 60));
    _panel->setGraphicsEffect(shadow);
    auto *panelRow = new QHBoxLayout(_panel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->setSpacing(0);
    _resizeStrip = new LauncherResizeStrip([this](double dx) { _model.resizeBy(dx); }, _panel);
    panelRow->addWidget(_resizeStrip);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(6, 10, 12, 0);
    column->setSpacing(6);
    panelRow->addLayout(column, 1);

    auto *header = new QHBoxLayout;
    _back = launcherIconButton(text("messenger.launcher.back"), QStringLiteral("chatLauncherBack"), _panel);
    connect(_back, &QToolButton::clicked, this, [this] { _model.backToTeam(); });
    header->addWidget(_back);
    _teamIcon = new QLabel(_panel);
    _teamIcon->setFixedSize(kHeaderIconSize, kHeaderIconSize);
    _teamIcon->setObjectName(QStringLiteral("chatLauncherTeamIcon"));
    header->addWidget(_teamIcon);
    _title = new QLabel(_panel);
    _title->setObjectName(QStringLiteral("chatLauncherTitle"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    header->addWidget(_title);
    _partnerDot = new LauncherStatusDot(24, 12, _panel);
    _partnerDot->setObjectName(QStringLiteral("chatLauncherPartnerDot"));
    header->addWidget(_partnerDot);
    _partnerPresence = new QLabel(_panel);
    _partnerPresence->setObjectName(QStringLiteral("chatLauncherPartnerPresence"));
    header->addWidget(_partnerPresence);
    header->addStretch(1);
    _close = launcherIconButton(text("messenger.launcher.close"), QStringLiteral("chatLauncherClose"), _panel);
    connect(_close, &QToolButton::clicked, this, [this] { _model.close(); });
    header->addWidget(_close);
    column->addLayout(header);

    auto *second = new QHBoxLayout;
    _subtitle = new QLabel(_panel);
    _subtitle->setObjectName(QStringLiteral("chatLauncherSubtitle"));
    _subtitle->setProperty("styleRole", QStringLiteral("muted"));
    second->addWidget(_subtitle);
    second->addStretch(1);
    _participants = new QPushButton(text("messenger.launcher.participants"), _panel);
    _participants->setObjectName(QStringLiteral("chatLauncherParticipants"));
    _participants->setFlat(true);
    connect(_participants, &QPushButton::clicked, this, [this] {
        const auto selected = _context.session().selectedCompany();
        const QString company = launcherTrimmedId(_model.groupCompanyId()).isEmpty()
                                    ? (selected ? launcherTrimmedId(selected->companyId) : QString())
                                    : launcherTrimmedId(_model.groupCompanyId());
        const Json event = {{"request_id", "ui.messenger.participants.toggle"},
                            {"payload",
                             {{"company_id", company.toStdString()},
                              {"conversation_id", launcherTrimmedId(_model.groupConversationId()).toStdString()}}}};
        _context.events().dispatchEvent(event);
    });
    second->addWidget(_participants);
    column->addLayout(second);

    auto *own = new QHBoxLayout;
    _ownAvatar = launcherAvatar(QString(), _panel);
    own->addWidget(_ownAvatar);
    auto *ownTexts = new QVBoxLayout;
    ownTexts->setSpacing(0);
    auto *you = new QLabel(text("messenger.launcher.you"), _panel);
    you->setFont(bold);
    ownTexts->addWidget(you);
    _ownName = new ElidedLabel(_panel);
    _ownName->setObjectName(QStringLiteral("chatLauncherOwnName"));
    ownTexts->addWidget(_ownName);
    own->addLayout(ownTexts, 1);
    _statusButton = new QPushButton(_panel);
    _statusButton->setObjectName(QStringLiteral("chatStatusButton"));
    _statusButton->setFlat(true);
    auto *statusLayout = new QHBoxLayout(_statusButton);
    statusLayout->setContentsMargins(8, 2, 8, 2);
    _statusDot = new LauncherStatusDot(10, 10, _statusButton);
    statusLayout->addWidget(_statusDot);
    _statusLabel = new QLabel(_statusButton);
    _statusLabel->setObjectName(QStringLiteral("chatStatusLabel"));
    _statusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusLayout->addWidget(_statusLabel);
    _statusExpand = new QLabel(_statusButton);
    _statusExpand->setObjectName(QStringLiteral("chatStatusExpand"));
    _statusExpand->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusLayout->addWidget(_statusExpand);
    _statusButton->setMinimumWidth(130);
    _statusButton->setMinimumHeight(30);
    connect(_statusButton, &QPushButton::clicked, this, [this] {
        if (!_model.isStatusMenuOpen())
            _model.openStatusMenu();
    });
    own->addWidget(_statusButton);
    column->addLayout(own);
    auto *divider = new QFrame(_panel);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    _loadFailed = new QLabel(_panel);
    _loadFailed->setObjectName(QStringLiteral("chatLoadFailed"));
    _loadFailed->setWordWrap(true);
    _loadFailed->setContentsMargins(12, 6, 12, 6);
    _loadFailed->hide();
    column->addWidget(_loadFailed);

    _body = new QStackedWidget(_panel);
    _body->setObjectName(QStringLiteral("chatLauncherBody"));
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);
    _paneHost = new QWidget(_body);
    auto *paneLayout = new QVBoxLayout(_paneHost);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_paneHost);
    auto *scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("chatLauncherSections"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _overviewHost = scroll;
    _body->addWidget(scroll);
    _empty = new QLabel(text("messenger.launcher.noMembers"), _body);
    _empty->setObjectName(QStringLiteral("chatNoMembers"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _body->addWidget(_empty);
    column->addWidget(_body, 1);

    _menuLayer = new LauncherPressLayer([this] { _model.closeStatusMenu(); }, _panel);
    _menuLayer->setObjectName(QStringLiteral("chatStatusMenuLayer"));
    _menuLayer->hide();
    _menu = new QFrame(_menuLayer);
    _menu->setObjectName(QStringLiteral("chatStatusMenu"));
    _menu->setAttribute(Qt::WA_StyledBackground);
    auto *menuShadow = new StyledShadowEffect(_menu);
    menuShadow->setBlurRadius(16);
    menuShadow->setOffset(0, 2);
    menuShadow->setColor(QColor(0, 0, 0, 70));
    _menu->setGraphicsEffect(menuShadow);
    auto *menuLayout = new QVBoxLayout(_menu);
    menuLayout->setContentsMargins(4, 4, 4, 4);
    menuLayout->setSpacing(0);
    for (const UiStatus status : {UiStatus::online, UiStatus::away, UiStatus::dnd, UiStatus::offline}) {
        if (status != UiStatus::online) {
            auto *line = new QFrame(_menu);
            line->setFrameShape(QFrame::HLine);
            menuLayout->addWidget(line);
        }
        auto *row = new QPushButton(_menu);
        row->setObjectName(QStringLiteral("chatStatusRow"));
        row->setProperty("status", int(status));
        row->setFlat(true);
        row->setMinimumHeight(34);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(10, 2, 10, 2);
        auto *dot = new LauncherStatusDot(10, 10, row);
        dot->setStatus(status);
        rowLayout->addWidget(dot);
        auto *label = new QLabel(text(statusKey(status)), row);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(label, 1);
        auto *check = new QLabel(row);
        check->setObjectName(QStringLiteral("chatStatusCheck"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(check);
        connect(row, &QPushButton::clicked, this, [this, status] { _model.selectStatus(status); });
        menuLayout->addWidget(row);
    }
    _menu->setMinimumWidth(180);
    _menu->setMaximumWidth(240);

    connect(&_model, &ChangeNotifier::changed, this, &GlobalChatLauncher::requestSync);
    connect(&_state, &ChangeNotifier::changed, this, &GlobalChatLauncher::requestSync);
    connect(&_context.session(), &ChangeNotifier::changed, this, &GlobalChatLauncher::requestSync);
    connect(&_context.theme(), &ChangeNotifier::changed, this, [this] {
        _overviewKey.reset();
        requestSync();
    });
    sync();
}

GlobalChatLauncher::~GlobalChatLauncher() = default;

DmChatPaneScope *GlobalChatLauncher::paneScope() const
{
    return _scope;
}

QString GlobalChatLauncher::text(const char *key) const
{
    return _context.moduleText(QString::fromLatin1(key));
}

void GlobalChatLauncher::requestSync()
{
    // The snapshot calls of a sync may notify at once; they are folded into one more round.
    if (_syncing) {
        _again = true;
        return;
    }
    sync();
}

void GlobalChatLauncher::sync()
{
    _syncing = true;
    for (int round = 0; round < 3; ++round) {
        _again = false;
        syncPanel();
        if (!_again)
            break;
    }
    _syncing = false;
}

void GlobalChatLauncher::syncPanel()
{
    const SessionState &session = _context.session();
    if (!session.user()) {
        hide();
        return;
    }
    show();
    const User &user = *session.user();
    const QString myId = launcherTrimmedId(user.id);
    const std::optional<Company> selected = session.selectedCompany();
    QList<Company> companies;
    if (session.companies())
        companies = *session.companies();
    else if (selected)
        companies = {*selected};
    const QString selectedId = selected ? launcherTrimmedId(selected->companyId) : QString();
    _model.ensurePresenceLoadedFor(myId);
    _model.updateSessionSnapshot(companies, selected);
    _model.syncMessengerState(&_state, companies,
                              selectedId.isEmpty() ? std::nullopt : std::optional<QString>(selectedId));

    const bool open = _model.isOpen();
    _button->setVisible(!open);
    const int unread = _state.totalUnread();
    _badge->setVisible(!open && unread > 0);
    _badge->setText(chat::unreadPillText(unread));
    const ThemeColors colors = themeColorsOf(this);
    applyColours(colors);
    _scrim->setVisible(open);
    const bool opening = open && !_panel->isVisible();
    _panel->setVisible(open);
    // An opened panel takes the keyboard, as a dialog would: Tab walks its controls.
    if (opening)
        _panel->setFocus(Qt::PopupFocusReason);

    // Mode and the conversation's company.
    const std::optional<User> &partner = _model.dmPartner();
    const bool dm = partner && !launcherTrimmedId(partner->id).isEmpty();
    const bool group = !dm && !launcherTrimmedId(_model.groupConversationId()).isEmpty();
    QString company = selectedId;
    if (dm && !launcherTrimmedId(_model.dmCompanyId()).isEmpty())
        company = launcherTrimmedId(_model.dmCompanyId());
    if (group && !launcherTrimmedId(_model.groupCompanyId()).isEmpty())
        company = launcherTrimmedId(_model.groupCompanyId());
    const QString mode = dm ? QStringLiteral("dm") : group ? QStringLiteral("group") : QStringLiteral("overview");

    _back->setVisible(dm || group);
    _teamIcon->setVisible(!dm && !group);
    if (dm)
        _title->setText(GlobalChatLauncherViewModel::displayName(*partner));
    else if (group)
        _title->setText(chat::groupTitleShown(_model.groupTitle().value_or(QString())));
    else
        _title->setText(text("messenger.launcher.team"));
    const bool showPresence = dm && !company.isEmpty();
    _partnerDot->setVisible(showPresence);
    _partnerPresence->setVisible(showPresence);
    if (showPresence) {
        const PresenceState presence = _model.presenceFor(*partner, company);
        const UiStatus status =
            presence == PresenceState::online ? _model.effectiveUiStatusFor(*partner, company) : UiStatus::offline;
        static_cast<LauncherStatusDot *>(_partnerDot)->setStatus(status);
        _partnerPresence->setText(presence == PresenceState::online ? text(statusKey(status))
                                  : presence == PresenceState::offline ? text("messenger.status.offline")
                                                                       : text("messenger.presence.unknown"));
    }
    if (_model.isPresenceLoading())
        _subtitle->setText(text("messenger.launcher.loadingPresence"));
    else
        _subtitle->setText(dm      ? text("messenger.launcher.directMessage")
                           : group ? text("messenger.launcher.groupChat")
                                   : text("messenger.launcher.pickColleague"));
    _participants->setVisible(group && !company.isEmpty() && !launcherTrimmedId(_model.groupConversationId()).isEmpty());

    _ownAvatar->setText(chat::userInitials(user));
    _ownName->setFullText(GlobalChatLauncherViewModel::displayName(user));
    static_cast<LauncherStatusDot *>(_statusDot)->setStatus(_model.myStatus());
    _statusLabel->setText(text(statusKey(_model.myStatus())));

    syncFailures(mode == QLatin1String("overview"), companies, selectedId);
    syncBody(mode, company);
    syncStatusMenu();
    placeChildren();
}

void GlobalChatLauncher::syncFailures(bool overview, const QList<Company> &companies, const QString &selectedId)
{
    // A failed load is said on the panel: its lists would otherwise pass for empty ones.
    QStringList failures;
    const bool conversationsFailed = std::any_of(companies.cbegin(), companies.cend(), [this](const Company &entry) {
        return _model.conversationsFailed(launcherTrimmedId(entry.companyId));
    });
    if (overview && conversationsFailed)
        failures.append(text("messenger.launcher.conversationsFailed"));
    if (_model.presenceFailed())
        failures.append(text("messenger.launcher.presenceFailed"));
    _loadFailed->setText(failures.join(QLatin1Char('\n')));
    _loadFailed->setVisible(!failures.isEmpty());
    const ThemeColors colors = themeColorsOf(this);
    _loadFailed->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
    const bool membersUnknown = _context.session().membersUnavailable(selectedId);
    _empty->setText(text(membersUnknown ? "messenger.launcher.membersFailed" : "messenger.launcher.noMembers"));
}

void GlobalChatLauncher::applyColours(const ThemeColors &colors)
{
    const QString key = colors.primary.name() + colors.surface.name() + colors.error.name();
    if (key == _coloursKey)
        return;
    _coloursKey = key;
    _badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 2px solid %3; border-radius: 11px; "
                                         "padding: 0 5px; font-weight: bold; font-size: 11px;")
                              .arg(colors.error.name(), colors.onError.name(), colors.surface.name()));
    _button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                               .arg(colors.primary.name(), colors.onPrimary.name())
                               .arg(kButtonSize / 2));
    _panel->setStyleSheet(QStringLiteral("#chatLauncherPanel { background: %1; border-left: 1px solid %2; }")
                              .arg(colors.surface.name(), colors.outlineVariant.name()));
    _menu->setStyleSheet(QStringLiteral("#chatStatusMenu { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(colors.surfaceContainer.name(), colors.outlineVariant.name()));
    using chat::ChatIcon;
    _button->setIcon(chat::chatIcon(ChatIcon::groups, colors.onPrimary, kButtonIconSize));
    _back->setIcon(chat::chatIcon(ChatIcon::arrowBack, colors.onSurfaceVariant, kHeaderIconSize));
    _close->setIcon(lineIcon(LineIcon::close, colors.onSurfaceVariant, kHeaderIconSize));
    _teamIcon->setPixmap(chat::chatIcon(ChatIcon::groups, colors.primary, kHeaderIconSize).pixmap(kHeaderIconSize));
    _participants->setIcon(chat::chatIcon(ChatIcon::people, colors.primary, kRowIconSize));
    _statusExpand->setPixmap(chat::chatIcon(ChatIcon::expandMore, colors.onSurfaceVariant, kRowIconSize).pixmap(kRowIconSize));
    for (QLabel *check : _menu->findChildren<QLabel *>(QStringLiteral("chatStatusCheck")))
        check->setPixmap(chat::chatIcon(ChatIcon::check, colors.primary, kRowIconSize).pixmap(kRowIconSize));
}

void GlobalChatLauncher::syncBody(const QString &mode, const QString &company)
{
    QString key;
    if (!_model.isPresenceLoading() && _model.isOpen()) {
        if (mode == QLatin1String("dm"))
            key = QStringLiteral("dm:") + company + QLatin1Char(':') + launcherTrimmedId(_model.dmPartner()->id);
        else if (mode == QLatin1String("group"))
            key = QStringLiteral("group:") + company + QLatin1Char(':') + launcherTrimmedId(_model.groupConversationId());
    }
    if (key != _scopeKey) {
        if (_scope) {
            _scope->hide();
            _scope->deleteLater();
        }
        _scope = nullptr;
        _scopeKey = key;
        if (!key.isEmpty()) {
            const bool dm = mode == QLatin1String("dm");
            _state.setActiveCompany(company.isEmpty() ? std::nullopt : std::optional<QString>(company));
            auto *scope = new DmChatPaneScope(
                _context, company, dm ? _model.dmPartner() : std::nullopt,
                dm ? std::nullopt : std::optional<QString>(launcherTrimmedId(_model.groupConversationId())), _state,
                _messenger, _paneHost);
            scope->setProperty("paneKey", key);
            scope->setView(new DmChatPaneView(_context, scope->viewModel(), scope));
            _paneHost->layout()->addWidget(scope);
            _scope = scope;
        }
    }
    if (_model.isPresenceLoading())
        _body->setCurrentIndex(kBodySpinner);
    else if (!key.isEmpty())
        _body->setCurrentIndex(kBodyPane);
    else {
        syncOverview();
        _body->setCurrentIndex(_overview ? kBodyOverview : kBodyEmpty);
    }
}

void GlobalChatLauncher::syncOverview()
{
    const SessionState &session = _context.session();
    const std::optional<Company> selected = session.selectedCompany();
    QList<Company> companies;
    if (session.companies())
        companies = *session.companies();
    else if (selected)
        companies = {*selected};
    const QString myId = launcherTrimmedId(session.user()->id);
    const QString selectedId = selected ? launcherTrimmedId(selected->companyId) : QString();

    struct Section {
        Company company;
        QString id;
        int memberCount = 0;
        QList<chat::LauncherEntry> entries;
    };
    QList<Section> sections;
    size_t key = 0;
    for (const Company &company : chat::orderedLauncherCompanies(companies, selected)) {
        Section section;
        section.company = company;
        section.id = launcherTrimmedId(company.companyId);
        const QList<User> members = company.member.value_or(QList<User>());
        for (const User &member : members)
            if (!launcherTrimmedId(member.id).isEmpty() && launcherTrimmedId(member.id) != myId)
                ++section.memberCount;
        const QHash<QString, Json> dms = _model.dmConversationsByCompany().value(section.id);
        const QList<Json> groups = _model.groupConversationsForCompany(section.id);
        QList<int> presence;
        presence.reserve(members.size());
        for (const User &member : members)
            presence.append(int(_model.presenceFor(member, section.id)));
        // The entries follow the lists they are made of: thousands of conversations are sorted
        // once per load, not at every change of an unread count.
        EntryCache &cached = _entryCache[section.id];
        if (!cached.valid || !cached.members.isSharedWith(members) || !cached.groups.isSharedWith(groups)
            || !cached.dms.isSharedWith(dms) || cached.presence != presence) {
            cached.valid = true;
            cached.members = members;
            cached.groups = groups;
            cached.dms = dms;
            cached.presence = presence;
            QHash<QString, PresenceState> presenceById;
            for (qsizetype i = 0; i < members.size(); ++i)
                presenceById.insert(launcherTrimmedId(members[i].id), PresenceState(presence[i]));
            const auto compute = [members, myId, groups, dms, presenceById] {
                return chat::launcherSectionEntries(
                    members, myId, groups,
                    [&dms](const QString &userId) -> std::optional<QDateTime> {
                        const auto it = dms.constFind(userId);
                        if (it == dms.cend())
                            return std::nullopt;
                        const QDateTime parsed = chat::launcherTimestamp(
                            mervane_shared::textForm(mervane_shared::field(*it, "updated_at")).trimmed());
                        return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
                    },
                    [&presenceById](const User &member) {
                        return presenceById.value(launcherTrimmedId(member.id), PresenceState::unknown);
                    });
            };
            const quint64 generation = ++cached.generation;
            if (members.size() + groups.size() + dms.size() <= kEntriesSortedAtOnce) {
                cached.entries = compute();
            } else {
                // Thousands of entries are read and sorted beside the event loop; until then the
                // section shows what it showed.
                auto *watcher = new QFutureWatcher<QList<chat::LauncherEntry>>(this);
                const QString companyId = section.id;
                connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, companyId, generation] {
                    watcher->deleteLater();
                    const auto it = _entryCache.find(companyId);
                    if (it == _entryCache.end() || it->generation != generation)
                        return;
                    it->entries = watcher->result();
                    requestSync();
                });
                watcher->setFuture(QtConcurrent::run(compute));
            }
        }
        section.entries = cached.entries;
        if (section.entries.isEmpty())
            continue;
        key = qHashMulti(key, section.id, section.company.companyName.value_or(QString()), section.entries.size());
        for (const chat::LauncherEntry &entry : std::as_const(section.entries)) {
            if (entry.isGroup) {
                key = qHashMulti(key, entry.conversationId, entry.title,
                                 _state.unreadCountForConversation(section.id, entry.conversationId));
            } else {
                const QString id = launcherTrimmedId(entry.user.id);
                key = qHashMulti(key, id, GlobalChatLauncherViewModel::displayName(entry.user),
                                 int(_model.presenceFor(entry.user, section.id)),
                                 int(_model.effectiveUiStatusFor(entry.user, section.id)),
                                 _state.unreadCountForUser(section.id, id));
            }
        }
        sections.append(section);
    }
    if (sections.isEmpty()) {
        _overviewKey.reset();
        if (_overview) {
            static_cast<QScrollArea *>(_overviewHost)->takeWidget();
            _overview->deleteLater();
            _overview = nullptr;
        }
        return;
    }
    if (key == _overviewKey && _overview)
        return;
    _overviewKey = key;

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("chatLauncherSectionList"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    const ThemeColors colors = themeColorsOf(this);
    for (const Section &section : std::as_const(sections)) {
        const QString name = section.company.companyName.value_or(QString()).isEmpty()
                                 ? text("messenger.launcher.company")
                                 : *section.company.companyName;
        const bool expanded = _expanded.value(section.id, section.id == selectedId);
        auto *block = new CollapsibleSection(name + QStringLiteral(" (") + QString::number(section.entries.size())
                                                 + QLatin1Char(')'),
                                             list, expanded);
        block->setObjectName(QStringLiteral("chatCompanySection"));
        block->setProperty("companyId", section.id);
        const QString companyId = section.id;
        connect(block, &CollapsibleSection::expandedChanged, this,
                [this, companyId](bool value) { _expanded.insert(companyId, value); });
        auto *create = new QPushButton(text("messenger.launcher.createGroup"), block->body());
        create->setObjectName(QStringLiteral("chatCreateGroup"));
        create->setFlat(true);
        create->setIcon(chat::chatIcon(chat::ChatIcon::groupAdd, colors.onSurfaceVariant, kRowIconSize));
        create->setIconSize(QSize(kRowIconSize, kRowIconSize));
        // A list row like the entries below it, not a centred button.
        create->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; }"));
        create->setEnabled(section.memberCount > 0);
        connect(create, &QPushButton::clicked, this, [this, companyId] {
            _state.setActiveCompany(companyId);
            openCreateGroupDialog(companyId);
        });
        block->bodyLayout()->addWidget(create);
        auto *line = new QFrame(block->body());
        line->setFrameShape(QFrame::HLine);
        block->bodyLayout()->addWidget(line);
        const QList<chat::LauncherEntry> entries = section.entries;
        auto *rows = new LazyRowList(
            int(entries.size()), kEntryRowHeight,
            [this, entries, companyId](int index, QWidget *parent) { return makeEntryRow(entries.at(index), companyId, parent); },
            block->body());
        rows->setObjectName(QStringLiteral("chatLauncherEntries"));
        rows->setRowsChanged([this] { chainOverviewTabs(); });
        block->bodyLayout()->addWidget(rows);
        layout->addWidget(block);
    }
    layout->addStretch(1);
    auto *scroll = static_cast<QScrollArea *>(_overviewHost);
    // A rebuilt list (a new unread count, a presence change) keeps the place the user scrolled to.
    const int scrolledTo = scroll->verticalScrollBar()->value();
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Named first: its rows, made as it is shown, join the tab chain from it.
    _overview = list;
    scroll->setWidget(list);
    if (scrolledTo > 0) {
        list->layout()->activate();
        list->resize(scroll->viewport()->width(), std::max(list->sizeHint().height(), scroll->viewport()->height()));
        scroll->verticalScrollBar()->setValue(scrolledTo);
    }
    chainOverviewTabs();
}

void GlobalChatLauncher::chainOverviewTabs()
{
    if (!_overview)
        return;
    // Widgets made now join the window's tab chain at its very end, behind the page under the
    // panel: the keyboard reaches the rows right after the status button instead.
    QWidget *previous = _statusButton;
    for (QWidget *child : _overview->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) != 0 && !child->testAttribute(Qt::WA_WState_Hidden)) {
            QWidget::setTabOrder(previous, child);
            previous = child;
        }
    }
}

QWidget *GlobalChatLauncher::makeEntryRow(const chat::LauncherEntry &entry, const QString &companyId, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(6, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new ElidedLabel(row);
    title->setObjectName(QStringLiteral("chatEntryTitle"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *subtitle = new QLabel(row);
    subtitle->setObjectName(QStringLiteral("chatEntrySubtitle"));
    subtitle->setProperty("styleRole", QStringLiteral("muted"));
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    if (entry.isGroup) {
        const QString shown = chat::groupTitleShown(entry.title);
        row->setObjectName(QStringLiteral("chatGroupRow"));
        row->setProperty("conversationId", entry.conversationId);
        rowLayout->addWidget(launcherAvatar(chat::groupInitials(entry.title), row));
        title->setFullText(shown);
        subtitle->setText(text("messenger.launcher.groupChat"));
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(launcherPill(_state.unreadCountForConversation(companyId, entry.conversationId), this, row), 0, Qt::AlignVCenter);
        const QString conversationId = entry.conversationId;
        connect(row, &QPushButton::clicked, this, [this, companyId, conversationId, shown] {
            if (companyId.isEmpty() || conversationId.isEmpty())
                return;
            _state.setActiveCompany(companyId);
            _model.openGroupFromSelection(companyId, conversationId, shown);
        });
        return row;
    }
    const User member = entry.user;
    const QString id = launcherTrimmedId(member.id);
    row->setObjectName(QStringLiteral("chatMemberRow"));
    row->setProperty("userId", id);
    rowLayout->addWidget(launcherAvatar(chat::userInitials(member), row));
    title->setFullText(GlobalChatLauncherViewModel::displayName(member));
    const PresenceState presence = _model.presenceFor(member, companyId);
    const UiStatus status =
        presence == PresenceState::online ? _model.effectiveUiStatusFor(member, companyId) : UiStatus::offline;
    subtitle->setText(presence == PresenceState::online    ? text(statusKey(status))
                      : presence == PresenceState::offline ? text("messenger.status.offline")
                                                           : text("messenger.presence.unknown"));
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(launcherPill(_state.unreadCountForUser(companyId, id), this, row), 0, Qt::AlignVCenter);
    auto *dot = new LauncherStatusDot(24, 12, row);
    dot->setObjectName(QStringLiteral("chatPresenceDot"));
    dot->setStatus(status);
    rowLayout->addWidget(dot);
    connect(row, &QPushButton::clicked, this, [this, companyId, id, member] {
        if (companyId.isEmpty() || id.isEmpty())
            return;
        _state.setActiveCompany(companyId);
        _model.openDmFromSelection(companyId, member);
    });
    return row;
}

void GlobalChatLauncher::syncStatusMenu()
{
    const bool open = _model.isOpen() && _model.isStatusMenuOpen();
    _menuLayer->setVisible(open);
    if (!open)
        return;
    for (QPushButton *row : _menu->findChildren<QPushButton *>(QStringLiteral("chatStatusRow"))) {
        const bool current = row->property("status").toInt() == int(_model.myStatus());
        if (auto *check = row->findChild<QLabel *>(QStringLiteral("chatStatusCheck"))) {
            check->setVisible(current);
        }
    }
    _menuLayer->raise();
}

void GlobalChatLauncher::placeChildren()
{
    const QRect area = rect();
    const QPoint buttonAt(area.width() - kEdgeMargin - kButtonSize, area.height() - kEdgeMargin - kButtonSize);
    _button->move(buttonAt);
    _badge->adjustSize();
    const QSize badgeSize(std::max(22, _badge->sizeHint().width()), 22);
    _badge->setGeometry(buttonAt.x() + kButtonSize - badgeSize.width() + 2 + 4, buttonAt.y() - 2 - 4, badgeSize.width(),
                        badgeSize.height());
    _badge->raise();
    _scrim->setGeometry(area);
    const int width = std::min(int(_model.panelWidth()), area.width());
    _panel->setGeometry(area.width() - width, 0, width, area.height());
    _panel->raise();
    _menuLayer->setGeometry(_panel->rect());
    if (_menuLayer->isVisible()) {
        _menu->adjustSize();
        const int menuWidth = std::clamp(_menu->sizeHint().width(), 180, 240);
        const QRect button(_statusButton->mapTo(_panel, QPoint(0, 0)), _statusButton->size());
        // Anchored to the button: right edges aligned, one button height plus 8 px below it.
        _menu->setGeometry(button.right() + 1 - menuWidth, button.bottom() + 1 + button.height() + 8, menuWidth,
                           _menu->sizeHint().height());
    }
    if (_model.isOpen() || !isVisible())
        clearMask();
    else
        setMask(QRegion(_button->geometry(), QRegion::Ellipse) + QRegion(_badge->isVisible() ? _badge->geometry() : QRect()));
}

void GlobalChatLauncher::openCreateGroupDialog(const QString &companyId)
{
    const QString id = companyId.trimmed();
    if (id.isEmpty())
        return;
    QList<User> members;
    const auto &companies = _context.session().companies();
    const auto selected = _context.session().selectedCompany();
    const QList<Company> list = companies ? *companies : (selected ? QList<Company>{*selected} : QList<Company>{});
    const QString myId = launcherTrimmedId(_context.session().user() ? _context.session().user()->id : std::nullopt);
    for (const Company &company : list) {
        if (launcherTrimmedId(company.companyId) != id)
            continue;
        for (const User &member : company.member.value_or(QList<User>()))
            if (launcherTrimmedId(member.id) != myId)
                members.append(member);
        break;
    }
    GlobalChatLauncherViewModel *model = &_model;
    auto *dialog = new CreateGroupDialog(
        members, [this](const char *key) { return text(key); },
        [model, id](QStringList ids, QString title) { return model->createGroupAndOpen(id, std::move(ids), std::move(title)); },
        QPointer<QObject>(this), _context.log());
    AppRouter *router = _context.router();
    QWidget *anchor = router && router->appNavigator() ? static_cast<QWidget *>(router->appNavigator()) : this;
    DialogHost::open(anchor, dialog, true);
}

void GlobalChatLauncher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

} // namespace palvero
