#pragma once

#include "mervane_shared/models/user.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace palvero {

class DmChatPaneViewModel;
class EngineContext;
class MessengerService;
class MessengerState;

/// One conversation of the messenger panel: creates and starts its view model, hosts the pane's
/// view over it, and disposes the model when it goes. The panel keys each scope by kind,
/// company and partner or group, so another conversation always gets a new scope.
class DmChatPaneScope final : public QWidget {
    Q_OBJECT
public:
    DmChatPaneScope(EngineContext &context, QString companyId, std::optional<mervane_shared::User> otherUser,
                    std::optional<QString> conversationId, MessengerState &state, MessengerService &messenger,
                    QWidget *parent = nullptr);
    ~DmChatPaneScope() override;

    DmChatPaneViewModel &viewModel() const { return *_viewModel; }
    /// Lays the pane's view into the scope, which owns it from then on.
    void setView(QWidget *view);

private:
    DmChatPaneViewModel *_viewModel;
    QPointer<QWidget> _view;
};

} // namespace palvero
