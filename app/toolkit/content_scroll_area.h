#pragma once

#include <QtWidgets/QScrollArea>

namespace palvero {

/// A scroll area that asks for its whole content, so that a dialog grows until the window stops
/// it and scrolls only then; it still gives way to a smaller window.
class ContentScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};

} // namespace palvero
