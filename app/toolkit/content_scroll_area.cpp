/*
 * Makes the preferred size the content's own size hint plus the frame and the vertical bar's
 * width.
 */
#include "toolkit/content_scroll_area.h"

#include <QtWidgets/QScrollBar>

namespace palvero {

QSize ContentScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return content + QSize(verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 2 * frameWidth());
}

} // namespace palvero
