/*
 * Shows a searchable list in a dialog and hands the chosen row's value back to a coroutine. Every
 * change of the search text runs refill(), which asks the caller's fill function for content and
 * rebuilds the list items from it. Item data roles carry what the delegate paints and what a
 * choice returns, so the delegate and the dialog share nothing but those roles and the look. A
 * choice stores its value and then accepts the dialog, which lets pick() resume and read it.
 * Colours are looked up apart from the content, so a theme change needs no refill.
 */
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/row_actions.h"
#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr int kValueRole = SalesPickerDialog::kValueRole;
constexpr int kTitleRole = SalesPickerDialog::kTitleRole;
constexpr int kSubtitleRole = SalesPickerDialog::kSubtitleRole;
constexpr int kIconRole = SalesPickerDialog::kIconRole;
constexpr int kAccentRole = SalesPickerDialog::kAccentRole;
// One past kAccentRole, the last of the public roles; a role added in the header must not reuse
// this number.
constexpr int kKindRole = Qt::UserRole + 6;
// The row kind comes first because an item without kKindRole yields an invalid variant, which
// toInt() turns into 0.
enum class Kind { row, divider, empty };

constexpr int kIconSize = 22;
constexpr int kPadding = 12;

/// Paints a row as an icon, a title and a muted subtitle below it; dividers as a rule, the empty
/// text centred.
class PickerRowDelegate final : public QStyledItemDelegate {
public:
    PickerRowDelegate(SalesPickerDialog::Look look, QObject *parent) : QStyledItemDelegate(parent), _look(look) {}

    // The width of 1 keeps long texts from widening the list; paint() takes the real width from
    // the option's rectangle. The height has to leave room for what paint() stacks. With a title
    // 17 high and a subtitle 15 high, a plain row is 17 + 18 + 15 = 50 and a boxed one 17 + 12 +
    // 15 = 44; without a subtitle they are 35 and 29.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Kind kind = Kind(index.data(kKindRole).toInt());
        if (kind == Kind::divider)
            return {1, 9};
        const QFontMetrics metrics(option.font);
        const bool dense = _look == SalesPickerDialog::Look::boxed;
        int height = metrics.height() + (dense ? 12 : 18);
        if (kind == Kind::row && !index.data(kSubtitleRole).toString().isEmpty())
            height += QFontMetrics(smallFont(option.font)).height();
        return {1, height};
    }

    // Does not call the base class, so all that shows in a row is drawn here. The view hands the
    // same painter to the following items, which is why each early return restores it first.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors colors = themeColorsOf(option.widget);
        const Kind kind = Kind(index.data(kKindRole).toInt());
        const QRect box = option.rect;
        painter->save();
        if (kind == Kind::divider) {
            painter->fillRect(QRect(box.left(), box.center().y(), box.width(), 1), colors.outlineVariant);
            painter->restore();
            return;
        }
        if (kind == Kind::empty) {
            painter->setPen(colors.onSurfaceVariant);
            painter->setFont(option.font);
            painter->drawText(box, Qt::AlignCenter, index.data(kTitleRole).toString());
            painter->restore();
            return;
        }
        // Rows without a value had this flag removed in addRow(); they get no hover tint and a
        // muted title.
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        if (enabled && (option.state & QStyle::State_MouseOver)) {
            QColor hover = colors.onSurface;
            hover.setAlphaF(0.08);
            painter->fillRect(box, hover);
        }
        // The line takes the row's own bottom pixel, so sizeHint() needs no extra height for it.
        // The last row goes without one, as the box's border already closes the list there.
        if (_look == SalesPickerDialog::Look::boxed && index.row() + 1 < index.model()->rowCount())
            painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), colors.outlineVariant);
        int left = box.left() + kPadding;
        const QVariant icon = index.data(kIconRole);
        if (icon.isValid()) {
            const QRect iconBox(left, box.center().y() - kIconSize / 2, kIconSize, kIconSize);
            paintLineIcon(*painter, LineIcon(icon.toInt()),
                          iconBox, index.data(kAccentRole).toBool() ? colors.primary : colors.onSurfaceVariant);
            // Text starts 12 + 22 + 16 = 50 pixels from the left edge after an icon, but at 12 in
            // a row without one.
            left += kIconSize + 16;
        }
        const QRect text(left, box.top(), box.right() - kPadding - left, box.height());
        const QString title = index.data(kTitleRole).toString();
        const QString subtitle = index.data(kSubtitleRole).toString();
        const QFontMetrics titleMetrics(option.font);
        const QFont small = smallFont(option.font);
        const QFontMetrics smallMetrics(small);
        // Title and subtitle are centred as one block. In a row 50 high with lines of 17 and 15,
        // the block is 32, so the title starts at (50 - 32) / 2 = 9 and the subtitle at 26.
        // Without a subtitle the title alone is centred.
        const int block = titleMetrics.height() + (subtitle.isEmpty() ? 0 : smallMetrics.height());
        const int top = box.top() + (box.height() - block) / 2;
        painter->setFont(option.font);
        painter->setPen(enabled ? colors.onSurface : colors.onSurfaceVariant);
        painter->drawText(QRect(text.left(), top, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
        if (!subtitle.isEmpty()) {
            painter->setFont(small);
            painter->setPen(colors.onSurfaceVariant);
            painter->drawText(QRect(text.left(), top + titleMetrics.height(), text.width(), smallMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(subtitle, Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

private:
    // A font sized in pixels reports a point size of -1, so each kind of size is scaled in its own
    // unit: 10 pt becomes 8.8 pt, 13 px becomes 11 px by integer division, and 10 px would become
    // 8 but is held at 9. sizeHint() and paint() must both use this font, or the reserved height
    // no longer fits the subtitle.
    static QFont smallFont(QFont font)
    {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.88);
        else
            font.setPixelSize(qMax(9, font.pixelSize() * 88 / 100));
        return font;
    }

    SalesPickerDialog::Look _look;
};

// Appends one choosable or disabled row; the list passed to the item's constructor takes ownership
// of it.
void addRow(QListWidget *list, const SalesPickerDialog::Row &row)
{
    // The display text keeps both lines, for readers that look at the list's texts.
    auto *item = new QListWidgetItem(row.subtitle.isEmpty() ? row.title : row.title + u'\n' + row.subtitle, list);
    item->setData(kKindRole, int(Kind::row));
    item->setData(kTitleRole, row.title);
    item->setData(kSubtitleRole, row.subtitle);
    // The role is left unset without an icon, since paint() tests the variant's validity to decide
    // whether to indent the text.
    if (row.icon)
        item->setData(kIconRole, int(*row.icon));
    item->setData(kAccentRole, row.accent);
    // An empty string is still a value: the row stays enabled and choosing it returns "". Only a
    // missing value leaves the role unset and disables the row.
    if (row.value)
        item->setData(kValueRole, *row.value);
    else
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
}

} // namespace

// The fill function is called before the constructor returns, so whatever it captures must be
// ready by then. The child widgets are created without a parent and get one when they are added to
// the layout.
SalesPickerDialog::SalesPickerDialog(const QString &title, const QString &searchHint, const QString &cancelText,
                                     Fill fill, Look look, QWidget *parent)
    : QDialog(parent), _fill(std::move(fill)), _look(look), _note(new QLabel), _search(new QLineEdit),
      _rows(new QListWidget)
{
    setObjectName(QStringLiteral("salesPickerDialog"));
    setWindowTitle(title);
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    _note->setObjectName(QStringLiteral("pickerNote"));
    _note->setWordWrap(true);
    _note->hide();
    layout->addWidget(_note);
    _search->setObjectName(QStringLiteral("pickerSearch"));
    _search->setPlaceholderText(searchHint);
    // Created with an empty icon because the colour depends on the theme; applyColours() sets the
    // real one.
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    layout->addWidget(_search);
    _rows->setObjectName(QStringLiteral("pickerRows"));
    _rows->setMinimumHeight(320);
    _rows->setMouseTracking(true);
    _rows->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the rows, Enter picks the current one; a click leaves the focus in the search.
    _rows->setFocusPolicy(Qt::TabFocus);
    _rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are as wide as the list; long texts are cut with an ellipsis.
    _rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A view does not own its delegate, so the list is made its parent to have it deleted along
    // with the list.
    _rows->setItemDelegate(new PickerRowDelegate(look, _rows));
    layout->addWidget(_rows, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setFlat(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_search, &QLineEdit::textChanged, this, &SalesPickerDialog::refill);
    // Shared by mouse clicks and the row actions, so both follow the same rule. Dividers, the
    // empty text and rows without a value carry no kValueRole and are ignored here, whatever their
    // flags.
    const auto choose = [this](const QModelIndex &index) {
        const QVariant value = index.data(kValueRole);
        if (!value.isValid())
            return;
        // Stored before accept(), because closing the dialog is what lets pick() go on and read
        // it.
        _chosen = value.toString();
        accept();
    };
    connect(_rows, &QListWidget::itemClicked, this,
            [this, choose](QListWidgetItem *item) { choose(_rows->indexFromItem(item)); });
    new ItemViewRowActions(_rows, choose, {});
    applyColours();
    // Fills the list for the empty search text, so rows are present before anything is typed.
    refill();
}

void SalesPickerDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Queued: a theme switch delivers this while the application restyles every widget, which a
    // style sheet set in the middle of it would upset.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        QMetaObject::invokeMethod(this, &SalesPickerDialog::applyColours, Qt::QueuedConnection);
}

// Runs once from the constructor and again after palette or parent changes; it needs _searchIcon
// and _rows to exist already.
void SalesPickerDialog::applyColours()
{
    const ThemeColors colors = themeColorsOf(this);
    _searchIcon->setIcon(lineIcon(LineIcon::search, colors.onSurfaceVariant));
    const QString frame = _look == Look::boxed
                              ? QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(colors.outlineVariant.name())
                              : QStringLiteral("border: none;");
    // The selector names the list's object name, so the border does not spread to its child
    // widgets such as the scroll bar. Renaming the list in the constructor without changing this
    // would lose the frame.
    const QString sheet = QStringLiteral("QListWidget#pickerRows { background: transparent; %1 }").arg(frame);
    // Setting a style sheet restyles the list even when the text is the same. The plain look's
    // sheet holds no colour, so it is set just once; the boxed one changes with the outline
    // colour.
    if (_rows->styleSheet() != sheet)
        _rows->setStyleSheet(sheet);
}

void SalesPickerDialog::setNote(const QString &text)
{
    _note->setText(text);
    _note->setVisible(!text.isEmpty());
}

// The fill function gets the search text as typed, untrimmed. Clearing the list deletes its items,
// so item pointers taken from rows() do not survive a refill.
void SalesPickerDialog::refill()
{
    const Content content = _fill(_search->text());
    _rows->clear();
    for (const Row &row : content.fixedRows)
        addRow(_rows, row);
    // The divider depends on the fixed rows alone, so it also separates them from the empty text
    // when the search finds nothing.
    if (!content.fixedRows.isEmpty()) {
        auto *divider = new QListWidgetItem(_rows);
        divider->setData(kKindRole, int(Kind::divider));
        divider->setFlags(Qt::NoItemFlags);
    }
    for (const Row &row : content.rows)
        addRow(_rows, row);
    // Fixed rows do not count as results: the empty text appears below them. When the fill
    // function gives no such text, that part of the list stays blank.
    if (content.rows.isEmpty() && !content.emptyText.isEmpty()) {
        auto *empty = new QListWidgetItem(content.emptyText, _rows);
        empty->setData(kKindRole, int(Kind::empty));
        empty->setData(kTitleRole, content.emptyText);
        empty->setFlags(Qt::NoItemFlags);
    }
}

// The outcome has two levels: no value means the dialog closed without a choice, while an empty
// string means a row was chosen whose value is empty.
QCoro::Task<std::optional<QString>> SalesPickerDialog::pick(QWidget *anchor, SalesPickerDialog *dialog)
{
    // The dialog may be deleted while the coroutine is suspended. The guard is taken before
    // opening and turns null in that case, which then counts as no choice.
    QPointer<SalesPickerDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(anchor, dialog);
    const int result = co_await std::move(waiting);
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return guard->chosen();
}

} // namespace palvero
