#pragma once

#include <QtGui/QColor>
#include <QtGui/QSyntaxHighlighter>

namespace palvero {

/// Draws every mention of a text document in the primary colour, underlined and semi-bold.
class PlantrailMentionHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    PlantrailMentionHighlighter(QTextDocument *document, QColor primary);
    /// Draws the mentions in another colour (the theme switched).
    void setPrimary(const QColor &primary);

    /// A comment body as rich text with the same mention style.
    static QString toHtml(const QString &text, const QColor &primary);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat _format;
};

} // namespace palvero
