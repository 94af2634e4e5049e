#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace palvero {

class ControlsSection;
class ControlsSettingsViewModel;
class EngineContext;
class SettingsViewModel;
class ToggleSwitch;

/// The app settings screen: its app bar, the three sections in a rail (from 720 px, labelled
/// from 900 px) or a drawer below that, and the selected section. Every control writes its
/// setting at once; the controls follow the stored values. The section follows the route;
/// choosing one replaces the route's location and keeps the page.
class DesktopSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRailMinWidth = 720;
    static constexpr int kExtendedRailMinWidth = 900;
    static constexpr int kSectionCount = 3;

    DesktopSettingsScreen(EngineContext &context, SettingsViewModel &vm, ControlsSettingsViewModel &controls,
                          QString category, QWidget *parent = nullptr);
    ~DesktopSettingsScreen() override;

    static int _indexForCategory(const QString &category);
    /// "appearance", "language" or "controls".
    static QString routeNameForIndex(int index);

    const QString &category() const { return _category; }
    /// The route's category; a text other than the last applied one is taken over after the frame.
    void setCategory(const QString &category);

    void chooseFromRail(int index);
    void chooseFromDrawer(int index);
    void closeScreen();
    void openDrawer();
    QCoro::Task<> switchAutoStart(bool value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class SectionDrawer;

    void applyCategoryFromRoute(const QString &category);
    void replaceLocation(const QString &location);
    QWidget *buildAppearance();
    QWidget *buildLanguage();
    QString text(const char *key) const;
    void sync();
    void syncLayout();
    void paintIcons();

    EngineContext &_context;
    SettingsViewModel &_vm;
    ControlsSettingsViewModel &_controls;
    QString _category;
    std::optional<QString> _lastAppliedCategory;
    bool _syncing = false;

    QToolButton *_drawerButton;
    QToolButton *_closeButton;
    QWidget *_rail;
    QList<QToolButton *> _railButtons;
    QWidget *_railDivider;
    QScrollArea *_scroll;
    QList<QWidget *> _sections;
    ToggleSwitch *_darkMode = nullptr;
    QComboBox *_language = nullptr;
    QComboBox *_region = nullptr;
    QComboBox *_dateFormat = nullptr;
    QComboBox *_startView = nullptr;
    ToggleSwitch *_rememberMe = nullptr;
    ToggleSwitch *_closeToTray = nullptr;
    ToggleSwitch *_autoStart = nullptr;
    QLabel *_autoStartNote = nullptr;
    ControlsSection *_controlsSection = nullptr;
    SectionDrawer *_drawer;
};

} // namespace palvero
