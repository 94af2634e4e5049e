#pragma once

#include "mervane_shared/models/user.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QAction;

namespace palvero {

class AppVersionBadge;
class DesktopLoginCoordinatorViewModel;
class EngineContext;
class EnvironmentSwitch;
class FullScreenBlockingDialog;
class LoginLocalizations;
class Spinner;
struct ThemeColors;
class ToggleSwitch;
class UpdateChannelSwitch;

/**
 * The page a signed-out user sees: the sign-in card in the middle, the version at the bottom
 * left, the update-channel switch above the environment switch at the bottom right, and the
 * loading overlay while a sign-in or restore runs. It also shows the update prompts of the
 * update view model and runs the mandatory onboarding inside a sign-in.
 *
 * It reads the coordinator and its two view models; `sync()` follows every change of the
 * coordinator, of the language and of the theme.
 */
class DesktopLoginScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardMaxWidth = 540;
    static constexpr int kLoginButtonHeight = 48;
    static constexpr int kErrorFadeMs = 220;

    DesktopLoginScreen(EngineContext &context, DesktopLoginCoordinatorViewModel &coordinator,
                       QWidget *parent = nullptr);
    ~DesktopLoginScreen() override;

    /// The login button's action: signs in when the coordinator lets it, then goes to "/".
    QCoro::Task<> _login();
    /// Runs the onboarding for a user whose record does not say it is completed.
    QCoro::Task<std::optional<mervane_shared::User>> _runMandatoryOnboardingIfNeeded(mervane_shared::User user);
    /// "Update available": true for "Install", false for "Later".
    QCoro::Task<std::optional<bool>> _promptOptionalUpdate(UpdateManifest manifest);
    /// Opens the blocking view of a mandatory update without waiting for it.
    QCoro::Task<> _showForcedUpdateBlockingUi();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void registerUpdateCallbacks();
    void sync();
    void takeInitialFocus();
    void syncErrorBox();
    void applyPageStyle();
    const QIcon &eyeIconFor(bool obscured);
    const QPixmap &signInPixmapFor(bool ready);
    void paintErrorGlyphWhenShown();
    const LoginLocalizations &texts() const;
    static QImage renderBackdrop(QSize page, bool dark, const ThemeColors &colors);

    EngineContext &_context;
    DesktopLoginCoordinatorViewModel &_coordinator;

    /// The gradient backdrop for the page's size and theme colours in `_backdropKey`.
    QImage _backdrop;
    QString _backdropKey;
    QFrame *_card = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QFrame *_errorBox = nullptr;
    QLabel *_errorText = nullptr;
    QLabel *_emailLabel = nullptr;
    QLineEdit *_email = nullptr;
    QLabel *_passwordLabel = nullptr;
    QLineEdit *_password = nullptr;
    QAction *_emailIcon = nullptr;
    QAction *_lockIcon = nullptr;
    QAction *_obscureToggle = nullptr;
    ToggleSwitch *_remember = nullptr;
    QLabel *_rememberText = nullptr;
    QPushButton *_loginButton = nullptr;
    Spinner *_loginSpinner = nullptr;
    QLabel *_loginIcon = nullptr;
    QLabel *_loginLabel = nullptr;
    QWidget *_progress = nullptr;
    QProgressBar *_progressBar = nullptr;
    QLabel *_progressText = nullptr;
    QLabel *_updateFailure = nullptr;
    QPushButton *_forgot = nullptr;
    AppVersionBadge *_badge = nullptr;
    UpdateChannelSwitch *_channelSwitch = nullptr;
    EnvironmentSwitch *_environmentSwitch = nullptr;
    QWidget *_overlay = nullptr;
    QLabel *_overlayText = nullptr;
    // Painted once per theme, each when first shown.
    std::optional<QIcon> _eyeIcon;
    std::optional<QIcon> _eyeCrossedIcon;
    std::optional<QPixmap> _signInReadyPixmap;
    std::optional<QPixmap> _signInIdlePixmap;
    bool _errorGlyphPainted = false;
    /// The blocking view of a mandatory update while it is open; closed when the update ends
    /// without the application exiting (the updater did not start).
    QPointer<FullScreenBlockingDialog> _forcedUpdateDialog;
    bool _updateCallbacksRegistered = false;
    bool _errorShown = false;
    /// The e-mail field takes the focus the first time it can (shown and not disabled).
    bool _initialFocusPending = true;
};

} // namespace palvero
