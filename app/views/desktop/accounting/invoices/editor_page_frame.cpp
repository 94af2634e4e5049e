/*
 * Builds the parts of an editor page as separate, unparented widgets: the top bar, its buttons,
 * the waiting page, the scroll area and the form in its card. The caller puts them into its own
 * layouts, which then take ownership, and connects the buttons itself. Object names come from the
 * caller, so several editors can share these parts and still be told apart. Leaving a page goes
 * through `popEditorPage`, which searches the parent chain for a navigator.
 */
#include "views/desktop/accounting/invoices/editor_page_frame.h"

#include "toolkit/line_icon_button.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// The returned struct holds plain pointers into one widget tree; they stay valid only as long as
// `bar` lives.
EditorPageBar editorPageBar(const QString &prefix)
{
    auto *bar = new QWidget;
    bar->setProperty("styleRole", QStringLiteral("appBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *back = new QToolButton;
    back->setObjectName(prefix + QStringLiteral("Back"));
    setLineIcon(back, LineIcon::arrowBack, LineIconTone::onSurface);
    layout->addWidget(back);
    auto *title = new QLabel;
    title->setObjectName(prefix + QStringLiteral("Title"));
    title->setProperty("styleRole", QStringLiteral("appBarTitle"));
    // The stretch of 1 lets the title take the spare width, which pushes buttons added later to
    // the far end.
    layout->addWidget(title, 1);
    return {bar, layout, back, title};
}

// Appends to the bar's layout, so buttons appear in the order of the calls.
QPushButton *addEditorBarButton(const EditorPageBar &bar, const char *name, bool flat)
{
    auto *button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(flat);
    bar.layout->addWidget(button);
    return button;
}

QWidget *editorBusyPage(const char *spinnerName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *spinner = new Spinner;
    spinner->setObjectName(QString::fromLatin1(spinnerName));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

QScrollArea *editorScrollArea(const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// The width limit sits on the inner card while the holder may grow. Margins aside, a holder of
// 1000 with `maxWidth` 800 leaves 100 free on either side.
QWidget *editorCentredForm(QWidget *form, int maxWidth)
{
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("editorCard"));
    card->setProperty("styleRole", QStringLiteral("card"));
    card->setMaximumWidth(maxWidth);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(form);
    centre->addWidget(card);
    return holder;
}

QWidget *editorFieldColumn(QLabel *label, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

void popEditorPage(QWidget *page, std::optional<QVariant> result)
{
    // Starts at the parent and stops at the first navigator found, so with nested navigators only
    // the innermost one pops.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w)) {
            navigator->pop(std::move(result));
            return;
        }
    }
}

} // namespace palvero
