/*
 * Provides the frame of a dialog that edits one record, and the coroutine that opens it and waits
 * for the outcome. Pages fill the column through addField() and addSwitchRow(), then answer
 * saveRequested with either showErrorLine() or finish(). Only finish() stores a record, and it
 * accepts the dialog in the same step, so openLedgerRecordDialog() can return that record once the
 * wait is over. The fields sit in a scroll area that asks for the column's full height and gives
 * way when the window is too short.
 */
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

/// As tall as its column while the window has room, scrolling it only in a shorter window.
class LedgerFieldScroll final : public QScrollArea {
public:
    // The event filter lets the area notice later layout changes inside the column.
    void setColumn(QWidget *column)
    {
        setWidget(column);
        column->installEventFilter(this);
    }
    // QScrollArea limits its own size hint, which would make a long form scroll even with room to
    // spare. This one asks for the whole column: a column of 600 px without a frame gives a height
    // of 600.
    QSize sizeHint() const override
    {
        const QSize column = widget() ? widget()->sizeHint() : QSize();
        return {width(), column.height() + 2 * frameWidth()};
    }
    // A minimum height of 0 lets the layout shrink the area below the column's height, which is
    // when scrolling begins.
    QSize minimumSizeHint() const override { return {width(), 0}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A field that grows (a text of more lines) resizes the dialog, not only the column.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        // The event is passed on in every case, because QScrollArea does its own work on its
        // widget's events.
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Save does not close the dialog. It emits saveRequested, and the dialog stays open until the page
// calls finish() or the user cancels.
LedgerRecordDialog::LedgerRecordDialog(const QString &name, const QString &title, int contentWidth,
                                       const RecordLanguage &language, QWidget *parent)
    : QDialog(parent), _name(name), _fields(new QVBoxLayout), _error(new QLabel)
{
    setObjectName(name);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(16);
    auto *heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *content = new QWidget;
    content->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setWordWrap(true);
    paintAsError(_error);
    _error->hide();
    // The error line shares the scrolling column with the fields and stands above them, in a place
    // that _fields never reaches, so added fields cannot end up over it.
    column->addWidget(_error);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(10);
    column->addLayout(_fields);
    // The area scrolls vertically only, so its width is fixed to fit the column and the bar
    // together.
    auto *scroll = new LedgerFieldScroll;
    scroll->setObjectName(name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Room for the bar beside the column, so it never covers a field.
    scroll->setFixedWidth(contentWidth + scroll->verticalScrollBar()->sizeHint().width());
    scroll->setColumn(content);
    // The dialog's own surface shows through, in either theme.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(language.pick(QStringLiteral("Speichern"), QStringLiteral("Save")));
    save->setObjectName(name + QStringLiteral("Save"));
    save->setProperty("styleRole", QStringLiteral("filled"));
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &LedgerRecordDialog::saveRequested);
}

// No method here hides the line again; a further call replaces its text.
void LedgerRecordDialog::showErrorLine(const QString &message)
{
    _error->setText(message);
    _error->show();
}

void LedgerRecordDialog::finish(Json record)
{
    // The record is stored before accept(), since accepting ends the wait and whoever is waiting
    // reads result() next.
    _result = std::move(record);
    accept();
}

void LedgerRecordDialog::addField(const QString &caption, QWidget *input)
{
    _fields->addWidget(recordLabelled(caption, input));
}

// The returned switch belongs to the dialog; the page keeps the pointer to read its position when
// saving. Its object name is used as given, without the dialog's name in front.
ToggleSwitch *LedgerRecordDialog::addSwitchRow(const char *objectName, const QString &label, bool on)
{
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(label);
    row->addWidget(caption, 1);
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(QString::fromLatin1(objectName));
    toggle->setChecked(on);
    row->addWidget(toggle);
    _fields->addLayout(row);
    return toggle;
}

// Completes without a value when the dialog was cancelled, closed by a click beside it, or
// destroyed during the wait. The guard turns null in that last case, so the dialog is not touched
// after its end. On success the record is copied out, so it stays valid after the dialog is
// deleted.
QCoro::Task<std::optional<Json>> openLedgerRecordDialog(QWidget *anchor, LedgerRecordDialog *dialog)
{
    const QPointer<LedgerRecordDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    const int code = co_await std::move(waiting);
    // The host deletes the dialog later; its result is read while it still exists.
    if (code != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

} // namespace palvero
