/*
 * Styles the spans that mentionSpans finds, either live in a document through the highlighter or
 * as an HTML string through toHtml(). Both use the same finder and look, so a change to one style
 * needs the other changed too.
 */
#include "views/desktop/plantrail/plantrail_mention_highlighter.h"

#include "viewmodels/plantrail/plantrail_task_page_logic.h"

namespace palvero {

PlantrailMentionHighlighter::PlantrailMentionHighlighter(QTextDocument *document, QColor primary)
    : QSyntaxHighlighter(document)
{
    _format.setForeground(primary);
    _format.setFontUnderline(true);
    _format.setFontWeight(600);
}

void PlantrailMentionHighlighter::setPrimary(const QColor &primary)
{
    // rehighlight() goes through the whole document, so an unchanged colour is skipped.
    if (_format.foreground().color() == primary)
        return;
    _format.setForeground(primary);
    rehighlight();
}

void PlantrailMentionHighlighter::highlightBlock(const QString &text)
{
    // The mention characters hold no line break, so each block is matched on its own.
    for (const auto &[start, length] : plantrail_page::mentionSpans(text))
        setFormat(start, length, _format);
}

QString PlantrailMentionHighlighter::toHtml(const QString &text, const QColor &primary)
{
    QString html;
    qsizetype at = 0;
    const QString open = QStringLiteral("<span style=\"color:%1; text-decoration:underline; "
                                        "font-weight:600\">")
                             .arg(primary.name());
    // The spans must come in ascending order without overlap. For a span (2, 3) in "a @bo!" this
    // adds "a ", then the wrapped "@bo", and the "!" follows after the loop. Every piece is
    // escaped, so typed markup stays text.
    for (const auto &[start, length] : plantrail_page::mentionSpans(text)) {
        html += text.mid(at, start - at).toHtmlEscaped();
        html += open + text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>");
        at = start + length;
    }
    html += text.mid(at).toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html + QStringLiteral("</span>");
}

} // namespace palvero
