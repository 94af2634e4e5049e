/*
 * Lays out a read-only list of schedule runs and lets a caller wait until it is closed. The
 * constructor turns the list into labels once and keeps no reference to it, so later changes to
 * the runs do not appear. showRuns() is the awaitable way in: it builds the dialog, hands it to
 * the dialog host and yields no result.
 */
#include "views/desktop/accounting/recurring/recurring_runs_dialog.h"

#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingRecurringInvoiceRun;

RecurringRunsDialog::RecurringRunsDialog(const QList<AccountingRecurringInvoiceRun> &runs, const RecordLanguage &language,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("recurringRunsDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(language.pick(QStringLiteral("Ausführungen (wiederkehrende Rechnungen)"),
                                           QStringLiteral("Recurring invoice runs")));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);
    // Both branches below leave their widget here, so the sizing and placing after them are
    // shared.
    QWidget *content = nullptr;
    if (runs.isEmpty()) {
        auto *none = new QLabel(language.pick(QStringLiteral("Noch keine Läufe"), QStringLiteral("No runs yet")));
        none->setObjectName(QStringLiteral("recurringRunsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        content = none;
    } else {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("recurringRunsList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < runs.size(); ++i) {
            // Dividers stand between rows only: three runs get two of them.
            if (i > 0) {
                auto *divider = new QFrame;
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                column->addWidget(divider);
            }
            auto *row = new QWidget;
            auto *texts = new QVBoxLayout(row);
            texts->setContentsMargins(12, 8, 12, 8);
            texts->setSpacing(0);
            auto *runTitle = new QLabel(recurringRunTitle(runs.at(i)));
            // The names count from 0 in list order, so they identify a position and not a
            // particular run.
            runTitle->setObjectName(QStringLiteral("recurringRunTitle_%1").arg(i));
            runTitle->setProperty("styleRole", QStringLiteral("listTileTitle"));
            texts->addWidget(runTitle);
            const QString subtitle = recurringRunSubtitle(runs.at(i), language);
            // A run without a subtitle gets no second label, so its row shows no blank line and
            // there is no `recurringRunSubtitle_` object for that index.
            if (!subtitle.isEmpty()) {
                auto *runSubtitle = new QLabel(subtitle);
                runSubtitle->setObjectName(QStringLiteral("recurringRunSubtitle_%1").arg(i));
                runSubtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
                runSubtitle->setWordWrap(true);
                texts->addWidget(runSubtitle);
            }
            column->addWidget(row);
        }
        // Takes up the spare height, so a few rows stay together at the top instead of spreading
        // over the whole list area.
        column->addStretch();
        scroll->setWidget(rows);
        content = scroll;
    }
    // The empty message gets the same size as the list, so the dialog does not shrink when there
    // are no runs. With two side margins of 24 the 720 asks for a width of 768.
    content->setFixedSize(720, 420);
    root->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *close = new QPushButton(language.pick(QStringLiteral("Schließen"), QStringLiteral("Close")));
    close->setObjectName(QStringLiteral("recurringRunsClose"));
    close->setFlat(true);
    actions->addWidget(close);
    root->addLayout(actions);
    // Whether the dialog ends by accept() or reject() makes no difference to showRuns(), which
    // ignores the outcome.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<> RecurringRunsDialog::showRuns(QWidget *anchor, QList<AccountingRecurringInvoiceRun> runs, RecordLanguage language)
{
    auto *dialog = new RecurringRunsDialog(runs, language);
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
}

} // namespace palvero
