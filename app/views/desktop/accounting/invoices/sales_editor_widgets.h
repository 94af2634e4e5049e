#pragma once

// Pieces the invoice editor and the sales document editor share: labels, info blocks, text
// areas and the quiet setters that leave a field alone while it already shows the text.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace palvero {

QLabel *salesFieldLabel();
/// A bordered block with a bold title and lines below it.
QLabel *salesInfoBlock(const char *name);
/// Blank lines dropped, the empty text when none is left.
void fillSalesInfoBlock(QLabel *block, const QString &title, const QStringList &lines, const QString &emptyText);
/// "label: value", or empty without a value.
QString salesLabelled(const QString &label, const std::optional<QString> &value);
QPlainTextEdit *salesTextArea(const char *name, int minLines, int maxLines);
void setTextIfChanged(QLineEdit *field, const QString &text);
void setTextIfChanged(QPlainTextEdit *field, const QString &text);

} // namespace palvero
