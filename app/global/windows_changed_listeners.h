#pragma once

#include <QtCore/QObject>

#include <functional>

namespace palvero {

namespace engine {
class MultiWindow;
}

/// The window facility keeps one windows-changed listener per engine, and several window
/// managers (quick punch, message pop-up) need to hear of a change. The first subscription
/// takes that slot and calls every subscriber in turn; nobody sets the slot directly.
namespace windows_changed {

/// Calls `listener` on each change until `owner` is destroyed or unsubscribes. A second
/// subscription of the same owner replaces its first.
void subscribe(engine::MultiWindow &windows, QObject *owner, std::function<void()> listener);
void unsubscribe(engine::MultiWindow &windows, QObject *owner);

} // namespace windows_changed

} // namespace palvero
