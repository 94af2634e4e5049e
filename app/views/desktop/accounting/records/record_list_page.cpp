/*
 * Lays out a searchable list of records and keeps its widgets in step with the page controller.
 * Records reach the view from the list model through the search proxy, and the delegate paints
 * them. Typing changes the proxy's query, while the controller's change signal leads to sync,
 * which picks the spinner or the list and switches the controls. Edit clicks travel the other way:
 * their index is mapped back through the proxy before the page reports a row. After a language
 * change applyTexts has to be called from outside.
 */
#include "views/desktop/accounting/records/record_list_page.h"

#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_search_proxy.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"
#include "views/desktop/accounting/records/record_list_delegate.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// The page, the model and the log are kept or captured as references, so they have to outlive this
// widget. The floating label is created as a child of the search field, so _search has to stay
// declared before _searchLabel.
RecordListPage::RecordListPage(const QString &name, RecordPageController &page, RecordListModel &model,
                               SessionLog &log, RecordListTexts texts, QWidget *parent)
    : QWidget(parent),
      _page(page),
      _model(model),
      _texts(std::move(texts)),
      _proxy(new RecordSearchProxy(RecordListModel::SearchTextRole, this)),
      _delegate(new RecordListDelegate(this)),
      _title(new QLabel),
      _new(new QPushButton),
      _refresh(new QToolButton),
      _search(new QLineEdit),
      _searchLabel(new QLabel(_search)),
      _clear(new QToolButton),
      _error(new QLabel),
      _content(new QStackedWidget),
      _spinner(new Spinner),
      _list(new QListView)
{
    _proxy->setSourceModel(&_model);
    _new->setObjectName(name + QStringLiteral("NewButton"));
    _refresh->setObjectName(name + QStringLiteral("RefreshButton"));
    _search->setObjectName(name + QStringLiteral("SearchField"));
    _clear->setObjectName(name + QStringLiteral("SearchClear"));
    _error->setObjectName(name + QStringLiteral("ErrorLine"));
    _list->setObjectName(name + QStringLiteral("List"));
    _spinner->setObjectName(name + QStringLiteral("Loading"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto *header = new QHBoxLayout;
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(_title, 1);
    header->addWidget(_new);
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    _refresh->setAutoRaise(true);
    setRecordButtonIcon(_new, LineIcon::personAdd);
    header->addWidget(_refresh);
    root->addLayout(header);

    // The search icon stands in front of the text and the clear button behind it, both inside
    // the field's outline.
    auto *glass = new QLabel;
    glass->setObjectName(name + QStringLiteral("SearchIcon"));
    setRecordLabelIcon(glass, LineIcon::search);
    setRecordButtonIcon(_clear, LineIcon::close);
    _clear->setAutoRaise(true);
    // Without a cursor of its own the button would inherit the text cursor of the field it sits
    // in.
    _clear->setCursor(Qt::ArrowCursor);
    auto *inside = new QHBoxLayout(_search);
    inside->setContentsMargins(10, 0, 4, 0);
    inside->setSpacing(0);
    inside->addWidget(glass);
    // The stretch pushes the icon to the left end and the clear button to the right; the text
    // between them is kept clear by the margins set in syncSearchLabel.
    inside->addStretch();
    inside->addWidget(_clear);
    _search->setMinimumHeight(48);
    // Focus changes of the field arrive in eventFilter, which moves the label.
    _search->installEventFilter(this);
    _searchLabel->setObjectName(name + QStringLiteral("SearchLabel"));
    _searchLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    QFont small = _searchLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _searchLabel->setFont(small);
    root->addWidget(_search);

    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(_error);

    auto *card = new QFrame;
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 4, 0, 4);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    // The order of the pages matters: sync selects them by number, 0 for the spinner and 1 for the
    // list.
    _content->addWidget(spinnerPage);
    _list->setModel(_proxy);
    _list->setItemDelegate(_delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_list, {}, [this](const QModelIndex &index) { return _delegate->rowActions(index); });
    // Valid because the delegate gives the same height for each entry; entries of differing height
    // would need this turned off.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _content->addWidget(_list);
    cardLayout->addWidget(_content);
    root->addWidget(card, 1);

    connect(_new, &QPushButton::clicked, this, &RecordListPage::newRequested);
    connect(_refresh, &QToolButton::clicked, this,
            [this, &log] { fireAndForget(_page.reload(), log, QStringLiteral("Record list load")); });
    // Also fires when the clear button empties the field, so the filter, the label and the clear
    // button need no handling of their own there.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _proxy->setQuery(text);
        syncSearchLabel();
        sync();
    });
    connect(_clear, &QToolButton::clicked, _search, &QLineEdit::clear);
    // The delegate's index belongs to the proxy. With a search active, row 0 of the list may be
    // row 2 of the model, and receivers expect the model's row.
    connect(_delegate, &RecordListDelegate::editClicked, this,
            [this](const QModelIndex &index) { Q_EMIT editRequested(_proxy->mapToSource(index).row()); });
    connect(&_page, &ChangeNotifier::changed, this, &RecordListPage::sync);
    // Ends in sync, so the texts and the loading state are right before the page is first shown.
    applyTexts();
}

// Asks for each text again, has the model renew its own, and then syncs, which also repaints the
// entries. All three text functions must be set, as they are called without a check.
void RecordListPage::applyTexts()
{
    const RecordLanguage &language = _page.language();
    _title->setText(_texts.title());
    _new->setText(_texts.newText());
    _refresh->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    syncSearchLabel();
    _clear->setToolTip(language.pick(QStringLiteral("Leeren"), QStringLiteral("Clear")));
    _delegate->setEditToolTip(language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
    _model.retranslate();
    sync();
}

// Only watches: the event is passed on, so the field still handles its focus as usual. Qt moves
// the focus before it sends these events, so hasFocus() already gives the new state.
bool RecordListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        syncSearchLabel();
    return QWidget::eventFilter(watched, event);
}

void RecordListPage::syncSearchLabel()
{
    // The label rests inside the empty field and floats to its top edge once the field is
    // focused or holds text, so it stays readable while typing.
    const bool floating = _search->hasFocus() || !_search->text().isEmpty();
    const QString label = _texts.searchLabel();
    // While the label floats, the placeholder is emptied; otherwise the same words would stand in
    // the field twice.
    _search->setPlaceholderText(floating ? QString() : label);
    _searchLabel->setText(label);
    _searchLabel->adjustSize();
    _searchLabel->move(38, 4);
    _searchLabel->setVisible(floating);
    // The 28 px on both sides keep the text off the icon and the clear button; the 12 px on top
    // push it below the floating label.
    _search->setTextMargins(28, floating ? 12 : 0, 28, 0);
}

// The error colour is applied to the label by hand, so it has to be applied again when the palette
// changes.
void RecordListPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintAsError(_error);
}

void RecordListPage::sync()
{
    const bool loading = _page.loading();
    _new->setEnabled(!loading);
    _refresh->setEnabled(!loading);
    _search->setEnabled(!loading);
    // Blanks alone do not bring up the clear button, although they do make the label float, which
    // tests the untrimmed text.
    _clear->setVisible(!_search->text().trimmed().isEmpty());
    _error->setVisible(_page.error().has_value());
    _error->setText(_page.error().value_or(QString()));
    paintAsError(_error);
    _content->setCurrentIndex(loading ? 0 : 1);
    _delegate->setButtonsEnabled(!loading);
    // The delegate only stores the flag, so the painted buttons change their look with this
    // repaint.
    _list->viewport()->update();
}

} // namespace palvero
