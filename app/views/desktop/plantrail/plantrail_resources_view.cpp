/*
 * Shows a project's attachments as a searchable list whose rows open their task or save their
 * file. sync() is the hub: it takes the attachments from the view model, turns them into rows,
 * filters them by the search text and hands them to the list model, which the row delegate paints.
 * Mouse clicks and keyboard actions end in openTaskAt() or downloadAt(), which take a row number
 * of the filtered model. The set of running downloads belongs to the view and is copied to the
 * model after each change, so that the delegate can draw a turning ring. Loads are started here,
 * but their results appear with the next sync().
 */
#include "views/desktop/plantrail/plantrail_resources_view.h"

#include "global/engine_context.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/save_bytes_to_user_location.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace palvero {

using plantrail_resources::Row;

/// The rows left after the search; the download marks come from the view.
class PlantrailResourcesModel final : public QAbstractListModel {
public:
    // The title travels as Qt::DisplayRole, so it has no role of its own. The task's name has none
    // either and is read through rows().
    enum Role { SubtitleRole = Qt::UserRole + 1, KindRole, TaskIdRole, IdRole, DownloadingRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces everything with a model reset, which also drops the current row of an attached
    // view; sync() therefore notes the row before and restores it after.
    void setRows(QList<Row> rows, QSet<QString> downloading)
    {
        beginResetModel();
        _rows = std::move(rows);
        _downloading = std::move(downloading);
        endResetModel();
    }
    // Changes only the marks and reports just DownloadingRole, so the list repaints without losing
    // its current row or scroll position.
    void setDownloading(QSet<QString> downloading)
    {
        _downloading = std::move(downloading);
        // Without rows the last index would be -1, which is no valid end of a range.
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1), {DownloadingRole});
    }
    const QList<Row> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _rows.size())
            return {};
        const Row &row = _rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case KindRole:
            return row.kind;
        case TaskIdRole:
            return row.taskId;
        case IdRole:
            return row.id;
        case DownloadingRole:
            // The mark hangs on the attachment's id and not on the row number, so it stays with
            // its file when the search moves the row.
            return _downloading.contains(row.id);
        default:
            return {};
        }
    }

private:
    QList<Row> _rows;
    QSet<QString> _downloading;
};

namespace {

// Fixed for all rows, which the list's uniform item sizes rely on.
constexpr int kRowHeight = 58;
// The list's property that holds the download rings' turn, in degrees.
constexpr char kRingAngle[] = "ringAngle";
// With 6 degrees per frame a full turn takes 60 frames of 16 ms, or about 0.96 seconds.
constexpr int kRingFrameMs = 16;
constexpr int kRingDegreesPerFrame = 6;

// Tells sync() whether a row has to be replaced. A shown field that is not compared here could
// change without the list noticing.
bool sameRow(const Row &a, const Row &b)
{
    return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.kind == b.kind &&
           a.taskId == b.taskId && a.taskName == b.taskName;
}
constexpr int kButton = 28;

// Places the left one of the two buttons. For a row at 0,0 of 400 x 58 px, right() is 399, so this
// button covers x 331 to 358 and the download button x 365 to 392, both from y 14 to 41.
QRect openRect(const QRect &row)
{
    return {row.right() - 2 * kButton - 12, row.center().y() - kButton / 2, kButton, kButton};
}

// Painting, clicks and tooltips all take the button's place from here and from openRect(), so what
// is drawn and what reacts stay in line.
QRect downloadRect(const QRect &row)
{
    return {row.right() - kButton - 6, row.center().y() - kButton / 2, kButton, kButton};
}

// Icon, title, a two-line subtitle and the two buttons of a row, with a 1 px divider below.
class RowDelegate final : public QStyledItemDelegate {
public:
    // The view is parent and paint source at once: its style, theme colours and dynamic properties
    // are read while painting. Both callbacks receive the row number.
    RowDelegate(QListView *view, std::function<void(int)> open, std::function<void(int)> download)
        : QStyledItemDelegate(view), _view(view), _open(std::move(open)),
          _download(std::move(download))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The style draws the item's background and its selected or hovered state. The text is
        // cleared first because it is painted by hand below and would otherwise appear twice.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        base.icon = {};
        QStyle *style = _view->style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, _view);
        // Font, pen and antialiasing are changed below; the matching restore() keeps them from
        // leaking into the next item.
        painter->save();
        const QRect rect = option.rect;
        const QString kind = index.data(PlantrailResourcesModel::KindRole).toString();
        const ThemeColors colors = themeColorsOf(_view);
        const QColor kindColor = kind == u"pdf"     ? colors.error
                                 : kind == u"image" ? colors.primary
                                                    : colors.onSurfaceVariant;
        plantrailLineIcon(plantrailKindGlyph(kind), kindColor, 22)
            .paint(painter, QRect(rect.left() + 10, rect.center().y() - 11, 22, 22));

        const int textLeft = rect.left() + 44;
        // The text ends 8 px before the open button: in a row 400 px wide from x 0 that leaves 331
        // - 8 - 44 = 279 px.
        const int textWidth = openRect(rect).left() - 8 - textLeft;
        QFont bold = option.font;
        bold.setWeight(QFont::DemiBold);
        painter->setFont(bold);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics boldMetrics(bold);
        painter->drawText(QRect(textLeft, rect.top() + 6, textWidth, boldMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
        const QFont small = plantrail_ui::smallerFont(option.font);
        painter->setFont(small);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QFontMetrics smallMetrics(small);
        // Starts 2 px below the title's box and is exactly two small lines high, so it can be
        // split into halves below.
        const QRect subtitle(textLeft, rect.top() + 8 + boldMetrics.height(), textWidth,
                             2 * smallMetrics.height());
        // At most two lines, the second one cut with an ellipsis.
        const QString text = index.data(PlantrailResourcesModel::SubtitleRole).toString();
        QString first = text;
        QString second;
        if (smallMetrics.horizontalAdvance(text) > textWidth) {
            // Walks back from the end, one space at a time, until the part before the cut fits.
            // With room for "alpha beta" only, "alpha beta gamma" goes from cut 16 to cut 10 and
            // leaves "gamma" for the second line.
            int cut = int(text.size());
            while (cut > 0 && smallMetrics.horizontalAdvance(text.left(cut)) > textWidth)
                cut = int(text.lastIndexOf(u' ', cut - 1));
            // No usable space was found (-1, or 0 for a leading one): the whole text stays on the
            // first line and is shortened there, and the second line is empty.
            if (cut <= 0)
                cut = int(text.size());
            first = text.left(cut);
            second = smallMetrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, textWidth);
        }
        painter->drawText(subtitle.adjusted(0, 0, 0, -smallMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(first, Qt::ElideRight, textWidth));
        if (!second.isEmpty())
            painter->drawText(subtitle.adjusted(0, smallMetrics.height(), 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, second);

        // The same conditions that openTaskAt() and downloadAt() check, so a button looks disabled
        // when its action would do nothing.
        const bool canOpen = !index.data(PlantrailResourcesModel::TaskIdRole).toString().isEmpty();
        const bool downloading = index.data(PlantrailResourcesModel::DownloadingRole).toBool();
        const bool canDownload =
            !index.data(PlantrailResourcesModel::IdRole).toString().isEmpty() && !downloading;
        const QIcon::Mode openMode = canOpen ? QIcon::Normal : QIcon::Disabled;
        plantrailLineIcon(PlantrailGlyph::openInNew, colors.onSurfaceVariant, 18)
            .paint(painter, openRect(rect).adjusted(5, 5, -5, -5), Qt::AlignCenter, openMode);
        if (downloading) {
            // An 18 px ring in place of the download glyph.
            QPen pen(option.palette.color(QPalette::Highlight), 2.5);
            painter->setPen(pen);
            painter->setRenderHint(QPainter::Antialiasing);
            const QRect ring = downloadRect(rect).adjusted(5, 5, -5, -5);
            // The view's timer advances this property. drawArc() counts in sixteenths of a degree,
            // counterclockwise from three o'clock, so the minus sign makes the ring turn
            // clockwise: at 90 degrees the arc starts at -1440, six o'clock. Its length of 270
            // degrees leaves a quarter open.
            const int angle = _view->property(kRingAngle).toInt();
            painter->drawArc(ring, -angle * 16, 270 * 16);
        } else {
            plantrailLineIcon(PlantrailGlyph::download, colors.onSurfaceVariant, 18)
                .paint(painter, downloadRect(rect).adjusted(5, 5, -5, -5), Qt::AlignCenter,
                       canDownload ? QIcon::Normal : QIcon::Disabled);
        }
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

    // Acts on the release of the left button; other events return false and are left to the view.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // A double click is one click: its second release would open the task again.
        if (event->type() == QEvent::MouseButtonDblClick) {
            _afterDoubleClick = true;
            return true;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Reads and clears the flag in one step, so just the one release that follows the double
        // click is swallowed.
        if (std::exchange(_afterDoubleClick, false))
            return true;
        const QPoint at = mouse->position().toPoint();
        // Everything outside the download button opens the task, the open button included, so
        // openRect() needs no test of its own here.
        if (downloadRect(option.rect).contains(at))
            _download(index.row());
        else
            _open(index.row());
        return true;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip) {
            if (openRect(option.rect).contains(event->pos()))
                return showTip(event, view, QStringLiteral("openTip"));
            if (downloadRect(option.rect).contains(event->pos()))
                return showTip(event, view, QStringLiteral("downloadTip"));
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Takes the text from a dynamic property of the list. sync() writes "openTip" and
    // "downloadTip" there, so the names used in helpEvent() have to match those.
    bool showTip(QHelpEvent *event, QAbstractItemView *view, const QString &property)
    {
        QToolTip::showText(event->globalPos(), _view->property(property.toLatin1()).toString(),
                           view);
        return true;
    }

    QListView *_view;
    std::function<void(int)> _open;
    std::function<void(int)> _download;
    bool _afterDoubleClick = false;
};

} // namespace

// Builds and wires the child widgets, fills them once through sync() and leaves the first load to
// the event loop, so the view can appear before its attachments arrive.
PlantrailResourcesView::PlantrailResourcesView(EngineContext &context, PlantrailViewModel &viewModel,
                                               QString projectId, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _projectId(std::move(projectId)),
      _title(new QLabel(this)), _spinner(new Spinner(this, 18)), _refresh(new QToolButton(this)),
      _search(new QLineEdit(this)), _error(new QLabel(this)), _empty(new QLabel(this)),
      _list(new QListView(this)), _model(new PlantrailResourcesModel(this)),
      _ringTimer(new QTimer(this))
{
    _ringTimer->setInterval(kRingFrameMs);
    // Changing the property does not repaint the rows by itself, hence the explicit update of the
    // viewport. The remainder keeps the angle from 0 to 359: 354 is followed by 0. The timer runs
    // only while download() needs it.
    connect(_ringTimer, &QTimer::timeout, this, [this] {
        _list->setProperty(kRingAngle,
                           (_list->property(kRingAngle).toInt() + kRingDegreesPerFrame) % 360);
        _list->viewport()->update();
    });
    setObjectName(QStringLiteral("PlantrailResourcesView"));
    _title->setObjectName(QStringLiteral("resourcesTitle"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _spinner->setObjectName(QStringLiteral("resourcesSpinner"));
    _refresh->setObjectName(QStringLiteral("resourcesRefresh"));
    _search->setObjectName(QStringLiteral("resourcesSearch"));
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    _error->setObjectName(QStringLiteral("resourcesError"));
    _error->setWordWrap(true);
    _empty->setObjectName(QStringLiteral("resourcesEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _list->setObjectName(QStringLiteral("resourcesList"));
    _list->setModel(_model);
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    // The list does not take ownership of a delegate set on it; this one is freed because the list
    // is also its parent.
    _list->setItemDelegate(new RowDelegate(
        _list, [this](int row) { openTaskAt(row); }, [this](int row) { downloadAt(row); }));
    // The row's buttons from the keyboard: Enter opens the ticket, the menu key offers both.
    new ItemViewRowActions(
        _list, [this](const QModelIndex &index) { openTaskAt(index.row()); },
        [this](const QModelIndex &index) {
            const Row &row = _model->rows().at(index.row());
            // The actions keep the row number only; openTaskAt() and downloadAt() check it against
            // the rows present when they run.
            const int at = index.row();
            return QList<RowAction>{
                {text("openTicket"), !row.taskId.isEmpty(), [this, at] { openTaskAt(at); },
                 QStringLiteral("action_openTicket")},
                {text("download"), !row.id.isEmpty() && !_downloadingIds.contains(row.id),
                 [this, at] { downloadAt(at); }, QStringLiteral("action_download")}};
        });

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("resourcesCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_spinner);
    header->addWidget(_refresh);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->addLayout(header);
    cardLayout->addWidget(_search);
    cardLayout->addWidget(_error);
    cardLayout->addWidget(_empty, 1);
    cardLayout->addWidget(_list, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(card);

    // The user's refresh passes true, to load afresh, while the first load below passes false.
    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadProjectAttachments(_projectId.trimmed(), true), _context.log(),
                      QStringLiteral("Plantrail resources not loaded"));
    });
    connect(_search, &QLineEdit::textChanged, this, &PlantrailResourcesView::sync);
    // Must come after the search icon, the model and the delegate are set up, as sync() uses the
    // icon and the model unchecked.
    sync();
    // With `this` as the timer's context the call is dropped if the view is destroyed before the
    // event loop gets to it.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.loadProjectAttachments(_projectId.trimmed(), false), _context.log(),
                      QStringLiteral("Plantrail resources not loaded"));
    });
}

PlantrailResourcesView::~PlantrailResourcesView() = default;

// Adds the module's prefix to a short key: "none" is looked up as "plantrail.resources.none".
QString PlantrailResourcesView::text(const char *key) const
{
    return _context.moduleText(QStringLiteral("plantrail.resources.") + QLatin1String(key));
}

void PlantrailResourcesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The list paints with the theme's colours at once; the header's icon and texts follow here.
    if (event->type() == QEvent::PaletteChange && _model)
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(this, &PlantrailResourcesView::sync, Qt::QueuedConnection);
}

// The view model holds the attachments of one project at a time, which may be another one than
// this view's. Both ids are trimmed, so " 12" and "12" are the same project, and a missing id
// counts as an empty one.
bool PlantrailResourcesView::mine() const
{
    return _viewModel.projectAttachmentsProjectId().value_or(QString()).trimmed() ==
           _projectId.trimmed();
}

void PlantrailResourcesView::setProjectId(const QString &projectId)
{
    if (projectId == _projectId)
        return;
    _projectId = projectId;
    // Runs before the load on purpose: while the view model still holds the former project's
    // files, mine() is false and their rows leave the list at once.
    sync();
    // The id is read when the timer fires, so after two quick changes both loads ask for the
    // latest project.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.loadProjectAttachments(_projectId.trimmed(), true), _context.log(),
                      QStringLiteral("Plantrail resources not loaded"));
    });
}

// Brings the whole view in line with the view model, the search text and the theme. It can be
// called at any time and repeatedly; texts and icons are set on each call because a palette change
// also ends here.
void PlantrailResourcesView::sync()
{
    _title->setText(QStringLiteral("Resources"));
    const QColor muted = themeColorsOf(this).onSurfaceVariant;
    _refresh->setIcon(plantrailLineIcon(PlantrailGlyph::refresh, muted));
    _searchIcon->setIcon(plantrailLineIcon(PlantrailGlyph::search, muted, 18));
    _refresh->setToolTip(text("refresh"));
    _search->setPlaceholderText(text("search"));
    _list->setProperty("openTip", text("openTicket"));
    _list->setProperty("downloadTip", text("download"));

    // Loading state, error and files are taken over only if they belong to this project; otherwise
    // the view shows none of them.
    const bool belongs = mine();
    const bool loading = belongs && _viewModel.isProjectAttachmentsLoading();
    _spinner->setVisible(loading);
    const QString error = belongs ? _viewModel.projectAttachmentsError().value_or(QString()) : QString();
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    plantrail_ui::setErrorColor(_error);
    plantrail_ui::setMuted(_empty);

    const PlantrailMaps source = belongs ? _viewModel.projectAttachments() : PlantrailMaps();
    // Rows are built again only when the attachments differ from the last ones read, so typing in
    // the search goes straight to the filter.
    if (source != _source || _allRows.size() != source.size()) {
        _source = source;
        _allRows.clear();
        _allRows.reserve(source.size());
        for (const PlantrailMap &attachment : source)
            _allRows.append(plantrail_resources::rowOf(attachment));
    }
    const QString query = _search->text();
    QList<Row> shown;
    for (const Row &row : std::as_const(_allRows))
        if (plantrail_resources::matches(row, query))
            shown.append(row);
    // While a load runs, or while the view model holds another project, the bare list stays
    // visible, so "none" is not claimed too early.
    const bool showEmpty = !_viewModel.isProjectAttachmentsLoading() && belongs && shown.isEmpty();
    // A search of blanks only counts as no search: the text then says that there are no files, not
    // that none match.
    _empty->setText(query.trimmed().isEmpty() ? text("none") : text("noMatch"));
    _empty->setVisible(showEmpty);
    _list->setVisible(!showEmpty);
    // With unchanged rows only the download marks are passed on, which spares the reset and keeps
    // the scroll position. The sizes are compared first because std::equal reads as many rows from
    // the model as `shown` has.
    if (shown.size() == _model->rows().size() &&
        std::equal(shown.cbegin(), shown.cend(), _model->rows().cbegin(), sameRow)) {
        _model->setDownloading(_downloadingIds);
        return;
    }
    // A keyboard user keeps their place when the rows are read anew.
    const QModelIndex current = _list->currentIndex();
    // Has to be read before setRows(), since the reset makes the old index stale.
    const QString currentId = current.isValid() ? current.data(PlantrailResourcesModel::IdRole).toString()
                                                : QString();
    _model->setRows(std::move(shown), _downloadingIds);
    // The old index now only tells that there was a current row; the row itself is found by id. A
    // file that moves from row 4 to row 1 stays current there, and one that the search has hidden
    // leaves the list without a current row.
    if (current.isValid()) {
        const QList<Row> &rows = _model->rows();
        for (int at = 0; at < rows.size(); ++at) {
            if (rows.at(at).id == currentId) {
                _list->setCurrentIndex(_model->index(at));
                break;
            }
        }
    }
}

QList<Row> PlantrailResourcesView::shownRows() const
{
    return _model->rows();
}

// Takes a row of the filtered list. A row out of range or without a task is ignored, so callers
// need no check of their own.
void PlantrailResourcesView::openTaskAt(int row)
{
    if (row < 0 || row >= _model->rows().size())
        return;
    const Row &entry = _model->rows().at(row);
    if (entry.taskId.isEmpty())
        return;
    // A task without a name is announced by its id, so the receiver has something to show: id "42"
    // gives "42" twice.
    Q_EMIT taskOpened(entry.taskId, entry.taskName.isEmpty() ? entry.taskId : entry.taskName);
}

void PlantrailResourcesView::downloadAt(int row)
{
    if (row < 0 || row >= _model->rows().size())
        return;
    const QString id = _model->rows().at(row).id;
    // One file is fetched once at a time, but different files may be downloaded side by side.
    if (id.isEmpty() || _downloadingIds.contains(id))
        return;
    fireAndForget(download(id), _context.log(), QStringLiteral("Plantrail resource not saved"));
}

// Marks the file as running, fetches its bytes, asks where to save them and reports the outcome in
// a short message. The id is taken by value because the coroutine goes on after its caller has
// returned, when a reference could dangle.
QCoro::Task<> PlantrailResourcesView::download(QString attachmentId)
{
    // The view may be destroyed while the coroutine waits, so this is tested after each co_await
    // before any member is touched.
    Mounted mounted(this);
    _downloadingIds.insert(attachmentId);
    _model->setDownloading(_downloadingIds);
    _ringTimer->start();
    // Takes the mark back on every way out, be it a co_return, an exception or the normal end. The
    // timer stops only with the last running download, so the other rings keep turning. The
    // reference stays valid because `mounted` is declared earlier and therefore destroyed later.
    struct Clear {
        Mounted<PlantrailResourcesView> &view;
        QString id;
        ~Clear()
        {
            if (view) {
                view->_downloadingIds.remove(id);
                view->_model->setDownloading(view->_downloadingIds);
                if (view->_downloadingIds.isEmpty())
                    view->_ringTimer->stop();
            }
        }
    } clear{mounted, attachmentId};
    try {
        auto downloading = _viewModel.downloadTaskAttachment(attachmentId);
        const std::optional<PlantrailDownloadedAttachment> file = co_await downloading;
        if (!mounted)
            co_return;
        // An empty file is treated like a missing one: a failure is reported and no save dialog
        // opens.
        if (!file || file->bytes.isEmpty()) {
            showSnack(this, text("downloadFailed"));
            co_return;
        }
        QString name = file->fileName.trimmed();
        if (name.isEmpty())
            name = QStringLiteral("download.bin");
        QList<engine::FileTypeGroup> groups;
        // Offers the file's own type in the dialog: the extension "pdf" gives a group named "PDF".
        // A name without an extension passes no group.
        const QString extension = plantrail_page::downloadExtension(name);
        if (!extension.isEmpty())
            groups.append({extension.toUpper(), {extension}, {}});
        auto saving = saveBytesToUserLocation(_context, file->bytes, name, groups);
        const std::optional<QString> path = co_await saving;
        if (!mounted)
            co_return;
        // No path means that the user left the dialog without saving. The path is appended to the
        // text as it is, so any space between them has to be part of the text.
        showSnack(this, path ? text("saved") + *path : text("saveCancelled"));
    } catch (...) { // the message names the failure; the flag is put back by `clear`
        // Errors of the download and of saving both arrive here, possibly after the view is gone,
        // hence another test.
        if (mounted)
            showSnack(this, text("downloadFailedWith") +
                                PlantrailViewModel::failureText(std::current_exception()));
    }
}

} // namespace palvero
