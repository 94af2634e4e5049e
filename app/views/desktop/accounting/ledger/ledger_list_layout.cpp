/*
 * Lays out a ledger list page in its framed or compact form and connects it to the state behind
 * it. The constructor creates only the widgets its form needs, and the other methods tell the
 * forms apart by which of those pointers are null. Clicks on the controls painted in the table
 * come from the delegate as row numbers and leave the layout as its own signals. bindLedgerList()
 * closes the circle: it sends some of those signals to the state and, on each change of the state,
 * writes busy, error and show-inactive back into the layout.
 */
#include "views/desktop/accounting/ledger/ledger_list_layout.h"

#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/ledger/ledger_table_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// Widgets of one form stay null in the other: _refresh, _errorCard, _content and _spinner belong
// to the framed form, _progress and _errorLabel to the compact one. Code that touches them has to
// test the pointer first.
LedgerListLayout::LedgerListLayout(const QString &name, const LedgerListParams &params, LedgerListTexts texts,
                                   QWidget *parent)
    : QWidget(parent),
      _form(params.layout),
      _language(params.language),
      _texts(std::move(texts)),
      _delegate(new LedgerTableDelegate(this)),
      _heading(new QLabel),
      _extras(new QWidget),
      _showInactiveLabel(new QLabel),
      _showInactive(new ToggleSwitch),
      _new(new QPushButton),
      _table(new QTableView)
{
    _heading->setObjectName(name + QStringLiteral("Heading"));
    _showInactiveLabel->setObjectName(name + QStringLiteral("ShowInactiveLabel"));
    _showInactive->setObjectName(name + QStringLiteral("ShowInactiveSwitch"));
    _new->setObjectName(name + QStringLiteral("NewButton"));
    _new->setProperty("styleRole", QStringLiteral("filled"));
    setRecordButtonIcon(_new, LineIcon::add);
    _table->setObjectName(name + QStringLiteral("Table"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(framed() ? 12 : 8);

    auto *header = new QHBoxLayout;
    QFont headline = _heading->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    _heading->setFont(headline);
    // With the heading hidden, the stretch after it still keeps the header's controls at the right
    // edge.
    _heading->setVisible(params.layout != LedgerListParams::Layout::compactWithoutHeading);
    header->addWidget(_heading);
    header->addStretch(1);
    auto *extras = new QHBoxLayout(_extras);
    extras->setContentsMargins(0, 0, 0, 0);
    header->addWidget(_extras);
    header->addWidget(_showInactiveLabel);
    header->addWidget(_showInactive);
    if (framed()) {
        _refresh = new QPushButton;
        _refresh->setObjectName(name + QStringLiteral("RefreshButton"));
        _refresh->setProperty("styleRole", QStringLiteral("outlined"));
        header->addWidget(_refresh);
        setRecordButtonIcon(_refresh, LineIcon::refresh);
        connect(_refresh, &QPushButton::clicked, this, &LedgerListLayout::refreshRequested);
    }
    header->addWidget(_new);
    root->addLayout(header);

    // A view does not own its item delegate; this one is created with the layout as its parent
    // instead.
    _table->setItemDelegate(_delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_table, {}, [this](const QModelIndex &index) { return _delegate->rowActions(index); });
    // Cells hold painted controls rather than editors, so clicks neither select a row nor open an
    // editor.
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, the view would get mouse moves only while a button is held down.
    _table->setMouseTracking(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    // Rows are sized from the delegate's button, with 12 px to spare for the space around it.
    _table->verticalHeader()->setDefaultSectionSize(LedgerTableDelegate::kButtonSize + 12);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Columns follow their contents, and the last one takes whatever width is left.
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setStretchLastSection(true);

    if (framed()) {
        _errorCard = new RecordErrorCard;
        _errorCard->setObjectName(name + QStringLiteral("Error"));
        _errorCard->hide();
        root->addWidget(_errorCard);
        _content = new QStackedWidget;
        auto *spinnerPage = new QWidget;
        _spinner = new Spinner(spinnerPage);
        _spinner->setObjectName(name + QStringLiteral("Loading"));
        auto *spinnerLayout = new QVBoxLayout(spinnerPage);
        spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
        // The order of the two pages matters: the spinner becomes index 0 and the table area index
        // 1, and setBusy() switches by those numbers.
        _content->addWidget(spinnerPage);
        auto *area = new QScrollArea;
        area->setObjectName(name + QStringLiteral("TableArea"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        // This area scrolls sideways only. The card is resized to the area's height and the table
        // inside it scrolls its own rows, so a second vertical bar would be of no use.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *card = new QFrame;
        card->setProperty("styleRole", QStringLiteral("card"));
        // The card grows with the area but never shrinks below this width. With a minimum of 900
        // and 700 px of room, the remaining 200 px are reached by scrolling sideways.
        card->setMinimumWidth(params.minimumTableWidth);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->addWidget(_table);
        area->setWidget(card);
        _content->addWidget(area);
        // The table page shows from the start; the spinner appears once setBusy(true) is called.
        _content->setCurrentWidget(area);
        root->addWidget(_content, 1);
    } else {
        _progress = new QProgressBar;
        _progress->setObjectName(name + QStringLiteral("Progress"));
        // An empty range of 0 to 0 turns the bar into Qt's moving busy indicator, with no
        // percentage.
        _progress->setRange(0, 0);
        _progress->setTextVisible(false);
        _progress->setFixedHeight(2);
        _progress->hide();
        root->addWidget(_progress);
        _errorLabel = new QLabel;
        _errorLabel->setObjectName(name + QStringLiteral("Error"));
        _errorLabel->setWordWrap(true);
        _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        paintAsError(_errorLabel);
        _errorLabel->hide();
        root->addWidget(_errorLabel);
        root->addWidget(_table, 1);
    }

    connect(_new, &QPushButton::clicked, this, &LedgerListLayout::newRequested);
    connect(_showInactive, &ToggleSwitch::clicked, this, &LedgerListLayout::showInactiveToggled);
    connect(_delegate, &LedgerTableDelegate::activeToggled, this, &LedgerListLayout::activeToggled);
    connect(_delegate, &LedgerTableDelegate::defaultRequested, this, &LedgerListLayout::defaultRequested);
    connect(_delegate, &LedgerTableDelegate::editRequested, this, &LedgerListLayout::editRequested);
    connect(_delegate, &LedgerTableDelegate::deleteRequested, this, &LedgerListLayout::deleteRequested);
    // Comes last because it fills widgets made above: an earlier call would find _refresh null and
    // leave the framed form's button without a text.
    applyTexts();
}

void LedgerListLayout::setModel(QAbstractItemModel *model)
{
    _table->setModel(model);
}

// Asks the text functions anew on each call, so it is the method to call when the texts have
// changed. A function that is not set counts as an empty text.
void LedgerListLayout::applyTexts()
{
    _heading->setText(_texts.heading ? _texts.heading() : QString());
    const QString showInactive = _texts.showInactive ? _texts.showInactive() : QString();
    _showInactiveLabel->setText(showInactive);
    // Label and switch go together: an empty text hides both, so no switch is left without a
    // caption.
    _showInactiveLabel->setVisible(!showInactive.isEmpty());
    _showInactive->setVisible(!showInactive.isEmpty());
    const QString newText = _texts.newText ? _texts.newText() : QString();
    // An empty text falls back to the general "Add" in either form, so the button never stands
    // blank.
    _new->setText(newText.isEmpty() ? _language.pick(QStringLiteral("Hinzufügen"), QStringLiteral("Add")) : newText);
    if (_refresh)
        _refresh->setText(_language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    _delegate->setToolTips(_language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")),
                           _language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")),
                           _language.pick(QStringLiteral("Als Standard setzen"), QStringLiteral("Set default")));
}

// Blocks the header controls and the table while work is running, and shows this in the way of the
// form: a bar above the visible table, or the spinner in its place.
void LedgerListLayout::setBusy(bool busy)
{
    _showInactive->setEnabled(!busy);
    _new->setEnabled(!busy);
    if (_refresh)
        _refresh->setEnabled(!busy);
    if (_progress)
        _progress->setVisible(busy);
    // Index 0 is the spinner page and 1 the table area, in the order the constructor added them.
    if (_content)
        _content->setCurrentIndex(busy ? 0 : 1);
    // Disabling the view does not by itself tell the delegate how to treat its painted controls,
    // so the delegate gets the flag as well, and the repaint makes the cells show it.
    _table->setEnabled(!busy);
    _delegate->setControlsEnabled(!busy);
    _table->viewport()->update();
}

// Exactly one of the error card and the error label exists, depending on the form. No value clears
// the text and hides the widget; a value that is an empty string still shows it, because
// visibility follows has_value() and not the text.
void LedgerListLayout::setError(const std::optional<QString> &error)
{
    if (_errorCard) {
        _errorCard->setMessage(error.value_or(QString()));
        _errorCard->setVisible(error.has_value());
    } else {
        _errorLabel->setText(error.value_or(QString()));
        _errorLabel->setVisible(error.has_value());
    }
}

void LedgerListLayout::setShowInactive(bool value)
{
    _showInactive->setChecked(value);
}

// The connections end when either the layout or the state is destroyed. The log is captured by
// reference and belongs to neither, so it must outlive them. Row numbers are used as indexes into
// state.records(), so the table's model must show the records in that same order.
void bindLedgerList(LedgerListLayout &layout, LedgerListState &state, SessionLog &log)
{
    // One function copies all three values on every change, so the layout needs no knowledge of
    // which of them changed.
    const auto sync = [&layout, &state] {
        layout.setBusy(state.busy());
        layout.setError(state.error());
        layout.setShowInactive(state.showInactive());
    };
    QObject::connect(&state, &ChangeNotifier::changed, &layout, sync);
    QObject::connect(&layout, &LedgerListLayout::showInactiveToggled, &state,
                     [&state](bool value) { state.setShowInactive(value); });
    QObject::connect(&layout, &LedgerListLayout::refreshRequested, &state,
                     [&state, &log] { fireAndForget(state.reload(), log, QStringLiteral("Ledger list load")); });
    QObject::connect(&layout, &LedgerListLayout::activeToggled, &state, [&state, &log](int row, bool active) {
        // A row number can be out of date if the records changed after the table was painted. With
        // three records, rows 0 to 2 pass, while -1 and 3 are ignored instead of reading outside
        // the list.
        if (row < 0 || row >= state.records().size())
            return;
        fireAndForget(state.setActive(state.records().at(row), active), log, QStringLiteral("Ledger set active"));
    });
    QObject::connect(&layout, &LedgerListLayout::defaultRequested, &state, [&state, &log](int row) {
        // The same bounds check as for the active switch, since this row also comes from the
        // painted table.
        if (row < 0 || row >= state.records().size())
            return;
        fireAndForget(state.setDefault(state.records().at(row)), log, QStringLiteral("Ledger set default"));
    });
    // The signal reports later changes only, so the state's present values are copied once here.
    sync();
}

} // namespace palvero
