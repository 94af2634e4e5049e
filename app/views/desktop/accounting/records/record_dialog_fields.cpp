/*
 * Builds the small widgets from which record dialogs assemble their forms. The functions return
 * widgets without a parent, and adding one to a layout hands it to the widget that owns the
 * layout.
 */
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include "toolkit/line_bounded_text.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// The input becomes a child of the returned box, so the caller may keep its pointer for reading
// but must not delete it separately.
QWidget *recordLabelled(const QString &label, QWidget *input, int spacing)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    auto *caption = new QLabel(label);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(caption);
    column->addWidget(input);
    return box;
}

QWidget *recordPair(QWidget *left, QWidget *right)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Equal stretch shares the width left after the 12 px gap: 552 px gives (552 - 12) / 2 = 270
    // each.
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

QLineEdit *recordLineEdit(const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Starts empty; the caller sets the text.
QPlainTextEdit *recordMultiLine(const char *name)
{
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(QString::fromLatin1(name));
    boundTextLines(edit, 2, 4);
    return edit;
}

} // namespace palvero
