/*
 * Shows the presence model as a tree whose sections open and close on a single click, and turns a
 * click on a member into an event. The open state is kept in a map by group name, not by row, so
 * it still applies when a section is inserted anew. The tree's expanded and collapsed signals
 * write that map, and applyExpansion reads it back.
 */
#include "views/desktop/home/members_presence_view.h"

#include "global/event_dispatcher.h"
#include "viewmodels/home/members_presence_model.h"
#include "views/desktop/home/members_presence_delegate.h"

namespace palvero {

// The model and the dispatcher are held by reference and must outlive the view.
MembersPresenceView::MembersPresenceView(MembersPresenceModel &model, EventDispatcher &events,
                                         QWidget *parent)
    : QTreeView(parent), _model(model), _events(events)
{
    setObjectName(QStringLiteral("membersList"));
    // setItemDelegate does not take ownership; the parent frees the delegate.
    setItemDelegate(new MembersPresenceDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(8);
    // `activate` already toggles on a click; the built-in double-click toggle would add another
    // one.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    viewport()->setCursor(Qt::PointingHandCursor);
    setModel(&model);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { remember(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { remember(index, false); });
    // Connected after the view's own handling, so a new section is known to it when opened.
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // A valid parent means members were added inside a section, which leaves the
                // sections' state alone.
                if (parent.isValid())
                    return;
                for (int row = first; row <= last; ++row)
                    applyExpansion(row);
            });
    connect(this, &QAbstractItemView::clicked, this, &MembersPresenceView::activate);
    // Sections already in the model sent their rowsInserted before the connection above, so they
    // are set up here.
    for (int row = 0; row < model.rowCount(); ++row)
        applyExpansion(row);
}

void MembersPresenceView::applyExpansion(int sectionRow)
{
    const QModelIndex section = _model.index(sectionRow, 0);
    // A group missing from the map yields false and starts closed. The signal this may raise makes
    // `remember` store the same value again, so it does no harm.
    setExpanded(section, _expanded.value(section.data(MembersPresenceModel::GroupRole).toString()));
}

void MembersPresenceView::remember(const QModelIndex &section, bool expanded)
{
    if (MembersPresenceModel::isSection(section))
        _expanded.insert(section.data(MembersPresenceModel::GroupRole).toString(), expanded);
}

void MembersPresenceView::activate(const QModelIndex &index)
{
    if (MembersPresenceModel::isSection(index)) {
        setExpanded(index, !isExpanded(index));
        return;
    }
    const QString memberId = index.data(MembersPresenceModel::MemberIdRole).toString();
    if (memberId.isEmpty())
        return;
    _events.dispatchEvent(Json{{"request_id", "ui.messenger.open_dm"},
                               {"payload", {{"other_user_id", memberId.toStdString()}}}});
}

} // namespace palvero
