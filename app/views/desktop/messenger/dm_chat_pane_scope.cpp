/*
 * Ties the lifetime of one conversation's view model to a widget that hosts the view. The
 * constructor builds and starts the model, setView() adds the view afterwards, and the destructor
 * takes both down in a fixed order.
 */
#include "views/desktop/messenger/dm_chat_pane_scope.h"

#include "global/engine_context.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

DmChatPaneScope::DmChatPaneScope(EngineContext &context, QString companyId, std::optional<mervane_shared::User> otherUser,
                                 std::optional<QString> conversationId, MessengerState &state,
                                 MessengerService &messenger, QWidget *parent)
    : QWidget(parent),
      _viewModel(new DmChatPaneViewModel(
          std::move(companyId), std::move(conversationId),
          DmChatPaneServices{state, messenger, context.events(), context.registrar(), context.clock(), context.log()},
          std::move(otherUser), this))
{
    setObjectName(QStringLiteral("DmChatPaneScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _viewModel->init();
}

DmChatPaneScope::~DmChatPaneScope()
{
    // The model is disposed while the view still exists; the view is then deleted while the model
    // object is still there for it to refer to.
    _viewModel->dispose();
    // The model is a child made before the view, so it would go first: the view goes before it.
    delete _view.data();
}

void DmChatPaneScope::setView(QWidget *view)
{
    _view = view;
    layout()->addWidget(view);
}

} // namespace palvero
