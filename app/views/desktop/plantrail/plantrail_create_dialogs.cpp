/*
 * Builds one form whose fields depend on the kind of thing to create, and runs it for spaces,
 * projects and columns. Each creating coroutine opens the form through `ask`, waits for its end,
 * copies the fields out and then calls the view model; the form itself touches no data.
 * `syncCreate` decides when the confirm button can be pressed, and the coroutines test the name
 * again before they send anything. The anchor and the view model may both vanish while the form is
 * open, so guards on them are taken before the first wait and tested after it.
 */
#include "views/desktop/plantrail/plantrail_create_dialogs.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace create_dialog_parts {

using plantrail_ui::text;

QString title(EngineContext &context, PlantrailCreateDialog::Kind kind)
{
    // There is no default label, so a compiler can warn when a kind is added without a title; the
    // empty string after the switch is left for values outside the enum.
    switch (kind) {
    case PlantrailCreateDialog::Kind::space:
        return text(context, "plantrail.screen.newSpace");
    case PlantrailCreateDialog::Kind::project:
        return text(context, "plantrail.screen.newProject");
    case PlantrailCreateDialog::Kind::column:
        return text(context, "plantrail.screen.newColumn");
    }
    return {};
}

} // namespace create_dialog_parts

using namespace create_dialog_parts;
using plantrail_ui::text;

// `_space`, `_key` and `_done` stay null for the kinds that lack them, and `syncCreate` and the
// getters read null as "not asked for". The name and description fields start as children of the
// dialog and move to `content` when its layout takes them.
PlantrailCreateDialog::PlantrailCreateDialog(EngineContext &context, Kind kind,
                                             QList<std::pair<QString, QString>> spaces,
                                             QString chosenSpaceId, QWidget *parent)
    : QDialog(parent), _spaces(std::move(spaces)), _chosenSpaceId(std::move(chosenSpaceId)),
      _name(new QLineEdit(this)), _description(new QPlainTextEdit(this)),
      _create(new QPushButton(text(context, "plantrail.screen.create"), this))
{
    setObjectName(QStringLiteral("plantrailCreateDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(title(context, kind), this);
    heading->setObjectName(QStringLiteral("plantrailDialogTitle"));
    plantrail_ui::setBold(heading);
    layout->addWidget(heading);
    auto *content = new QWidget(this);
    // The fixed width gives the word-wrapped note something to wrap at and makes the three forms
    // equally wide.
    content->setFixedWidth(520);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(content);

    if (kind == Kind::project) {
        _space = new QComboBox(content);
        _space->setObjectName(QStringLiteral("plantrailSpaceField"));
        // Sized by a length of 20 characters rather than by the longest entry, so that a long
        // space name cannot ask for more than the content's width.
        _space->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        _space->setMinimumContentsLength(20);
        // The name is what the user sees and the id travels as item data, so two spaces of the
        // same name stay distinct.
        for (const auto &[id, name] : _spaces)
            _space->addItem(name, id);
        _space->setCurrentIndex(_space->findData(_chosenSpaceId));
        _space->setEnabled(!_spaces.isEmpty());
        // `activated` fires on a choice by the user, not on the `setCurrentIndex` above, so the id
        // handed to the constructor stands until the user picks another.
        connect(_space, &QComboBox::activated, this, [this](int index) {
            _chosenSpaceId = _space->itemData(index).toString().trimmed();
            syncCreate();
        });
        fields->addWidget(
            plantrail_ui::fieldLabel(text(context, "plantrail.screen.space"), content));
        fields->addWidget(_space);
    }
    _name->setObjectName(QStringLiteral("plantrailNameField"));
    fields->addWidget(plantrail_ui::fieldLabel(text(context, "plantrail.screen.name"), content));
    fields->addWidget(_name);
    if (kind == Kind::project) {
        _key = new QLineEdit(content);
        _key->setObjectName(QStringLiteral("plantrailKeyField"));
        _key->setPlaceholderText(text(context, "plantrail.screen.keyHint"));
        fields->addWidget(plantrail_ui::fieldLabel(text(context, "plantrail.screen.key"), content));
        fields->addWidget(_key);
    }
    if (kind == Kind::column) {
        _done = new QCheckBox(text(context, "plantrail.screen.doneColumn"), content);
        _done->setObjectName(QStringLiteral("plantrailDoneField"));
        fields->addWidget(_done);
    }
    _description->setObjectName(QStringLiteral("plantrailDescriptionField"));
    plantrail_ui::setVisibleLines(_description, 2, 5);
    fields->addWidget(
        plantrail_ui::fieldLabel(text(context, "plantrail.screen.descriptionOptional"), content));
    fields->addWidget(_description);
    // Tells the user why the confirm button stays disabled: without a space, `syncCreate` does not
    // enable it, whatever the name.
    if (kind == Kind::project && _spaces.isEmpty()) {
        auto *note = new QLabel(text(context, "plantrail.screen.noSpacesYet"), content);
        note->setObjectName(QStringLiteral("plantrailNoSpacesNote"));
        note->setWordWrap(true);
        plantrail_ui::setMuted(note);
        fields->addWidget(note);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(text(context, "plantrail.screen.cancel"), this);
    cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
    cancel->setFlat(true);
    _create->setObjectName(QStringLiteral("plantrailDialogConfirm"));
    // Return in a single-line field presses this button while it is enabled; in the description it
    // starts a new line.
    _create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(_create);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_create, &QPushButton::clicked, this, [this] {
        // Copied here and nowhere else, so `confirmedSpaceId` stays empty after a cancel, whatever
        // was chosen in the drop-down.
        _confirmedSpaceId = _chosenSpaceId;
        accept();
    });
    connect(_name, &QLineEdit::textChanged, this, &PlantrailCreateDialog::syncCreate);
    // No `textChanged` has fired yet; this first call disables the button for the still empty
    // name.
    syncCreate();
    // Before the space drop-down, which comes first in the project form.
    _name->setFocus();
}

void PlantrailCreateDialog::syncCreate()
{
    // A blank name would close the form as if done while nothing is created.
    const bool named = !_name->text().trimmed().isEmpty();
    // Forms without a space field count as placed at once. A project form named "A" with no spaces
    // is named but not placed, so its button stays off.
    const bool placed = !_space || (!_spaces.isEmpty() && !_chosenSpaceId.isEmpty());
    _create->setEnabled(named && placed);
}

QString PlantrailCreateDialog::name() const
{
    return _name->text().trimmed();
}

QString PlantrailCreateDialog::description() const
{
    return _description->toPlainText().trimmed();
}

QString PlantrailCreateDialog::projectKey() const
{
    // " ab1 " becomes "AB1". The other kinds have no key field and give an empty string.
    return _key ? _key->text().trimmed().toUpper() : QString();
}

bool PlantrailCreateDialog::isDone() const
{
    return _done && _done->isChecked();
}

namespace plantrail_dialogs {

// Given ("7", "beta"), ("3", "") and ("5", "Alpha"), the second takes its id as its name and the
// result reads "3", "Alpha", "beta". The sort is stable, so names that differ only in case keep
// the view model's order.
QList<std::pair<QString, QString>> projectSpaceChoices(const PlantrailViewModel &viewModel)
{
    QList<std::pair<QString, QString>> choices;
    for (const PlantrailMap &space : viewModel.spaces()) {
        const QString id = space.trimmedId();
        if (id.isEmpty())
            continue;
        const QString name = space.text("name").trimmed();
        choices.append({id, name.isEmpty() ? id : name});
    }
    std::stable_sort(choices.begin(), choices.end(), [](const auto &a, const auto &b) {
        return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
    });
    return choices;
}

namespace {

/// Opens the form; after "Erstellen" with the anchor and the model still there, the dialog.
QCoro::Task<PlantrailCreateDialog *> ask(QWidget *anchor, PlantrailCreateDialog *dialog)
{
    // Becomes null if the dialog is destroyed during the wait, for instance together with its
    // window; the caller then gets null, just as after a cancel.
    QPointer<PlantrailCreateDialog> form(dialog);
    // The host deletes the dialog later; keep it until the fields are read.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = co_await DialogHost::openAndWait(anchor, dialog, true);
    co_return result == QDialog::Accepted ? form.data() : nullptr;
}

} // namespace

QCoro::Task<> createSpace(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel)
{
    // Both guards exist before the first wait, because either object may be destroyed while the
    // form is open.
    Mounted model(&viewModel);
    Mounted shown(anchor);
    auto asking =
        ask(anchor, new PlantrailCreateDialog(context, PlantrailCreateDialog::Kind::space));
    PlantrailCreateDialog *form = co_await asking;
    if (!form || !model || !shown)
        co_return;
    // The fields are copied before the next wait, since the form may be deleted as soon as control
    // goes back to the event loop.
    const QString name = form->name();
    const auto description = plantrail_ui::noneWhenEmpty(form->description());
    if (name.isEmpty())
        co_return;
    co_await viewModel.createSpace(description, name);
}

QCoro::Task<> createProject(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel)
{
    Mounted model(&viewModel);
    Mounted shown(anchor);
    // A snapshot: spaces that arrive while the form is open do not appear in it.
    const auto choices = projectSpaceChoices(viewModel);
    // Preselects the selected space, else the first by name. With no spaces at all it stays empty
    // and the form cannot be confirmed.
    QString chosen = viewModel.selectedSpaceId().value_or(QString()).trimmed();
    if (chosen.isEmpty() && !choices.isEmpty())
        chosen = choices.first().first;
    auto asking = ask(anchor, new PlantrailCreateDialog(
                                  context, PlantrailCreateDialog::Kind::project, choices, chosen));
    PlantrailCreateDialog *form = co_await asking;
    if (!form || !model || !shown)
        co_return;
    const QString name = form->name();
    const auto description = plantrail_ui::noneWhenEmpty(form->description());
    const auto key = plantrail_ui::noneWhenEmpty(form->projectKey());
    const QString spaceId = form->confirmedSpaceId().trimmed();
    if (name.isEmpty() || spaceId.isEmpty())
        co_return;
    // `createProject` is passed no space id, so the confirmed space has to be the selected one
    // first. The view model is tested after each wait; the anchor no longer matters once the form
    // was confirmed.
    if (spaceId != viewModel.selectedSpaceId().value_or(QString()).trimmed()) {
        co_await viewModel.setSelectedSpaceId(spaceId);
        if (!model)
            co_return;
        // Drops the project selection too, so that none is carried over from the space just left.
        co_await viewModel.setSelectedProjectId(std::nullopt);
        if (!model)
            co_return;
    }
    co_await viewModel.createProject(description, name, key);
}

QCoro::Task<> createColumn(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel)
{
    // The column form has no space field, so without a selected space there is nowhere to put a
    // column and the form does not open.
    if (viewModel.selectedSpaceId().value_or(QString()).trimmed().isEmpty())
        co_return;
    Mounted model(&viewModel);
    Mounted shown(anchor);
    auto asking =
        ask(anchor, new PlantrailCreateDialog(context, PlantrailCreateDialog::Kind::column));
    PlantrailCreateDialog *form = co_await asking;
    if (!form || !model || !shown)
        co_return;
    const QString name = form->name();
    const auto description = plantrail_ui::noneWhenEmpty(form->description());
    const bool done = form->isDone();
    if (name.isEmpty())
        co_return;
    co_await viewModel.createColumn(description, done, name);
}

} // namespace plantrail_dialogs
} // namespace palvero
