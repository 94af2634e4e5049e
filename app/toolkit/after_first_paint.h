#pragma once

#include <functional>

class QWidget;

namespace palvero {

/// Calls `work` once, on the turn of the event loop after `widget`'s window has first painted
/// on screen (a paint of the hidden widget, such as an off-screen grab, does not count), or after
/// `widget` has been hidden again before that paint (a window hidden right after it showed).
/// Nothing is called when `widget` goes away first.
void runAfterFirstPaintOnScreen(QWidget *widget, std::function<void()> work);

} // namespace palvero
