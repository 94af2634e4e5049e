/*
 * Builds a scrollable page for inviting people to the selected company and editing one chosen
 * member. The widgets are created once in the constructor, and sync() then refreshes them from the
 * settings and organization view models. Picking a member stores it in the settings view model,
 * and sync() shows the member cards while such a selection exists. Button handlers take the
 * selected member at the moment of the click and start a coroutine that awaits the request. The
 * coroutines that touch the page after waiting first check that it still exists. Two remembered
 * keys, one for the note and one for the module list, keep sync() from overwriting typing or
 * rebuilding buttons needlessly.
 */
#include "views/desktop/company_settings/company_users_section.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/search_picker.h"
#include "toolkit/spinner.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_membership_requests.h"
#include "viewmodels/company_settings/company_organization_labels.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/accounting/accounting_permissions_dialog.h"
#include "views/desktop/company_settings/company_settings_widgets.h"
#include "views/desktop/company_settings/organization_card.h"

#include <QtCore/QEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyRole;
using mervane_shared::User;
namespace labels = organization_labels;

namespace {

// Width of the department chip grid; syncDepartments() divides the running chip number by it to
// get row and column.
constexpr int usrKChipsPerRow = 4;

QString usrT(EngineContext &context, const char *key)
{
    return company_widgets::text(context, key);
}

// The chip look comes from the styleRole property, which the style sheet matches, so the object
// name is free to identify the chip. Department chips all share one object name.
QLabel *usrChip(QWidget *parent, const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("chip"));
    return label;
}

} // namespace

// The four references are kept for the life of the page, so their owners must outlive it. Widgets
// made here stay until the page goes; later updates change only their text, state and visibility,
// apart from the department chips and module entries, which are rebuilt.
CompanyUsersSection::CompanyUsersSection(EngineContext &context, CompanySettingsViewModel &vm,
                                         CompanyOrganizationViewModel &orgVm, CompanyMembershipRequests &requests,
                                         QWidget *parent)
    : QScrollArea(parent), _context(context), _vm(vm), _orgVm(orgVm), _requests(requests)
{
    setObjectName(QStringLiteral("CompanyUsersSection"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companyUsersContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    _inviteHeading = company_widgets::heading(content, QStringLiteral("inviteHeading"));
    layout->addWidget(_inviteHeading);
    QVBoxLayout *inviteLayout = nullptr;
    QFrame *inviteCard = company_widgets::card(content, &inviteLayout);
    _inviteLabel = new QLabel(inviteCard);
    _inviteLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _inviteEmail = new QLineEdit(inviteCard);
    _inviteEmail->setObjectName(QStringLiteral("inviteEmail"));
    _inviteEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _inviteLabel->setBuddy(_inviteEmail);
    // The field is tied to the view model's controller, which is why inviteByEmail() empties the
    // controller and not the line edit after a successful invitation.
    company_widgets::bindText(_inviteEmail, vm.inviteEmailController);
    _inviteButton = company_widgets::filledButton(inviteCard, QStringLiteral("inviteButton"));
    auto *inviteRow = new QHBoxLayout;
    inviteRow->addWidget(_inviteEmail, 1);
    inviteRow->addWidget(_inviteButton);
    inviteLayout->addWidget(_inviteLabel);
    inviteLayout->addLayout(inviteRow);
    layout->addWidget(inviteCard);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    _editHeading = company_widgets::heading(content, QStringLiteral("editUserHeading"));
    layout->addWidget(_editHeading);
    QVBoxLayout *pickerLayout = nullptr;
    QFrame *pickerCard = company_widgets::card(content, &pickerLayout);
    _picker = new SearchPicker(pickerCard);
    _picker->setObjectName(QStringLiteral("userPicker"));
    pickerLayout->addWidget(_picker);
    layout->addWidget(pickerCard);

    // One container holds the cards of the chosen member, so sync() can hide them together when
    // nobody is selected.
    _memberCards = new QWidget(content);
    _memberCards->setObjectName(QStringLiteral("memberCards"));
    auto *cards = new QVBoxLayout(_memberCards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);

    // Role.
    QVBoxLayout *roleLayout = nullptr;
    QFrame *roleCard = company_widgets::card(_memberCards, &roleLayout);
    roleCard->setObjectName(QStringLiteral("roleCard"));
    auto *roleHeader = new QHBoxLayout;
    _roleInfo = new QLabel(roleCard);
    _roleInfo->setObjectName(QStringLiteral("roleInfo"));
    _roleInfo->setFixedSize(18, 18);
    QLabel *roleTitle = company_widgets::subheading(roleCard);
    roleTitle->setText(usrT(context, "users.role"));
    roleHeader->addWidget(_roleInfo);
    roleHeader->addWidget(roleTitle, 1);
    roleLayout->addLayout(roleHeader);
    auto *roleRow = new QHBoxLayout;
    // An owner's role is shown as this fixed chip in place of the combo box; sync() shows one or
    // the other.
    _ownerChip = usrChip(roleCard, QStringLiteral("Owner"), QStringLiteral("ownerChip"));
    _role = new QComboBox(roleCard);
    _role->setObjectName(QStringLiteral("roleChoice"));
    // The order of the two items matters: sync() and changeRole() work with the index, 0 for user
    // and 1 for admin, and do not read the item data. A new role needs changes in both methods
    // too.
    _role->addItem(QStringLiteral("User"), QStringLiteral("user"));
    _role->addItem(QStringLiteral("Admin"), QStringLiteral("admin"));
    _roleSpinner = new Spinner(roleCard, 18);
    _roleSpinner->setObjectName(QStringLiteral("roleSpinner"));
    roleRow->addWidget(_ownerChip);
    roleRow->addWidget(_role);
    roleRow->addWidget(_roleSpinner);
    roleRow->addStretch();
    roleLayout->addLayout(roleRow);
    cards->addWidget(roleCard);

    // Note.
    QVBoxLayout *noteLayout = nullptr;
    QFrame *noteCard = company_widgets::card(_memberCards, &noteLayout);
    noteCard->setObjectName(QStringLiteral("noteCard"));
    QLabel *noteTitle = company_widgets::subheading(noteCard);
    noteTitle->setText(usrT(context, "users.note"));
    noteLayout->addWidget(noteTitle);
    _note = new QPlainTextEdit(noteCard);
    _note->setObjectName(QStringLiteral("noteEdit"));
    // Tab moves on to the next control instead of being typed into the note, so the form can be
    // walked through by keyboard.
    _note->setTabChangesFocus(true);
    _note->setPlaceholderText(usrT(context, "users.noteHint"));
    // Room for four text lines plus 28 pixels for frame and margins; with a line spacing of 16
    // that gives 16 * 4 + 28 = 92 pixels.
    _note->setFixedHeight(_note->fontMetrics().lineSpacing() * 4 + 28);
    company_widgets::bindText(_note, vm.noteController);
    noteLayout->addWidget(_note);
    _noteSave = company_widgets::filledButton(noteCard, QStringLiteral("noteSave"));
    _noteSave->setText(usrT(context, "users.noteSave"));
    // sync() blanks the button text while a save runs. The width the text needs is fixed as the
    // minimum here, before that can happen, so the button does not shrink around the spinner.
    _noteSave->setMinimumWidth(_noteSave->sizeHint().width());
    // The spinner is a child of the button and in no layout, so sync() has to place it by hand.
    _noteSpinner = new Spinner(_noteSave, 16);
    _noteSpinner->hide();
    auto *noteButtons = new QHBoxLayout;
    noteButtons->addStretch();
    noteButtons->addWidget(_noteSave);
    noteLayout->addLayout(noteButtons);
    cards->addWidget(noteCard);

    // Departments.
    QVBoxLayout *departmentsLayout = nullptr;
    QFrame *departmentsCard = company_widgets::card(_memberCards, &departmentsLayout);
    departmentsCard->setObjectName(QStringLiteral("departmentsCard"));
    auto *departmentsHeader = new QHBoxLayout;
    QLabel *departmentsTitle = company_widgets::subheading(departmentsCard);
    departmentsTitle->setText(usrT(context, "users.departments"));
    _departmentsEdit = company_widgets::outlinedButton(departmentsCard, QStringLiteral("departmentsEdit"),
                                                       LineIcon::edit);
    _departmentsEdit->setText(usrT(context, "users.departmentsEdit"));
    departmentsHeader->addWidget(departmentsTitle, 1);
    departmentsHeader->addWidget(_departmentsEdit);
    departmentsLayout->addLayout(departmentsHeader);
    _departmentsSpinner = new Spinner(departmentsCard, 22);
    departmentsLayout->addWidget(_departmentsSpinner, 0, Qt::AlignHCenter);
    _departmentsText = new QLabel(departmentsCard);
    _departmentsText->setObjectName(QStringLiteral("departmentsText"));
    departmentsLayout->addWidget(_departmentsText);
    _departmentChips = new QWidget(departmentsCard);
    _departmentChips->setObjectName(QStringLiteral("departmentChips"));
    _departmentChipsLayout = new QGridLayout(_departmentChips);
    _departmentChipsLayout->setContentsMargins(0, 0, 0, 0);
    _departmentChipsLayout->setAlignment(Qt::AlignLeft);
    departmentsLayout->addWidget(_departmentChips);
    cards->addWidget(departmentsCard);

    // Module permissions.
    QVBoxLayout *pluginsLayout = nullptr;
    QFrame *pluginsCard = company_widgets::card(_memberCards, &pluginsLayout);
    pluginsCard->setObjectName(QStringLiteral("pluginsCard"));
    _pluginsHeading = company_widgets::subheading(pluginsCard);
    pluginsLayout->addWidget(_pluginsHeading);
    // Module entries get a layout of their own so that syncPlugins() can empty it completely
    // without touching the heading above.
    _pluginsLayout = new QVBoxLayout;
    pluginsLayout->addLayout(_pluginsLayout);
    cards->addWidget(pluginsCard);

    _remove = new QPushButton(_memberCards);
    _remove->setObjectName(QStringLiteral("removeUserButton"));
    _remove->setFlat(true);
    // Keeps Enter from triggering the removal when the page sits inside a dialog, where push
    // buttons are otherwise auto-default.
    _remove->setAutoDefault(false);
    cards->addWidget(_remove, 0, Qt::AlignHCenter);
    layout->addWidget(_memberCards);
    layout->addStretch();
    // The content widget has no parent until now; the scroll area takes ownership of it here. Its
    // layout is already set at this point, as QScrollArea requires.
    setWidget(content);

    connect(_inviteButton, &QPushButton::clicked, this, &CompanyUsersSection::invitePressed);
    connect(_inviteEmail, &QLineEdit::returnPressed, this, &CompanyUsersSection::invitePressed);
    connect(_picker, &SearchPicker::aboutToOpen, this, &CompanyUsersSection::pickerOpening);
    // The picker reports just an id, so the full member is looked up in the list held for the
    // company selected at this moment. An id that is no longer in the list changes nothing.
    connect(_picker, &SearchPicker::chosen, this, [this](const QString &userId) {
        const auto members = _vm.membersByCompany().value(companyId());
        for (const User &member : members)
            if (member.id.value_or(QString()) == userId) {
                _vm.setSelectedUser(member);
                return;
            }
    });
    // The activated signal comes only from a choice by the user. sync() calls setCurrentIndex(),
    // which would fire currentIndexChanged and send a role request for each refresh if that signal
    // were used here.
    connect(_role, &QComboBox::activated, this, [this](int choice) {
        // The member is asked for again at the time of the action, for the current company, and
        // not remembered from the last sync(). Without a result nothing is sent.
        const std::optional<User> user = _vm.rebindSelectedUser(companyId());
        if (!user)
            return;
        fireAndForget(changeRole(companyId(), user->id.value_or(QString()), choice), _context.log(),
                      QStringLiteral("Change user role"));
    });
    connect(_noteSave, &QPushButton::clicked, this, [this] {
        const std::optional<User> user = _vm.rebindSelectedUser(companyId());
        if (user)
            fireAndForget(saveNote(companyId(), user->id.value_or(QString())), _context.log(),
                          QStringLiteral("Save user note"));
    });
    connect(_departmentsEdit, &QPushButton::clicked, this, [this] {
        const std::optional<User> user = _vm.rebindSelectedUser(companyId());
        if (user)
            fireAndForget(openUserDepartmentsDialog(_context, this, _orgVm, *user), _context.log(),
                          QStringLiteral("User departments dialog"));
    });
    connect(_remove, &QPushButton::clicked, this, [this] {
        fireAndForget(confirmRemoveSelectedUser(), _context.log(), QStringLiteral("Remove user"));
    });
    // This covers session changes only. Changes in the two view models do not reach the page by
    // themselves, so the widget that holds it must call sync() when they notify.
    connect(&_vm.session(), &ChangeNotifier::changed, this, &CompanyUsersSection::sync);

    // Has to stay last: it fills in the texts and ends in sync(), which touches nearly every
    // widget created above.
    retranslate();
}

// Gives the trimmed id of the selected company, or an empty string when no company is selected or
// it has no id. Callers treat the empty string as "no company" and send no request.
QString CompanyUsersSection::companyId() const
{
    const std::optional<Company> company = _vm.session().selectedCompany();
    return company ? company->companyId.value_or(QString()).trimmed() : QString();
}

void CompanyUsersSection::retranslate()
{
    _inviteHeading->setText(usrT(_context, "users.inviteHeading"));
    _inviteLabel->setText(usrT(_context, "users.inviteLabel"));
    _inviteButton->setText(usrT(_context, "users.inviteButton"));
    _editHeading->setText(usrT(_context, "users.editHeading"));
    _picker->setFieldLabel(usrT(_context, "users.selectUser"));
    _picker->setEmptyText(usrT(_context, "users.noUsers"));
    _picker->setSearchHint(usrT(_context, "users.search"));
    _pluginsHeading->setText(usrT(_context, "users.plugins"));
    _remove->setText(usrT(_context, "users.remove"));
    _roleInfo->setToolTip(usrT(_context, "users.roleInfo"));
    // Forgetting the remembered module list forces syncPlugins() to rebuild its entries, whose
    // button texts would otherwise stay in the previous language.
    _pluginsShownFor.clear();
    sync();
}

// Brings the page in line with the current state and may be called at any time and repeatedly.
// Without a selected member it stops after the picker text and the hidden cards, so the code below
// can rely on a member being there.
void CompanyUsersSection::sync()
{
    const QString company = companyId();
    const std::optional<User> selected = _vm.rebindSelectedUser(company);
    _picker->setDisplayText(selected ? labels::memberLabel(*selected) : usrT(_context, "users.selectUser"));
    _memberCards->setVisible(selected.has_value());
    if (!selected) {
        // Forgetting the member means that choosing the same one again later loads the stored note
        // afresh.
        _noteFilledFor.reset();
        return;
    }
    const QString userId = selected->id.value_or(QString());

    const bool owner = selected->companyRole == CompanyRole::owner;
    // Running role changes are tracked per user id, so a change under way for one member does not
    // lock the combo box of another.
    const bool roleBusy = _vm.roleOpsInFlight().contains(userId);
    _ownerChip->setVisible(owner);
    _role->setVisible(!owner);
    // Setting the index from the member's data also undoes a choice whose request failed, since
    // changeRole() calls sync() in that case too. For an owner the index falls to 0, but the box
    // is hidden.
    _role->setCurrentIndex(selected->companyRole == CompanyRole::admin ? 1 : 0);
    _role->setEnabled(!roleBusy);
    _roleSpinner->setVisible(!owner && roleBusy);

    // Typing survives every rebuild; only another member (or a save) brings the stored note back.
    if (_noteFilledFor != userId) {
        // Recorded before the controller is written, so a sync() set off by that write would find
        // the member already filled in and not start over. An empty optional differs from any
        // string, so the first member shown is filled in even if its id is empty.
        _noteFilledFor = userId;
        _vm.noteController.setValue(selected->note.value_or(QString()));
        // After the refill the cursor goes to the end, so typing continues behind the stored note.
        QTextCursor cursor = _note->textCursor();
        cursor.movePosition(QTextCursor::End);
        _note->setTextCursor(cursor);
    }
    const bool noteBusy = _vm.noteOpsInFlight().contains(userId);
    _noteSave->setEnabled(!noteBusy);
    // The text gives way to the spinner while the save runs and comes back with the next sync()
    // after it.
    _noteSave->setText(noteBusy ? QString() : usrT(_context, "users.noteSave"));
    _noteSpinner->setVisible(noteBusy);
    // Centres the 16-pixel spinner in the button; at 100 by 36 pixels it lands at x = (100 - 16) /
    // 2 = 42 and y = (36 - 16) / 2 = 10. Repeated on each call because the button size can change.
    _noteSpinner->move((_noteSave->width() - 16) / 2, (_noteSave->height() - 16) / 2);

    // The id is trimmed here because it is compared with the cleaned member ids of the
    // departments, where a stray space would make the lookup miss.
    syncDepartments(userId.trimmed());
    syncPlugins();
    _remove->setVisible(!owner);
    // The colour is read from the theme again on each sync() and written into the button's own
    // style sheet.
    _remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(themeColorsOf(this).error.name()));
    // Comes after syncPlugins(), so that permission buttons it has just created receive their
    // icons as well.
    paintIcons();
}

// Rebuilds the chips from scratch on each call. Unlike the module buttons they take no clicks, so
// deleting them at once disturbs no press. Expects a trimmed id; an empty one matches no
// department and disables editing.
void CompanyUsersSection::syncDepartments(const QString &userId)
{
    _departmentsEdit->setEnabled(!userId.isEmpty() && !_orgVm.loading() && !_orgVm.saving());
    const bool loading = _orgVm.loading();
    _departmentsSpinner->setVisible(loading);
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both have to be deleted.
    while (QLayoutItem *item = _departmentChipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // While departments load, the spinner stands alone; returning here avoids announcing "no
    // department" on the basis of an unfinished list.
    if (loading) {
        _departmentsText->hide();
        _departmentChips->hide();
        return;
    }
    const QList<CompanyDepartment> &departments = _orgVm.departments();
    int shown = 0;
    for (const CompanyDepartment &department : departments) {
        if (userId.isEmpty() || !cleanMemberIds(department.userIds).contains(userId))
            continue;
        // Only matching departments are counted, so the grid has no gaps. The sixth chip has shown
        // = 5 and goes to row 5 / 4 = 1, column 5 % 4 = 1.
        _departmentChipsLayout->addWidget(usrChip(_departmentChips, department.name, QStringLiteral("departmentChip")),
                                          shown / usrKChipsPerRow, shown % usrKChipsPerRow);
        ++shown;
    }
    _departmentChips->setVisible(shown > 0);
    _departmentsText->setVisible(shown == 0);
    // Two different empty cases: the company has no departments at all, or it has some and the
    // member is in none of them. The label is visible only when no chip was added.
    _departmentsText->setText(usrT(_context, departments.isEmpty() ? "org.noDepartmentsAtAll" : "users.inNoDepartment"));
}

void CompanyUsersSection::syncPlugins()
{
    const std::optional<Company> company = _vm.session().selectedCompany();
    const QList<mervane_shared::Plugin> plugins =
        company && company->plugins ? *company->plugins : QList<mervane_shared::Plugin>{};
    // Id and name of each module, each closed by a line break, form the key for the comparison
    // below. Modules a/Sales and b/Stock give "a\nSales\nb\nStock\n"; a renamed, added or
    // reordered module gives another key.
    QString signature;
    for (const mervane_shared::Plugin &plugin : plugins)
        signature += plugin.id + QLatin1Char('\n') + plugin.name + QLatin1Char('\n');
    // Rebuilt only when the list changes, so a pressed button is not deleted under the press.
    if (signature == _pluginsShownFor && !signature.isEmpty())
        return;
    // An empty key never takes the early return. That lets retranslate() force a rebuild by
    // clearing it, and it removes the old entries when the company has no modules left.
    _pluginsShownFor = signature;
    while (QLayoutItem *item = _pluginsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const mervane_shared::Plugin &plugin : plugins) {
        // The parent given here is provisional: adding the entry to the layout below moves it into
        // the module card.
        auto *entry = new QWidget(_memberCards);
        auto *entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(0, 4, 0, 4);
        auto *name = new QLabel(plugin.name, entry);
        name->setProperty("styleRole", QStringLiteral("listTileTitle"));
        QPushButton *button = company_widgets::outlinedButton(entry, QStringLiteral("permissions:") + plugin.id,
                                                             LineIcon::shield);
        button->setText(usrT(_context, "users.permissions"));
        auto *line = new QFrame(entry);
        line->setFrameShape(QFrame::HLine);
        entryLayout->addWidget(name);
        entryLayout->addWidget(button, 0, Qt::AlignLeft);
        entryLayout->addWidget(line);
        // The handler needs its own copy of the id, because the loop variable refers into a list
        // that is gone once this method returns.
        const QString moduleId = plugin.id;
        connect(button, &QPushButton::clicked, this, [this, moduleId] {
            // The member is looked up on the click, not when the button is built, because the
            // buttons stay in place when another member is chosen.
            const std::optional<User> user = _vm.rebindSelectedUser(companyId());
            fireAndForget(openPluginPermissionsDialog(user ? user->id.value_or(QString()) : QString(), moduleId),
                          _context.log(), QStringLiteral("Module permissions"));
        });
        _pluginsLayout->addWidget(entry);
    }
}

// Runs each time the picker is about to open. Without a company it shows an empty list; otherwise
// it shows the busy state, clears an earlier error message and lets fillPicker() deliver the
// members.
void CompanyUsersSection::pickerOpening()
{
    const QString company = companyId();
    if (company.isEmpty()) {
        _picker->setItems({}, {});
        _picker->setBusy(false);
        _picker->setMessage(std::nullopt);
        return;
    }
    _picker->setBusy(true);
    _picker->setMessage(std::nullopt);
    fireAndForget(fillPicker(company), _context.log(), QStringLiteral("Load company members"));
}

// The id is taken by value, as in the other coroutines here: the caller's string may be gone by
// the time the coroutine resumes, and a reference would dangle.
QCoro::Task<> CompanyUsersSection::fillPicker(QString companyId)
{
    // Watches whether the page still exists. The coroutine can outlive the page while it waits, so
    // self must be tested after the await and before any member is touched.
    Mounted self(this);
    QList<User> members;
    std::optional<QString> failure;
    try {
        // The cached list answers at once; else one shared request per company.
        members = co_await _vm.loadMembersFor(companyId);
    } catch (const std::exception &error) {
        // A failed load becomes a message in the picker. The member list stays empty then, and the
        // code below still runs so that the busy state ends.
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Labels and keys are built in the order of the member list, so one row number fits all three;
    // the filter below depends on that.
    QStringList labelsOf;
    QStringList keys;
    for (const User &member : std::as_const(members)) {
        labelsOf.append(labels::memberLabel(member));
        keys.append(member.id.value_or(QString()));
    }
    // The filter keeps its own copy of the members, since the local list ends with this coroutine.
    // It is set before the items, so that new rows are not matched against the members of an
    // earlier load.
    _picker->setFilter([members](int row, const QString &search) { return labels::memberMatches(members[row], search); });
    _picker->setItems(labelsOf, keys);
    _picker->setMessage(failure);
    _picker->setBusy(false);
}

// Choice 1 means admin and any other index means user, following the item order of the combo box.
QCoro::Task<> CompanyUsersSection::changeRole(QString companyId, QString userId, int choice)
{
    if (companyId.isEmpty() || userId.isEmpty())
        co_return;
    const CompanyRole role = choice == 1 ? CompanyRole::admin : CompanyRole::user;
    Mounted self(this);
    const std::optional<QString> failure = co_await _vm.setCompanyUserRole(companyId, role, userId);
    if (self && failure)
        snack(*failure);
    // Runs after success and failure alike: it ends the busy display and puts the combo box on the
    // role the view model now holds.
    if (self)
        sync();
}

// The note text is read from the controller when the request starts, before the first wait, so
// later typing does not alter what is sent.
QCoro::Task<> CompanyUsersSection::saveNote(QString companyId, QString userId)
{
    if (companyId.isEmpty() || userId.isEmpty())
        co_return;
    Mounted self(this);
    const std::optional<QString> failure = co_await _vm.setCompanyUserNote(companyId, _vm.noteController.value(), userId);
    if (!self)
        co_return;
    if (failure) {
        // What was typed stays for another try.
        snack(*failure);
        sync();
        co_return;
    }
    // Makes the sync() below load the stored note, but only if the field still belongs to the
    // saved member. If A was being saved and the user has moved on to B, the field holds B's text
    // and is left alone.
    if (_noteFilledFor == userId)
        _noteFilledFor.reset();
    sync();
}

// Shared by the button and the Return key. Surrounding spaces are dropped and a blank field is
// ignored. The extra callback shows a reason reported for the task itself; a failure returned by
// the request is shown by inviteByEmail().
void CompanyUsersSection::invitePressed()
{
    const QString email = _inviteEmail->text().trimmed();
    if (email.isEmpty())
        return;
    fireAndForget(inviteByEmail(email), _context.log(), QStringLiteral("Invite user"),
                  [this](const QString &reason) { snack(reason); });
}

// Checks the address again because it can also be called from outside the class. The field is
// emptied after success only, so an address that failed can be corrected and sent again.
QCoro::Task<> CompanyUsersSection::inviteByEmail(QString email)
{
    const QString company = companyId();
    if (company.isEmpty() || email.isEmpty())
        co_return;
    Mounted self(this);
    const std::optional<QString> failure = co_await _requests.invite(company, email);
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    snack(usrT(_context, "users.invited"));
    _vm.inviteEmailController.setValue(QString());
}

// User and company are taken before the question is asked, so the removal concerns the member
// named in the dialog even if the selection changes while it is open.
QCoro::Task<> CompanyUsersSection::confirmRemoveSelectedUser()
{
    const std::optional<User> user = _vm.selectedUser();
    const QString company = companyId();
    if (!user || company.isEmpty())
        co_return;
    const QString userId = user->id.value_or(QString());
    // The question names the member by the first value that is not empty: e-mail, then first name,
    // then last name. With no e-mail and first name "Anna" it asks about "Anna"; with none of the
    // three the name stays blank.
    QString who = user->email.value_or(QString());
    if (who.isEmpty())
        who = user->firstname.value_or(QString());
    if (who.isEmpty())
        who = user->lastname.value_or(QString());
    Mounted self(this);
    const QString title = usrT(_context, "users.removeTitle");
    const QString question = usrT(_context, "users.removeQuestion").arg(who);
    const QString confirm = usrT(_context, "users.removeConfirm");
    const QString cancel = usrT(_context, "company.cancel");
    const bool yes = co_await ConfirmDialog::ask(this, title, question, confirm, cancel);
    // The page may have gone while the dialog was open, so self is tested along with the answer.
    if (!self || !yes)
        co_return;
    const std::optional<QString> failure = co_await _requests.remove(company, userId);
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    // The member is dropped from the view model only once the request has succeeded; after a
    // failure it stays in the list and selected.
    _vm.forgetMember(company, userId);
    snack(usrT(_context, "users.removed"));
}

// The accounting module is the one with a permissions dialog; other ids get a short message. No
// Mounted check is needed because nothing of the page is used after the wait.
QCoro::Task<> CompanyUsersSection::openPluginPermissionsDialog(QString userId, QString moduleId)
{
    if (moduleId == QLatin1String(kAccountingModuleId)) {
        co_await showAccountingPermissionsDialog(_context, this, userId);
        co_return;
    }
    snack(usrT(_context, "users.noPermissionsDialog"));
}

void CompanyUsersSection::snack(const QString &text)
{
    showSnack(this, text);
}

// The icons are drawn in theme colours when they are made and do not follow a new palette by
// themselves, so they are made again.
void CompanyUsersSection::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

// The button icons are handled by the shared helper for the whole page. The info symbol is a
// pixmap in a label and is drawn separately, at the 18 pixels fixed in the constructor.
void CompanyUsersSection::paintIcons()
{
    company_widgets::paintButtonIcons(this);
    _roleInfo->setPixmap(lineIcon(LineIcon::info, themeColorsOf(this).onSurfaceVariant).pixmap(18, 18));
}

} // namespace palvero
