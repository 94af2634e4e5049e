#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>

namespace palvero {

class DesktopProfileScreen;
class EngineContext;
class ProfileViewModel;

/// Makes the profile's view model for one visit of the screen, starts its loads, and hosts the
/// screen; both stay while the route's category changes.
class ProfileScope final : public QWidget {
    Q_OBJECT
public:
    ProfileScope(EngineContext &context, const QString &category, QWidget *parent = nullptr);
    ~ProfileScope() override;

    ProfileViewModel &viewModel() const { return *_vm; }
    DesktopProfileScreen *screen() const { return _screen; }

private:
    std::unique_ptr<ProfileViewModel> _vm;
    DesktopProfileScreen *_screen;
};

} // namespace palvero
