/*
 * Shows the spaces as a searchable card with buttons to create a space and to refresh. sync() is
 * the single way to redraw: the constructor and each change of the search text call it, and it
 * reads the view model, filters the spaces, sets the messages and then lets rebuildRows() replace
 * the rows if their source changed. A row reports a click, a key or a menu choice as a word, and
 * rowAction() turns that into a call to the host or a dialog.
 */
#include "views/desktop/plantrail/plantrail_spaces_list.h"

#include "global/engine_context.h"
#include "toolkit/row_actions.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace spaces_list_parts {

using namespace plantrail_ui;

// Knows neither the view model nor what its actions do; it passes a word such as "open" to the
// callback, which is bound to the space when the row is made.
class SpaceRow final : public QWidget {
public:
    SpaceRow(EngineContext &context, const PlantrailMap &space,
             std::function<void(const QString &)> action, QWidget *parent)
        : QWidget(parent), _action(std::move(action))
    {
        setObjectName(QStringLiteral("plantrailSpaceRow_") + space.trimmedId());
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 0, 6);
        layout->addWidget(plantrail_icons::picture(this, PlantrailScreenIcon::workspaces,
                                                   plantrail_icons::Ink::muted, 20),
                          0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new ElidedLabel(this);
        name->setObjectName(QStringLiteral("plantrailSpaceName"));
        name->setFullText(plantrail_screen::displayName(space));
        texts->addWidget(name);
        const QString description = space.text("description").trimmed();
        // A blank description gets no label, so the row does not keep an empty second line.
        if (!description.isEmpty()) {
            auto *subtitle = new ElidedLabel(this);
            subtitle->setObjectName(QStringLiteral("plantrailSpaceDescription"));
            subtitle->setMaximumLines(2);
            subtitle->setFullText(description);
            setMuted(subtitle);
            texts->addWidget(subtitle);
        }
        layout->addLayout(texts, 1);
        _menu = actionMenuButton(this, context, [this](const QString &value) { _action(value); });
        layout->addWidget(_menu);
    }

    /// A click, Enter and the menu key, for the list to hand to its keyboard rows.
    void open() { _action(QStringLiteral("open")); }
    void showMenu() { popupButtonMenu(_menu); }

private:
    std::function<void(const QString &)> _action;
    QToolButton *_menu;
};

QToolButton *headerButton(QWidget *parent, LineIcon icon, const QString &tip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    plantrail_icons::setIcon(button, icon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace spaces_list_parts

using namespace spaces_list_parts;

PlantrailSpacesList::PlantrailSpacesList(EngineContext &context, PlantrailViewModel &viewModel,
                                         std::function<void(QString)> onOpenSpace, bool canCreate,
                                         std::function<void()> onCreateSpace, QWidget *parent)
    : QFrame(parent), _context(context), _viewModel(viewModel), _onOpenSpace(std::move(onOpenSpace)),
      _onCreateSpace(std::move(onCreateSpace))
{
    setObjectName(QStringLiteral("plantrailSpacesList"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(plantrail_ui::text(_context, "plantrail.spaces"), this);
    setBold(title);
    header->addWidget(title, 1);
    _create = headerButton(this, LineIcon::add,
                           plantrail_ui::text(_context, "plantrail.screen.newSpaceButton"),
                           QStringLiteral("plantrailNewSpace"));
    connect(_create, &QToolButton::clicked, this, [this] {
        if (_onCreateSpace)
            _onCreateSpace();
    });
    auto *refresh = headerButton(this, LineIcon::refresh,
                                 plantrail_ui::text(_context, "plantrail.screen.refresh"),
                                 QStringLiteral("plantrailSpacesRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.refresh(), _context.log(), QStringLiteral("Plantrail refresh failed"));
    });
    header->addWidget(_create);
    header->addWidget(refresh);
    layout->addLayout(header);
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("plantrailSpacesSearch"));
    _search->addAction(plantrail_icons::icon(LineIcon::search, themeColorsOf(this).onSurfaceVariant),
                       QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    // Each edit of the text runs a full sync(). The filter works on the spaces already held, so
    // typing starts no load.
    connect(_search, &QLineEdit::textChanged, this, &PlantrailSpacesList::sync);
    layout->addWidget(fieldLabel(plantrail_ui::text(_context, "plantrail.screen.searchSpaces"), this));
    layout->addWidget(_search);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("plantrailSpacesError"));
    _error->setWordWrap(true);
    layout->addWidget(_error);
    _empty = new QLabel(this);
    _empty->setObjectName(QStringLiteral("plantrailSpacesEmpty"));
    layout->addWidget(_empty);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _rowsHost = new QWidget;
    _rows = new QVBoxLayout(_rowsHost);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // This stretch stays the last item of the layout. It keeps the rows at the top, and
    // rebuildRows() counts on it being there.
    _rows->addStretch();
    _keyboardRows = new KeyboardRows(
        [this] {
            QList<QWidget *> rows;
            for (int at = 0; at < _rows->count(); ++at) {
                // Skips the dividers and the stretch, whose widget() is null. SpaceRow has no
                // Q_OBJECT macro, so qobject_cast would not do.
                if (auto *row = dynamic_cast<SpaceRow *>(_rows->itemAt(at)->widget()))
                    rows.append(row);
            }
            return rows;
        },
        this);
    scroll->setWidget(_rowsHost);
    layout->addWidget(scroll, 1);
    _veil = new LoadingOverlay(this, plantrail_ui::text(_context, "plantrail.screen.loadingSpaces"),
                               320);
    setCanCreate(canCreate);
    // Comes last because it writes to the labels, the overlay and the rows made above.
    sync();
}

// The button is disabled, not hidden, so the header keeps its shape when creating is not allowed.
void PlantrailSpacesList::setCanCreate(bool canCreate)
{
    _create->setEnabled(canCreate);
}

void PlantrailSpacesList::sync()
{
    const auto &error = _viewModel.error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    setErrorColor(_error);
    const QString query = _search->text();
    // Must be filled before rebuildRows() at the end, which draws its rows from _shown.
    _shown = plantrail_screen::spacesListRows(_viewModel.spaces(), query);
    const bool busy = _viewModel.isBusy();
    _veil->setLoading(busy);
    // While the view model is busy the rows' host stays visible even without rows, which also
    // holds back the empty text.
    const bool showRows = busy || !_shown.isEmpty();
    // Spaces that could not be read are no empty company: the error above says what happened.
    _empty->setVisible(!showRows && _viewModel.spacesLoaded());
    // With five spaces and the query "zzz" matching none, the text says that nothing matches; with
    // a blank query it says that there are no spaces.
    _empty->setText(query.trimmed().isEmpty()
                        ? plantrail_ui::text(_context, "plantrail.screen.noSpaces")
                        : plantrail_ui::text(_context, "plantrail.screen.noMatch"));
    setMuted(_empty);
    _rowsHost->setVisible(showRows);
    rebuildRows();
}

void PlantrailSpacesList::rebuildRows()
{
    // The rows depend on the spaces and the query, so these two serve as the key for a rebuild.
    // The query is trimmed and put in lower case: going from "ops" to "Ops " rebuilds nothing,
    // which is right as long as spacesListRows() treats the two alike.
    const auto source = std::make_pair(_viewModel.spaces(), _search->text().trimmed().toLower());
    if (_builtFrom == source)
        return;
    _builtFrom = source;
    // Stops at one item to spare the stretch. Old rows are hidden at once, because deleteLater()
    // keeps them as children of the host until the event loop runs, and a row may be in the middle
    // of its own handler.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Position of the next insertion, which keeps new widgets ahead of the stretch. Three spaces
    // with ids fill positions 0 to 4 as row, divider, row, divider, row, and the stretch moves to
    // 5.
    int at = 0;
    for (qsizetype i = 0; i < _shown.size(); ++i) {
        const PlantrailMap space = _shown[i];
        if (i > 0)
            _rows->insertWidget(at++, divider(_rowsHost));
        // A space without an id gets no row, as rowAction() would ignore whatever is done with it.
        if (space.trimmedId().isEmpty())
            continue;
        // The callback holds a copy of the space, since _shown is replaced at the next sync()
        // while the row may live on.
        auto *row = new SpaceRow(
            _context, space, [this, space](const QString &action) { rowAction(space, action); },
            _rowsHost);
        _keyboardRows->addRow(row, [row] { row->open(); }, [row] { row->showMenu(); });
        _rows->insertWidget(at++, row);
    }
}

// Opening hands just the id to the host, while the dialogs get the whole space and run detached,
// with a failure going to the log. Words other than these three do nothing.
void PlantrailSpacesList::rowAction(const PlantrailMap &space, const QString &action)
{
    const QString id = space.trimmedId();
    if (id.isEmpty())
        return;
    if (action == u"open") {
        if (_onOpenSpace)
            _onOpenSpace(id);
    } else if (action == u"edit") {
        fireAndForget(plantrail_dialogs::editSpace(this, _viewModel, _context, space),
                      _context.log(), QStringLiteral("Plantrail space dialog failed"));
    } else if (action == u"delete") {
        fireAndForget(plantrail_dialogs::deleteSpace(this, _viewModel, _context, space),
                      _context.log(), QStringLiteral("Plantrail space dialog failed"));
    }
}

} // namespace palvero
