#pragma once

#include <chrono>

class QWidget;

namespace palvero {

/// Lays a picture of `widget` as it looks now over it and fades that out linearly over
/// `duration`, so that a restyle that follows looks animated (style sheets cannot blend two
/// themes). A fade still running on `widget` is replaced; the picture lets clicks through.
void fadeFromCurrentLook(QWidget *widget, std::chrono::milliseconds duration);

} // namespace palvero
