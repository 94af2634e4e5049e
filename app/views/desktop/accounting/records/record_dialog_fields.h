#pragma once

// The field layout the accounting record dialogs share: a caption above its input, two such
// columns side by side, and named inputs.

class QLineEdit;
class QPlainTextEdit;
class QString;
class QWidget;

namespace palvero {

/// The caption above the input, as one column.
QWidget *recordLabelled(const QString &label, QWidget *input, int spacing = 2);
/// Two columns of equal width side by side.
QWidget *recordPair(QWidget *left, QWidget *right);
QLineEdit *recordLineEdit(const char *name, const QString &text);
/// A multi-line input two to four lines high.
QPlainTextEdit *recordMultiLine(const char *name);

} // namespace palvero
