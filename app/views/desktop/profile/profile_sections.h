/*
 * Declares a stacked widget with one private builder per page, a public sync() and a signal that
 * passes a logout request to the owner.
 */
#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QStackedWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvero {

class EngineContext;
class ProfileViewModel;
class ToggleSwitch;

/// The five sections of the profile: account, notifications, security, privacy, about.
class ProfileSections final : public QStackedWidget {
    Q_OBJECT
public:
    ProfileSections(EngineContext &context, ProfileViewModel &vm, QWidget *parent = nullptr);

    void sync();
    QLineEdit *displayNameField() const { return _displayName; }

Q_SIGNALS:
    void logoutRequested();

private:
    QWidget *account();
    QWidget *notifications();
    QWidget *security();
    QWidget *privacy();
    QWidget *about();
    ToggleSwitch *prefSwitch(QWidget *parent, const char *key, bool fallback, const QString &objectName);
    QString text(const char *key) const;

    // Held by reference like the view model below, so both objects must outlive this widget.
    EngineContext &_context;
    ProfileViewModel &_vm;
    struct PrefSwitch {
        ToggleSwitch *control;
        QString key;
        bool fallback;
    };
    QList<PrefSwitch> _prefSwitches;
    QHash<QString, QLabel *> _values;
    // displayNameField() hands this pointer out unchecked, so a caller gets null as long as no
    // field has been assigned.
    QLineEdit *_displayName = nullptr;
    QPushButton *_saveDisplayName = nullptr;
    ToggleSwitch *_saveCredentials = nullptr;
    ToggleSwitch *_autoLogin = nullptr;
    QPushButton *_logout = nullptr;
    QComboBox *_visibility = nullptr;
};

} // namespace palvero
