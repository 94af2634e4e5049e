#pragma once

#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace palvero {

class EngineContext;
class LoginLocalizations;
class LoginViewModel;

/// The content of the mandatory onboarding: language and theme, saved locally first, then the
/// onboarding marked complete on the server. `completed` carries the user the server answered;
/// nothing else leaves the dialog. Its texts keep the language active when it opened.
class MandatoryOnboardingDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 640;

    MandatoryOnboardingDialog(EngineContext &context, LoginViewModel &loginViewModel, QWidget *parent = nullptr);

    QString language() const { return _language; }
    bool dark() const { return _dark; }
    bool isSaving() const { return _saving; }
    const std::optional<QString> &error() const { return _error; }

    /// The save button's action; a press while saving does nothing.
    QCoro::Task<> save();

Q_SIGNALS:
    void completed(const mervane_shared::User &user);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();

    EngineContext &_context;
    LoginViewModel &_loginViewModel;
    /// The table active when the step started; the dialog keeps it.
    const LoginLocalizations &_texts;
    QString _language;
    bool _dark;
    bool _saving = false;
    std::optional<QString> _error;
    QComboBox *_languageBox;
    QComboBox *_themeBox;
    QLabel *_errorLabel;
    QPushButton *_saveButton;
    QWidget *_savingLayer;
};

} // namespace palvero
