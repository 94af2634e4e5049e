/*
 * Shows the spaces and their projects as a foldable tree fed by the view model, and hands clicks
 * out through callbacks. Data flows one way: the tree's sync() matches tiles to spaces by id, then
 * calls sync() on its tiles, and an open tile matches its rows to projects by id in the same
 * manner. Nothing here listens to the view model, so a change in it shows only after a sync().
 * Unfolding a tile starts the load of its projects, whose result is picked up by a later sync().
 * The interactive flag travels down the same path and is checked again when a click arrives.
 */
#include "views/desktop/plantrail/plantrail_spaces_tree.h"

#include "global/engine_context.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace spaces_tree_parts {

using namespace plantrail_ui;

/// A widget that reports a left click on itself.
class Clickable final : public QWidget {
public:
    // The function is called without a test for empty, so a Clickable has to be given a callable
    // one.
    explicit Clickable(std::function<void()> clicked, QWidget *parent = nullptr)
        : QWidget(parent), _clicked(std::move(clicked))
    {
    }

protected:
    // Acts on the release and only inside the widget, so a press that is dragged off before
    // letting go does nothing. The event position and rect() are both in the widget's own
    // coordinates.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            isEnabled())
            _clicked();
    }

private:
    std::function<void()> _clicked;
};

/// The tile's header: a rounded primary tint at 8 % while its space is selected, faded in and
/// out over 200 ms.
class TintedHeader final : public QWidget {
public:
    // The fade drives the painting: each value it emits becomes _level and asks for a repaint, and
    // paintEvent() reads nothing but _level and the theme.
    explicit TintedHeader(QWidget *parent) : QWidget(parent)
    {
        _fade.setDuration(200);
        QObject::connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _level = value.toReal();
            update();
        });
    }

    // The first call sets the level without a fade, later ones animate towards the new target. The
    // tile calls this on each of its syncs, mostly with an unchanged value.
    void setSelected(bool selected)
    {
        const qreal target = selected ? 1.0 : 0.0;
        if (!_started) {
            // A tile built for the selected space shows its tint at once.
            _started = true;
            _target = _level = target;
            update();
            return;
        }
        // Compares targets, not levels, so a sync() in the middle of a fade does not start it
        // over. Both sides are exactly 0.0 or 1.0, which keeps the fuzzy comparison reliable even
        // at zero.
        if (qFuzzyCompare(_target, target))
            return;
        _target = target;
        _fade.stop();
        // Starts from what is on screen, not from the far end: a header deselected at level 0.6
        // fades from 0.6 to 0 without a jump.
        _fade.setStartValue(_level);
        _fade.setEndValue(target);
        _fade.start();
    }
    qreal level() const { return _level; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_level <= 0)
            return;
        // Read at paint time, so a repaint after a theme switch uses the new primary colour. The
        // level scales the opacity: at 0.5 the alpha is 0.08 * 0.5 = 0.04.
        QColor tint = themeColorsOf(this).primary;
        tint.setAlphaF(float(0.08 * _level));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QVariantAnimation _fade;
    // The share of the tint now painted, 0 to 1; _target is where the fade is heading, and the two
    // differ only while it runs.
    qreal _level = 0;
    qreal _target = 0;
    bool _started = false;
};

} // namespace spaces_tree_parts

using namespace spaces_tree_parts;

PlantrailSpacesTree::PlantrailSpacesTree(EngineContext &context, PlantrailViewModel &viewModel,
                                         Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _callbacks(std::move(callbacks)),
      _empty(new QLabel(plantrail_ui::text(context, "plantrail.screen.noSpaces"), this)),
      _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("plantrailSpacesTree"));
    _layout->setContentsMargins(0, 4, 0, 4);
    _layout->setSpacing(2);
    _empty->setObjectName(QStringLiteral("plantrailTreeEmpty"));
    QFont small = _empty->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    _empty->setFont(small);
    // Stays item 0 of the layout: sync() clears the items from index 1 on and appends the tiles
    // after it.
    _layout->addWidget(_empty);
    // Builds tiles at once for spaces the view model already holds.
    sync();
}

// The tiles learn of the change through sync(), which passes the flag to each of them.
void PlantrailSpacesTree::setInteractive(bool interactive)
{
    if (_interactive == interactive)
        return;
    _interactive = interactive;
    sync();
}

// Works in two steps: the set of tiles is rebuilt only when the list of spaces differs from the
// one last built, while the tiles' own state is refreshed on each call.
void PlantrailSpacesTree::sync()
{
    const PlantrailMaps &spaces = _viewModel.spaces();
    setMuted(_empty);
    // Spaces that could not be read are no empty company.
    _empty->setVisible(spaces.isEmpty() && _viewModel.spacesLoaded());
    // The optional is empty before the first build and then differs from any list, even an empty
    // one.
    if (_builtFrom != spaces) {
        _builtFrom = spaces;
        // Tiles of spaces still listed keep their folding; the order is the server's.
        QHash<QString, PlantrailSpaceTile *> kept;
        // Deletes the layout items, not the tiles, which stay children of the tree and are added
        // again below in the new order. Going backwards keeps the remaining indexes valid.
        for (int i = _layout->count() - 1; i >= 1; --i)
            delete _layout->takeAt(i);
        for (const PlantrailMap &space : spaces) {
            const QString id = space.trimmedId();
            // A space without id cannot be selected or loaded, so it gets no tile. Of two spaces
            // with the same id the first wins: ids a, b, a give the tiles a and b.
            if (id.isEmpty() || kept.contains(id))
                continue;
            // Taking the tile out leaves in _tiles just those whose space is gone. With tiles a,
            // b, c and the new list a, c, d, tiles a and c are reused, d is built and b is left
            // over.
            PlantrailSpaceTile *tile = _tiles.take(id);
            if (!tile)
                tile = new PlantrailSpaceTile(_context, _viewModel, space, _callbacks, this);
            tile->setSpace(space);
            kept.insert(id, tile);
            _layout->addWidget(tile);
        }
        for (PlantrailSpaceTile *gone : std::as_const(_tiles)) {
            // Hidden at once because deletion waits for the event loop, and until then the tile
            // would still be painted outside the layout. The delay also lets a handler of that
            // tile finish if it led to this sync().
            gone->hide();
            gone->deleteLater();
        }
        _tiles = kept;
    }
    // Runs even if the list is unchanged, since selection, loading and errors change without it.
    for (PlantrailSpaceTile *tile : std::as_const(_tiles))
        tile->sync(_interactive);
}

// Builds the widgets only. What is visible, the fold icon and the project rows are set by the
// first sync(), which the tree calls after adding the tile.
PlantrailSpaceTile::PlantrailSpaceTile(EngineContext &context, PlantrailViewModel &viewModel,
                                       const PlantrailMap &space,
                                       const PlantrailSpacesTree::Callbacks &callbacks,
                                       QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _space(space),
      _id(space.trimmedId()), _callbacks(callbacks)
{
    setObjectName(QStringLiteral("plantrailSpaceTile_") + _id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _header = new TintedHeader(this);
    _header->setObjectName(QStringLiteral("plantrailSpaceTileHeader"));
    auto *headerLayout = new QHBoxLayout(_header);
    headerLayout->setContentsMargins(0, 0, 6, 0);
    headerLayout->setSpacing(2);
    auto *fold = new QToolButton(_header);
    fold->setObjectName(QStringLiteral("plantrailSpaceFold"));
    fold->setFixedSize(40, 40);
    fold->setAutoRaise(true);
    connect(fold, &QToolButton::clicked, this, &PlantrailSpaceTile::toggleExpanded);
    _foldButton = fold;
    // While the projects load the button shows a ring in place of its chevron and still folds.
    _foldSpinner = new Spinner(fold, 18);
    // Centres the ring by hand, as the button has no layout: (40 - 18) / 2 = 11 on both axes.
    _foldSpinner->move(11, 11);
    headerLayout->addWidget(_foldButton);
    auto *nameBox = new Clickable(
        [this] {
            if (_interactive && _callbacks.onSelectSpace)
                _callbacks.onSelectSpace(_id);
        },
        _header);
    nameBox->setObjectName(QStringLiteral("plantrailSpaceTileName"));
    nameBox->setCursor(Qt::PointingHandCursor);
    auto *nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    auto *name = new ElidedLabel(nameBox);
    name->setFullText(plantrail_screen::displayName(space));
    _name = name;
    nameLayout->addWidget(_name);
    headerLayout->addWidget(nameBox, 1);
    layout->addWidget(_header);

    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("plantrailSpaceTileBody"));
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(28, 0, 0, 4);
    bodyLayout->setSpacing(2);
    _error = new QLabel(_body);
    _error->setObjectName(QStringLiteral("plantrailSpaceTileError"));
    _error->setWordWrap(true);
    QFont small = _error->font();
    small.setPixelSize(12);
    _error->setFont(small);
    bodyLayout->addWidget(_error);
    // Folds just the list of projects below its heading; the tile itself stays open and nothing is
    // loaded.
    _projectsHeader = new Clickable(
        [this] {
            if (!_interactive)
                return;
            _projectListOpen = !_projectListOpen;
            sync(_interactive);
        },
        _body);
    _projectsHeader->setObjectName(QStringLiteral("plantrailSpaceTileProjects"));
    auto *projectsHeaderLayout = new QHBoxLayout(_projectsHeader);
    projectsHeaderLayout->setContentsMargins(0, 2, 0, 2);
    auto *projectsLabel =
        new QLabel(plantrail_ui::text(_context, "plantrail.screen.projects"), _projectsHeader);
    QFont smallBold = projectsLabel->font();
    smallBold.setPointSizeF(smallBold.pointSizeF() * 0.9);
    smallBold.setBold(true);
    projectsLabel->setFont(smallBold);
    projectsHeaderLayout->addWidget(projectsLabel);
    _projectsChevron = new QLabel(_projectsHeader);
    projectsHeaderLayout->addWidget(_projectsChevron);
    projectsHeaderLayout->addStretch();
    bodyLayout->addWidget(_projectsHeader);
    _noProjects = new QLabel(plantrail_ui::text(_context, "plantrail.screen.noProjects"), _body);
    _noProjects->setObjectName(QStringLiteral("plantrailSpaceTileNoProjects"));
    bodyLayout->addWidget(_noProjects);
    _projectList = new QWidget(_body);
    _projectRows = new QVBoxLayout(_projectList);
    _projectRows->setContentsMargins(0, 0, 0, 0);
    _projectRows->setSpacing(0);
    // The rows are read from the layout when asked for, so keyboard order follows the latest
    // rebuildProjects() without being told.
    _keyboardRows = new KeyboardRows(
        [this] {
            QList<QWidget *> rows;
            for (int at = 0; at < _projectRows->count(); ++at) {
                if (QWidget *row = _projectRows->itemAt(at)->widget())
                    rows.append(row);
            }
            return rows;
        },
        this);
    bodyLayout->addWidget(_projectList);
    layout->addWidget(_body);
}

// Takes over new data for the same space. _id is left alone, as the tree files the tile under it,
// so the space passed in must have that id.
void PlantrailSpaceTile::setSpace(const PlantrailMap &space)
{
    _space = space;
    // The cast holds because the constructor puts an ElidedLabel into _name.
    static_cast<ElidedLabel *>(_name)->setFullText(plantrail_screen::displayName(space));
}

// Opening starts a load each time and shows the project list again even if it was folded under its
// heading; closing loads nothing.
void PlantrailSpaceTile::toggleExpanded()
{
    if (!_interactive)
        return;
    _expanded = !_expanded;
    if (_expanded) {
        _projectListOpen = true;
        loadProjects();
    }
    sync(_interactive);
}

// Opens the tile but never closes it, and does not ask for _interactive, so the selected space
// unfolds even while clicks are off.
void PlantrailSpaceTile::ensureExpanded()
{
    if (_expanded)
        return;
    _expanded = true;
    _projectListOpen = true;
    loadProjects();
    sync(_interactive);
}

// Does not wait for the result: the projects or the error land in the view model and show at a
// later sync(), and a failure of the call itself is logged.
void PlantrailSpaceTile::loadProjects()
{
    fireAndForget(_viewModel.loadProjectsForSpace(_id), _context.log(),
                  QStringLiteral("Plantrail projects not loaded"));
}

// Brings the tile in line with the view model. It may start a load or an unfolding, but both are
// put off to the next turn of the event loop, so neither runs in the middle of this method.
void PlantrailSpaceTile::sync(bool interactive)
{
    _interactive = interactive;
    // Without a selection this compares with an empty string, which matches no tile, since the
    // tree builds none for an empty id.
    const bool selected = _viewModel.selectedSpaceId().value_or(QString()).trimmed() == _id;
    if (selected && !_expanded && !_expansionPending) {
        // After the frame, so a tile collapsed by hand while selected opens again right away.
        _expansionPending = true;
        QTimer::singleShot(0, this, [this] {
            _expansionPending = false;
            ensureExpanded();
        });
    }
    static_cast<TintedHeader *>(_header)->setSelected(selected);
    setBold(_name, selected);
    const bool loading = _viewModel.isProjectsForSpaceLoading(_id);
    auto *fold = static_cast<QToolButton *>(_foldButton);
    _foldSpinner->setVisible(loading);
    if (loading)
        fold->setIcon(QIcon());
    else
        plantrail_icons::setIcon(fold, _expanded ? PlantrailScreenIcon::expandLess
                                                 : PlantrailScreenIcon::expandMore);
    fold->setToolTip(_expanded ? plantrail_ui::text(_context, "plantrail.screen.collapse")
                               : plantrail_ui::text(_context, "plantrail.screen.expand"));
    fold->setEnabled(interactive);
    _body->setVisible(_expanded);
    // A folded tile leaves its error and rows as they were; they are brought up to date by the
    // sync() that follows unfolding.
    if (!_expanded)
        return;
    const auto error = _viewModel.projectsForSpaceError(_id);
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    setErrorColor(_error);
    plantrail_icons::setPicture(_projectsChevron,
                                _projectListOpen ? PlantrailScreenIcon::expandLess
                                                 : PlantrailScreenIcon::expandMore);
    // A refresh drops the cached lists and loads them again: until the new list is there the
    // rows stay as they are, so a click on one while the sidebar reloads still opens it.
    const bool listed = _viewModel.projectsBySpace().entries.contains(_id);
    // An error blocks the automatic reload, otherwise a failing load would be started again by
    // each sync(). Folding and unfolding the tile still tries anew.
    if (!listed && !loading && !error && !_reloadPending) {
        _reloadPending = true;
        QTimer::singleShot(0, this, [this] {
            _reloadPending = false;
            // Checked again because the tile may have been folded or the list may have arrived
            // since the timer was set.
            if (_expanded && !_viewModel.projectsBySpace().entries.contains(_id))
                loadProjects();
        });
    }
    // If three projects are shown and a refresh drops the entry, neither listed nor error holds,
    // so the same three are passed on and rebuildProjects() returns early.
    const PlantrailMaps projects =
        listed || error ? _viewModel.projectsForSpace(_id) : _shownProjects;
    // Requires a listed entry, so the gap during a reload is not taken for a space without
    // projects.
    _noProjects->setVisible(_projectListOpen && listed && !loading && projects.isEmpty());
    setMuted(_noProjects);
    _projectList->setVisible(_projectListOpen);
    rebuildProjects(projects);
}

void PlantrailSpaceTile::rebuildProjects(const PlantrailMaps &projects)
{
    // The flag is part of the key because the cursor and the menu button of the rows depend on it.
    const auto source = std::make_pair(projects, _interactive);
    if (_builtFrom == source)
        return;
    _builtFrom = source;
    _shownProjects = projects;
    // Rows of projects still listed are kept and updated in place; only new ones are built.
    QHash<QString, ProjectRow> kept;
    // Frees the layout items only; the row widgets live on in _rows until they are reused or
    // dropped below.
    while (QLayoutItem *item = _projectRows->takeAt(0))
        delete item;
    for (qsizetype at = 0; at < projects.size(); ++at) {
        const PlantrailMap &project = projects.at(at);
        const QString id = project.trimmedId();
        // A project without id is listed by its name but leads nowhere.
        if (id.isEmpty()) {
            auto *inert = new QWidget(_projectList);
            inert->setObjectName(QStringLiteral("plantrailTreeProjectWithoutId"));
            auto *rowLayout = new QHBoxLayout(inert);
            rowLayout->setContentsMargins(4, 2, 0, 2);
            rowLayout->addWidget(plantrail_icons::picture(inert, PlantrailScreenIcon::viewKanban));
            auto *name = new ElidedLabel(inert);
            name->setFullText(project.text("name"));
            rowLayout->addWidget(name, 1);
            _projectRows->addWidget(inert);
            // The line break keeps this key apart from real ids, as a trimmed id cannot begin with
            // one; the third project gets "\n2". Such a key is never taken from _rows, so inert
            // rows are built anew at each rebuild. The null menu is never reached, as the loop
            // goes on here.
            kept.insert(QStringLiteral("\n") + QString::number(at), ProjectRow{inert, name, nullptr});
            continue;
        }
        if (kept.contains(id))
            continue;
        // For an unknown id take() returns an empty ProjectRow, whose null row marks it as one to
        // build.
        ProjectRow row = _rows.take(id);
        if (!row.row) {
            auto *clickable = new QWidget(_projectList);
            clickable->setObjectName(QStringLiteral("plantrailTreeProject_") + id);
            auto *rowLayout = new QHBoxLayout(clickable);
            rowLayout->setContentsMargins(4, 2, 0, 2);
            rowLayout->addWidget(plantrail_icons::picture(clickable, PlantrailScreenIcon::viewKanban));
            auto *name = new ElidedLabel(clickable);
            rowLayout->addWidget(name, 1);
            // The handlers keep the id and not the project: the row outlives reloads, and
            // projectAction() looks up the data current at the click.
            QWidget *menu = actionMenuButton(
                clickable, _context,
                [this, id](const QString &value) { projectAction(id, value); }, 18);
            rowLayout->addWidget(menu);
            // A click, Enter and the menu key; only while the tree is interactive.
            _keyboardRows->addRow(
                clickable,
                [this, id] {
                    if (_interactive)
                        projectAction(id, QStringLiteral("open"));
                },
                [menu] { popupButtonMenu(qobject_cast<QToolButton *>(menu)); });
            row = ProjectRow{clickable, name, menu};
        }
        static_cast<ElidedLabel *>(row.name)->setFullText(project.text("name"));
        row.row->setCursor(_interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
        row.menu->setVisible(_interactive);
        _projectRows->addWidget(row.row);
        kept.insert(id, row);
    }
    // Holds the rows not taken above: projects no longer listed and the inert rows of the previous
    // build.
    for (const ProjectRow &gone : std::as_const(_rows)) {
        gone.row->hide();
        gone.row->deleteLater();
    }
    _rows = kept;
}

// Common end of row clicks, keys and the row menu. The project is searched among those shown, so
// an action on one that has left the list is dropped, as is an unknown action name.
void PlantrailSpaceTile::projectAction(const QString &projectId, const QString &action)
{
    if (projectId.isEmpty() || !_interactive)
        return;
    const auto shown = std::find_if(_shownProjects.cbegin(), _shownProjects.cend(),
                                    [&](const PlantrailMap &p) { return p.trimmedId() == projectId; });
    if (shown == _shownProjects.cend())
        return;
    // A copy, because the iterator points into _shownProjects, which the next rebuildProjects()
    // replaces.
    const PlantrailMap project = *shown;
    if (action == u"open") {
        if (_callbacks.onOpenProject)
            _callbacks.onOpenProject(_id, projectId);
    } else if (action == u"edit") {
        fireAndForget(plantrail_dialogs::editProject(this, _viewModel, _context, project, _id),
                      _context.log(), QStringLiteral("Plantrail project dialog failed"));
    } else if (action == u"delete") {
        fireAndForget(plantrail_dialogs::deleteProject(this, _viewModel, _context, project, _id),
                      _context.log(), QStringLiteral("Plantrail project dialog failed"));
    }
}

} // namespace palvero
