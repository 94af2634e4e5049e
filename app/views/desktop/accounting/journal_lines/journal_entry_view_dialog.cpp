/*
 * Builds a window that shows one journal entry, with text lines for its head data above a table of
 * its booking lines. The constructor copies what it shows into labels and table items, so the
 * dialog does not need the passed view afterwards. The text lines and the table sit in one scroll
 * area, with the heading above it and the button below it staying in place. showJournalEntryView()
 * creates the dialog, hands it to the dialog host and waits there until it is closed.
 */
#include "views/desktop/accounting/journal_lines/journal_entry_view_dialog.h"

#include "mervane_shared/models/json_readers.h"
#include "toolkit/dialog_host.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace journal_entry_view_local {

constexpr int kEntryViewWidth = 640;

// The label has no parent yet: it gets one when the caller's layout takes it in. Its text wraps
// and can be selected with the mouse, for instance to copy a description.
QLabel *entryViewLine(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace journal_entry_view_local

JournalEntryViewDialog::JournalEntryViewDialog(const JournalEntryView &view, QWidget *parent) : QDialog(parent)
{
    using namespace journal_entry_view_local;
    setObjectName(QStringLiteral("journalEntryViewDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(QStringLiteral("Journal Entry"));
    heading->setObjectName(QStringLiteral("journalEntryViewTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // The fixed width gives long text lines a border to wrap at, as the scroll area offers no
    // sideways scrolling.
    content->setFixedWidth(kEntryViewWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const mervane_shared::AccountingJournalEntry &entry = view.entry.entry;
    column->addWidget(entryViewLine(QStringLiteral("journalEntryViewDate"),
                                    QStringLiteral("Date: ") + entry.entryDate.toString(QStringLiteral("yyyy-MM-dd"))));
    column->addWidget(entryViewLine(QStringLiteral("journalEntryViewJournal"), QStringLiteral("Journal: ") + view.journalLabel));
    // Shown as stored, but only when there is more than blanks to show.
    if (entry.description && !entry.description->trimmed().isEmpty())
        column->addWidget(entryViewLine(QStringLiteral("journalEntryViewDescription"),
                                        QStringLiteral("Description: ") + *entry.description));

    auto *lines = new QTableWidget(int(view.entry.lines.size()), 4);
    // Tab moves on to "Close" rather than from cell to cell: the lines are only read here.
    lines->setTabKeyNavigation(false);
    lines->setObjectName(QStringLiteral("journalEntryViewLines"));
    lines->setHorizontalHeaderLabels({QStringLiteral("Account"), QStringLiteral("Debit"), QStringLiteral("Credit"),
                                      QStringLiteral("Text")});
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->setSelectionMode(QAbstractItemView::NoSelection);
    lines->setShowGrid(false);
    lines->setWordWrap(false);
    lines->verticalHeader()->hide();
    lines->horizontalHeader()->setStretchLastSection(true);
    lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < view.entry.lines.size(); ++row) {
        const mervane_shared::AccountingJournalLine &line = view.entry.lines.at(row);
        // The order of these four values has to match the header labels above. A line without a
        // booking text gets an empty cell.
        const QStringList cells{line.accountNo, mervane_shared::textForm(line.debit),
                                mervane_shared::textForm(line.credit), line.bookingText.value_or(QString())};
        for (int cell = 0; cell < cells.size(); ++cell)
            lines->setItem(row, cell, new QTableWidgetItem(cells.at(cell)));
    }
    lines->resizeColumnsToContents();
    // These are lower limits, applied after the columns were fitted to their contents: an account
    // column measured at 84 pixels grows to 120, one measured at 160 stays as it is.
    lines->setColumnWidth(0, std::max(lines->columnWidth(0), 120));
    lines->setColumnWidth(1, std::max(lines->columnWidth(1), 110));
    lines->setColumnWidth(2, std::max(lines->columnWidth(2), 110));
    // The dialog's content scrolls, not the table: it shows every line at its full height.
    int height = lines->horizontalHeader()->sizeHint().height() + 2 * lines->frameWidth();
    // Has to run after the rows are filled in, since it adds up their real heights. With a header
    // of 24, a frame of 1 and three rows of 30, the table becomes 24 + 2 + 90 = 116 pixels high.
    for (int row = 0; row < lines->rowCount(); ++row)
        height += lines->rowHeight(row);
    lines->setFixedHeight(height);
    column->addWidget(lines);
    column->addStretch();
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("journalEntryViewClose"));
    // As the default button it also answers Enter.
    close->setDefault(true);
    actions->addWidget(close);
    root->addLayout(actions);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The view is taken by value, so the coroutine owns its copy and does not depend on the caller's
// object while it is suspended.
QCoro::Task<> showJournalEntryView(QWidget *anchor, JournalEntryView view)
{
    auto *dialog = new JournalEntryViewDialog(view);
    auto waiting = DialogHost::openAndWait(anchor, dialog);
    co_await std::move(waiting);
}

} // namespace palvero
