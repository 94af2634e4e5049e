/*
 * Builds and runs the dialog in which company users are offered for a space, added with a role,
 * given another role or removed. The view model holds both lists; sync() copies its state into the
 * widgets on each of its notifications and after edits of the search text. Typing narrows
 * _candidates, picking one sets _chosen, and add() sends that choice with _roleForAdding. The
 * requests are coroutines started through fireAndForget, so they can resume after the dialog is
 * gone and must test Mounted before touching it again.
 */
#include "views/desktop/plantrail/plantrail_members_dialog.h"

#include "global/engine_context.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QStringListModel>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace members_parts {

using namespace plantrail_ui;

// The id by which rows, role checks and lookups recognise a member. Candidates are company users
// and get theirs from companyUserId instead.
QString memberUserId(const PlantrailMap &member)
{
    return member.text("user_id");
}

} // namespace members_parts

using namespace members_parts;

PlantrailMembersDialog::PlantrailMembersDialog(EngineContext &context,
                                               PlantrailViewModel &viewModel, int height,
                                               QWidget *parent)
    : QDialog(parent), _context(context), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("plantrailMembersDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading =
        new QLabel(plantrail_ui::text(_context, "plantrail.screen.members.title"), this);
    setBold(heading);
    layout->addWidget(heading);
    auto *content = new QWidget(this);
    // The size is fixed, so the dialog does not jump when rows come and go. A height below 240 is
    // raised to it: 225 becomes 240, 750 stays.
    content->setFixedSize(820, std::max(height, 240));
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 8, 0, 0);
    _progress = new QProgressBar(content);
    _progress->setObjectName(QStringLiteral("plantrailMembersProgress"));
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    _progress->setRange(0, 0);
    _progress->setFixedHeight(4);
    _progress->setTextVisible(false);
    body->addWidget(_progress);
    _error = new QLabel(content);
    _error->setObjectName(QStringLiteral("plantrailMembersError"));
    _error->setWordWrap(true);
    body->addWidget(_error);

    auto *addRow = new QHBoxLayout;
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("plantrailMemberSearch"));
    _search->setPlaceholderText(plantrail_ui::text(_context, "plantrail.screen.members.search"));
    _candidateModel = new QStringListModel(this);
    _completer = new QCompleter(_candidateModel, this);
    // The model holds exactly the offer; the completer must not filter it again.
    _completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    _search->setCompleter(_completer);
    // textEdited fires for the user's typing but not for setText. With textChanged, the setText in
    // chooseCandidate would run searchEdited and throw away the choice just being made.
    connect(_search, &QLineEdit::textEdited, this, &PlantrailMembersDialog::searchEdited);
    // The completer offers nothing for an empty text by itself; a click or Down asks for all.
    _search->installEventFilter(this);
    // The popup is unfiltered, so its row is the row in _candidateModel, which sync() fills in the
    // order of _candidates. That makes the row usable as an index into _candidates.
    connect(_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) { chooseCandidate(index.row()); });
    const auto labelled = [content](const QString &label, QWidget *field) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(plantrail_ui::fieldLabel(label, content));
        column->addWidget(field);
        return column;
    };
    addRow->setAlignment(Qt::AlignBottom);
    addRow->addLayout(labelled(plantrail_ui::text(_context, "plantrail.screen.members.user"), _search), 1);
    _role = new QComboBox(content);
    _role->setObjectName(QStringLiteral("plantrailMemberRole"));
    _role->addItems(plantrail_screen::kRoles);
    // activated reports picks by the user, not setCurrentIndex, so sync() can write _roleForAdding
    // back into the box without a loop.
    connect(_role, &QComboBox::activated, this,
            [this](int index) { _roleForAdding = plantrail_screen::kRoles.value(index); });
    addRow->addLayout(labelled(plantrail_ui::text(_context, "plantrail.screen.members.role"), _role));
    _add = new QPushButton(plantrail_ui::text(_context, "plantrail.screen.members.add"), content);
    plantrail_icons::setIcon(_add, LineIcon::personAdd, plantrail_icons::Ink::onPrimary);
    _add->setObjectName(QStringLiteral("plantrailMemberAdd"));
    connect(_add, &QPushButton::clicked, this, [this] {
        fireAndForget(add(), _context.log(), QStringLiteral("Plantrail member not added"));
    });
    addRow->addWidget(_add, 0, Qt::AlignBottom);
    _refresh = new QToolButton(content);
    _refresh->setObjectName(QStringLiteral("plantrailMembersRefresh"));
    plantrail_icons::setIcon(_refresh, LineIcon::refresh);
    _refresh->setToolTip(plantrail_ui::text(_context, "plantrail.screen.refresh"));
    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(load(), _context.log(), QStringLiteral("Plantrail members not loaded"));
    });
    addRow->addWidget(_refresh, 0, Qt::AlignBottom);
    body->addLayout(addRow);

    _spinner = new Spinner(content);
    body->addWidget(_spinner, 0, Qt::AlignCenter);
    _empty = new QLabel(plantrail_ui::text(_context, "plantrail.screen.members.empty"), content);
    _empty->setObjectName(QStringLiteral("plantrailMembersEmpty"));
    body->addWidget(_empty, 0, Qt::AlignCenter);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _memberList = new QWidget;
    _memberRows = new QVBoxLayout(_memberList);
    _memberRows->setContentsMargins(0, 0, 0, 0);
    _memberRows->setSpacing(0);
    // The stretch keeps the rows at the top and stays the last item for good; rebuildMembers
    // counts on it being there.
    _memberRows->addStretch();
    scroll->setWidget(_memberList);
    body->addWidget(scroll, 1);
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close =
        new QPushButton(plantrail_ui::text(_context, "plantrail.screen.members.close"), this);
    close->setObjectName(QStringLiteral("plantrailMembersClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // From here on a notification can call sync(), so the widgets it writes to must all exist by
    // now. The direct call shows what the view model already holds, before anything is loaded.
    connect(&_viewModel, &ChangeNotifier::changed, this, &PlantrailMembersDialog::sync);
    sync();
    // The first load waits for the event loop, so the dialog is completely built before the view
    // model starts to work. With the dialog as context the timer is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (_loaded)
            return;
        _loaded = true;
        fireAndForget(load(), _context.log(), QStringLiteral("Plantrail members not loaded"));
    });
}

// Any edit drops the chosen person, since the text no longer stands for them; Add is disabled
// until another candidate is picked. sync() runs first so that _candidates already matches the new
// text when the offer opens.
void PlantrailMembersDialog::searchEdited()
{
    _chosen.reset();
    sync();
    if (_search->text().trimmed().isEmpty())
        // After the field's own handling of the edit, which closes the offer on an empty text.
        QTimer::singleShot(0, this, &PlantrailMembersDialog::offerAllCandidates);
}

// Notices a left click or the Down key in an empty search field and opens the full offer
// afterwards. The event is passed on, so the field still sets its cursor and focus; the zero timer
// lets it finish that before the popup appears. Text of blanks counts as empty.
bool PlantrailMembersDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _search && _search->text().trimmed().isEmpty()) {
        const bool asked =
            (event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) ||
            (event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down);
        if (asked)
            QTimer::singleShot(0, this, &PlantrailMembersDialog::offerAllCandidates);
    }
    return QDialog::eventFilter(watched, event);
}

// Runs from a zero timer, so the situation is tested again: by now the field may have lost the
// focus or gained text, and a popup would then be out of place. With no candidates there is
// nothing to open.
void PlantrailMembersDialog::offerAllCandidates()
{
    if (!_search->hasFocus() || !_search->text().trimmed().isEmpty() || _candidates.isEmpty())
        return;
    // The prefix of an earlier completion would otherwise still be set when the popup opens.
    _completer->setCompletionPrefix(QString());
    _completer->complete();
}

// Puts the candidate's label into the field and remembers the person for add(). An index outside
// the current offer is ignored.
void PlantrailMembersDialog::chooseCandidate(int index)
{
    if (index < 0 || index >= _candidates.size())
        return;
    // A copy, because sync() below assigns _candidates anew and a reference into the list would
    // dangle.
    const PlantrailMap chosen = _candidates[index];
    _settingText = true;
    _search->setText(plantrail_screen::candidateLabel(chosen));
    _settingText = false;
    _chosen = chosen;
    sync();
}

// Fetches the company users, then the space's members, one after the other. Both feed
// memberCandidates, which sync() calls with the two lists. If the dialog is closed during the
// first request, the second is not sent.
QCoro::Task<> PlantrailMembersDialog::load()
{
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    co_await model.refreshCompanyUsers();
    if (!mounted)
        co_return;
    co_await model.refreshSpaceMembers();
}

// Sends the chosen person with the role set for adding; without a choice, or with one lacking an
// id, nothing is sent. The choice is cleared only after success, so a refused request can be
// repeated with another press of Add.
QCoro::Task<> PlantrailMembersDialog::add()
{
    if (!_chosen)
        co_return;
    const QString userId = plantrail_screen::companyUserId(*_chosen);
    if (userId.isEmpty())
        co_return;
    Mounted mounted(this);
    auto adding = _viewModel.addSpaceMember(_roleForAdding, userId);
    const bool added = co_await adding;
    if (!mounted || !added)
        co_return;
    _chosen.reset();
    sync();
}

void PlantrailMembersDialog::chooseMemberRole(const QString &userId, const QString &role)
{
    fireAndForget(changeRole(userId, role), _context.log(),
                  QStringLiteral("Plantrail member role not changed"));
}

// The ids are taken by value because the coroutine outlives the call that started it, and
// references to the caller's strings could dangle after the first suspension.
QCoro::Task<> PlantrailMembersDialog::changeRole(QString userId, QString role)
{
    // activated also fires when the user picks the entry already shown. A member who has that role
    // needs no request.
    for (const PlantrailMap &member : _viewModel.spaceMembers()) {
        if (memberUserId(member) == userId && plantrail_screen::memberRole(member) == role)
            co_return;
    }
    Mounted mounted(this);
    auto changing = _viewModel.updateSpaceMemberRole(role, userId);
    const bool changed = co_await changing;
    // A refused change leaves the member as they were, and so must their row.
    if (mounted && !changed)
        showMemberRole(userId);
}

// Sets a row's box back to the role the view model holds. sync() cannot do this after a refusal:
// the member list is unchanged, so rebuildMembers returns early and the box would keep the user's
// pick. The row is found by the object name that rebuildMembers gives it; without such a row
// nothing happens.
void PlantrailMembersDialog::showMemberRole(const QString &userId)
{
    auto *row = _memberList->findChild<QWidget *>(QStringLiteral("plantrailMemberRow_") + userId);
    auto *role = row ? row->findChild<QComboBox *>(QStringLiteral("plantrailMemberRowRole")) : nullptr;
    if (!role)
        return;
    for (const PlantrailMap &member : _viewModel.spaceMembers()) {
        if (memberUserId(member) == userId) {
            // A role not in kRoles gives index -1, which leaves the box without a selection.
            role->setCurrentIndex(
                int(plantrail_screen::kRoles.indexOf(plantrail_screen::memberRole(member))));
            return;
        }
    }
}

void PlantrailMembersDialog::removeMember(const QString &userId, const QString &email)
{
    fireAndForget(remove(userId, email), _context.log(),
                  QStringLiteral("Plantrail member not removed"));
}

// Asks first, naming the member by email between the two halves of the question, and sends the
// request only on a yes. The dialog can be gone by the time the answer comes, hence the test of
// mounted as well.
QCoro::Task<> PlantrailMembersDialog::remove(QString userId, QString email)
{
    Mounted mounted(this);
    auto asking = ConfirmDialog::ask(
        this, plantrail_ui::text(_context, "plantrail.screen.members.removeTitle"),
        plantrail_ui::text(_context, "plantrail.screen.members.removeAsk") + email +
            plantrail_ui::text(_context, "plantrail.screen.members.removeAskEnd"),
        plantrail_ui::text(_context, "plantrail.screen.members.remove"),
        plantrail_ui::text(_context, "plantrail.screen.members.cancel"));
    const bool confirmed = co_await asking;
    if (!confirmed || !mounted)
        co_return;
    co_await _viewModel.removeSpaceMember(userId);
}

// Brings every changing widget in line with the view model and the dialog's own choice. It can run
// at any time and often: the costly parts, the offer's model and the member rows, are replaced
// only when their content differs.
void PlantrailMembersDialog::sync()
{
    const bool loading = _viewModel.isBusy();
    _progress->setVisible(loading);
    const auto &error = _viewModel.error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    setErrorColor(_error);
    _role->setCurrentIndex(int(plantrail_screen::kRoles.indexOf(_roleForAdding)));
    // Matches the first test in add(): without a choice a press would do nothing.
    _add->setEnabled(_chosen.has_value());

    _candidates = plantrail_screen::memberCandidates(_viewModel.companyUsers(), _viewModel.spaceMembers(),
                                                     _search->text());
    QStringList labels;
    for (const PlantrailMap &candidate : _candidates)
        labels.append(plantrail_screen::candidateLabel(candidate));
    // Setting the list resets the model, which would disturb an open popup on each notification
    // even though the offer is the same.
    if (_candidateModel->stringList() != labels)
        _candidateModel->setStringList(labels);

    const PlantrailMaps &members = _viewModel.spaceMembers();
    // With no members, the spinner shows while the view model is busy and the empty text once it
    // is idle. With members, the list stays visible during a reload and the progress bar alone
    // tells of the work.
    _spinner->setVisible(loading && members.isEmpty());
    _empty->setVisible(!loading && members.isEmpty());
    setMuted(_empty);
    _memberList->setVisible(!members.isEmpty());
    rebuildMembers();
}

// Makes the rows anew, but only when the members differ from those last built. An unchanged list
// keeps its widgets, and with them an open role box or the focus. _builtMembers starts without a
// value, which equals no list, so the first call always builds.
void PlantrailMembersDialog::rebuildMembers()
{
    const PlantrailMaps &members = _viewModel.spaceMembers();
    if (_builtMembers == members)
        return;
    _builtMembers = members;
    // Takes from the front until only the stretch is left. Three members make five widgets, three
    // rows and two dividers, so the count falls from 6 to 1.
    while (_memberRows->count() > 1) {
        QLayoutItem *item = _memberRows->takeAt(0);
        if (QWidget *old = item->widget()) {
            // The rebuild may have been set off by a signal from a widget in this very row, so the
            // row must live until control is back in the event loop. It is hidden because it would
            // otherwise stay visible until then.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The next place in the layout, always in front of the stretch: the first row goes to 0, the
    // divider of the second member to 1 and its row to 2.
    int at = 0;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const PlantrailMap &member = members[i];
        if (i > 0)
            _memberRows->insertWidget(at++, divider(_memberList));
        // Copies for the lambdas below; the member itself belongs to the view model's list, which
        // may change while the row exists.
        const QString userId = memberUserId(member);
        const QString email = member.text("email");
        auto *row = new QWidget(_memberList);
        row->setObjectName(QStringLiteral("plantrailMemberRow_") + userId);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 6, 4, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new ElidedLabel(row);
        title->setObjectName(QStringLiteral("plantrailMemberName"));
        title->setFullText(plantrail_screen::personName(member));
        auto *subtitle = new ElidedLabel(row);
        subtitle->setFullText(email);
        setMuted(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto *role = new QComboBox(row);
        role->setObjectName(QStringLiteral("plantrailMemberRowRole"));
        role->setToolTip(plantrail_ui::text(_context, "plantrail.screen.members.role"));
        role->addItems(plantrail_screen::kRoles);
        role->setCurrentIndex(int(plantrail_screen::kRoles.indexOf(plantrail_screen::memberRole(member))));
        connect(role, &QComboBox::activated, this, [this, userId](int index) {
            chooseMemberRole(userId, plantrail_screen::kRoles.value(index));
        });
        rowLayout->addWidget(role);
        auto *removeButton = new QToolButton(row);
        removeButton->setObjectName(QStringLiteral("plantrailMemberRemove"));
        plantrail_icons::setIcon(removeButton, LineIcon::deleteOutline, plantrail_icons::Ink::error);
        removeButton->setToolTip(plantrail_ui::text(_context, "plantrail.screen.members.remove"));
        removeButton->setAutoRaise(true);
        connect(removeButton, &QToolButton::clicked, this,
                [this, userId, email] { removeMember(userId, email); });
        rowLayout->addWidget(removeButton);
        _memberRows->insertWidget(at++, row);
    }
}

namespace plantrail_dialogs {

// Does nothing without a selected space or an anchor; an id of blanks counts as no space.
// Otherwise it finishes when the wait for the dialog does.
QCoro::Task<> manageMembers(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel)
{
    if (viewModel.selectedSpaceId().value_or(QString()).trimmed().isEmpty() || !anchor)
        co_return;
    // Three quarters of the window's height: 1000 gives 750. In a window of 300 the result of 225
    // is raised to 240 by the dialog.
    const int height = anchor->window()->height() * 3 / 4;
    co_await DialogHost::openAndWait(anchor, new PlantrailMembersDialog(context, viewModel, height),
                                     true);
}

} // namespace plantrail_dialogs
} // namespace palvero
