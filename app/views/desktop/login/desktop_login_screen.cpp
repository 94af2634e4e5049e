/*
 * Builds the login page and keeps it in step with the login and update view models reached through
 * the coordinator. State flows one way: user input goes to the view models, their change
 * notification runs sync, and sync writes the whole state back into the widgets. A theme change
 * goes through applyPageStyle, which drops the painted icons and then calls sync to fetch new
 * ones. The page also supplies the dialogs that the view models ask for during a sign-in or an
 * update. Those run as coroutines that may outlast the page, so they check that it still exists
 * before touching it.
 */
#include "views/desktop/login/desktop_login_screen.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/login_localizations.h"
#include "routes/app_router.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/full_screen_blocking_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toggle_switch.h"
#include "utils/app_build_info.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/login/desktop_login_coordinator_view_model.h"
#include "viewmodels/update/desktop_update_view_model.h"
#include "views/desktop/login/app_version_badge.h"
#include "views/desktop/login/environment_switch.h"
#include "views/desktop/login/mandatory_onboarding_dialog.h"
#include "views/desktop/login/update_channel_switch.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace palvero {

using mervane_shared::User;

namespace {

// Used for the grid's margins and again in resizeEvent for the card's width; the two must agree.
constexpr int kPageMargin = 16;
constexpr int kIconSize = 20;
constexpr double kOverlayOpacity = 0.54;

// Paints at twice the logical size so the icon stays sharp on dense screens: the pixmap has 40 x
// 40 device pixels but is drawn on as 20 x 20. `draw` gets the square from 2 to 18, which leaves
// room for half of the 1.8 wide stroke at the edges.
QIcon paintedIcon(const QColor &color, const std::function<void(QPainter &, const QRectF &)> &draw)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter, QRectF(2, 2, kIconSize - 4, kIconSize - 4));
    return QIcon(pixmap);
}

QIcon atIcon(const QColor &color)
{
    return paintedIcon(color, [](QPainter &p, const QRectF &r) {
        QFont font = p.font();
        font.setPixelSize(int(r.height()));
        font.setBold(true);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("@"));
    });
}

QIcon lockIcon(const QColor &color)
{
    return paintedIcon(color, [](QPainter &p, const QRectF &r) {
        // With the drawing square from 2 to 18, the body spans 3 to 17 across and 9 to 18 down.
        const QRectF body(r.left() + 1, r.center().y() - 1, r.width() - 2, r.height() / 2 + 1);
        p.drawRoundedRect(body, 2, 2);
        QPainterPath shackle;
        shackle.moveTo(body.left() + 3, body.top());
        shackle.lineTo(body.left() + 3, r.top() + 5);
        // Qt counts angles anticlockwise from the right, so starting at 180 and sweeping -180 runs
        // from the left side over the top to the right. The shackle's legs stand at x = 6 and x =
        // 14.
        shackle.arcTo(QRectF(body.left() + 3, r.top(), body.width() - 6, 9), 180, -180);
        shackle.lineTo(body.right() - 3, body.top());
        p.drawPath(shackle);
    });
}

QIcon eyeIcon(const QColor &color, bool crossed)
{
    return paintedIcon(color, [crossed](QPainter &p, const QRectF &r) {
        QPainterPath eye;
        eye.moveTo(r.left(), r.center().y());
        // A quadratic curve reaches only halfway to its control point. With the ends at y = 10 and
        // the control point at 0 the lid peaks at 5, and the lower one mirrors it at 15.
        eye.quadTo(r.center().x(), r.top() - 2, r.right(), r.center().y());
        eye.quadTo(r.center().x(), r.bottom() + 2, r.left(), r.center().y());
        p.drawPath(eye);
        p.drawEllipse(r.center(), 2.5, 2.5);
        if (crossed)
            p.drawLine(QPointF(r.left() + 1, r.bottom() - 1), QPointF(r.right() - 1, r.top() + 1));
    });
}

QIcon signInIcon(const QColor &color)
{
    return paintedIcon(color, [](QPainter &p, const QRectF &r) {
        const double y = r.center().y();
        p.drawLine(QPointF(r.left(), y), QPointF(r.center().x() + 2, y));
        p.drawLine(QPointF(r.center().x() - 2, y - 4), QPointF(r.center().x() + 2, y));
        p.drawLine(QPointF(r.center().x() - 2, y + 4), QPointF(r.center().x() + 2, y));
        // The path is left open, so the door has no left side and the arrow can point in through
        // it.
        QPainterPath door;
        door.moveTo(r.center().x(), r.top());
        door.lineTo(r.right(), r.top());
        door.lineTo(r.right(), r.bottom());
        door.lineTo(r.center().x(), r.bottom());
        p.drawPath(door);
    });
}

QIcon errorIcon(const QColor &color)
{
    return paintedIcon(color, [](QPainter &p, const QRectF &r) {
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.center().y() + 1));
        // The round cap turns this single point into the dot of the exclamation mark.
        p.drawPoint(QPointF(r.center().x(), r.bottom() - 4));
    });
}

/// The dark layer over the page while a sign-in or restore runs. Not an input barrier: the
/// onboarding's barrier opens above it on the window and must keep the focus; the card beneath
/// is disabled instead.
class LoadingOverlay final : public QWidget {
public:
    // `text` is an output: it receives the label created here, so the screen can change the
    // wording later. The layer is in no layout and therefore watches the page's events to follow
    // its size.
    LoadingOverlay(QWidget *page, QLabel *&text) : QWidget(page)
    {
        setObjectName(QStringLiteral("loginLoadingOverlay"));
        text = centerSpinnerAndText(this, QStringLiteral("loginLoadingText"));
        page->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Sets the size again in case the page was resized before the filter could see it, and
        // raises the layer above siblings created or raised since.
        setGeometry(parentWidget()->rect());
        raise();
    }
    void paintEvent(QPaintEvent *) override
    {
        QColor layer(Qt::black);
        layer.setAlphaF(float(kOverlayOpacity));
        QPainter(this).fillRect(rect(), layer);
    }
    // A plain widget ignores mouse and wheel events, which then travel on to its parent; accepting
    // them ends them at this layer.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
};

/// The centred spinner and text of the forced-update view, on the theme's surface.
class InstallingView final : public QWidget {
public:
    explicit InstallingView(const QString &text)
    {
        setObjectName(QStringLiteral("forcedUpdateView"));
        centerSpinnerAndText(this, QStringLiteral("forcedUpdateText"), text);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), themeColorsOf(this).surface); }
};

// Stands in for the optional-update prompt when the screen is gone: an empty answer, neither yes
// nor no.
QCoro::Task<std::optional<bool>> noAnswer()
{
    co_return std::nullopt;
}

QCoro::Task<> nothingShown()
{
    co_return;
}

// Stands in for the onboarding when the screen is gone. It drops the user it is given and returns
// an empty optional.
QCoro::Task<std::optional<User>> keepUser(User)
{
    co_return std::nullopt;
}

// Holds nothing but the dialog's task, so it can finish after the screen has been destroyed. Any
// result other than Accepted counts as false.
QCoro::Task<std::optional<bool>> acceptedOf(QCoro::Task<int> dialog)
{
    const int result = co_await dialog;
    co_return result == QDialog::Accepted;
}

// The role is a dynamic property matched by style sheet selectors. It is set at creation, before
// the first polish, so no repolish is needed.
QLabel *styledLabel(const QString &role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("styleRole", role);
    return label;
}

} // namespace

DesktopLoginScreen::DesktopLoginScreen(EngineContext &context, DesktopLoginCoordinatorViewModel &coordinator,
                                       QWidget *parent)
    : QWidget(parent), _context(context), _coordinator(coordinator)
{
    setObjectName(QStringLiteral("DesktopLoginScreen"));
    // Must come first: the calls below use the widgets without checking for null.
    build();
    registerUpdateCallbacks();
    connect(&coordinator, &ChangeNotifier::changed, this, &DesktopLoginScreen::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopLoginScreen::sync);
    connect(&context.theme(), &ChangeNotifier::changed, this, &DesktopLoginScreen::applyPageStyle);
    // Styled before the first polish, so that the tree is polished once. The password field reads
    // its mask character only on a style change after its polish: it is told once more.
    applyPageStyle();
    ensurePolished();
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(_password, &styleChange);
}

DesktopLoginScreen::~DesktopLoginScreen() = default;

// Looked up afresh on each call rather than stored, so a language change shows at the next sync.
const LoginLocalizations &DesktopLoginScreen::texts() const
{
    return _context.localizations().login();
}

// Creates the widgets with hardly any text or icons; sync and applyPageStyle fill those in. Parts
// that depend on state, such as the error box and the progress area, start hidden. The input
// connections are made last, once the widgets they use exist.
void DesktopLoginScreen::build()
{
    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("loginCard"));
    _card->setProperty("styleRole", QStringLiteral("card"));
    _card->setMaximumWidth(kCardMaxWidth);
    auto *card = new QVBoxLayout(_card);
    card->setContentsMargins(32, 32, 32, 24);
    card->setSpacing(12);

    _title = styledLabel(QStringLiteral("titleLarge"), _card);
    _title->setObjectName(QStringLiteral("loginTitle"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _subtitle = new QLabel(_card);
    _subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    card->addWidget(_title);
    card->addWidget(_subtitle);
    card->addSpacing(8);

    _errorBox = new QFrame(_card);
    _errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    auto *errorRow = new QHBoxLayout(_errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    auto *errorGlyph = new QLabel(_errorBox);
    errorGlyph->setObjectName(QStringLiteral("loginErrorIcon"));
    _errorText = new QLabel(_errorBox);
    _errorText->setObjectName(QStringLiteral("loginErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorRow->addWidget(errorGlyph, 0, Qt::AlignTop);
    errorRow->addWidget(_errorText, 1);
    // syncErrorBox casts the box's effect to this type unchecked and animates its opacity, so the
    // effect must stay in place and be of this class.
    _errorBox->setGraphicsEffect(new QGraphicsOpacityEffect(_errorBox));
    _errorBox->hide();
    card->addWidget(_errorBox);

    _emailLabel = styledLabel(QStringLiteral("inputLabel"), _card);
    _email = new QLineEdit(_card);
    _email->setObjectName(QStringLiteral("loginEmail"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // The action starts with an empty icon because the colour depends on the theme; applyPageStyle
    // sets it.
    _emailIcon = _email->addAction(QIcon(), QLineEdit::LeadingPosition);
    _emailLabel->setBuddy(_email);
    card->addWidget(_emailLabel);
    card->addWidget(_email);

    _passwordLabel = styledLabel(QStringLiteral("inputLabel"), _card);
    _password = new QLineEdit(_card);
    _password->setObjectName(QStringLiteral("loginPassword"));
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText);
    _lockIcon = _password->addAction(QIcon(), QLineEdit::LeadingPosition);
    _obscureToggle = _password->addAction(QIcon(), QLineEdit::TrailingPosition);
    _obscureToggle->setObjectName(QStringLiteral("loginObscureToggle"));
    _passwordLabel->setBuddy(_password);
    card->addWidget(_passwordLabel);
    card->addWidget(_password);

    auto *rememberRow = new QHBoxLayout;
    _remember = new ToggleSwitch(_card);
    _remember->setObjectName(QStringLiteral("loginRememberMe"));
    _rememberText = new QLabel(_card);
    _rememberText->setBuddy(_remember);
    rememberRow->addWidget(_remember);
    rememberRow->addWidget(_rememberText);
    rememberRow->addStretch();
    card->addSpacing(4);
    card->addLayout(rememberRow);
    card->addSpacing(8);

    _loginButton = new QPushButton(_card);
    _loginButton->setObjectName(QStringLiteral("loginButton"));
    _loginButton->setFixedHeight(kLoginButtonHeight);
    _loginButton->setDefault(false);
    // Enter is handled by the fields' returnPressed connections, so the button must not claim it
    // as a dialog's default button would.
    _loginButton->setAutoDefault(false);
    // The button has no text of its own; spinner, icon and label are child widgets laid out inside
    // it. That is why sync also has to set its accessible name.
    auto *buttonRow = new QHBoxLayout(_loginButton);
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->setSpacing(10);
    _loginSpinner = new Spinner(_loginButton, 18);
    _loginSpinner->setObjectName(QStringLiteral("loginButtonSpinner"));
    _loginIcon = new QLabel(_loginButton);
    _loginIcon->setObjectName(QStringLiteral("loginButtonIcon"));
    _loginLabel = new QLabel(_loginButton);
    _loginLabel->setObjectName(QStringLiteral("loginButtonLabel"));
    // The page's style sheet colours the label by this; set before the first polish.
    _loginLabel->setProperty("ready", false);
    for (QWidget *part : {static_cast<QWidget *>(_loginSpinner), static_cast<QWidget *>(_loginIcon),
                          static_cast<QWidget *>(_loginLabel)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonRow->addStretch();
    buttonRow->addWidget(_loginSpinner);
    buttonRow->addWidget(_loginIcon);
    buttonRow->addWidget(_loginLabel);
    buttonRow->addStretch();
    card->addWidget(_loginButton);

    _progress = new QWidget(_card);
    _progress->setObjectName(QStringLiteral("loginUpdateProgress"));
    auto *progress = new QVBoxLayout(_progress);
    progress->setContentsMargins(0, 4, 0, 0);
    progress->setSpacing(6);
    _progressBar = new QProgressBar(_progress);
    _progressBar->setObjectName(QStringLiteral("loginUpdateProgressBar"));
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(6);
    _progressText = new QLabel(_progress);
    _progressText->setObjectName(QStringLiteral("loginUpdateProgressText"));
    progress->addWidget(_progressBar);
    progress->addWidget(_progressText);
    _progress->hide();
    card->addWidget(_progress);

    _updateFailure = new QLabel(_card);
    _updateFailure->setObjectName(QStringLiteral("loginUpdateFailure"));
    _updateFailure->setWordWrap(true);
    _updateFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _updateFailure->hide();
    card->addWidget(_updateFailure);

    _forgot = new QPushButton(_card);
    _forgot->setObjectName(QStringLiteral("loginForgotPassword"));
    _forgot->setFlat(true);
    _forgot->setAutoDefault(false);
    card->addWidget(_forgot, 0, Qt::AlignRight);

    _badge = new AppVersionBadge(texts().versionBadge(AppBuildInfo::displayLabel()), _context.theme().isDark(), this);
    _channelSwitch = new UpdateChannelSwitch(_context.settings(), _context.localizationScope(), _context.log(), this);
    _environmentSwitch = new EnvironmentSwitch(_context, _coordinator, this);
    auto *corner = new QWidget(this);
    corner->setObjectName(QStringLiteral("loginSwitches"));
    auto *cornerColumn = new QVBoxLayout(corner);
    cornerColumn->setContentsMargins(0, 0, 0, 0);
    cornerColumn->setSpacing(8);
    cornerColumn->addWidget(_channelSwitch, 0, Qt::AlignRight);
    cornerColumn->addWidget(_environmentSwitch, 0, Qt::AlignRight);

    // One cell for all: the card stays centred on the whole page whatever the corners hold.
    auto *page = new QGridLayout(this);
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    page->addWidget(_card, 0, 0, Qt::AlignCenter);
    page->addWidget(_badge, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    page->addWidget(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    // Created after the other widgets, and it fills in _overlayText, which sync writes to.
    _overlay = new LoadingOverlay(this, _overlayText);

    // textChanged also fires when sync sets the text, not just on typing. The model then receives
    // the value it already holds, and sync's comparison keeps the two from answering each other
    // endlessly. Either way an error on display is cleared.
    connect(_email, &QLineEdit::textChanged, this, [this](const QString &text) {
        LoginViewModel &model = _coordinator.loginViewModel();
        model.emailController.setValue(text);
        model.clearError();
    });
    connect(_password, &QLineEdit::textChanged, this, [this](const QString &text) {
        LoginViewModel &model = _coordinator.loginViewModel();
        model.passwordController.setValue(text);
        model.clearError();
    });
    connect(_email, &QLineEdit::returnPressed, _password, [this] { _password->setFocus(Qt::TabFocusReason); });
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        // Enter reaches this point even while the button is disabled, so the condition is tested
        // here too.
        if (_coordinator.canPressLogin())
            fireAndForget(_login(), _context.log(), QStringLiteral("Signing in"));
    });
    connect(_obscureToggle, &QAction::triggered, this, [this] { _coordinator.loginViewModel().toggleObscurePassword(); });
    // `clicked` comes from the user alone, whereas setChecked in sync would also raise `toggled`
    // and feed the model its own value.
    connect(_remember, &QAbstractButton::clicked, this,
            [this](bool on) { _coordinator.loginViewModel().setSaveCredentials(on); });
    connect(_loginButton, &QPushButton::clicked, this,
            [this] { fireAndForget(_login(), _context.log(), QStringLiteral("Signing in")); });
}

void DesktopLoginScreen::registerUpdateCallbacks()
{
    // A second call does nothing, so the view model's callbacks are set once for this screen.
    if (_updateCallbacksRegistered)
        return;
    _updateCallbacksRegistered = true;
    DesktopUpdateViewModel &update = _coordinator.updateViewModel();
    QPointer<DesktopLoginScreen> self(this);
    update.optionalUpdatePrompt = [self](UpdateManifest manifest) {
        return self ? self->_promptOptionalUpdate(std::move(manifest)) : noAnswer();
    };
    update.forcedUpdateUi = [self] { return self ? self->_showForcedUpdateBlockingUi() : nothingShown(); };
}

void DesktopLoginScreen::applyPageStyle()
{
    // The one place that styles the page and paints its icons: a theme change. Everything else
    // only switches between what is painted for the theme.
    const ThemeColors &colors = _context.theme().current().colors;
    QColor pill = colors.surface;
    pill.setAlphaF(0.85f);
    // The arguments fill %1 to %7 in order: pill background, its border, error background, error
    // text, ready label, idle label, update failure.
    setStyleSheet(QStringLiteral("QFrame[styleRole=\"loginPill\"] { background: %1; border: 1px solid %2; "
                                 "border-radius: 15px; }"
                                 "QFrame[styleRole=\"loginPill\"] QLabel { background: transparent; border: none; }"
                                 "QFrame#loginErrorBox { background: %3; border-radius: 12px; }"
                                 "QLabel#loginErrorText { color: %4; background: transparent; }"
                                 "QLineEdit#loginPassword { lineedit-password-character: 8226; }" // "•"
                                 "QLabel#loginLoadingText { color: white; background: transparent; }"
                                 "QLabel#loginButtonLabel { background: transparent; font-weight: 600; }"
                                 "QLabel#loginButtonLabel[ready=\"true\"] { color: %5; }"
                                 "QLabel#loginButtonLabel[ready=\"false\"] { color: %6; }"
                                 "QLabel#loginUpdateFailure { color: %7; background: transparent; }")
                      .arg(pill.name(QColor::HexArgb), colors.outlineVariant.name(), colors.errorContainer.name(),
                           colors.onErrorContainer.name(), colors.onPrimary.name(), colors.onSurfaceVariant.name(),
                           colors.error.name()));
    _emailIcon->setIcon(atIcon(colors.onSurfaceVariant));
    _lockIcon->setIcon(lockIcon(colors.onSurfaceVariant));
    // The other states' icons wait until they are first shown: the first frame has enough to do.
    _eyeIcon.reset();
    _eyeCrossedIcon.reset();
    _signInReadyPixmap.reset();
    _signInIdlePixmap.reset();
    _errorGlyphPainted = false;
    // An error box already on display needs its glyph in the new colour now; a hidden one gets it
    // when next shown.
    paintErrorGlyphWhenShown();
    _badge->setDark(_context.theme().isDark());
    // Fetches the eye and sign-in images again; the caches were just emptied, so they are painted
    // in the new colours.
    sync();
    update();
}

// Writes the complete state on each notification, whatever changed, so it must be cheap and safe
// to repeat. Where setting an equal value would have a cost or a side effect, the current value is
// compared first.
void DesktopLoginScreen::sync()
{
    LoginViewModel &model = _coordinator.loginViewModel();
    const DesktopUpdateViewModel &update = _coordinator.updateViewModel();
    const LoginLocalizations &texts = this->texts();

    _title->setText(texts.title());
    _subtitle->setText(texts.subtitle());
    _emailLabel->setText(texts.emailLabel());
    _email->setPlaceholderText(texts.emailHint());
    _passwordLabel->setText(texts.passwordLabel());
    _rememberText->setText(texts.rememberMe());
    _forgot->setText(texts.forgotPassword());
    _badge->setText(texts.versionBadge(AppBuildInfo::displayLabel()));

    // Setting the text moves the cursor to the end, so doing it on each sync would disturb typing
    // in the middle of the field.
    if (_email->text() != model.emailController.value())
        _email->setText(model.emailController.value());
    if (_password->text() != model.passwordController.value())
        _password->setText(model.passwordController.value());
    _password->setEchoMode(model.obscurePassword() ? QLineEdit::Password : QLineEdit::Normal);
    // The tooltip names what a click will do, not the current state: a hidden password offers to
    // show it.
    _obscureToggle->setToolTip(model.obscurePassword() ? texts.showPassword() : texts.hidePassword());
    const QIcon &eye = eyeIconFor(model.obscurePassword());
    // Copies of an icon share its cache key, so equal keys mean the action already has this image.
    if (_obscureToggle->icon().cacheKey() != eye.cacheKey())
        _obscureToggle->setIcon(eye);
    _remember->setChecked(model.saveCredentials());
    syncErrorBox();

    // The blocking dialog has no closing step of its own here: it goes once the update is neither
    // running nor forced any more. The isFinished test stops later syncs from closing it twice.
    if (_forcedUpdateDialog && !_forcedUpdateDialog->isFinished() && !update.busy() && !update.forced())
        _forcedUpdateDialog->closeWith({});

    // Busy counts as checking until a size is known or a byte has arrived. A known total with 0
    // bytes received is already a download at 0 percent, and 4096 bytes without a total is a
    // download of unknown length.
    const bool checking = update.busy() && !update.totalBytes() && update.receivedBytes() <= 0;
    const bool downloading = update.busy() && !checking;
    const bool ready = _coordinator.canPressLogin();
    _loginSpinner->setVisible(model.isLoading() || update.busy());
    // isVisibleTo asks whether the spinner would show if the button did. isVisible would be false
    // for as long as the page itself is not on screen, and the icon would then appear beside the
    // spinner.
    _loginIcon->setVisible(!_loginSpinner->isVisibleTo(_loginButton));
    const QPixmap &signIn = signInPixmapFor(ready);
    if (_loginIcon->pixmap().cacheKey() != signIn.cacheKey())
        _loginIcon->setPixmap(signIn);
    // Repolishing is costly, so it happens only when the value flips.
    if (_loginLabel->property("ready").toBool() != ready) {
        _loginLabel->setProperty("ready", ready);
        // A property selector is read at polish time only.
        _loginLabel->style()->unpolish(_loginLabel);
        _loginLabel->style()->polish(_loginLabel);
    }
    if (checking)
        _loginLabel->setText(texts.checkingForUpdates());
    else if (downloading)
        _loginLabel->setText(texts.downloadingUpdate());
    else
        _loginLabel->setText(texts.loginButton());
    _loginButton->setAccessibleName(_loginLabel->text());
    _loginButton->setEnabled(ready);

    _progress->setVisible(downloading);
    const std::optional<qint64> total = update.totalBytes();
    // A total of zero is treated like an unknown one, which also keeps the divisions below valid.
    if (total && *total > 0) {
        _progressBar->setRange(0, 1000);
        // Scaled to 0..1000 because the bar takes int values and byte counts may not fit.
        // 3,000,000 of 12,000,000 bytes gives 250 and a text of 25 percent; more bytes than
        // announced stay at the maximum.
        _progressBar->setValue(int(std::clamp<qint64>(update.receivedBytes() * 1000 / *total, 0, 1000)));
        const double percent = std::clamp(double(update.receivedBytes()) * 100.0 / double(*total), 0.0, 100.0);
        _progressText->setText(texts.downloadProgressPercent(qRound(percent)));
    } else {
        // A range of 0 to 0 makes QProgressBar show a moving busy indicator.
        _progressBar->setRange(0, 0);
        _progressText->setText(texts.downloadProgress());
    }

    const std::optional<QString> &failure = update.installFailure();
    if (failure)
        _updateFailure->setText(texts.updateInstallFailed(*failure));
    _updateFailure->setVisible(failure.has_value());

    // Input is locked while signing in or restoring. An update alone does not lock the fields; it
    // affects the button through canPressLogin.
    _forgot->setEnabled(!model.isLoading());
    _overlayText->setText(model.loadingText());
    _overlay->setVisible(model.isLoading());
    _card->setEnabled(!model.isLoading());
    _channelSwitch->setEnabled(!model.isLoading());
    _environmentSwitch->setEnabled(!model.isLoading());
    // Has to follow the enabling of the card: the e-mail field counts as disabled while its card
    // is, and cannot take the focus.
    takeInitialFocus();
}

// Paints an icon at its first use and keeps it until applyPageStyle resets it. A hidden password
// gets the plain eye, a visible one the crossed eye. The reference points into the member, so it
// must not be held across a theme change.
const QIcon &DesktopLoginScreen::eyeIconFor(bool obscured)
{
    std::optional<QIcon> &icon = obscured ? _eyeIcon : _eyeCrossedIcon;
    if (!icon)
        icon = eyeIcon(_context.theme().current().colors.onSurfaceVariant, !obscured);
    return *icon;
}

// Same scheme as eyeIconFor, with one image for each state of the button, since the colour must
// match the label's.
const QPixmap &DesktopLoginScreen::signInPixmapFor(bool ready)
{
    std::optional<QPixmap> &pixmap = ready ? _signInReadyPixmap : _signInIdlePixmap;
    if (!pixmap) {
        const ThemeColors &colors = _context.theme().current().colors;
        pixmap = signInIcon(ready ? colors.onPrimary : colors.onSurfaceVariant).pixmap(kIconSize, kIconSize);
    }
    return *pixmap;
}

// Paints at most once per theme, and only if the box is meant to be visible. It is called both on
// a theme change and on showing the box, so whichever comes later does the work.
void DesktopLoginScreen::paintErrorGlyphWhenShown()
{
    if (_errorGlyphPainted || !_errorShown)
        return;
    _errorGlyphPainted = true;
    if (auto *glyph = _errorBox->findChild<QLabel *>(QStringLiteral("loginErrorIcon")))
        glyph->setPixmap(errorIcon(_context.theme().current().colors.onErrorContainer).pixmap(kIconSize, kIconSize));
}

void DesktopLoginScreen::syncErrorBox()
{
    const std::optional<QString> &error = _coordinator.loginViewModel().errorText();
    // The text is replaced even if the box is already open, so a second error takes the place of
    // the first. When the error is cleared the old text stays, so that the box does not fade out
    // empty.
    if (error)
        _errorText->setText(*error);
    const bool show = error.has_value();
    if (show == _errorShown)
        return;
    // Must be set before paintErrorGlyphWhenShown, which does nothing while the flag is false.
    _errorShown = show;
    auto *effect = static_cast<QGraphicsOpacityEffect *>(_errorBox->graphicsEffect());
    auto *fade = new QPropertyAnimation(effect, "opacity", _errorBox);
    fade->setDuration(kErrorFadeMs);
    // Starts from the present opacity, so an error that comes or goes in the middle of a fade does
    // not make the box jump.
    fade->setStartValue(effect->opacity());
    fade->setEndValue(show ? 1.0 : 0.0);
    if (show) {
        paintErrorGlyphWhenShown();
        _errorBox->show();
    } else {
        connect(fade, &QPropertyAnimation::finished, _errorBox, [this] {
            // A new error may have arrived during the fade-out; the box then has to stay.
            if (!_errorShown)
                _errorBox->hide();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs one sign-in from the press to leaving the page. The coordinator does the work and calls
// back for the onboarding; an empty outcome leaves the user on this page.
QCoro::Task<> DesktopLoginScreen::_login()
{
    if (!_coordinator.canPressLogin())
        co_return;
    Mounted self(this);
    QPointer<DesktopLoginScreen> screen(this);
    // The callback holds a guarded pointer instead of `this`, as it may be called after the page
    // has gone.
    LoginViewModel::OnboardingCallback onboarding = [screen](User user) {
        return screen ? screen->_runMandatoryOnboardingIfNeeded(std::move(user)) : keepUser(std::move(user));
    };
    auto signingIn = _coordinator.login(std::move(onboarding));
    const std::optional<LoginOutcome> outcome = co_await signingIn;
    // The page may have been destroyed during the wait, so `self` is tested before any member is
    // used.
    if (!self || !outcome)
        co_return;
    if (AppRouter *router = _context.router()) {
        try {
            router->go(QStringLiteral("/"));
        } catch (const RouterError &) { // the router's redirect has already left the login page
        }
    }
}

// Returns the user to continue with: unchanged if the onboarding was done before, otherwise the
// one the dialog completed. If the dialog closes without a completed user, the original one comes
// back.
QCoro::Task<std::optional<User>> DesktopLoginScreen::_runMandatoryOnboardingIfNeeded(User user)
{
    // A missing flag counts as not completed, so the dialog is shown.
    if (user.onboardingCompleted.value_or(false))
        co_return user;
    Mounted self(this);
    auto *content = new MandatoryOnboardingDialog(_context, _coordinator.loginViewModel());
    auto *dialog = new FullScreenBlockingDialog(content, texts().blockingBarrierLabel());
    // Completion closes the dialog with the user as its result, which is the value the wait below
    // receives.
    connect(content, &MandatoryOnboardingDialog::completed, dialog,
            [dialog](const User &completed) { dialog->closeWith(completed); });
    auto closing = FullScreenBlockingDialog::openAndWait(this, dialog);
    const std::any result = co_await closing;
    if (!self)
        co_return user;
    // The pointer form of any_cast gives null for an empty or different result instead of
    // throwing.
    if (const auto *completed = std::any_cast<User>(&result))
        co_return *completed;
    co_return user;
}

// Not a coroutine itself: it opens the dialog and hands the waiting to acceptedOf, whose frame
// does not refer to the screen.
QCoro::Task<std::optional<bool>> DesktopLoginScreen::_promptOptionalUpdate(UpdateManifest manifest)
{
    const LoginLocalizations &texts = this->texts();
    auto *dialog = new ConfirmDialog(texts.updateAvailableTitle(), texts.updateAvailableMessage(manifest.payload.version),
                                     texts.updateInstall(), texts.updateLater());
    dialog->setObjectName(QStringLiteral("optionalUpdatePrompt"));
    // The answer goes to the update view model whatever becomes of the screen meanwhile.
    return acceptedOf(DialogHost::openAndWait(this, dialog, false));
}

// Opens the dialog and finishes at once without waiting for it to close. The dialog is remembered
// so that sync can close it when the update no longer needs it.
QCoro::Task<> DesktopLoginScreen::_showForcedUpdateBlockingUi()
{
    const LoginLocalizations &texts = this->texts();
    _forcedUpdateDialog = FullScreenBlockingDialog::open(
        this, new FullScreenBlockingDialog(new InstallingView(texts.installingMandatoryUpdate()),
                                           texts.blockingBarrierLabel()));
    co_return;
}

// Called from both sync and showEvent, because either the showing or the enabling may come last.
// The flag makes it work once, so later syncs do not pull the focus away from the user.
void DesktopLoginScreen::takeInitialFocus()
{
    if (!_initialFocusPending || !isVisible() || !_email->isEnabled())
        return;
    _initialFocusPending = false;
    _email->setFocus(Qt::OtherFocusReason);
}

void DesktopLoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takeInitialFocus();
}

void DesktopLoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card shrinks with a narrow page: at 400 pixels it gets at most 400 - 32 = 368.
    _card->setFixedWidth(qMin(kCardMaxWidth, width() - 2 * kPageMargin));
}

void DesktopLoginScreen::paintEvent(QPaintEvent *)
{
    const bool dark = _context.theme().isDark();
    const ThemeColors &colors = _context.theme().current().colors;
    // The key holds everything renderBackdrop depends on: the size, the dark flag and the five
    // colours. A new input there must be added here too, or an outdated image stays in use.
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6 %7 %8")
                            .arg(width())
                            .arg(height())
                            .arg(dark)
                            .arg(colors.primaryContainer.rgba())
                            .arg(colors.surface.rgba())
                            .arg(colors.tertiaryContainer.rgba())
                            .arg(colors.primary.rgba())
                            .arg(colors.tertiary.rgba());
    if (key != _backdropKey) {
        _backdropKey = key;
        _backdrop = renderBackdrop(size(), dark, colors);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), _backdrop);
}

QImage DesktopLoginScreen::renderBackdrop(QSize page, bool dark, const ThemeColors &colors)
{
    // Drawn at a quarter of the page's size and scaled up on every paint: the gradients are soft
    // enough not to show it, and drawing them at full size took most of the first frame.
    constexpr int kScale = 4;
    // Divides by four rounding up, so a width of 1001 gives 251 pixels. An empty page still gets
    // one pixel, since a painter cannot work on an empty image.
    QImage image(QSize((page.width() + kScale - 1) / kScale, (page.height() + kScale - 1) / kScale).expandedTo({1, 1}),
                 QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing uses page coordinates; the painter shrinks them to the small image.
    painter.scale(1.0 / kScale, 1.0 / kScale);
    const QRect area(QPoint(0, 0), page);
    QLinearGradient diagonal(area.topLeft(), area.bottomRight());
    if (dark) {
        diagonal.setColorAt(0.0, QColor(0x0f, 0x17, 0x2a));
        diagonal.setColorAt(0.5, QColor(0x1b, 0x22, 0x3b));
        diagonal.setColorAt(1.0, QColor(0x12, 0x10, 0x24));
    } else {
        diagonal.setColorAt(0.0, colors.primaryContainer.lighter(108));
        diagonal.setColorAt(0.5, colors.surface);
        diagonal.setColorAt(1.0, colors.tertiaryContainer.lighter(104));
    }
    painter.fillRect(area, diagonal);
    // Two wide, soft glows stand in for the blur over the gradient.
    const double radius = std::max(page.width(), page.height()) * 0.55;
    for (const auto &[centre, tint] : {std::pair{QPointF(page.width() * 0.18, page.height() * 0.2), colors.primary},
                                       std::pair{QPointF(page.width() * 0.85, page.height() * 0.85), colors.tertiary}}) {
        QRadialGradient glow(centre, radius);
        QColor inner = tint;
        inner.setAlphaF(dark ? 0.22f : 0.16f);
        // The outer colour is the same tint at zero alpha, so the glow fades out without shifting
        // towards another hue.
        QColor outer = tint;
        outer.setAlphaF(0.0f);
        glow.setColorAt(0.0, inner);
        glow.setColorAt(1.0, outer);
        painter.fillRect(area, glow);
    }
    return image;
}

} // namespace palvero
