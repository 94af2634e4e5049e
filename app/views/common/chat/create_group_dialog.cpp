/*
 * Builds the group form and carries it through one creation at a time. The constructor lays out
 * the title, a checkbox per member with an id, and the hidden error and progress widgets; ticking
 * a box keeps `_chosen` up to date. submit() checks the input, locks the form through setBusy,
 * awaits the `_create` callback and then either accepts the dialog or unlocks it with an error.
 * Since the dialog or its panel may go away during that wait, both are checked before any widget
 * is touched again.
 */
#include "views/common/chat/create_group_dialog.h"

#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

CreateGroupDialog::CreateGroupDialog(QList<mervane_shared::User> members, std::function<QString(const char *)> text,
                                     Create create, QPointer<QObject> panel, SessionLog &log, QWidget *parent)
    : QDialog(parent), _text(std::move(text)), _create(std::move(create)), _panel(std::move(panel)), _log(log)
{
    setObjectName(QStringLiteral("createGroupDialog"));
    // The two side margins of 24 make up the 48, which leaves 520 for the content.
    setFixedWidth(520 + 48);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(_text("messenger.group.title"), this);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    heading->setFont(big);
    layout->addWidget(heading);

    auto *titleLabel = new QLabel(_text("messenger.group.titleLabel"), this);
    titleLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    layout->addWidget(titleLabel);
    _title = new QLineEdit(this);
    _title->setObjectName(QStringLiteral("createGroupTitle"));
    _title->setPlaceholderText(_text("messenger.group.titleHint"));
    layout->addWidget(_title);

    auto *membersHeading = new QLabel(_text("messenger.group.members"), this);
    QFont bold = membersHeading->font();
    bold.setBold(true);
    membersHeading->setFont(bold);
    layout->addWidget(membersHeading);

    // The list was passed by value, so it can be sorted in place. Case is ignored, and members
    // with equal names keep the order they came in.
    std::stable_sort(members.begin(), members.end(), [](const mervane_shared::User &a, const mervane_shared::User &b) {
        return GlobalChatLauncherViewModel::displayName(a).toLower() < GlobalChatLauncherViewModel::displayName(b).toLower();
    });
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("createGroupMembers"));
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(320);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 6, 8, 6);
    for (const mervane_shared::User &member : std::as_const(members)) {
        // A member without an id could not be named to `_create`, so it gets no checkbox.
        const QString id = member.id.value_or(QString()).trimmed();
        if (id.isEmpty())
            continue;
        // A checkbox reads an ampersand in its text as a shortcut marker, hence the conversion of
        // the name.
        auto *box = new QCheckBox(withoutMnemonic(GlobalChatLauncherViewModel::displayName(member)), list);
        box->setObjectName(QStringLiteral("createGroupMember"));
        // submit() reads the id back from this property to match boxes with `_chosen`.
        box->setProperty("userId", id);
        connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
            if (checked)
                _chosen.insert(id);
            else
                _chosen.remove(id);
        });
        rows->addWidget(box);
        _boxes.append(box);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("createGroupError"));
    _error->setProperty("styleRole", QStringLiteral("error"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);
    _progress = new QProgressBar(this);
    // An empty range makes the bar run without a percentage, as the duration is unknown.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    _progress->hide();
    layout->addWidget(_progress);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = new QPushButton(_text("messenger.group.cancel"), this);
    _cancel->setObjectName(QStringLiteral("createGroupCancel"));
    _cancel->setFlat(true);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    _submit = new QPushButton(_text("messenger.group.create"), this);
    _submit->setObjectName(QStringLiteral("createGroupSubmit"));
    connect(_submit, &QPushButton::clicked, this,
            [this] { fireAndForget(submit(), _log, QStringLiteral("Creating the group failed")); });
    actions->addWidget(_cancel);
    actions->addWidget(_submit);
    layout->addLayout(actions);
}

// Must be undone on every path that keeps the dialog open, or the form stays locked. Escape is not
// covered by the disabled Cancel button, so the dialog can still be dismissed while busy.
void CreateGroupDialog::setBusy(bool busy)
{
    _busy = busy;
    _title->setEnabled(!busy);
    for (QCheckBox *box : std::as_const(_boxes))
        box->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    _submit->setEnabled(!busy);
    _progress->setVisible(busy);
}

// None hides the label. The colour is looked up on each call, so a message shown after a theme
// change has the new one.
void CreateGroupDialog::showError(const std::optional<QString> &error)
{
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
}

QCoro::Task<> CreateGroupDialog::submit()
{
    if (_busy)
        co_return;
    const QString title = _title->text().trimmed();
    if (title.isEmpty()) {
        showError(_text("messenger.group.needTitle"));
        co_return;
    }
    if (_chosen.isEmpty()) {
        showError(_text("messenger.group.needMember"));
        co_return;
    }
    // Walking the boxes gives the ids in the order shown; the set itself has no fixed order.
    QStringList ids;
    for (QCheckBox *box : std::as_const(_boxes))
        if (_chosen.contains(box->property("userId").toString()))
            ids << box->property("userId").toString();
    // Set before the wait begins, so a second submit() during it returns at the check above.
    setBusy(true);
    showError(std::nullopt);
    Mounted mounted(this);
    // Copied into the coroutine before the wait: afterwards the dialog may be destroyed, and its
    // members with it.
    QPointer<QObject> panel = _panel;
    SessionLog &log = _log;
    std::optional<QString> created;
    bool failed = false;
    try {
        created = co_await _create(ids, title);
    } catch (const std::exception &error) {
        log.warn(QStringLiteral("Creating the group failed: ") + QString::fromUtf8(error.what()));
        // Only noted here, so that the check for a vanished dialog comes before the error is put
        // on screen.
        failed = true;
    }
    // A dialog dismissed meanwhile lets the group be made and opened, and is not touched again.
    if (!panel || !mounted)
        co_return;
    // An exception, no id and a blank id end alike. Title and ticks are kept, so the user can
    // simply try again.
    if (failed || !created || created->trimmed().isEmpty()) {
        setBusy(false);
        showError(_text("messenger.group.failed"));
        co_return;
    }
    accept();
}

} // namespace palvero
