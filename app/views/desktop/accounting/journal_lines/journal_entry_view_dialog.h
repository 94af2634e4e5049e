#pragma once

#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

namespace palvero {

/// One journal entry with its lines, read only: its date, journal, description (when not
/// blank) and a table of the lines. Its only action is "Close".
class JournalEntryViewDialog final : public QDialog {
    Q_OBJECT
public:
    explicit JournalEntryViewDialog(const JournalEntryView &view, QWidget *parent = nullptr);
};

/// Opens the dialog over the window of `anchor` and completes when it is closed.
QCoro::Task<> showJournalEntryView(QWidget *anchor, JournalEntryView view);

} // namespace palvero
