#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>

#include <optional>

class QWidget;

namespace palvero {

/// Lets the user send an in-app link to a conversation of the company; completes when the
/// dialog closes. Stand-in until the messenger exists: shows the link and closes.
QCoro::Task<> showShareToChatDialog(QWidget *context, QUrl shareUrl, QUrl inAppUri,
                                    std::optional<mervane_shared::User> user,
                                    std::optional<mervane_shared::Company> company);

} // namespace palvero
