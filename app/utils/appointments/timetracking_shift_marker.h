#pragma once

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The first line of the notes of every appointment that is a shift.
inline constexpr char16_t kTimetrackingShiftMarker[] = u"__vrk_shift__";

/// The notes to store for a shift: the marker alone, or the marker, "\n" and the trimmed notes.
QString buildTimetrackingShiftNotes(const QString &notes);
/// Whether stored notes begin (after leading white space) with the marker.
bool isTimetrackingShiftNotes(const std::optional<QString> &notes);
/// The shift's own notes: without the marker and the one line break after it, trimmed.
QString stripTimetrackingShiftNotesPrefix(const QString &notes);

} // namespace palvero
