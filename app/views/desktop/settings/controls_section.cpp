/*
 * Lists the hotkey actions of two groups as rows and lets the user record or reset each binding.
 * The rows are built once in the constructor from the action list; `sync()` then fills in their
 * binding and error texts, and runs again on each change signal of the view model. Two maps from
 * action id to label link these steps: `hotKeyRow` fills them and `sync()` walks them. The "Set"
 * button opens a dialog through `openRecorder`, which hands a recorded key to the view model.
 */
#include "views/desktop/settings/controls_section.h"

#include "global/engine_context.h"
#include "services/desktop/keybindings_service.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/settings/controls_settings_view_model.h"
#include "viewmodels/settings/hotkey_labels.h"
#include "views/desktop/settings/palvero_hotkey_recorder.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

namespace {

constexpr int kRecorderWidth = 420;

} // namespace

// Only actions whose group is exactly `General` or `Plugins.Activity` get a row; an action of
// another group doesn't appear.
ControlsSection::ControlsSection(EngineContext &context, ControlsSettingsViewModel &vm, QWidget *parent)
    : QWidget(parent), _context(context), _vm(vm), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("controlsSection"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(8);
    const QList<KeybindingAction> &actions = KeybindingsService::actions();

    _layout->addWidget(heading(context.moduleText(QStringLiteral("settings.controls.general")),
                               QStringLiteral("controlsGeneralHeading"), QFont::Bold));
    // The heading is there even without actions; the flag then brings in a text in place of the
    // rows.
    bool anyGeneral = false;
    for (const KeybindingAction &action : actions) {
        if (action.group == QLatin1String("General")) {
            _layout->addWidget(hotKeyRow(action.id, action.label));
            anyGeneral = true;
        }
    }
    if (!anyGeneral)
        _layout->addWidget(muted(context.moduleText(QStringLiteral("settings.controls.generalEmpty")),
                                 QStringLiteral("controlsGeneralEmpty")));

    _layout->addSpacing(8);
    _layout->addWidget(heading(context.moduleText(QStringLiteral("settings.controls.plugins")),
                               QStringLiteral("controlsPluginsHeading"), QFont::Bold));
    // Collected first, as the sub-heading belongs there only if at least one row follows. The
    // pointers refer to the elements behind `actions`, so that list has to stay unchanged while
    // they are used.
    QList<const KeybindingAction *> activity;
    for (const KeybindingAction &action : actions) {
        if (action.group == QLatin1String("Plugins.Activity"))
            activity.append(&action);
    }
    if (activity.isEmpty()) {
        _layout->addWidget(muted(context.moduleText(QStringLiteral("settings.controls.pluginsEmpty")),
                                 QStringLiteral("controlsPluginsEmpty")));
    } else {
        _layout->addWidget(heading(context.moduleText(QStringLiteral("settings.controls.activity")),
                                   QStringLiteral("controlsActivityHeading"), QFont::DemiBold));
        for (const KeybindingAction *action : std::as_const(activity))
            _layout->addWidget(hotKeyRow(action->id, action->label));
    }
    _layout->addStretch();
    // The rows exist by now, so the first `sync()` finds their labels in the maps; until it runs
    // they show no binding.
    connect(&_vm, &ChangeNotifier::changed, this, &ControlsSection::sync);
    sync();
}

QLabel *ControlsSection::heading(const QString &text, const QString &objectName, int weight)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

QLabel *ControlsSection::muted(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("muted"));
    label->setWordWrap(true);
    return label;
}

// Builds a row with empty binding and error labels and registers both under the action id. Ids
// must differ: a second row with the same id would replace the first one's labels in the maps, and
// those would no longer be updated.
QWidget *ControlsSection::hotKeyRow(const QString &actionId, const QString &title)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("hotKeyRow:") + actionId);
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title, card);
    name->setObjectName(QStringLiteral("hotKeyTitle:") + actionId);
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    name->setWordWrap(true);
    auto *binding = new QLabel(card);
    binding->setObjectName(QStringLiteral("hotKeyLabel:") + actionId);
    auto *error = new QLabel(card);
    error->setObjectName(QStringLiteral("hotKeyError:") + actionId);
    error->setProperty("styleRole", QStringLiteral("muted"));
    error->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(binding);
    texts->addWidget(error);
    auto *set = new QPushButton(_context.moduleText(QStringLiteral("settings.controls.set")), card);
    set->setObjectName(QStringLiteral("hotKeySet:") + actionId);
    set->setDefault(true);
    set->setAutoDefault(false);
    auto *reset = new QPushButton(_context.moduleText(QStringLiteral("settings.controls.reset")), card);
    reset->setObjectName(QStringLiteral("hotKeyReset:") + actionId);
    reset->setFlat(true);
    row->addLayout(texts, 1);
    row->addWidget(set);
    row->addWidget(reset);
    // The id is captured by value, since the reference is only good for this call and the clicks
    // come later.
    connect(set, &QPushButton::clicked, this, [this, actionId] {
        fireAndForget(openRecorder(actionId), _context.log(), QStringLiteral("Recording a hotkey failed"));
    });
    connect(reset, &QPushButton::clicked, this, [this, actionId] {
        fireAndForget(_vm.resetToDefault(actionId), _context.log(), QStringLiteral("Resetting a hotkey failed"));
    });
    _bindingLabels.insert(actionId, binding);
    _errorLabels.insert(actionId, error);
    return card;
}

void ControlsSection::sync()
{
    for (auto it = _bindingLabels.cbegin(); it != _bindingLabels.cend(); ++it)
        it.value()->setText(hotkey_labels::hotKeyLabel(_vm.hotKeyFor(it.key())));
    // No error means an empty, hidden label, so the row takes no extra height for it.
    for (auto it = _errorLabels.cbegin(); it != _errorLabels.cend(); ++it) {
        const std::optional<QString> error = _vm.keybindings().registrationError(it.key());
        it.value()->setText(error.value_or(QString()));
        it.value()->setVisible(error.has_value());
    }
}

// Asks for a key in a dialog, then stores it through the view model. The id is taken by value, so
// it lives in the coroutine's frame through both waits.
QCoro::Task<> ControlsSection::openRecorder(QString actionId)
{
    Mounted self(this);
    engine::HotKey fallback;
    for (const KeybindingAction &action : KeybindingsService::actions()) {
        if (action.id == actionId)
            fallback = action.defaultHotKey;
    }
    // The hint normally names the action's own default. If that has an empty identifier, the
    // current binding is shown instead.
    if (fallback.identifier.isEmpty())
        fallback = _vm.hotKeyFor(actionId);

    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("hotKeyRecorderDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(_context.moduleText(QStringLiteral("settings.recorder.title")), dialog);
    title->setObjectName(QStringLiteral("hotKeyRecorderTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    // Each action names its own default, not one for all.
    auto *hint = new QLabel(
        _context.moduleText(QStringLiteral("settings.recorder.hint")).arg(hotkey_labels::hotKeyLabel(fallback)), dialog);
    hint->setObjectName(QStringLiteral("hotKeyRecorderHint"));
    hint->setProperty("styleRole", QStringLiteral("muted"));
    hint->setWordWrap(true);
    // Shared by this coroutine and the recorder's callback, so the callback has a valid place to
    // write for as long as it exists. It stays empty until a key is recorded, which is how
    // recording is told from cancelling.
    auto recorded = std::make_shared<std::optional<engine::HotKey>>();
    QPointer<QDialog> dialogGuard(dialog);
    auto *recorder = new PalveroHotKeyRecorder(
        _vm.hotKeyFor(actionId),
        [recorded, dialogGuard](const engine::HotKey &hotKey) {
            *recorded = hotKey;
            if (dialogGuard)
                dialogGuard->accept();
        },
        dialog);
    auto *content = new QWidget(dialog);
    // A fixed width gives the wrapping hint a definite line length, whatever the length of its
    // text.
    content->setFixedWidth(kRecorderWidth);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    contentLayout->addWidget(hint);
    contentLayout->addWidget(recorder);
    auto *cancel = new QPushButton(_context.moduleText(QStringLiteral("settings.recorder.cancel")), dialog);
    cancel->setObjectName(QStringLiteral("hotKeyRecorderCancel"));
    cancel->setFlat(true);
    // A push button in a dialog is auto-default otherwise, and Enter could then press Cancel.
    cancel->setAutoDefault(false);
    // Neither Tab nor a click moves the keyboard focus to this button, so the recorder keeps it.
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);
    // The field is the dialog's one input: it opens holding the keyboard.
    recorder->setFocus();

    auto waiting = DialogHost::openAndWait(this, dialog);
    co_await waiting;
    // The section may be gone after the wait, so `self` is tested before any member is used. An
    // empty result means the dialog closed without a recorded key, and the old binding stays.
    if (!self || !*recorded)
        co_return;
    auto storing = _vm.setHotKey(actionId, **recorded);
    co_await storing;
}

} // namespace palvero
