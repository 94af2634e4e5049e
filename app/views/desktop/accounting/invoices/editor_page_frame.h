#pragma once

// The frame the accounting editor pages share: the bar with back arrow, title and the page's
// buttons, the busy page, the scroll area, the caption-over-field column and the way back.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace palvero {

/// The bar over an editor page: the back arrow "<prefix>Back" and the title "<prefix>Title".
struct EditorPageBar {
    QWidget *bar;
    QHBoxLayout *layout;
    QToolButton *back;
    QLabel *title;
};
EditorPageBar editorPageBar(const QString &prefix);
/// A button at the bar's end.
QPushButton *addEditorBarButton(const EditorPageBar &bar, const char *name, bool flat = false);
/// The body's page while nothing is loaded: a spinner in the middle.
QWidget *editorBusyPage(const char *spinnerName);
/// A frameless scroll area that sizes its widget.
QScrollArea *editorScrollArea(const QString &name);
/// A holder for a scroll area with `form` in it, at most `maxWidth` wide.
QWidget *editorCentredForm(QWidget *form, int maxWidth);
/// A caption above its field, as one column of a row.
QWidget *editorFieldColumn(QLabel *label, QWidget *field);
/// Pops the page off the nearest navigator that holds it, with `result`; nothing without one.
void popEditorPage(QWidget *page, std::optional<QVariant> result = std::nullopt);

} // namespace palvero
