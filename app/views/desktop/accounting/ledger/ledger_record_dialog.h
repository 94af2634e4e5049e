#pragma once

#include "mervane_shared/json.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class ToggleSwitch;

/// The frame of a ledger list page's record dialog: a title, a column of fields of a fixed
/// width, and the actions "Cancel" (no result) and "Save", which asks the page's save step
/// (`saveRequested`). The save step either refuses (the dialog stays open) or calls `finish`
/// with the record written by its model writer. Children are named after `name`:
/// "<name>Title", "<name>Cancel", "<name>Save", "<name>Error" (the error line, hidden until used).
class LedgerRecordDialog : public QDialog {
    Q_OBJECT
public:
    LedgerRecordDialog(const QString &name, const QString &title, int contentWidth, const RecordLanguage &language,
                       QWidget *parent = nullptr);

    /// The column the fields go into.
    QVBoxLayout *fields() const { return _fields; }
    /// Shows `message` in the error colour above the fields (for pages that check that way).
    void showErrorLine(const QString &message);
    /// Closes the dialog with `record` as its result.
    void finish(Json record);
    const std::optional<Json> &result() const { return _result; }

    /// A caption above `input`, added to the fields.
    void addField(const QString &caption, QWidget *input);
    /// A row of a label and a switch, added to the fields.
    ToggleSwitch *addSwitchRow(const char *objectName, const QString &label, bool on);

Q_SIGNALS:
    void saveRequested();

private:
    QString _name;
    QVBoxLayout *_fields;
    QLabel *_error;
    std::optional<Json> _result;
};

/// Opens `dialog` over the window of `anchor` (a click beside it closes it without a result)
/// and completes with its result.
QCoro::Task<std::optional<Json>> openLedgerRecordDialog(QWidget *anchor, LedgerRecordDialog *dialog);

} // namespace palvero
