#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class AccountingPermissionsViewModel;
class DomainTile;
class EngineContext;
class PermissionsVeil;

/// Opens the permissions page in a dialog over the window of `anchor` (a click beside it
/// closes it) and completes once it is closed. Without `initialUserId` the company's first
/// member is shown.
QCoro::Task<> showAccountingPermissionsDialog(EngineContext &context, QWidget *anchor,
                                              std::optional<QString> initialUserId = std::nullopt);

/// One member's accounting permissions, domain by domain; every switch sends its change at
/// once. Owns its view model from placement to removal.
class DesktopAccountingPermissionsContent final : public QWidget {
    Q_OBJECT
public:
    DesktopAccountingPermissionsContent(EngineContext &context, QString pluginId, std::function<void()> onClose,
                                        std::optional<QString> initialUserId, QWidget *parent = nullptr);
    ~DesktopAccountingPermissionsContent() override;

    AccountingPermissionsViewModel &viewModel() const { return *_viewModel; }
    const QString &pluginId() const { return _pluginId; }
    /// As large as the dialog allows: the wrapped hint lines must not shrink it to their height.
    QSize sizeHint() const override { return {1076, 796}; }
    bool hasHeightForWidth() const override { return false; }

private:
    void build();
    void sync();
    void syncUsers();
    void syncTiles();
    void applyTexts();
    void setExpanded(const QString &domain, bool expanded);

    EngineContext &_context;
    QString _pluginId;
    std::function<void()> _onClose;
    AccountingPermissionsViewModel *_viewModel;
    QHash<QString, bool> _expanded;

    QLabel *_title = nullptr;
    QToolButton *_refresh = nullptr;
    QToolButton *_close = nullptr;
    QLabel *_grantHint = nullptr;
    QLabel *_columnHint = nullptr;
    QLabel *_error = nullptr;
    QComboBox *_users = nullptr;
    QLineEdit *_filter = nullptr;
    QAction *_searchAction = nullptr;
    QStackedWidget *_content = nullptr;
    QLabel *_noMembers = nullptr;
    QLabel *_chooseUser = nullptr;
    QWidget *_card = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_tileColumn = nullptr;
    QLabel *_noDomains = nullptr;
    PermissionsVeil *_veil = nullptr;
    QList<DomainTile *> _tiles;
    QStringList _tileDomains;
};

} // namespace palvero
