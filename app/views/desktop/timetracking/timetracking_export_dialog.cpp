/*
 * Lets the user set up a time-tracking export and, for managers, choose whose hours go into it.
 * Both dialogs are entered through a static ask() coroutine that opens the dialog, waits, and
 * hands back a copy of its state only when it was accepted. The export dialog's controls write
 * into one shared _working value, and sync() derives from it what is shown and checked, so a
 * change of format, scope or chosen users must be followed by sync(). The user list does the same
 * around _selection, with rebuildList() recreating the rows and syncButtons() refreshing the count
 * and the apply button.
 */
#include "views/desktop/timetracking/timetracking_export_dialog.h"

#include "toolkit/content_scroll_area.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/line_icon_button.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace {

QLabel *exportDialogTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("exportDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    return title;
}

QLabel *exportFieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

// Wrapping makes a long text grow downwards instead of widening the dialog. The object name may be
// empty for texts that repeat per row.
QLabel *exportSmallText(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    label->setWordWrap(true);
    return label;
}

/// A labelled drop-down over (text, value) items, starting on the item of `value`.
QComboBox *exportChoice(QVBoxLayout *layout, QWidget *parent, const QString &objectName, const QString &label,
                        const QList<std::pair<QString, QString>> &items, const QString &value)
{
    layout->addWidget(exportFieldLabel(label, parent));
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (const auto &[text, data] : items)
        box->addItem(text, data);
    // findData() answers -1 for a value that no item carries, and max() turns that into the first
    // item. Callers connect their handlers after this function returns, so this initial choice
    // runs none of them; the format handler would otherwise call sync() before the widgets it uses
    // exist.
    box->setCurrentIndex(std::max(0, box->findData(value)));
    layout->addWidget(box);
    return box;
}

/// Asks for its size, but gives way when the window is smaller.
class ExportSizedBox final : public QWidget {
public:
    // The size serves as both hint and upper limit. No minimum is set here, so a layout may still
    // shrink the box.
    ExportSizedBox(QSize size, QWidget *parent) : QWidget(parent), _size(size) { setMaximumSize(size); }
    QSize sizeHint() const override { return _size; }

private:
    QSize _size;
};

// With fitContent the toolkit's ContentScrollArea is used, otherwise a plain QScrollArea.
QScrollArea *exportScroll(const QString &objectName, QWidget *parent, bool fitContent)
{
    QScrollArea *scroll = fitContent ? new ContentScrollArea(parent) : new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. This goes with the horizontal bar being switched
    // off, since a wider content could not be reached with that bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's panel shows through.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A missing address and a blank one both come out empty, so callers need a single isEmpty() test.
QString exportEmailOf(const mervane_shared::User &user)
{
    return user.email.value_or(QString()).trimmed();
}

} // namespace

// ---- date field -------------------------------------------------------------------------

TimetrackingExportDateField::TimetrackingExportDateField(const QString &objectName, const QString &label,
                                                         const QDateTime &value, const QDate &today, SessionLog &log,
                                                         QWidget *parent)
    : QWidget(parent), _value(value), _today(today), _log(log), _box(new QPushButton(this))
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(exportFieldLabel(label, this));
    _box->setObjectName(objectName + QStringLiteral("Box"));
    _box->setProperty("styleRole", QStringLiteral("outlined"));
    layout->addWidget(_box);
    // _value is already set by the initializer; this call is what puts the day on the button.
    setValue(value);
    // A click handler cannot await, so the coroutine is started detached and gets the log and a
    // name for the task.
    connect(_box, &QPushButton::clicked, this,
            [this] { fireAndForget(pick(), _log, QStringLiteral("Export date picker")); });
}

// Does not emit changed(), so setting a value from outside does not come back to the listeners.
// Only a day picked by the user is announced, by pick().
void TimetrackingExportDateField::setValue(const QDateTime &value)
{
    _value = value;
    _box->setText(value.toString(QStringLiteral("dd.MM.yyyy")));
}

// Waits for the calendar and takes over the picked day. Cancelling leaves the value alone and
// emits nothing.
QCoro::Task<> TimetrackingExportDateField::pick()
{
    // Created before the wait, because this field can be destroyed while the calendar is open.
    Mounted self(this);
    // The range covers whole calendar years, not five years to the day: for any day in 2024 it
    // runs from the start of 2019 to the end of 2029.
    const QDate first(_today.year() - 5, 1, 1);
    const QDate last(_today.year() + 5, 12, 31);
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, _value.date(), first, last, QStringLiteral("OK"), QStringLiteral("Abbrechen"));
    const std::optional<QDate> day = co_await std::move(picking);
    // The test of self must come before any member is touched, since after the wait `this` may no
    // longer exist.
    if (!self || !day)
        co_return;
    // Picking drops the former time of day: the new value is the start of that day in local time.
    setValue(day->startOfDay());
    // Emitted last, so that a listener asking value() or looking at the box already finds the new
    // day.
    Q_EMIT changed(_value);
}

// ---- export dialog ----------------------------------------------------------------------

TimetrackingExportDialog::TimetrackingExportDialog(TimetrackingExportDialogResult working, bool manager,
                                                   QString ownUserId, const QList<TimetrackingProjectOption> &projects,
                                                   const QDate &today, SelectUsers selectUsers, SessionLog &log,
                                                   QWidget *parent)
    : QDialog(parent), _working(std::move(working)), _log(log), _manager(manager), _ownUserId(std::move(ownUserId)),
      _selectUsers(std::move(selectUsers))
{
    // The widgets that sync() reads are created along the way, so sync() may run only once all of
    // them exist. _scopeRows and _chooseUsers stay null for a user who is not a manager.
    setObjectName(QStringLiteral("timetrackingExportDialog"));
    setMinimumWidth(500);
    setMaximumWidth(640);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(exportDialogTitle(QStringLiteral("Export"), this));

    // Only the options scroll. The title and the buttons sit in the outer layout and stay in view
    // when the window is low.
    QScrollArea *scroll = exportScroll(QStringLiteral("exportScroll"), this, true);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(8);

    auto *range = new QHBoxLayout;
    range->setSpacing(12);
    _from = new TimetrackingExportDateField(QStringLiteral("exportFrom"), QStringLiteral("Von"), _working.fromDate,
                                            today, log, content);
    _to = new TimetrackingExportDateField(QStringLiteral("exportTo"), QStringLiteral("Bis"), _working.toDate, today,
                                          log, content);
    // The dates only need storing: nothing in sync() depends on them.
    connect(_from, &TimetrackingExportDateField::changed, this, [this](const QDateTime &value) {
        _working.fromDate = value;
    });
    connect(_to, &TimetrackingExportDateField::changed, this, [this](const QDateTime &value) { _working.toDate = value; });
    range->addWidget(_from, 1);
    range->addWidget(_to, 1);
    layout->addLayout(range);

    // The entry for all projects has no id of its own. An unset projectId is looked up as an empty
    // id and so lands on this entry.
    QList<std::pair<QString, QString>> projectItems{{QStringLiteral("Alle Projekte"), QString()}};
    for (const TimetrackingProjectOption &project : projects)
        projectItems.append({project.name, project.id});
    QComboBox *project = exportChoice(layout, content, QStringLiteral("exportProject"), QStringLiteral("Projekt"),
                                      projectItems, _working.projectId.value_or(QString()));
    connect(project, &QComboBox::currentIndexChanged, this, [this, project] {
        const QString id = project->currentData().toString();
        // Turns the entry without an id back into an unset projectId, so the result never carries
        // an empty project id chosen here.
        _working.projectId = id.isEmpty() ? std::nullopt : std::optional(id);
    });
    // The first text of each pair is shown, the second is stored. Choosing "Nach Benutzer", for
    // example, puts "User" into _working.grouping, so labels can be reworded freely while the
    // stored words are part of the result.
    QComboBox *grouping = exportChoice(layout, content, QStringLiteral("exportGrouping"), QStringLiteral("Gruppierung"),
                                       {{QStringLiteral("Keine"), QStringLiteral("Keine")},
                                        {QStringLiteral("Nach Tag"), QStringLiteral("Tag")},
                                        {QStringLiteral("Nach Projekt"), QStringLiteral("Projekt")},
                                        {QStringLiteral("Nach Benutzer"), QStringLiteral("User")}},
                                       _working.grouping);
    connect(grouping, &QComboBox::currentIndexChanged, this,
            [this, grouping] { _working.grouping = grouping->currentData().toString(); });
    _format = exportChoice(layout, content, QStringLiteral("exportFormat"), QStringLiteral("Format"),
                           {{QStringLiteral("PDF"), QStringLiteral("pdf")},
                            {QStringLiteral("CSV"), QStringLiteral("csv")},
                            {QStringLiteral("XLSX"), QStringLiteral("xlsx")}},
                           _working.format);
    // Unlike the other drop-downs this one calls sync(), because the separator row and the sheet
    // option depend on the format.
    connect(_format, &QComboBox::currentIndexChanged, this, [this] {
        _working.format = _format->currentData().toString();
        sync();
    });

    // Label and drop-down share one widget, so sync() can hide both with a single call.
    _separatorRow = new QWidget(content);
    auto *separatorLayout = new QVBoxLayout(_separatorRow);
    separatorLayout->setContentsMargins(0, 0, 0, 0);
    separatorLayout->setSpacing(8);
    QComboBox *separator = exportChoice(separatorLayout, _separatorRow, QStringLiteral("exportCsvSeparator"),
                                        QStringLiteral("CSV Trennzeichen"),
                                        {{QStringLiteral("Komma ,"), QStringLiteral(",")},
                                         {QStringLiteral("Semikolon ;"), QStringLiteral(";")},
                                         {QStringLiteral("Tabulator"), QStringLiteral("\t")}},
                                        _working.csvSeparator);
    connect(separator, &QComboBox::currentIndexChanged, this,
            [this, separator] { _working.csvSeparator = separator->currentData().toString(); });
    layout->addWidget(_separatorRow);

    // Without these rows nothing in the dialog changes the scope, and userScope goes back to the
    // caller as it came.
    if (_manager) {
        _scopeRows = new QWidget(content);
        _scopeRows->setObjectName(QStringLiteral("exportScopeRows"));
        auto *rows = new QVBoxLayout(_scopeRows);
        rows->setContentsMargins(0, 4, 0, 0);
        rows->setSpacing(6);
        // The order of these entries must match the scopes array in sync(), which pairs the radio
        // buttons with their scopes by index.
        const struct {
            const char *name;
            const char16_t *title;
            const char16_t *subtitle;
            TimetrackingExportUserScope scope;
        } scopes[] = {
            {"exportScopeSelectedUser", u"Aktiver Benutzer", u"Exportiert den aktuell ausgewählten Account",
             TimetrackingExportUserScope::selectedUser},
            {"exportScopeAllUsers", u"Alle Benutzer", u"Exportiert Stunden aller Mitglieder",
             TimetrackingExportUserScope::allUsers},
            {"exportScopeChooseUser", u"User selektieren", u"Subset an Benutzern exportieren",
             TimetrackingExportUserScope::chooseUser},
        };
        for (const auto &entry : scopes) {
            auto *row = new QWidget(_scopeRows);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *title = new QLabel(QString::fromUtf16(entry.title), row);
            texts->addWidget(title);
            texts->addWidget(exportSmallText(QString(), QString::fromUtf16(entry.subtitle), row));
            rowLayout->addLayout(texts, 1);
            auto *radio = new QRadioButton(row);
            radio->setObjectName(QString::fromLatin1(entry.name));
            // The visible title is a separate label and the radio button has no text, so assistive
            // technology needs the name set here.
            radio->setAccessibleName(title->text());
            // Each row stands for itself; the scope keeps exactly one checked.
            radio->setAutoExclusive(false);
            const TimetrackingExportUserScope scope = entry.scope;
            // Uses clicked rather than toggled: setChecked() in sync() emits toggled but not
            // clicked, so sync() cannot start chooseScope() again. Clicking the row that is
            // already chosen first unchecks its button, and the sync() that follows checks it
            // again.
            connect(radio, &QRadioButton::clicked, this, [this, scope] { chooseScope(scope); });
            rowLayout->addWidget(radio);
            _scopeRadios.append(radio);
            rows->addWidget(row);
        }
        _chooseUsers = new QPushButton(_scopeRows);
        _chooseUsers->setObjectName(QStringLiteral("exportChooseUsers"));
        _chooseUsers->setFlat(true);
        connect(_chooseUsers, &QPushButton::clicked, this, [this] {
            // The explicit this-> is needed because the constructor's parameter selectUsers hides
            // the member function of that name.
            fireAndForget(this->selectUsers(), _log, QStringLiteral("Export user selection"));
        });
        rows->addWidget(_chooseUsers, 0, Qt::AlignLeft);
        layout->addWidget(_scopeRows);
    }

    // The one check box whose pointer is kept, since sync() shows it for a single format only.
    _sheetPerProject = addCheck(layout, QStringLiteral("exportSheetPerProject"), QStringLiteral("Separates Blatt pro Projekt"),
                                &_working.sheetPerProject);
    addCheck(layout, QStringLiteral("exportIncludeDescriptions"), QStringLiteral("Beschreibungen einschließen"),
             &_working.includeDescriptions);
    addCheck(layout, QStringLiteral("exportIncludeNotes"), QStringLiteral("Notizen einschließen"), &_working.includeNotes);
    addCheck(layout, QStringLiteral("exportOnlyBillable"), QStringLiteral("Nur abrechenbare Einträge"),
             &_working.onlyBillable);
    addCheck(layout, QStringLiteral("exportAddTotals"), QStringLiteral("Summen hinzufügen"), &_working.addTotals);
    addCheck(layout, QStringLiteral("exportShowUser"), QStringLiteral("Benutzer"), &_working.showUser);
    addCheck(layout, QStringLiteral("exportShowProject"), QStringLiteral("Projekt"), &_working.showProject);
    addCheck(layout, QStringLiteral("exportShowTask"), QStringLiteral("Task"), &_working.showTask);
    addCheck(layout, QStringLiteral("exportIncludeVacationDays"), QStringLiteral("Urlaubstage exportieren"),
             &_working.includeVacationDays);
    addCheck(layout, QStringLiteral("exportIncludeSickDays"), QStringLiteral("Krankheitstage exportieren"),
             &_working.includeSickDays);
    layout->addStretch(1);
    // Called after the content has its layout and controls; a layout added to the content
    // afterwards would not be taken into account properly.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("exportCancel"));
    cancel->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and this one would then
    // take Enter while it has the focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *confirm = new QPushButton(QStringLiteral("Exportieren"), this);
    confirm->setObjectName(QStringLiteral("exportConfirm"));
    setLineIcon(confirm, LineIcon::download, LineIconTone::onPrimary);
    confirm->setText(QStringLiteral("Exportieren"));
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    outer->addLayout(buttons);

    // Brings visibility, radio buttons and the user count in line with the settings passed in,
    // before the first show.
    sync();
}

// Binds a check box directly to one bool. The pointer is kept by the handler for as long as the
// box lives, so it must point into something that lasts equally long; the callers pass members of
// _working.
QCheckBox *TimetrackingExportDialog::addCheck(QVBoxLayout *layout, const QString &objectName, const QString &text,
                                              bool *field)
{
    // The parent is the widget the layout is installed on, here the scrolled content.
    auto *box = new QCheckBox(text, layout->parentWidget());
    box->setObjectName(objectName);
    // Set before connecting, so that the starting state is not written back.
    box->setChecked(*field);
    connect(box, &QCheckBox::toggled, this, [field](bool on) { *field = on; });
    layout->addWidget(box);
    return box;
}

// Stores the scope and redraws from it. The chosen ids survive a switch to another scope, so
// coming back to the selection finds them again.
void TimetrackingExportDialog::chooseScope(TimetrackingExportUserScope scope)
{
    _working.userScope = scope;
    // A first switch to choosing users starts with the user's own id instead of nobody: with no
    // ids and the own id "u7" the set becomes {u7} and the button reads "1 User ausgewählt".
    // Existing ids are left alone, and a blank own id is not inserted.
    if (scope == TimetrackingExportUserScope::chooseUser && _working.selectedUserIds.isEmpty() &&
        !_ownUserId.trimmed().isEmpty())
        _working.selectedUserIds = {_ownUserId.trimmed()};
    sync();
}

// Runs the selection supplied by the caller and replaces the chosen ids with its answer.
QCoro::Task<> TimetrackingExportDialog::selectUsers()
{
    // Calling an empty std::function would throw, so without a callback the button does nothing.
    if (!_selectUsers)
        co_return;
    Mounted self(this);
    QCoro::Task<std::optional<QSet<QString>>> selecting = _selectUsers();
    std::optional<QSet<QString>> ids = co_await std::move(selecting);
    // No answer and an empty set are different: the former keeps the current ids, the latter would
    // replace them.
    if (!self || !ids)
        co_return;
    _working.selectedUserIds = std::move(*ids);
    sync();
}

// Reads _working and writes only to widgets, so it can be repeated after any change without
// altering the result.
void TimetrackingExportDialog::sync()
{
    const QString format = _working.format;
    // Hiding does not reset anything. A semicolon chosen for CSV stays in _working when the format
    // changes to PDF and is back when CSV is chosen again.
    _separatorRow->setVisible(format == u"csv");
    _sheetPerProject->setVisible(format == u"xlsx");
    // Null unless the dialog was built for a manager.
    if (_scopeRows) {
        const TimetrackingExportUserScope scopes[] = {TimetrackingExportUserScope::selectedUser,
                                                      TimetrackingExportUserScope::allUsers,
                                                      TimetrackingExportUserScope::chooseUser};
        // Exactly one comparison holds for a listed scope, which is what keeps the radio buttons
        // exclusive. The index relies on the order in which the constructor appended them.
        for (int i = 0; i < 3; ++i)
            _scopeRadios[i]->setChecked(_working.userScope == scopes[i]);
        const bool choosing = _working.userScope == TimetrackingExportUserScope::chooseUser;
        _chooseUsers->setVisible(choosing);
        _chooseUsers->setText(QString::number(_working.selectedUserIds.size()) + QStringLiteral(" User ausgewählt"));
    }
}

QCoro::Task<std::optional<TimetrackingExportDialogResult>>
TimetrackingExportDialog::ask(QWidget *anchor, TimetrackingExportDialogResult working, bool manager, QString ownUserId,
                              QList<TimetrackingProjectOption> projects, QDate today, SelectUsers selectUsers,
                              SessionLog &log)
{
    // The dialog keeps a reference to the log, which therefore has to outlive it.
    auto *dialog = new TimetrackingExportDialog(std::move(working), manager, std::move(ownUserId), projects, today,
                                                std::move(selectUsers), log);
    // Becomes null if the dialog is deleted during the wait, where a plain pointer would dangle.
    QPointer<TimetrackingExportDialog> guard(dialog);
    QCoro::Task<int> answering = DialogHost::openAndWait(anchor, dialog, true);
    const int answer = co_await std::move(answering);
    // An accepted answer is not enough: the settings are read from the dialog itself, so it must
    // still exist.
    if (answer != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->working();
}

// ---- user selection ---------------------------------------------------------------------

TimetrackingExportUserSelectionDialog::TimetrackingExportUserSelectionDialog(QList<mervane_shared::User> members,
                                                                             QString ownUserId,
                                                                             const QSet<QString> &selected,
                                                                             QWidget *parent)
    : QDialog(parent), _ownUserId(std::move(ownUserId).trimmed())
{
    setObjectName(QStringLiteral("timetrackingExportUserSelection"));
    // Members without a usable id are dropped here. The later code dereferences member.id without
    // asking and relies on this filter.
    for (const mervane_shared::User &member : members) {
        if (!member.id.value_or(QString()).trimmed().isEmpty())
            _candidates.append(member);
    }
    // Sorted by the name that is displayed; members with equal names keep the order they came in.
    std::stable_sort(_candidates.begin(), _candidates.end(), [](const auto &a, const auto &b) {
        return timetracking::displayUserName(a) < timetracking::displayUserName(b);
    });
    for (const QString &id : selected) {
        if (!id.trimmed().isEmpty())
            _selection.insert(id);
    }
    // With nothing preselected the dialog starts on the user's own id, so the apply button is
    // usable at once.
    if (selected.isEmpty() && !_ownUserId.isEmpty())
        _selection.insert(_ownUserId);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(10);
    outer->addWidget(exportDialogTitle(QStringLiteral("Benutzer selektieren"), this));
    auto *content = new ExportSizedBox(QSize(460, 460), this);
    // Together with the maximum from ExportSizedBox this fixes the width at 460, while the height
    // may still give way.
    content->setMinimumWidth(460);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _count = exportSmallText(QStringLiteral("exportSelectionCount"), QString(), content);
    layout->addWidget(_count);
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("exportUserSearch"));
    _search->setPlaceholderText(QStringLiteral("Suchen (Name oder E-Mail)"));
    const ThemeColors colors = themeColorsOf(this);
    _search->addAction(lineIcon(LineIcon::search, colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    QAction *clear = _search->addAction(lineIcon(LineIcon::close, colors.onSurfaceVariant),
                                        QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("exportUserSearchClear"));
    clear->setToolTip(QStringLiteral("Leeren"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, _search, &QLineEdit::clear);
    // Runs for typing and for the clear action alike. Text of blanks only counts as empty, both
    // for the clear icon here and for the filter in rebuildList().
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.trimmed().isEmpty());
        rebuildList();
    });
    layout->addWidget(_search);
    QScrollArea *scroll = exportScroll(QStringLiteral("exportUserScroll"), content, false);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("exportUserList"));
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(4);
    scroll->setWidget(_list);
    layout->addWidget(scroll, 1);
    outer->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *all = new QPushButton(QStringLiteral("Alle"), this);
    all->setObjectName(QStringLiteral("exportSelectAll"));
    all->setFlat(true);
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] {
        // Also those the search hides.
        for (const mervane_shared::User &member : std::as_const(_candidates))
            _selection.insert(member.id->trimmed());
        rebuildList();
    });
    buttons->addWidget(all);
    auto *onlyMe = new QPushButton(QStringLiteral("Nur ich"), this);
    onlyMe->setObjectName(QStringLiteral("exportSelectOnlyMe"));
    onlyMe->setFlat(true);
    onlyMe->setAutoDefault(false);
    // With no own id the button would put an empty id into the selection.
    onlyMe->setEnabled(!_ownUserId.isEmpty());
    connect(onlyMe, &QPushButton::clicked, this, [this] {
        // Replaces the whole selection, including members the search currently hides.
        _selection = {_ownUserId};
        rebuildList();
    });
    buttons->addWidget(onlyMe);
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("exportSelectionCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    _apply = new QPushButton(QStringLiteral("Übernehmen"), this);
    _apply->setObjectName(QStringLiteral("exportSelectionApply"));
    _apply->setDefault(true);
    connect(_apply, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(_apply);
    outer->addLayout(buttons);
    // Comes last because it needs the search field, the list layout, the count label and the apply
    // button.
    rebuildList();
}

// Throws all rows away and builds those matching the search. The check marks are restored from
// _selection, so a member hidden by the search stays selected.
void TimetrackingExportUserSelectionDialog::rebuildList()
{
    // takeAt() hands over the item, and deleting an item does not delete its widget, hence the two
    // steps. The stretch at the end has no widget. deleteLater() waits for the event loop, so a
    // lookup by object name right after a rebuild can still meet an old row.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QString query = _search->text().trimmed().toLower();
    int listed = 0;
    for (const mervane_shared::User &member : std::as_const(_candidates)) {
        const QString name = timetracking::displayUserName(member);
        const QString email = exportEmailOf(member);
        // The query is matched as one piece, ignoring case: "va ke" finds "Eva Kern". The blank
        // between name and address keeps a query from matching across their border, such as the
        // last letter of the name plus the first of the address.
        if (!query.isEmpty() && !(name + QLatin1Char(' ') + email).toLower().contains(query))
            continue;
        ++listed;
        const QString id = member.id->trimmed();
        auto *row = new QWidget(_list);
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(0);
        // A check box treats "&" in its text as a shortcut marker, so names go through
        // withoutMnemonic() first.
        auto *check = new QCheckBox(withoutMnemonic(name), row);
        check->setObjectName(QStringLiteral("exportUser_") + id);
        // Set before connecting, so that building a row does not change the selection.
        check->setChecked(_selection.contains(id));
        // Only the count and the button are refreshed. A rebuild here would discard the very box
        // that is sending the signal, along with its focus.
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                _selection.insert(id);
            else
                _selection.remove(id);
            syncButtons();
        });
        rowLayout->addWidget(check);
        if (!email.isEmpty()) {
            QLabel *subtitle = exportSmallText(QString(), email, row);
            subtitle->setContentsMargins(26, 0, 0, 0);
            rowLayout->addWidget(subtitle);
        }
        _listLayout->addWidget(row);
    }
    if (listed == 0) {
        QLabel *none = exportSmallText(QStringLiteral("exportUserNoMatch"), QStringLiteral("Keine Treffer"), _list);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none, 1);
    } else {
        // Takes up the spare height; without it a few rows would be spread over the whole list.
        _listLayout->addStretch(1);
    }
    syncButtons();
}

void TimetrackingExportUserSelectionDialog::syncButtons()
{
    // Counts the whole selection, not just the rows the search leaves visible.
    _count->setText(QString::number(_selection.size()) + QStringLiteral(" ausgewählt"));
    // Prevents the button from handing back an empty set.
    _apply->setEnabled(!_selection.isEmpty());
}

QCoro::Task<std::optional<QSet<QString>>>
TimetrackingExportUserSelectionDialog::ask(QWidget *anchor, QList<mervane_shared::User> members, QString ownUserId,
                                           QSet<QString> selected)
{
    auto *dialog = new TimetrackingExportUserSelectionDialog(std::move(members), std::move(ownUserId), selected);
    QPointer<TimetrackingExportUserSelectionDialog> guard(dialog);
    QCoro::Task<int> answering = DialogHost::openAndWait(anchor, dialog, true);
    const int answer = co_await std::move(answering);
    // Cancelling yields none rather than an empty set, so the caller can keep its earlier choice.
    if (answer != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->selection();
}

} // namespace palvero
