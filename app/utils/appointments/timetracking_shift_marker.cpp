/*
 * Adds, recognises and removes the marker that sets shift notes apart from ordinary ones.
 * Recognising and stripping skip leading white space in the same way, so they agree on which notes
 * are marked.
 */
#include "utils/appointments/timetracking_shift_marker.h"

namespace palvero {

namespace {

QStringView marker()
{
    // The view ends before the array's closing zero, so its size counts the marker's characters
    // alone.
    return QStringView(kTimetrackingShiftMarker);
}

QStringView withoutLeadingSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

QString buildTimetrackingShiftNotes(const QString &notes)
{
    const QString trimmed = notes.trimmed();
    if (trimmed.isEmpty())
        return marker().toString();
    return marker().toString() + u'\n' + trimmed;
}

bool isTimetrackingShiftNotes(const std::optional<QString> &notes)
{
    return notes && withoutLeadingSpace(*notes).startsWith(marker());
}

QString stripTimetrackingShiftNotesPrefix(const QString &notes)
{
    QStringView rest = withoutLeadingSpace(notes);
    if (rest.startsWith(marker())) {
        rest = rest.mid(marker().size());
        // One line break belongs to the marker; Windows line ends are checked first.
        if (rest.startsWith(u"\r\n"))
            rest = rest.mid(2);
        else if (rest.startsWith(u'\n'))
            rest = rest.mid(1);
    }
    // Unmarked notes arrive here whole and are merely trimmed.
    return rest.trimmed().toString();
}

} // namespace palvero
