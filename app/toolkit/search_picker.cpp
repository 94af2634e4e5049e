/*
 * Runs a field that opens a searchable list over its window. The picker owns the item model and
 * the filtering proxy for its whole life, while the popup is built on opening and thrown away on
 * closing. Typing in the popup goes to the proxy, and `syncPanel` then picks the page to show from
 * the busy flag, the filtered row count and the message. A choice comes back from the list as a
 * proxy row, is turned into the item's key, and leaves through `chosen` after the popup has
 * closed.
 */
#include "toolkit/search_picker.h"

#include "toolkit/input_barrier.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

/// The field's drop-down chevron at its right end; it lets clicks through to the field.
class PickerChevron final : public QWidget {
public:
    explicit PickerChevron(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchPickerChevron"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors colors = themeColorsOf(this);
        QPainter painter(this);
        // Falls back to `onSurface` when the theme gives no valid variant colour.
        paintLineIcon(painter, LineIcon::expandMore, QRectF(rect()),
                      colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface);
    }
};

} // namespace

// Passes the owner's filter the source row, which is the item's index in the last `setItems`, not
// its place in the shown list. With no filter set or an empty search, each item passes.
class SearchPickerFilter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    SearchPicker::Filter filter;
    QString search;

    void setSearch(const QString &text)
    {
        search = text;
        // The proxy can't see that `search` changed, so it has to be told to test its rows again.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        return !filter || search.isEmpty() || filter(row, search);
    }
};

/// The opened list: a panel below the field over a barrier on the window; a press beside the
/// panel closes it.
class SearchPickerPopup final : public InputBarrier {
public:
    SearchPickerPopup(QWidget *window, SearchPicker *picker, QAbstractItemModel *model)
        : InputBarrier(window), _picker(picker), _panel(new QFrame(this)), _search(new QLineEdit(_panel)),
          _pages(new QStackedWidget(_panel)), _list(new QListView(_pages)), _text(new QLabel(_pages))
    {
        setObjectName(QStringLiteral("searchPickerPopup"));
        _panel->setObjectName(QStringLiteral("searchPickerPanel"));
        _panel->setProperty("styleRole", QStringLiteral("card"));
        _panel->setAutoFillBackground(true);
        _panel->setBackgroundRole(QPalette::Base);
        _search->setObjectName(QStringLiteral("searchPickerSearch"));
        _search->setClearButtonEnabled(true);
        _list->setObjectName(QStringLiteral("searchPickerList"));
        _list->setModel(model);
        _list->setUniformItemSizes(true);
        _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        _text->setObjectName(QStringLiteral("searchPickerText"));
        _text->setAlignment(Qt::AlignCenter);
        _text->setWordWrap(true);
        auto *spinnerPage = new QWidget(_pages);
        auto *spinnerLayout = new QVBoxLayout(spinnerPage);
        _spinner = new Spinner(spinnerPage, 24);
        _spinner->setObjectName(QStringLiteral("searchPickerSpinner"));
        spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
        // The order of these three calls fixes the page numbers the show and query methods use: 0
        // list, 1 spinner, 2 text.
        _pages->addWidget(_list);
        _pages->addWidget(spinnerPage);
        _pages->addWidget(_text);
        auto *layout = new QVBoxLayout(_panel);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        layout->addWidget(_search);
        layout->addWidget(_pages, 1);
        connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { _picker->chooseShown(index.row()); });
        connect(_list, &QListView::activated, this, [this](const QModelIndex &index) { _picker->chooseShown(index.row()); });
    }

    QLineEdit *search() const { return _search; }
    QListView *list() const { return _list; }
    QLabel *text() const { return _text; }

    void showList() { _pages->setCurrentIndex(0); }
    void showSpinner() { _pages->setCurrentIndex(1); }
    void showText(const QString &text)
    {
        _text->setText(text);
        _pages->setCurrentIndex(2);
    }
    bool spinnerShown() const { return _pages->currentIndex() == 1; }
    bool textShown() const { return _pages->currentIndex() == 2; }

    // Covers the whole window, so the panel's coordinates are the window's own. In a window 800
    // wide and 600 high, a 200 wide field at x 700 whose bottom is at y 300 gets a panel 240 wide,
    // moved left to x 560, and 292 high (600 - 300 - 8, under the 350 limit).
    void place()
    {
        QWidget *window = parentWidget();
        setGeometry(window->rect());
        const QPoint below = _picker->mapTo(window, QPoint(0, _picker->height()));
        const int width = qMax(_picker->width(), 240);
        // The height never drops below 120, even when less room is left under the field.
        const int room = qMax(120, window->height() - below.y() - 8);
        const int height = qMin(SearchPicker::kMaxPopupHeight, room);
        _panel->setGeometry(qMin(below.x(), qMax(0, window->width() - width)), below.y(), width, height);
    }

protected:
    QWidget *focusTarget() override { return _search; }
    void barrierPressed(const QPoint &pos) override
    {
        if (!_panel->geometry().contains(pos))
            _picker->closePopup();
    }
    // Escape typed in a child such as the search box arrives here once that child leaves it
    // unhandled.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            _picker->closePopup();
            return;
        }
        InputBarrier::keyPressEvent(event);
    }

private:
    // The constructor's initialisers run in this order, and later widgets take earlier ones as
    // parents: `_panel` must come before `_search` and `_pages`, and `_pages` before `_list` and
    // `_text`.
    SearchPicker *_picker;
    QFrame *_panel;
    QLineEdit *_search;
    QStackedWidget *_pages;
    QListView *_list;
    QLabel *_text;
    Spinner *_spinner;
};

SearchPicker::SearchPicker(QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _field(new QToolButton(this)), _model(new QStandardItemModel(this)),
      _proxy(new SearchPickerFilter(this))
{
    _label->setProperty("styleRole", QStringLiteral("inputLabel"));
    _field->setObjectName(QStringLiteral("searchPickerField"));
    _field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _field->setMinimumHeight(36);
    _field->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The right padding keeps the text clear of the chevron, which takes 26 pixels there: 18 of
    // its own and the layout's margin of 8.
    _field->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 32px 6px 10px; }"));
    auto *fieldLayout = new QHBoxLayout(_field);
    fieldLayout->setContentsMargins(0, 0, 8, 0);
    fieldLayout->addStretch(1);
    fieldLayout->addWidget(new PickerChevron(_field));
    _proxy->setSourceModel(_model);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_label);
    layout->addWidget(_field);
    connect(_field, &QToolButton::clicked, this, &SearchPicker::openPopup);
}

SearchPicker::~SearchPicker()
{
    // The popup is a child of the window, not of the picker, so it would outlive the picker and
    // keep a dangling `_picker`.
    delete _popup;
}

void SearchPicker::setFieldLabel(const QString &label)
{
    _label->setText(label);
}

void SearchPicker::setDisplayText(const QString &text)
{
    // A tool button reads an ampersand as a shortcut mark, so the button gets a converted text
    // while the property keeps the original for `displayText`.
    _field->setText(withoutMnemonic(text));
    _field->setProperty("displayText", text);
}

QString SearchPicker::displayText() const
{
    return _field->property("displayText").toString();
}

void SearchPicker::setSearchHint(const QString &hint)
{
    // Kept as a property because each opening builds a new search box, which takes its hint from
    // here.
    setProperty("searchHint", hint);
    if (_popup)
        _popup->search()->setPlaceholderText(hint);
}

void SearchPicker::setEmptyText(const QString &text)
{
    _emptyText = text;
    syncPanel();
}

void SearchPicker::setFilter(Filter filter)
{
    _proxy->filter = std::move(filter);
    _proxy->invalidate();
}

// Labels and keys are paired by index; a label without a key gets an empty one. An open popup
// follows at once, since its list shows the same model through the proxy.
void SearchPicker::setItems(const QStringList &labels, const QStringList &keys)
{
    _model->clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto *item = new QStandardItem(labels[i]);
        item->setData(keys.value(i), Qt::UserRole);
        _model->appendRow(item);
    }
    syncPanel();
}

void SearchPicker::setBusy(bool busy)
{
    _busy = busy;
    syncPanel();
}

void SearchPicker::setMessage(std::optional<QString> message)
{
    _message = std::move(message);
    syncPanel();
}

void SearchPicker::openPopup()
{
    if (_popup)
        return;
    // Asked first: the owner may start its load and set the busy state before the panel shows.
    Q_EMIT aboutToOpen();
    QWidget *host = window();
    _popup = new SearchPickerPopup(host, this, _proxy);
    _popup->search()->setPlaceholderText(property("searchHint").toString());
    // The proxy outlives the popup and still holds the last search, while the new search box
    // starts empty.
    _proxy->setSearch(QString());
    connect(_popup->search(), &QLineEdit::textChanged, this, [this](const QString &text) {
        _proxy->setSearch(text);
        syncPanel();
    });
    // The page is chosen before the popup shows, so a busy state set during `aboutToOpen` appears
    // as the spinner from the start.
    syncPanel();
    _popup->place();
    _popup->show();
    _popup->raise();
    _popup->search()->setFocus();
}

void SearchPicker::closePopup()
{
    if (!_popup)
        return;
    SearchPickerPopup *popup = _popup;
    // Cleared before hiding, so that anything run by the hide already finds the picker closed and
    // a nested call returns early.
    _popup = nullptr;
    popup->hide();
    // Deletion waits for the event loop because the call can come from the popup's own key, press
    // or list handlers, which are still on the stack.
    popup->deleteLater();
}

bool SearchPicker::isPopupOpen() const
{
    return _popup != nullptr;
}

QLineEdit *SearchPicker::searchField() const
{
    return _popup ? _popup->search() : nullptr;
}

QListView *SearchPicker::list() const
{
    return _popup ? _popup->list() : nullptr;
}

// Reads the proxy, not the list widget, so it also answers while closed, still filtered by the
// last search.
QStringList SearchPicker::shownLabels() const
{
    QStringList labels;
    for (int row = 0; row < _proxy->rowCount(); ++row)
        labels.append(_proxy->index(row, 0).data().toString());
    return labels;
}

QString SearchPicker::panelText() const
{
    return _popup && _popup->textShown() ? _popup->text()->text() : QString();
}

bool SearchPicker::isShowingSpinner() const
{
    return _popup && _popup->spinnerShown();
}

// `row` counts the filtered rows, as in `shownLabels`; one out of range is ignored.
void SearchPicker::chooseShown(int row)
{
    if (row < 0 || row >= _proxy->rowCount())
        return;
    // The key is copied out first, since a receiver of `chosen` may replace the items. Closing
    // before the signal lets that receiver find the popup gone.
    const QString key = _proxy->index(row, 0).data(Qt::UserRole).toString();
    closePopup();
    Q_EMIT chosen(key);
}

// Must run after each change to the busy flag, rows, search or texts. Busy wins over rows, and
// rows win over the message, so an error stays hidden while items can be shown. A message that is
// set but empty still replaces the empty text.
void SearchPicker::syncPanel()
{
    if (!_popup)
        return;
    if (_busy)
        _popup->showSpinner();
    else if (_proxy->rowCount() > 0)
        _popup->showList();
    else
        _popup->showText(_message.value_or(_emptyText));
}

void SearchPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Disabling the picker doesn't reach the popup, which belongs to the window, so it is closed
    // here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        closePopup();
}

} // namespace palvero
