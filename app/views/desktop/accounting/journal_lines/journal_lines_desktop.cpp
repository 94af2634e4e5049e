/*
 * Builds the journal lines page and ties its controls to a state object that holds the filter, the
 * lines and the error. Control runs in a circle: a click, choice or keystroke calls the state, the
 * state reports a change, and sync() writes its values back into the widgets. The widgets
 * therefore follow the state and decide nothing themselves. Work that takes time runs as
 * coroutines started through fireAndForget(), with a short description for the log. Opening a line
 * goes from the delegate's signal through showEntry() to the state, which is given the viewer to
 * show the entry with.
 */
#include "views/desktop/accounting/journal_lines/journal_lines_desktop.h"

#include "global/engine_context.h"
#include "toolkit/flow_layout.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/journal_lines/journal_lines_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/journal_lines/journal_entry_view_dialog.h"
#include "views/desktop/accounting/journal_lines/journal_lines_delegate.h"
#include "views/desktop/accounting/ledger/ledger_lines_dialog.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingJournal;

namespace journal_lines_page_local {

/// Keeps a field's label readable: inside the empty field, floated to its top edge once the
/// field is focused or holds text, so a filled-in filter still says what it filters.
class FloatingFieldLabel final : public QObject {
public:
    // The edit is the parent of both this object and the label, so they go when it goes. The edit
    // needs its object name before this runs, because the label's name is built from it:
    // "journalLinesAccountNo" gives "journalLinesAccountNoLabel".
    FloatingFieldLabel(QLineEdit *edit, const QString &text) : QObject(edit), _edit(edit), _label(new QLabel(text, edit))
    {
        _label->setObjectName(edit->objectName() + QStringLiteral("Label"));
        _label->setProperty("styleRole", QStringLiteral("inputLabel"));
        QFont small = _label->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        _label->setFont(small);
        // The label lies on top of the edit; without this a click on it would not reach the field
        // below.
        _label->setAttribute(Qt::WA_TransparentForMouseEvents);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &FloatingFieldLabel::sync);
        sync();
    }

protected:
    // Only watches: returning false lets the edit handle its focus events as usual. Qt has already
    // moved the focus when they arrive, so hasFocus() in sync() gives the new state.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            sync();
        return false;
    }

private:
    // The name is shown in one of two places, as the placeholder of an empty field without focus
    // or as the small label above the text. The label keeps the name even while hidden, so the
    // placeholder can be restored from it. When floating, the 12 pixel top margin pushes the typed
    // text down, clear of the label that sits at y = 3.
    void sync()
    {
        const bool floating = _edit->hasFocus() || !_edit->text().isEmpty();
        _edit->setPlaceholderText(floating ? QString() : _label->text());
        _label->adjustSize();
        _label->move(8, 3);
        _label->setVisible(floating);
        _edit->setTextMargins(0, floating ? 12 : 0, 0, 0);
    }

    QLineEdit *_edit;
    QLabel *_label;
};

QLineEdit *filterField(const QString &name, const QString &label)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedWidth(150);
    // Fixed: the floated label's text margin would otherwise make a filled field taller.
    edit->setFixedHeight(46);
    // The pointer need not be kept, as the new object belongs to the edit.
    new FloatingFieldLabel(edit, label);
    return edit;
}

QPushButton *filterButton(const QString &name, bool flat)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("styleRole", flat ? QStringLiteral("text") : QStringLiteral("outlined"));
    return button;
}

// Without a date the button shows what it is for, such as "From date"; with one it shows the
// prefix and the day, year first.
QString dateButtonText(const QString &unset, const QString &prefix, const std::optional<QDate> &date)
{
    return date ? prefix + date->toString(QStringLiteral("yyyy-MM-dd")) : unset;
}

} // namespace journal_lines_page_local

// _ownUi is declared before _ui in the class and so is initialised first, which is what lets _ui
// point at it here. setUi() can later point _ui at another object, which this class does not own.
DesktopJournalLinesContent::DesktopJournalLinesContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    using namespace journal_lines_page_local;
    setObjectName(QStringLiteral("DesktopJournalLinesContent"));
    _state = new DesktopJournalLinesContentState(context.session(), context.api(), context.clock(), this);
    _model = new JournalLinesTableModel(*_state, this);
    // Both are defaults that setEntryViewer() and setDatePicker() can replace. The handlers below
    // read the members at the time of the click, so a replacement also counts for connections made
    // here.
    _viewer = [this](JournalEntryView view) { return showJournalEntryView(this, std::move(view)); };
    _datePicker = [this](QDate initial) { return pickLedgerDialogDate(this, initial); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Journal Lines"));
    heading->setObjectName(QStringLiteral("journalLinesHeading"));
    QFont headline = heading->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    heading->setFont(headline);
    header->addWidget(heading);
    header->addStretch(1);
    auto *journalLabel = new QLabel(QStringLiteral("Journal"));
    _journal = new QComboBox;
    _journal->setObjectName(QStringLiteral("journalLinesJournal"));
    _journal->setMinimumWidth(220);
    _refresh = filterButton(QStringLiteral("journalLinesRefresh"), false);
    _refresh->setText(QStringLiteral("Refresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    header->addWidget(journalLabel);
    header->addWidget(_journal);
    header->addWidget(_refresh);
    root->addLayout(header);

    auto *filters = new QWidget;
    filters->setObjectName(QStringLiteral("journalLinesFilters"));
    auto *flow = new FlowLayout(filters, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _accountNo = filterField(QStringLiteral("journalLinesAccountNo"), QStringLiteral("Account No"));
    _costCenter = filterField(QStringLiteral("journalLinesCostCenter"), QStringLiteral("Cost Center"));
    _costUnit = filterField(QStringLiteral("journalLinesCostUnit"), QStringLiteral("Cost Unit"));
    _fromDate = filterButton(QStringLiteral("journalLinesFromDate"), false);
    _toDate = filterButton(QStringLiteral("journalLinesToDate"), false);
    _clearDates = filterButton(QStringLiteral("journalLinesClearDates"), true);
    _clearDates->setText(QStringLiteral("Clear dates"));
    _clearDates->setFlat(true);
    auto *exported = new QWidget;
    auto *exportedLayout = new QHBoxLayout(exported);
    exportedLayout->setContentsMargins(4, 0, 0, 0);
    auto *exportedLabel = new QLabel(QStringLiteral("Include exported"));
    _includeExported = new ToggleSwitch;
    _includeExported->setObjectName(QStringLiteral("journalLinesIncludeExported"));
    exportedLayout->addWidget(exportedLabel);
    exportedLayout->addWidget(_includeExported);
    for (QWidget *filter : std::initializer_list<QWidget *>{_accountNo, _costCenter, _costUnit, _fromDate, _toDate,
                                                            _clearDates, exported})
        flow->addWidget(filter);
    root->addWidget(filters);

    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("journalLinesProgress"));
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of a load
    // is not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(2);
    _progress->hide();
    root->addWidget(_progress);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("journalLinesError"));
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paintAsError(_error);
    _error->hide();
    root->addWidget(_error);

    // The order of the pages matters: sync() picks them by number, 0 for the spinner and 1 for the
    // table.
    _content = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *spinner = new Spinner(loadingPage);
    spinner->setObjectName(QStringLiteral("journalLinesLoading"));
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _content->addWidget(loadingPage);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("journalLinesTable"));
    // A view does not take ownership of its delegate, so the table is made its parent. The two
    // lambdas below can hold the plain pointer for the same reason.
    auto *delegate = new JournalLinesDelegate(JournalLinesTableModel::actionsColumn, _table);
    _table->setItemDelegate(delegate);
    // The row's one button opens its entry: Enter does too, and the menu key offers it.
    new ItemViewRowActions(
        _table, [delegate](const QModelIndex &index) { delegate->viewEntry(index); },
        [delegate](const QModelIndex &index) { return delegate->rowActions(index); });
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->verticalHeader()->hide();
    // Rows are 30 + 12 = 42 pixels high, the height the delegate asks for around its button.
    _table->verticalHeader()->setDefaultSectionSize(JournalLinesDelegate::kButtonSize + 12);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed widths, at least 1100 px together: measuring contents would read every row, and
    // the text column is 280 px with an ellipsis.
    QHeaderView *columns = _table->horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // One width per column in the model's order, 1220 pixels in total. The loop reads an entry for
    // each column up to columnTotal, so a new column needs its width here. The last column also
    // takes up whatever room is left.
    const int widths[] = {110, 200, 100, 110, 110, 120, 120, 280, 70};
    for (int column = 0; column < JournalLinesTableModel::columnTotal; ++column)
        columns->resizeSection(column, widths[column]);
    _content->addWidget(_table);
    _content->setCurrentWidget(_table);
    root->addWidget(_content, 1);

    // activated is sent when the user picks an entry, not when code sets the index, so the
    // setCurrentIndex() in fillJournals() starts no new load. "All journals" carries no data and
    // arrives as an empty optional, meaning no journal filter.
    connect(_journal, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _journal->itemData(index);
        std::optional<QString> journalId;
        if (!id.isNull())
            journalId = id.toString();
        fireAndForget(_state->chooseJournal(std::move(journalId)), _context.log(), QStringLiteral("Filter journal lines"));
    });
    connect(_refresh, &QPushButton::clicked, this,
            [this] { fireAndForget(_state->reloadLines(), _context.log(), QStringLiteral("Reload journal lines")); });
    // Typing passes the text on to the state at once, while Return, connected below, is what asks
    // for the lines to be loaded again.
    connect(_accountNo, &QLineEdit::textChanged, _state, &DesktopJournalLinesContentState::setAccountNo);
    connect(_costCenter, &QLineEdit::textChanged, _state, &DesktopJournalLinesContentState::setCostCenter);
    connect(_costUnit, &QLineEdit::textChanged, _state, &DesktopJournalLinesContentState::setCostUnit);
    for (QLineEdit *field : {_accountNo, _costCenter, _costUnit}) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            fireAndForget(_state->reloadLines(), _context.log(), QStringLiteral("Filter journal lines"));
        });
    }
    connect(_fromDate, &QPushButton::clicked, this, [this] {
        fireAndForget(_state->pickFromDate(_datePicker), _context.log(), QStringLiteral("Pick journal lines from date"));
    });
    connect(_toDate, &QPushButton::clicked, this, [this] {
        fireAndForget(_state->pickToDate(_datePicker), _context.log(), QStringLiteral("Pick journal lines to date"));
    });
    connect(_clearDates, &QPushButton::clicked, this,
            [this] { fireAndForget(_state->clearDates(), _context.log(), QStringLiteral("Clear journal lines dates")); });
    // The choice goes to the state first, and sync() then sets the switch from the filter found
    // there.
    connect(_includeExported, &ToggleSwitch::clicked, this, [this](bool include) {
        fireAndForget(_state->setIncludeExported(include), _context.log(), QStringLiteral("Filter journal lines"));
    });
    connect(delegate, &JournalLinesDelegate::viewEntryRequested, this,
            [this](int row) { fireAndForget(showEntry(row), _context.log(), QStringLiteral("View journal entry")); });
    connect(_state, &ChangeNotifier::changed, this, &DesktopJournalLinesContent::sync);
    // Fills the widgets from the state's starting values before the first load begins. The
    // connection above comes first so that changes made by init() are already seen.
    sync();
    fireAndForget(_state->init(), _context.log(), QStringLiteral("Load journal lines"));
}

// Defined here because the header only declares AccountingUi, and the unique_ptr needs the full
// type to delete it.
DesktopJournalLinesContent::~DesktopJournalLinesContent() = default;

// Rebuilds the choices only when the list is a different one, as this runs on every change of the
// state. Comparing address and size is enough and avoids comparing journals: _shownJournals shares
// the list's storage, so that storage cannot be reused for other data, and a change to the state's
// list moves it to a new address. The count check covers the first call, when both lists may be
// empty but "All journals" is still missing.
void DesktopJournalLinesContent::fillJournals()
{
    const QList<AccountingJournal> &journals = _state->journals();
    if (_journal->count() == 0 || journals.constData() != _shownJournals.constData() ||
        journals.size() != _shownJournals.size()) {
        _shownJournals = journals;
        // Emptying and refilling the box moves its current index; listeners are not told about
        // these passing values.
        const QSignalBlocker quiet(_journal);
        _journal->clear();
        _journal->addItem(QStringLiteral("All journals"), QVariant());
        for (const AccountingJournal &journal : journals)
            _journal->addItem(journalChoiceLabel(journal), journal.id.value_or(QString()));
    }
    // Runs on each call, since a rebuild loses the selection and the filter can change without
    // one. Index 0 is "All journals". An id that is not among the choices gives -1, which leaves
    // the box with nothing selected.
    const std::optional<QString> &chosen = _state->filter().journalId;
    _journal->setCurrentIndex(chosen ? _journal->findData(*chosen) : 0);
}

// Reads everything from the state anew and keeps nothing between calls, so it can run after any
// change and any number of times. fillJournals() comes before the controls are enabled or disabled
// and restores the chosen journal itself.
void DesktopJournalLinesContent::sync()
{
    using journal_lines_page_local::dateButtonText;
    const bool busy = _state->busy();
    const JournalLinesFilter &filter = _state->filter();
    fillJournals();
    _fromDate->setText(dateButtonText(QStringLiteral("From date"), QStringLiteral("From: "), filter.fromDate));
    _toDate->setText(dateButtonText(QStringLiteral("To date"), QStringLiteral("To: "), filter.toDate));
    _includeExported->setChecked(filter.includeExported);
    // The text fields stay open while a load runs: submitting one starts the next load.
    for (QWidget *control : std::initializer_list<QWidget *>{_journal, _refresh, _fromDate, _toDate, _clearDates,
                                                             _includeExported})
        control->setEnabled(!busy);
    _progress->setVisible(busy);
    // While busy the spinner replaces the table, so no line can be clicked during a load.
    _content->setCurrentIndex(busy ? 0 : 1);
    _error->setText(_state->error().value_or(QString()));
    _error->setVisible(_state->error().has_value());
}

QCoro::Task<> DesktopJournalLinesContent::showEntry(int row)
{
    // A row number is just a position in the lines as they are now, so it is checked against the
    // current list before use.
    if (row < 0 || row >= _state->lines().size())
        co_return;
    // The id is copied out before the wait: the lines may be replaced while the entry is loaded or
    // shown, and a reference into them would not survive that.
    const QString entryId = DesktopJournalLinesContentState::entryIdOf(_state->lines().at(row));
    if (entryId.isEmpty())
        co_return;
    auto showing = _state->showEntry(entryId, *_ui, _viewer);
    co_await std::move(showing);
}

} // namespace palvero
