/*
 * Shows a form for language and theme and stores both choices before it reports the onboarding as
 * complete. The combo boxes write into `_language` and `_dark`, and `save()` sends these to the
 * settings and then asks the login view model to finish. `sync()` pushes the members back into the
 * widgets, so code that changes `_saving` or `_error` has to call it afterwards. Success leaves
 * through `completed()`, while a failure appears in the form and leaves the button usable again.
 */
#include "views/desktop/login/mandatory_onboarding_dialog.h"

#include "toolkit/theme_colors_of.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/login_localizations.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/login/login_view_model.h"

#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr double kSavingLayerOpacity = 0.92;

/// Covers the dialog while it saves.
class SavingLayer final : public QWidget {
public:
    SavingLayer(QWidget *parent, const QString &text) : QWidget(parent)
    {
        setObjectName(QStringLiteral("onboardingSavingLayer"));
        centerSpinnerAndText(this, QStringLiteral("onboardingSavingText"), text);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor veil = themeColorsOf(this).surface;
        // The surface colour at 0.92 opacity lets the form shine through faintly.
        veil.setAlphaF(float(kSavingLayerOpacity));
        QPainter(this).fillRect(rect(), veil);
    }
    // An empty override leaves the press accepted, so it does not travel on to the dialog beneath.
    // Keyboard input is held off separately, by `sync()` disabling the controls.
    void mousePressEvent(QMouseEvent *) override {}
};

} // namespace

MandatoryOnboardingDialog::MandatoryOnboardingDialog(EngineContext &context, LoginViewModel &loginViewModel,
                                                     QWidget *parent)
    : QWidget(parent), _context(context), _loginViewModel(loginViewModel), _texts(context.localizations().login()),
      _language(context.localizationScope().locale().language() == QLocale::German ? QStringLiteral("de")
                                                                                     : QStringLiteral("en")),
      _dark(context.settings().isDarkMode()), _languageBox(new QComboBox), _themeBox(new QComboBox),
      _errorLabel(new QLabel), _saveButton(new QPushButton), _savingLayer(nullptr)
{
    setObjectName(QStringLiteral("mandatoryOnboardingDialog"));
    auto *column = new QWidget(this);
    column->setMaximumWidth(kMaxColumnWidth);
    auto *headline = new QLabel(_texts.onboardingWelcome(), column);
    headline->setObjectName(QStringLiteral("onboardingHeadline"));
    headline->setProperty("styleRole", QStringLiteral("titleLarge"));
    QFont big = headline->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    headline->setFont(big);
    auto *intro = new QLabel(_texts.onboardingIntro(), column);
    intro->setWordWrap(true);

    // The boxes, the error label and the button are created without a parent; adding them to the
    // layouts below hands them to `column`.
    _languageBox->setObjectName(QStringLiteral("onboardingLanguage"));
    _languageBox->addItem(_texts.languageEnglish(), QStringLiteral("en"));
    _languageBox->addItem(_texts.languageGerman(), QStringLiteral("de"));
    _themeBox->setObjectName(QStringLiteral("onboardingTheme"));
    // `sync()` selects the theme by position, so light must stay at index 0 and dark at index 1.
    // The languages are looked up by their data and may be reordered.
    _themeBox->addItem(_texts.themeLight(), false);
    _themeBox->addItem(_texts.themeDark(), true);
    auto *fields = new QFormLayout;
    fields->setSpacing(12);
    fields->addRow(_texts.onboardingLanguage(), _languageBox);
    fields->addRow(_texts.onboardingTheme(), _themeBox);

    _errorLabel->setObjectName(QStringLiteral("onboardingError"));
    _errorLabel->setWordWrap(true);
    _saveButton->setObjectName(QStringLiteral("onboardingSave"));
    _saveButton->setText(_texts.onboardingSave());
    _saveButton->setMinimumHeight(44);

    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(headline);
    columnLayout->addWidget(intro);
    columnLayout->addLayout(fields);
    columnLayout->addWidget(_errorLabel);
    columnLayout->addWidget(_saveButton);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    // `qMin` keeps the minimum width from exceeding the maximum: a maximum of 400 would give a
    // minimum of 400 instead of 420.
    column->setMinimumWidth(qMin(kMaxColumnWidth, 420));

    // `sync()` and `resizeEvent()` use the layer without a null check, so it has to exist before
    // either runs.
    _savingLayer = new SavingLayer(this, _texts.onboardingPreparing());

    // `activated` reports a user's choice and not `setCurrentIndex()`, so `sync()` can set both
    // boxes without writing to the members again.
    connect(_languageBox, &QComboBox::activated, this, [this](int index) {
        _language = _languageBox->itemData(index).toString();
    });
    connect(_themeBox, &QComboBox::activated, this, [this](int index) { _dark = _themeBox->itemData(index).toBool(); });
    connect(_saveButton, &QPushButton::clicked, this,
            [this] { fireAndForget(save(), _context.log(), QStringLiteral("Saving the onboarding")); });
    sync();
}

void MandatoryOnboardingDialog::sync()
{
    _languageBox->setCurrentIndex(_languageBox->findData(_language));
    _themeBox->setCurrentIndex(_dark ? 1 : 0);
    _languageBox->setEnabled(!_saving);
    _themeBox->setEnabled(!_saving);
    _saveButton->setEnabled(!_saving);
    _errorLabel->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    // The theme may change under the dialog (its own save applies it); restyled only then.
    const QString errorSheet = QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name());
    if (_errorLabel->styleSheet() != errorSheet)
        _errorLabel->setStyleSheet(errorSheet);
    _savingLayer->setVisible(_saving);
    // Raised so that the layer lies above the form whenever it is visible.
    _savingLayer->raise();
}

// Runs three steps in order: locale, theme, then completion. A failing step skips those after it
// but does not undo those before it, and another try starts again from the locale.
QCoro::Task<> MandatoryOnboardingDialog::save()
{
    // Ignores a second call while one is suspended in an await below.
    if (_saving)
        co_return;
    _saving = true;
    _error.reset();
    sync();
    // The dialog may be destroyed during an await, so `self` is tested after each one before a
    // member is touched again.
    Mounted self(this);
    AppSettings &settings = _context.settings();
    LoginViewModel &loginViewModel = _loginViewModel;
    // Both choices are copied into the coroutine's frame, so they stay fixed and alive across the
    // awaits.
    const QString language = _language;
    const bool dark = _dark;
    QString failure;
    try {
        auto savingLocale = settings.saveLocale(language);
        co_await savingLocale;
        if (!self)
            co_return;
        auto savingTheme = settings.saveThemeMode(dark);
        co_await savingTheme;
        if (!self)
            co_return;
        auto completing = loginViewModel.completeMandatoryOnboarding();
        const mervane_shared::User user = co_await completing;
        if (!self)
            co_return;
        // The form returns to idle before the signal, because a listener may close the dialog;
        // after the emit no member is used.
        _saving = false;
        sync();
        Q_EMIT completed(user);
        co_return;
    } catch (...) { // shown in the dialog below, which stays open for another try
        failure = exceptionReason(std::current_exception());
    }
    // An await can also end in an exception after the dialog has gone, so the failure path needs
    // the same test.
    if (!self)
        co_return;
    _error = _texts.onboardingFailed(failure);
    _saving = false;
    sync();
}

void MandatoryOnboardingDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layer belongs to no layout, so its size has to follow the dialog by hand.
    _savingLayer->setGeometry(rect());
}

void MandatoryOnboardingDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), themeColorsOf(this).surface);
}

} // namespace palvero
