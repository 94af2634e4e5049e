/*
 * Builds and runs the dialogs that edit or delete a space or a project. The functions at the end
 * check the ids, create a dialog and hand it to DialogHost. The base class lays out the frame and
 * drives the request: a click on confirm goes through check, then run, which awaits the task from
 * submit and either accepts the dialog or shows an error. The subclasses supply the content and
 * the view model call. The busy flag spans the request and stops a second one from starting.
 */
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace edit_dialog_parts {

using Kind = PlantrailEditEntityDialog::Kind;
using plantrail_ui::text;

QPlainTextEdit *descriptionEdit(QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("plantrailDescriptionField"));
    plantrail_ui::setVisibleLines(edit, 2, 5);
    return edit;
}

} // namespace edit_dialog_parts

using namespace edit_dialog_parts;

// Lays out title, field area, spinner, error line and buttons from top to bottom; subclasses add
// to the field area from their own constructors, which run after this one. The view model and the
// context are kept as references, so both must outlive the dialog.
PlantrailEditDialog::PlantrailEditDialog(PlantrailViewModel &viewModel, EngineContext &context,
                                         const QString &title, const QString &confirmText,
                                         const QString &fallbackError, bool filled, QWidget *parent)
    : QDialog(parent), _context(context), _viewModel(viewModel), _fallbackError(fallbackError),
      _fields(new QVBoxLayout), _spinner(new Spinner(this, 18)), _error(new QLabel(this)),
      _cancel(new QPushButton(text(context, "plantrail.screen.cancel"), this)),
      _confirm(new QPushButton(confirmText, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("plantrailDialogTitle"));
    plantrail_ui::setBold(heading);
    layout->addWidget(heading);
    auto *content = new QWidget(this);
    content->setFixedWidth(520);
    _fields->setContentsMargins(0, 8, 0, 0);
    // The field layout was created without a parent; this call gives it to the content widget,
    // which owns it from here on.
    content->setLayout(_fields);
    layout->addWidget(content);
    // An explicit hide keeps the spinner hidden when the dialog itself is shown, since Qt then
    // shows just the children that were not hidden on purpose.
    _spinner->hide();
    layout->addWidget(_spinner);
    _error->setObjectName(QStringLiteral("plantrailDialogError"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
    _cancel->setFlat(true);
    _confirm->setObjectName(QStringLiteral("plantrailDialogConfirm"));
    // The delete dialog passes true here and the edit dialog false.
    _confirm->setDefault(filled);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &PlantrailEditDialog::confirm);
}

// Asks isHidden rather than isVisible: the label's own flag counts, so a set error is reported
// even while the dialog is not on screen.
QString PlantrailEditDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

// An empty text clears the line and takes it out of the layout, which is how run drops the error
// of an earlier try.
void PlantrailEditDialog::setError(const QString &text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
    plantrail_ui::setErrorColor(_error);
}

// Switches flag, spinner, buttons and inputs together so that they cannot disagree. It calls the
// pure virtual setInputsEnabled, so it must not be called from the base constructor.
void PlantrailEditDialog::setBusy(bool busy)
{
    _busy = busy;
    _spinner->setVisible(busy);
    _cancel->setEnabled(!busy);
    _confirm->setEnabled(!busy);
    setInputsEnabled(!busy);
}

void PlantrailEditDialog::confirm()
{
    // The disabled button already blocks clicks; the flag also covers a call that reaches this
    // slot another way.
    if (_busy)
        return;
    // A failed check ends here, before the busy state begins, so the inputs stay editable and no
    // request is started.
    if (const auto problem = check()) {
        setError(*problem);
        return;
    }
    // A slot cannot await, so the task is detached, with the log and a message passed along.
    fireAndForget(run(), _context.log(), QStringLiteral("Plantrail dialog failed"));
}

// One request from start to end. The dialog may be closed and destroyed while the answer is
// pending, so members may be touched after the await just when the guard still holds.
QCoro::Task<> PlantrailEditDialog::run()
{
    // Must exist before the await, because it has to watch the dialog during the wait.
    Mounted mounted(this);
    setBusy(true);
    setError({});
    // Both submit overrides are plain functions that return the view model's task, so the fields
    // are read here, before the coroutine can suspend.
    auto request = submit();
    const bool ok = co_await request;
    if (!mounted)
        co_return;
    // Success closes the dialog without leaving the busy state, so the buttons stay off up to the
    // end.
    if (ok) {
        accept();
        co_return;
    }
    // The dialog stays open with the user's input intact and can be confirmed again. The view
    // model's error wins; the fallback text serves when it holds none.
    setBusy(false);
    setError(_viewModel.error().value_or(_fallbackError));
}

// Fills the fields from the entity, so an untouched field is sent back with its present value,
// apart from trimming and the key's upper case. The ids are trimmed once here and used as they are
// in submit.
PlantrailEditEntityDialog::PlantrailEditEntityDialog(Kind kind, PlantrailViewModel &viewModel,
                                                     EngineContext &context,
                                                     const PlantrailMap &entity, QString spaceId,
                                                     QWidget *parent)
    : PlantrailEditDialog(viewModel, context,
                          kind == Kind::space ? text(context, "plantrail.screen.editSpace")
                                              : text(context, "plantrail.screen.editProject"),
                          text(context, "plantrail.screen.save"),
                          text(context, "plantrail.screen.saveFailed"), false, parent),
      _kind(kind), _entityId(entity.trimmedId()), _spaceId(spaceId.trimmed()),
      _name(new QLineEdit(entity.text("name"), this)), _description(descriptionEdit(this))
{
    setObjectName(kind == Kind::space ? QStringLiteral("plantrailEditSpaceDialog")
                                      : QStringLiteral("plantrailEditProjectDialog"));
    _name->setObjectName(QStringLiteral("plantrailNameField"));
    fields()->addWidget(plantrail_ui::fieldLabel(text(context, "plantrail.screen.name"), this));
    fields()->addWidget(_name);
    // A space has no key field: the pointer stays null for it, and keyField returns null.
    if (kind == Kind::project) {
        _key = new QLineEdit(entity.text("project_key"), this);
        _key->setObjectName(QStringLiteral("plantrailKeyField"));
        _key->setPlaceholderText(text(context, "plantrail.screen.keyHint"));
        fields()->addWidget(plantrail_ui::fieldLabel(text(context, "plantrail.screen.key"), this));
        fields()->addWidget(_key);
    }
    _description->setPlainText(entity.text("description"));
    fields()->addWidget(
        plantrail_ui::fieldLabel(text(context, "plantrail.screen.descriptionOptional"), this));
    fields()->addWidget(_description);
    _name->setFocus();
}

// A name of blanks such as "   " trims to nothing and is refused. Key and description may stay
// empty.
std::optional<QString> PlantrailEditEntityDialog::check()
{
    if (_name->text().trimmed().isEmpty())
        return text(_context, "plantrail.screen.nameEmpty");
    return std::nullopt;
}

// Sends the trimmed input to the call that fits the kind; a space is addressed by its own id, a
// project also needs the id of its space.
QCoro::Task<bool> PlantrailEditEntityDialog::submit()
{
    const QString name = _name->text().trimmed();
    const auto description = plantrail_ui::noneWhenEmpty(_description->toPlainText().trimmed());
    if (_kind == Kind::space)
        return _viewModel.updateSpace(description, name, _entityId);
    // The key field exists on this path because the kind is project. Its text is normalised first:
    // " ab1 " goes out as "AB1".
    return _viewModel.updateProject(description, name, _entityId,
                                    plantrail_ui::noneWhenEmpty(_key->text().trimmed().toUpper()), _spaceId);
}

void PlantrailEditEntityDialog::setInputsEnabled(bool enabled)
{
    _name->setEnabled(enabled);
    // Null when a space is edited.
    if (_key)
        _key->setEnabled(enabled);
    _description->setEnabled(enabled);
}

// Has no inputs, so the inherited check lets confirm go straight to the request.
PlantrailDeleteEntityDialog::PlantrailDeleteEntityDialog(Kind kind, PlantrailViewModel &viewModel,
                                                         EngineContext &context,
                                                         const PlantrailMap &entity,
                                                         QString spaceId, QWidget *parent)
    : PlantrailEditDialog(viewModel, context,
                          kind == Kind::space ? text(context, "plantrail.screen.deleteSpace")
                                              : text(context, "plantrail.screen.deleteProject"),
                          text(context, "plantrail.screen.delete"),
                          text(context, "plantrail.screen.deleteFailed"), true, parent),
      _kind(kind), _entityId(entity.trimmedId()), _spaceId(spaceId.trimmed())
{
    setObjectName(kind == Kind::space ? QStringLiteral("plantrailDeleteSpaceDialog")
                                      : QStringLiteral("plantrailDeleteProjectDialog"));
    const QString name = plantrail_screen::displayName(entity);
    auto *question =
        new QLabel(text(context, kind == Kind::space ? "plantrail.screen.deleteSpaceAsk"
                                                     : "plantrail.screen.deleteProjectAsk") +
                       name + text(context, "plantrail.screen.deleteAskEnd"),
                   this);
    question->setObjectName(QStringLiteral("plantrailDeleteQuestion"));
    question->setWordWrap(true);
    // Names are user text: with QLabel's automatic format, a name like "<b>x</b>" could be
    // rendered as markup instead of shown literally.
    question->setTextFormat(Qt::PlainText);
    auto *hint =
        new QLabel(text(context, kind == Kind::space ? "plantrail.screen.archiveSpaceHint"
                                                     : "plantrail.screen.archiveProjectHint"),
                   this);
    hint->setWordWrap(true);
    plantrail_ui::setMuted(hint);
    fields()->addWidget(question);
    fields()->addWidget(hint);
}

QCoro::Task<bool> PlantrailDeleteEntityDialog::submit()
{
    if (_kind == Kind::space)
        return _viewModel.deleteSpace(_entityId);
    return _viewModel.deleteProject(_entityId, _spaceId);
}

namespace plantrail_dialogs {

namespace {

// The coroutine copies two pointers into its frame, so the callers' by-value maps and strings may
// die once they return; the dialog has taken its own copies by then.
QCoro::Task<> openDialog(QWidget *anchor, QDialog *dialog)
{
    co_await DialogHost::openAndWait(anchor, dialog, true);
}

} // namespace

QCoro::Task<> editSpace(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                        PlantrailMap space)
{
    // A blank id yields a task that is already finished, so the caller can await it like the
    // normal one. The lambda captures nothing, hence its coroutine does not depend on the
    // temporary closure.
    if (space.trimmedId().isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return openDialog(anchor, new PlantrailEditEntityDialog(Kind::space, viewModel, context, space,
                                                            space.trimmedId()));
}

QCoro::Task<> deleteSpace(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                          PlantrailMap space)
{
    if (space.trimmedId().isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return openDialog(anchor, new PlantrailDeleteEntityDialog(Kind::space, viewModel, context,
                                                              space, space.trimmedId()));
}

QCoro::Task<> editProject(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                          PlantrailMap project, QString spaceId)
{
    // Both ids are required, as the view model call for a project takes both. The space id is
    // passed on untrimmed because the dialog trims it.
    if (project.trimmedId().isEmpty() || spaceId.trimmed().isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return openDialog(
        anchor, new PlantrailEditEntityDialog(Kind::project, viewModel, context, project, spaceId));
}

QCoro::Task<> deleteProject(QWidget *anchor, PlantrailViewModel &viewModel, EngineContext &context,
                            PlantrailMap project, QString spaceId)
{
    if (project.trimmedId().isEmpty() || spaceId.trimmed().isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return openDialog(anchor, new PlantrailDeleteEntityDialog(Kind::project, viewModel, context,
                                                              project, spaceId));
}

} // namespace plantrail_dialogs
} // namespace palvero
