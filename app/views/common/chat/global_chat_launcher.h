#pragma once

#include "mervane_shared/models/company.h"
#include "views/common/chat/chat_launcher_rules.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace palvero {

class DmChatPaneScope;
class ElidedLabel;
class EngineContext;
class GlobalChatLauncherViewModel;
class MessengerService;
class MessengerState;
struct ThemeColors;

/**
 * The messenger above every page of the main window. It covers the whole window: collapsed it
 * is a round button with the unread count and lets every click beside the button through; open
 * it is a panel along the right edge over a layer that closes it, with the user's status and
 * menu, the members and groups of each company, or one conversation's chat pane.
 */
class GlobalChatLauncher final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 56;
    static constexpr int kEdgeMargin = 16;

    /// With the main application's messenger objects; none in an engine without them.
    static GlobalChatLauncher *create(EngineContext &context, QWidget *parent);
    GlobalChatLauncher(EngineContext &context, GlobalChatLauncherViewModel &model, MessengerState &state,
                       MessengerService &messenger, QWidget *parent = nullptr);
    ~GlobalChatLauncher() override;

    /// The open conversation's scope; null in the overview.
    DmChatPaneScope *paneScope() const;
    QString paneKey() const { return _scopeKey; }
    void openCreateGroupDialog(const QString &companyId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *key) const;
    void requestSync();
    void sync();
    void syncPanel();
    void syncBody(const QString &mode, const QString &conversationCompany);
    /// The panel's word on loads that failed: conversations, online status, members.
    void syncFailures(bool overview, const QList<mervane_shared::Company> &companies, const QString &selectedId);
    void syncOverview();
    void chainOverviewTabs();
    QWidget *makeEntryRow(const chat::LauncherEntry &entry, const QString &companyId, QWidget *parent);
    void syncStatusMenu();
    void placeChildren();
    void applyColours(const ThemeColors &colors);

    EngineContext &_context;
    GlobalChatLauncherViewModel &_model;
    MessengerState &_state;
    MessengerService &_messenger;
    bool _syncing = false;
    bool _again = false;

    QToolButton *_button = nullptr;
    QLabel *_badge = nullptr;
    QWidget *_scrim = nullptr;
    QWidget *_panel = nullptr;
    QWidget *_resizeStrip = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_close = nullptr;
    QLabel *_teamIcon = nullptr;
    QLabel *_title = nullptr;
    QWidget *_partnerDot = nullptr;
    QLabel *_partnerPresence = nullptr;
    QLabel *_subtitle = nullptr;
    QPushButton *_participants = nullptr;
    QLabel *_ownAvatar = nullptr;
    ElidedLabel *_ownName = nullptr;
    QPushButton *_statusButton = nullptr;
    QWidget *_statusDot = nullptr;
    QLabel *_statusExpand = nullptr;
    QLabel *_statusLabel = nullptr;
    QLabel *_loadFailed = nullptr;
    QStackedWidget *_body = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_paneHost = nullptr;
    QWidget *_overviewHost = nullptr;
    QWidget *_overview = nullptr;
    std::optional<size_t> _overviewKey;
    /// A company's entries and the lists they were made of.
    struct EntryCache {
        bool valid = false;
        quint64 generation = 0;
        QList<mervane_shared::User> members;
        QList<Json> groups;
        QHash<QString, Json> dms;
        QList<int> presence;
        QList<chat::LauncherEntry> entries;
    };
    QHash<QString, EntryCache> _entryCache;
    QHash<QString, bool> _expanded;
    QPointer<DmChatPaneScope> _scope;
    QString _scopeKey;
    QWidget *_menuLayer = nullptr;
    QWidget *_menu = nullptr;
    QString _coloursKey;
};

} // namespace palvero
