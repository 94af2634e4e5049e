#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

#include <optional>

class QWidget;

namespace palvero {

class EngineContext;

/// Lets the user put an in-app link to the page into the composer of a conversation of the
/// company; completes when the dialog closes. Nothing is sent from the dialog.
QCoro::Task<> showShareToChatDialog(EngineContext &engine, QWidget *context, QUrl shareUrl, QUrl inAppUri,
                                    std::optional<mervane_shared::User> user,
                                    std::optional<mervane_shared::Company> company);

} // namespace palvero
