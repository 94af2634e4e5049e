#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

namespace palvero {

/// The line icons of the task page, its files and the project's resources, each drawn in one
/// colour, so that a kind of file reads by its colour as well as its shape.
enum class PlantrailGlyph {
    pdf,
    image,
    file,
    preview,
    download,
    remove,
    attach,
    refresh,
    close,
    openInNew,
    calendar,
    tag,
    add,
    search,
    // The gantt toolbar.
    flagOutlined,
    flagFilled,
    /// A calendar with the day marked.
    today,
    /// A frame inside four corners.
    fitScreen,
    /// A ticked circle with a plus.
    addTask,
};

/// `glyph` in `color`, `size` px square, sharp on scaled screens.
QIcon plantrailLineIcon(PlantrailGlyph glyph, const QColor &color, int size = 20);

/// The kind glyph of an attachment: "pdf", "image" or anything else for a plain file.
PlantrailGlyph plantrailKindGlyph(const QString &kind);

} // namespace palvero
