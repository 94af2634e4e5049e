#pragma once

#include "toolkit/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <initializer_list>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace palvero {

struct EntryTotals;

/// The frame that the journal entry and the opening balance dialogs share: a title, a
/// scrolling column of `contentWidth` with the dialog's own head fields, then "Lines" with the
/// totals and "Add line", the line cards, and "Cancel" beside "Save". Children are named
/// "<name>DialogTitle", "<name>DialogScroll", "<name>Totals", "<name>AddLine", "<name>Lines",
/// "<name>DialogCancel", "<name>DialogSave".
class LedgerLinesDialogFrame {
public:
    LedgerLinesDialogFrame(QDialog *dialog, const QString &name, const QString &title, int contentWidth);

    /// Where the head fields go, above the lines.
    QVBoxLayout *head() const { return _head; }
    QScrollArea *scroll() const { return _scroll; }
    /// Adds the lines section and the buttons; call once the head fields are in.
    void finish();

    QLabel *totals() const { return _totals; }
    QPushButton *addLineButton() const { return _add; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *saveButton() const { return _save; }
    /// Replaces the line cards with `count` new ones made by `card(index)`.
    template <typename MakeCard>
    void refillLines(int count, MakeCard card)
    {
        clearLines();
        for (int i = 0; i < count; ++i)
            addLineCard(card(i));
    }
    /// The totals in green when balanced, else in the error colour.
    void showTotals(const EntryTotals &totals);

private:
    void clearLines();
    void addLineCard(QWidget *card);

    QDialog *_dialog;
    QString _name;
    int _contentWidth;
    QVBoxLayout *_root;
    QScrollArea *_scroll;
    QVBoxLayout *_head;
    QLabel *_totals = nullptr;
    QPushButton *_add = nullptr;
    QVBoxLayout *_lines = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
};

/// A field under its small caption.
QWidget *ledgerLabelled(const QString &label, QWidget *field);
QLineEdit *ledgerLineEdit(const QString &name, const QString &text);
/// The line card's remove button ("lineRemove").
QToolButton *ledgerLineRemoveButton();
/// A line's card "<name>": "Account" (3 parts), "Debit", "Credit" (2 parts each) and the remove
/// button in the first row, the `second` fields (caption, field, parts) in the second.
struct LedgerCardField {
    QString caption;
    QWidget *field;
    int parts;
};
QWidget *ledgerLineCard(const QString &name, QWidget *account, QWidget *debit, QWidget *credit, QToolButton *remove,
                        std::initializer_list<LedgerCardField> second);
/// The "Pick date" icon button beside a date field.
QToolButton *ledgerPickDateButton(const QString &name);
/// The toolkit's date picker for 2000 to 2100.
QCoro::Task<std::optional<QDate>> pickLedgerDialogDate(QWidget *anchor, QDate initial);

/// Opens `dialog` over the window of `anchor` (a click beside it does not close it) and
/// answers its result when accepted.
template <typename Dialog>
auto showLedgerLinesDialog(QWidget *anchor, Dialog *dialog)
    -> QCoro::Task<std::decay_t<decltype(dialog->result())>>
{
    using Result = std::decay_t<decltype(dialog->result())>;
    auto result = std::make_shared<Result>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
