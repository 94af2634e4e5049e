#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace palvero {

class EngineContext;
class ProfileSections;
class ProfileViewModel;

/// The signed-in user's profile: a header with the avatar and the logout, and five sections
/// in a rail (from 720 px, labelled from 980 px) or a drawer below that. The section follows
/// the route; choosing one replaces the route without a new history entry.
class DesktopProfileScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailMinWidth = 720;
    static constexpr int kExtendedRailMinWidth = 980;

    DesktopProfileScreen(EngineContext &context, ProfileViewModel &vm, QString category, QWidget *parent = nullptr);
    ~DesktopProfileScreen() override;

    const QString &category() const { return _category; }
    void setCategory(const QString &category);
    static int indexForCategory(const QString &category);
    static QString routeName(int index);

    void chooseSection(int index);
    void closeScreen();
    void openDrawer();
    /// The logout dialog, then the logout and "/login".
    QCoro::Task<> logout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class SectionDrawer;

    void applyCategory(const QString &category);
    void sync();
    void syncLayout();
    void paintIcons();
    QString text(const char *key) const;

    EngineContext &_context;
    ProfileViewModel &_vm;
    QString _category;
    std::optional<QString> _lastAppliedCategory;

    QWidget *_appBar;
    QToolButton *_drawerButton;
    QToolButton *_closeButton;
    QStackedWidget *_pages; ///< no user, loading, content
    QWidget *_rail;
    QWidget *_railDivider;
    QList<QToolButton *> _railButtons;
    QLabel *_avatar;
    QLabel *_headerName;
    QLabel *_headerEmail;
    QLabel *_headerCompany;
    QPushButton *_headerLogout;
    QWidget *_banner;
    QLabel *_bannerText;
    ProfileSections *_sections;
    QWidget *_savingIndicator;
    SectionDrawer *_drawer;
};

} // namespace palvero
