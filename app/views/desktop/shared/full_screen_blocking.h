#pragma once

#include <QCoro/QCoroTask>

#include <any>
#include <functional>

class QWidget;

namespace palvero {

class FullScreenBlockingDialog;

/// Opens the content made by `makeContent` above everything the window of `anchor` shows, on
/// an opaque barrier labelled "blocking" that no click or back request dismisses, without
/// waiting. Only the content (`closeFullScreenBlocking`) or the opener (the handle) closes it.
FullScreenBlockingDialog *openFullScreenBlocking(QWidget *anchor, const std::function<QWidget *()> &makeContent);
/// Like `openFullScreenBlocking`, completing with the value it closed with (empty without one).
QCoro::Task<std::any> showFullScreenBlockingDialog(QWidget *anchor, std::function<QWidget *()> makeContent);
/// Closes the blocking dialog that holds `inside` with `result`; nothing when there is none.
void closeFullScreenBlocking(QWidget *inside, std::any result = {});

} // namespace palvero
