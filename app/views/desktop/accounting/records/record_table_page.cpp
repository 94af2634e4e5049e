/*
 * Shows records in a table with painted row buttons, and swaps the table for a spinner or an empty
 * text as the page controller's state asks. The table reads the model directly, with no proxy
 * between, so the row of a clicked button is reported as it is. Each change of the controller runs
 * sync, which selects the visible page and switches the buttons. Two optional rebuilds,
 * replaceHeader and setMinimumTableWidth, move existing widgets to other places, while the signals
 * and state of those widgets carry on.
 */
#include "views/desktop/accounting/records/record_table_page.h"

#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"
#include "views/desktop/accounting/records/record_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// The page, the model and the log are held by reference and have to outlive this widget.
// _tableArea starts as the table itself, so it has to stay declared after _table.
RecordTablePage::RecordTablePage(const QString &name, RecordPageController &page, RecordTableModel &model,
                                 SessionLog &log, RecordTableTexts texts, QWidget *parent)
    : QWidget(parent),
      _page(page),
      _model(model),
      _texts(std::move(texts)),
      _delegate(new RecordActionsDelegate(model.actionsColumn(), this)),
      _title(new QLabel),
      _extras(new QWidget),
      _refresh(new QPushButton),
      _add(new QPushButton),
      _errorCard(new RecordErrorCard),
      _content(new QStackedWidget),
      _spinner(new Spinner),
      _empty(new QLabel),
      _table(new QTableView),
      _tableArea(_table)
{
    _refresh->setObjectName(name + QStringLiteral("RefreshButton"));
    _add->setObjectName(name + QStringLiteral("AddButton"));
    _errorCard->setObjectName(name + QStringLiteral("ErrorCard"));
    _table->setObjectName(name + QStringLiteral("Table"));
    _empty->setObjectName(name + QStringLiteral("Empty"));
    _spinner->setObjectName(name + QStringLiteral("Loading"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto *header = new QHBoxLayout;
    QFont headline = _title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    _title->setFont(headline);
    header->addWidget(_title, 1);
    // The layout starts empty and without margins, so the extras take no room of their own until a
    // page adds something.
    auto *extras = new QHBoxLayout(_extras);
    extras->setContentsMargins(0, 0, 0, 0);
    header->addWidget(_extras);
    _refresh->setProperty("styleRole", QStringLiteral("outlined"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    setRecordButtonIcon(_add, LineIcon::add);
    header->addWidget(_refresh);
    header->addWidget(_add);
    root->addLayout(header);
    _headerRow = header;
    root->addWidget(_errorCard);

    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    // The spinner has to stay the first page, as sync selects it by index 0. The others are
    // selected by widget, because the table's page can be replaced.
    _content->addWidget(spinnerPage);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _content->addWidget(_empty);
    _table->setModel(&_model);
    _table->setItemDelegate(_delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_table, {}, [this](const QModelIndex &index) { return _delegate->rowActions(index); });
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setMouseTracking(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    // Rows are 12 px taller than the buttons painted in them, so the buttons of neighbouring rows
    // do not touch.
    _table->verticalHeader()->setDefaultSectionSize(RecordActionsDelegate::kButtonSize + 12);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The other columns are as wide as their contents; the last one takes the width that is left.
    _table->horizontalHeader()->setStretchLastSection(true);
    _content->addWidget(_table);
    root->addWidget(_content, 1);

    connect(_add, &QPushButton::clicked, this, &RecordTablePage::addRequested);
    connect(_refresh, &QPushButton::clicked, this,
            [this, &log] { fireAndForget(_page.reload(), log, QStringLiteral("Record list load")); });
    // The view shows the model itself, so the index needs no mapping before its row is passed on.
    connect(_delegate, &RecordActionsDelegate::editClicked, this,
            [this](const QModelIndex &index) { Q_EMIT editRequested(index.row()); });
    connect(_delegate, &RecordActionsDelegate::deleteClicked, this,
            [this](const QModelIndex &index) { Q_EMIT deleteRequested(index.row()); });
    connect(&_page, &ChangeNotifier::changed, this, &RecordTablePage::sync);
    applyTexts();
}

// Renews the texts after a language change and ends in sync, which asks for the empty text again.
// The title function must be set; the add and empty texts may be left out.
void RecordTablePage::applyTexts()
{
    const RecordLanguage &language = _page.language();
    _title->setText(_texts.title());
    _refresh->setText(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    // Without a text of its own the page falls back to the general word for adding.
    _add->setText((_texts.addText ? _texts.addText() : language.pick(QStringLiteral("Hinzufügen"), QStringLiteral("Add"))));
    _delegate->setToolTips(language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")),
                           language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    _model.retranslate();
    sync();
}

void RecordTablePage::replaceHeader(QWidget *header)
{
    // removeWidget takes a widget out of the layout but leaves it a child of the page, still
    // visible where it was. That is why the title and extras are hidden below, and why the new
    // header has to take in refresh and add. The casts give the braced list a single element type.
    for (QWidget *widget : {static_cast<QWidget *>(_title), _extras, static_cast<QWidget *>(_refresh),
                            static_cast<QWidget *>(_add)})
        _headerRow->removeWidget(widget);
    _title->hide();
    _extras->hide();
    _headerRow->addWidget(header);
}

void RecordTablePage::setMinimumTableWidth(int width)
{
    // The table is wrapped once; a later call returns here and the first width stays.
    if (_tableArea != _table)
        return;
    // Has to be read before the table leaves the stack, because the stack then turns to another
    // page.
    const bool showingTable = _content->currentWidget() == _table;
    _content->removeWidget(_table);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(_table->objectName() + QStringLiteral("Area"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The card follows the width of the area but does not go below its minimum: with 900, an area
    // of 700 px scrolls by 200, while one of 1200 px gets a card of 1200.
    scroll->setWidgetResizable(true);
    // The rows are scrolled by the table, so a second vertical bar out here would be one too many.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *card = new QFrame;
    card->setProperty("styleRole", QStringLiteral("card"));
    card->setMinimumWidth(width);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(_table);
    // The stack hid the table while it was not its current page.
    _table->setVisible(true);
    scroll->setWidget(card);
    // From now on sync has to select the scroll area, since the table is no longer a page of the
    // stack.
    _tableArea = scroll;
    _content->addWidget(scroll);
    if (showingTable)
        _content->setCurrentWidget(scroll);
}

void RecordTablePage::sync()
{
    const bool loading = _page.loading();
    _refresh->setEnabled(!loading);
    _add->setEnabled(!loading);
    _errorCard->setVisible(_page.error().has_value());
    _errorCard->setMessage(_page.error().value_or(QString()));
    // The function may be unset, which counts the same as an empty text: a page without records
    // then shows the bare table.
    const QString emptyText = _texts.emptyText ? _texts.emptyText() : QString();
    _empty->setText(emptyText);
    // Loading comes first, so old records are covered by the spinner during a reload. An error
    // does not change the choice: its card stands above whichever page is shown.
    if (loading)
        _content->setCurrentIndex(0);
    else if (_page.records().isEmpty() && !emptyText.isEmpty())
        _content->setCurrentWidget(_empty);
    else
        _content->setCurrentWidget(_tableArea);
    _delegate->setButtonsEnabled(!loading);
    // The delegate paints the buttons, so their new enabled state needs a repaint to show.
    _table->viewport()->update();
}

} // namespace palvero
