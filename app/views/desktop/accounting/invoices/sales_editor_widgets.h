#pragma once

// Pieces the invoice pages and the sales document pages share: labels, info blocks, text areas,
// the quiet setters that leave a field alone while it already shows the text, and the status
// filter row of the lists.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace palvero {

class ChipButton;
class CursorListController;
class FlowLayout;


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
/// One checkable chip per invoice status ("statusChip_<status>", appended to `chips`) and the
/// show-all toggle "statusToggleAll", which it returns, wired to the list's status filter.
QToolButton *addSalesStatusChips(FlowLayout *flow, CursorListController &list, QList<ChipButton *> &chips);

} // namespace palvero
