/*
 * Keeps the full text apart from the shown one and cuts it anew whenever the text, line limit,
 * width or font changes. Each of those paths ends in `elide`, which works from `_full` and not
 * from the label's text, so a label that grows gets its words back.
 */
#include "toolkit/elided_label.h"

#include <QtCore/QEvent>
#include <QtGui/QTextLayout>

#include <algorithm>

namespace palvero {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The width comes from the layout alone; otherwise the shortened text would itself influence
    // the width it is cut to.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == _full && !this->text().isEmpty())
        return;
    _full = text;
    setToolTip(text);
    elide();
}

void ElidedLabel::setMaximumLines(int lines)
{
    _maximumLines = std::max(1, lines);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const int width = std::max(this->width(), 1);
    const QFontMetrics metrics = fontMetrics();
    if (_maximumLines == 1) {
        setText(metrics.elidedText(_full, Qt::ElideRight, width));
        return;
    }
    QString text = _full;
    // `QTextLayout` breaks at this separator, not at a newline. It replaces one character by one,
    // so line positions still index `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < _maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, two lines are wrapped and the third, reached when `lines` holds 2,
        // takes all the remaining text.
        if (lines.size() == _maximumLines - 1) {
            // The last line takes the rest, cut where it no longer fits.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString part = text.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    setText(lines.join(QLatin1Char('\n')));
}

} // namespace palvero
