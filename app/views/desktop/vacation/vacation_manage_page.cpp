/*
 * Shows managers four foldable sections (open requests, cancellation requests, approved requests
 * and sick notes) with a search field above. sync reads the view model, lets manageSections filter
 * and group, and keeps the result in _sections; titles and errors are updated at once, rows only
 * for sections that are open. A closed section is marked dirty and filled when it is opened.
 * Buttons in the rows start coroutines of the shared VacationRequestActions, and the page shows
 * the outcome at its next sync.
 */
#include "views/desktop/vacation/vacation_manage_page.h"

#include "toolkit/collapsible_section.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/vacation_icons.h"
#include "views/desktop/vacation/vacation_request_actions.h"
#include "views/desktop/vacation/vacation_request_rows.h"

#include <QtCore/QEvent>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::VacationRequest;
namespace lists = vacation_lists;

namespace vacation_manage_detail {

// Fixed, so that the buttons line up from row to row. In a row with two decisions, the 44 px
// calendar button and two gaps of 8 px leave 300 px, 150 for each.
constexpr int kButtonBlock = 360;
constexpr int kFoldMs = 180;

/// Slides the section's content open or closed instead of letting it jump.
void animateFold(CollapsibleSection *section, bool open)
{
    QWidget *body = section->body();
    // A slide still running would go on setting maximumHeight against the new one. Stopping it
    // midway does not emit finished, so its clean-up is skipped and the new slide does that
    // instead.
    if (auto *running = body->findChild<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    // Shown even when closing, since a hidden body could not be seen to slide; the finished
    // handler hides it at the end.
    body->setVisible(true);
    const int full = body->sizeHint().height();
    // Closing starts at the height now on screen: if opening was cut short at 120 of 300 px, it
    // shrinks from 120. Opening starts at 0.
    const int from = open ? 0 : std::min(body->height(), full);
    auto *slide = new QPropertyAnimation(body, "maximumHeight", body);
    slide->setDuration(kFoldMs);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    slide->setStartValue(from);
    slide->setEndValue(open ? full : 0);
    // Set before the start, so that the body does not appear at full height for a moment.
    body->setMaximumHeight(from);
    QObject::connect(slide, &QPropertyAnimation::finished, body, [body, section, slide] {
        // Lifts the cap again; otherwise rows added by a later sync would be cut off at the height
        // measured now.
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setVisible(section->isExpanded());
        slide->deleteLater();
    });
    slide->start();
}

// Takes a finished icon instead of calling setVacationIcon, so these buttons do not follow the
// theme by themselves; changeEvent rebuilds the rows for that.
QPushButton *blockButton(const char *name, const QString &text, const QIcon &icon, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setMinimumHeight(40);
    button->setProperty("styleRole", filled ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return button;
}

} // namespace vacation_manage_detail

namespace vmd = vacation_manage_detail;

VacationManagePage::VacationManagePage(VacationRequestActions *actions, QWidget *parent)
    : QWidget(parent), _actions(actions), _search(new QLineEdit(this)), _clear(nullptr), _veil(nullptr)
{
    setObjectName(QStringLiteral("vacationManagePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("vacationManageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Manage"), content);
    heading->setObjectName(QStringLiteral("vacationManageTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    header->addWidget(heading);
    header->addStretch(1);
    auto *reload = new QToolButton(content);
    reload->setObjectName(QStringLiteral("vacationManageReload"));
    reload->setToolTip(QStringLiteral("Aktualisieren"));
    reload->setAutoRaise(true);
    setVacationIcon(reload, LineIcon::refresh);
    header->addWidget(reload);
    layout->addLayout(header);
    // _reload is looked up at the click, so setContext may set or replace it at any time after
    // construction.
    connect(reload, &QToolButton::clicked, this, [this] {
        if (_reload)
            _reload();
    });

    _search->setObjectName(QStringLiteral("vacationManageSearch"));
    _search->setPlaceholderText(QStringLiteral("Suchen (Name, E-Mail, Begründung)"));
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    _clear = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("vacationManageSearchClear"));
    _clear->setToolTip(QStringLiteral("Leeren"));
    _clear->setVisible(false);
    layout->addWidget(_search);
    // textEdited is emitted for the user's typing but not for setText, so a text set through
    // setSearch is not reported back to the screen.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        sync();
        if (_onSearchChanged)
            _onSearchChanged(text.trimmed());
    });
    // clear() does not emit textEdited either, so the list is filtered and the screen told by
    // hand.
    connect(_clear, &QAction::triggered, this, [this] {
        _search->clear();
        sync();
        if (_onSearchChanged)
            _onSearchChanged(QString());
    });

    // The calls set the order on the page. Approved requests and sick notes start closed, so their
    // rows are not built until someone opens them.
    _parts[Open] = makeSection(Open, "vacationSectionOpen", QStringLiteral("Offene Anträge"), true, layout);
    _parts[Cancellations] = makeSection(Cancellations, "vacationSectionCancellations", QStringLiteral("Storno-Anfragen"), true, layout);
    _parts[Approved] = makeSection(Approved, "vacationSectionApproved", QStringLiteral("Genehmigte Anträge"), false, layout);
    _parts[Sick] = makeSection(Sick, "vacationSectionSick", QStringLiteral("Krankmeldungen"), false, layout);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Created after the scroll area and so stacked above it; sync decides when it is seen.
    _veil = new VacationListVeil(this);
    // Needs _searchIcon and _clear, which are both created above.
    paintIcons();
}

void VacationManagePage::paintIcons()
{
    // Drawn once per theme: a long list would otherwise draw each row's icons anew.
    const ThemeColors colors = themeColorsOf(this);
    _calendarIcon = vacationLineIcon(this, LineIcon::calendarToday, colors.primary);
    _approveIcon = vacationLineIcon(this, LineIcon::check, colors.onPrimary);
    _rejectIcon = vacationLineIcon(this, LineIcon::close, colors.primary);
    _cancelIcon = vacationLineIcon(this, LineIcon::undo, colors.primary);
    const QColor muted = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
    _searchIcon->setIcon(lineIcon(LineIcon::search, muted));
    _clear->setIcon(lineIcon(LineIcon::close, muted));
}

void VacationManagePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are redrawn before sync, because the rows it builds take copies of them. Closed
    // sections become dirty and pick up the new icons when opened.
    if (event->type() == QEvent::PaletteChange) {
        paintIcons();
        sync();
    }
}

VacationManagePage::Section VacationManagePage::makeSection(int index, const char *objectName, const QString &title,
                                                            bool expanded, QVBoxLayout *into)
{
    Section section;
    section.title = title;
    section.frame = new CollapsibleSection(title, nullptr, expanded);
    section.frame->setObjectName(QString::fromLatin1(objectName));
    section.error = new QLabel(section.frame->body());
    section.error->setObjectName(QStringLiteral("vacationSectionError"));
    section.error->setWordWrap(true);
    section.error->setTextFormat(Qt::PlainText);
    section.error->hide();
    // An empty placeholder: fill does not add to it but swaps in a new widget through replaceRows.
    section.rows = new QWidget(section.frame->body());
    section.rowsLayout = new QVBoxLayout(section.rows);
    section.rowsLayout->setContentsMargins(0, 0, 0, 0);
    section.rowsLayout->setSpacing(2);
    section.empty = new QLabel(section.frame->body());
    section.empty->setObjectName(QStringLiteral("vacationSectionEmpty"));
    section.empty->setContentsMargins(8, 6, 8, 6);
    section.frame->bodyLayout()->addWidget(section.error);
    section.frame->bodyLayout()->addWidget(section.rows);
    section.frame->bodyLayout()->addWidget(section.empty);
    into->addWidget(section.frame);
    // Captures the index and not the section, since the local Section is returned by value and
    // lives on in _parts.
    connect(section.frame, &CollapsibleSection::expandedChanged, this, [this, index](bool open) {
        // Filled before the slide starts, because animateFold measures the body's size hint and
        // would otherwise slide to the height of the old rows.
        if (open && _parts[index].dirty)
            fill(index);
        vmd::animateFold(_parts[index].frame, open);
    });
    return section;
}

// With a null view model the sections keep what they last showed, as sync returns early.
void VacationManagePage::setContext(TimetrackingVacationViewModel *vm, std::function<void()> reload,
                                    std::function<void(const QString &)> onSearchChanged)
{
    _vm = vm;
    _reload = std::move(reload);
    _onSearchChanged = std::move(onSearchChanged);
    sync();
}

void VacationManagePage::setSearch(const QString &text)
{
    // Compared without outer spaces, so that "anna" coming back while the field holds "anna " does
    // not rewrite the text and move the cursor.
    if (text.trimmed() == _search->text().trimmed())
        return;
    _search->setText(text.trimmed());
    sync();
}

QString VacationManagePage::searchText() const
{
    // As it stands in the field, outer spaces included, whereas the search callback gets the
    // trimmed text.
    return _search->text();
}

void VacationManagePage::sync()
{
    // Before the null check, so that the clear button follows the text even without a view model.
    _clear->setVisible(!_search->text().trimmed().isEmpty());
    if (!_vm)
        return;
    const TimetrackingVacationViewModel *vm = _vm;
    // Kept as a member, so that a section opened later is filled from the same state as the titles
    // already show.
    _sections = lists::manageSections(vm->pendingRequests(), vm->approvedRequests(), vm->pendingCancellations(),
                                      _search->text(), [vm](const QString &a, const QString &b) {
                                          return vm->usersShareAnyDepartment(a, b);
                                      });
    // Indexed like _parts: open, cancellations, approved, sick. The sick notes have no error line
    // of their own; fillSickGroups looks at the approved list's error.
    const std::optional<QString> errors[] = {vm->pendingError(), vm->cancellationsError(), vm->approvedError(),
                                             std::nullopt};
    // For sick notes the notes are counted and not the groups: two people with 3 and 1 notes give
    // 4. Apart from that, the counts are those after the search.
    const qsizetype counts[] = {_sections.open.size(), _sections.cancellations.size(), _sections.approved.size(),
                                [this] {
                                    qsizetype notes = 0;
                                    for (const lists::SickGroup &group : std::as_const(_sections.sick))
                                        notes += group.notes.size();
                                    return notes;
                                }()};
    const QColor error = themeColorsOf(this).error;
    for (int index = 0; index < SectionCount; ++index) {
        Section &section = _parts[index];
        section.frame->setTitle(QStringLiteral("%1 (%2)").arg(section.title).arg(counts[index]));
        section.error->setVisible(errors[index].has_value());
        if (errors[index]) {
            section.error->setText(*errors[index]);
            section.error->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
        }
        // Marked for every section and cleared by fill, so one that is closed now is rebuilt at
        // its next opening, however many syncs pass in between.
        section.dirty = true;
        if (section.frame->isExpanded())
            fill(index);
    }
    const bool busy = vm->loadingPending() || vm->loadingApproved() || vm->loadingCancellations();
    _veil->setVisible(busy);
    // Brought to the front each time, so that the veil lies over the page's other widgets while a
    // list loads.
    if (busy)
        _veil->raise();
}

void VacationManagePage::replaceRows(Section &section, QWidget *rows)
{
    QVBoxLayout *body = section.frame->bodyLayout();
    // Looked up before the old rows leave the layout, so that the new ones take the same place
    // between the error and the empty text.
    const int at = body->indexOf(section.rows);
    // Later: a row's button may be what caused this rebuild.
    section.rows->hide();
    section.rows->deleteLater();
    body->removeWidget(section.rows);
    body->insertWidget(at, rows);
    section.rows = rows;
}

void VacationManagePage::fill(int index)
{
    Section &section = _parts[index];
    section.dirty = false;
    // Built apart from the page and put in place when complete. section.rowsLayout already points
    // to the new layout, as the fill methods add to it, while section.rows stays the old widget
    // until replaceRows.
    auto *rows = new QWidget;
    section.rowsLayout = new QVBoxLayout(rows);
    section.rowsLayout->setContentsMargins(0, 0, 0, 0);
    section.rowsLayout->setSpacing(2);
    switch (index) {
    case Open:
        fillRequestRows(section, _sections.open, index);
        break;
    case Cancellations:
        fillRequestRows(section, _sections.cancellations, index);
        break;
    case Approved:
        fillRequestRows(section, _sections.approved, index);
        break;
    default:
        fillSickGroups(section);
        break;
    }
    // Without rows the widget is hidden, so that it takes no space above the empty text.
    const bool any = !section.rowsLayout->isEmpty();
    replaceRows(section, rows);
    // Only after replaceRows has given it a parent: showing a widget without one would open it as
    // a window of its own.
    rows->setVisible(any);
}

void VacationManagePage::fillRequestRows(Section &section, const QList<lists::ManageRow> &rows, int index)
{
    // Indexed by section for the first three only; sick notes go through fillSickGroups, so an
    // index of 3 must not get here.
    static const QString emptyTexts[] = {QStringLiteral("Keine offenen Anträge"), QStringLiteral("Keine Storno-Anfragen"),
                                         QStringLiteral("Keine genehmigten Anträge")};
    for (const lists::ManageRow &row : rows)
        section.rowsLayout->addWidget(managerRow(row, index, section.rowsLayout->parentWidget()));
    // An empty result of a search is told apart from a list that has nothing in it.
    const bool searching = !_search->text().trimmed().isEmpty();
    section.empty->setText(searching ? QStringLiteral("Keine Treffer") : emptyTexts[index]);
    // A list that could not be loaded is not known to be empty: its error stands alone.
    const std::optional<QString> failures[] = {_vm->pendingError(), _vm->cancellationsError(), _vm->approvedError()};
    section.empty->setVisible(rows.isEmpty() && !failures[index]);
}

QWidget *VacationManagePage::managerRow(const lists::ManageRow &row, int index, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("vacationManagerRow"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 4, 2);
    layout->setSpacing(8);
    QString extra;
    // Only rows of cancellation requests carry this, and it adds when the cancellation was asked
    // for, in local time.
    if (row.cancellation)
        extra = QStringLiteral("angefragt: ")
                + row.cancellation->requestedAt.toLocal().dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    layout->addWidget(new VacationCompactRow(row.request, row.collisions, extra, line), 1);

    auto *block = new QWidget(line);
    block->setFixedWidth(vmd::kButtonBlock);
    auto *buttons = new QHBoxLayout(block);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto *calendar = new QPushButton(block);
    calendar->setObjectName(QStringLiteral("vacationRowCalendar"));
    calendar->setToolTip(QStringLiteral("Urlaubskalender"));
    calendar->setIcon(_calendarIcon);
    calendar->setProperty("styleRole", QStringLiteral("outlined"));
    // The outlined button's padding would leave no room for the icon in 44 px.
    calendar->setStyleSheet(QStringLiteral("padding: 0px;"));
    calendar->setFixedSize(44, 40);
    buttons->addWidget(calendar);
    // The handlers hold their own copies of pointer and request. `row` refers into _sections,
    // which the next sync replaces while the button, or a dialog it opened, may still be there.
    VacationRequestActions *actions = _actions;
    const VacationRequest request = row.request;
    connect(calendar, &QPushButton::clicked, this, [actions, request] {
        actions->start(actions->showTeamCalendar(request), QStringLiteral("Vacation team calendar"));
    });
    // Approved requests can only be cancelled; the stretch pushes that one button to the right
    // edge of the block.
    if (index == Approved) {
        buttons->addStretch(1);
        QPushButton *cancel = vmd::blockButton("vacationRowCancelManager", QStringLiteral("Stornieren"),
                                               _cancelIcon, false, block);
        cancel->setFixedWidth(180);
        buttons->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [actions, request] {
            actions->start(actions->cancelRequestAsManager(request), QStringLiteral("Vacation manager cancellation"));
        });
    } else {
        QPushButton *approve = vmd::blockButton("vacationRowApprove", QStringLiteral("Genehmigen"),
                                                _approveIcon, true, block);
        QPushButton *reject = vmd::blockButton("vacationRowReject", QStringLiteral("Ablehnen"),
                                               _rejectIcon, false, block);
        buttons->addWidget(approve, 1);
        buttons->addWidget(reject, 1);
        // Whether a cancellation is present decides what the same two buttons do: "Genehmigen"
        // calls decideCancellation(..., true) in a cancellation row and decideRequest(..., true)
        // in an open one.
        const std::optional<mervane_shared::VacationCancellationRequest> cancellation = row.cancellation;
        auto decide = [actions, request, cancellation](bool yes) {
            if (cancellation)
                actions->start(actions->decideCancellation(*cancellation, yes), QStringLiteral("Vacation cancellation decision"));
            else
                actions->start(actions->decideRequest(request, yes), QStringLiteral("Vacation decision"));
        };
        connect(approve, &QPushButton::clicked, this, [decide] { decide(true); });
        connect(reject, &QPushButton::clicked, this, [decide] { decide(false); });
    }
    layout->addWidget(block, 0, Qt::AlignVCenter);
    return line;
}

void VacationManagePage::fillSickGroups(Section &section)
{
    for (const lists::SickGroup &group : std::as_const(_sections.sick)) {
        // Every sync builds new frames, so _sickOpen remembers by user id which groups were open;
        // a user not in it yet starts closed.
        auto *frame = new CollapsibleSection(group.title, section.rowsLayout->parentWidget(),
                                             _sickOpen.value(group.userId, false));
        frame->setObjectName(QStringLiteral("vacationSickGroup"));
        frame->setProperty("userId", group.userId);
        for (const VacationRequest &note : group.notes)
            frame->bodyLayout()->addWidget(new VacationCompactRow(note, -1, QString(), frame->body()));
        // Copied for the handler, as the group belongs to _sections and may be replaced before the
        // frame is gone.
        const QString userId = group.userId;
        connect(frame, &CollapsibleSection::expandedChanged, this, [this, userId](bool open) { _sickOpen[userId] = open; });
        section.rowsLayout->addWidget(frame);
    }
    // sickBeforeSearch counts without the filter: 0 means there are no notes, while anything else
    // with an empty list means the search matched none.
    const bool none = _sections.sickBeforeSearch == 0;
    section.empty->setText(none ? QStringLiteral("Keine Krankmeldungen") : QStringLiteral("Keine Treffer"));
    section.empty->setVisible(_sections.sick.isEmpty() && !_vm->approvedError());
}

} // namespace palvero
