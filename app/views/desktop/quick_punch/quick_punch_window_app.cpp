/*
 * Runs the small punch window of a secondary engine: a form for project, task, description and
 * billable flag, with one button that clocks in or out. JSON arguments, handed in at construction,
 * read from the window plug-in or pushed by a method call, pass through _applyArgsString(), which
 * sets environment and token and then boots the view model. Change notices from the two view
 * models first prefill the form from a running entry, then redraw it in sync(). The selections
 * live in optional members, not in the widgets, so the choice handlers change a member and call
 * sync().
 */
#include "views/desktop/quick_punch/quick_punch_window_app.h"

#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_fade.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/timetracking/quick_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "views/common/activity_scope.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtGui/QTextDocument>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>
#include <typeinfo>

namespace palvero {

namespace {

constexpr int kPageMargin = 16;
constexpr int kTitleSize = 18;
constexpr int kSmallSpinner = 14;
constexpr int kDescriptionMinLines = 2;
constexpr int kDescriptionMaxLines = 4;

// A type of its own, so the type name that logWithStack() writes tells a missing plug-in from
// other runtime errors.
class MissingPlugin final : public std::runtime_error {
public:
    MissingPlugin() : std::runtime_error("multi-window plug-in not registered for this engine") {}
};

std::optional<QString> entryText(const Json &entry, const char *key)
{
    return mervane_shared::readNonBlankText(mervane_shared::field(entry, key));
}

// Writes two error entries: the message appended to the given line, then the dynamic type, which
// typeid yields because the exception is polymorphic and taken by reference.
void logWithStack(SessionLog &log, const QString &line, const std::exception &error)
{
    log.error(line + QString::fromUtf8(error.what()));
    // C++ exceptions carry no stack; the type is what there is.
    log.error(QStringLiteral("Stack trace unavailable (") + QString::fromUtf8(typeid(error).name())
              + QLatin1Char(')'));
}

bool containsProject(const QList<ProjectInfo> &projects, const QString &id)
{
    for (const ProjectInfo &project : projects)
        if (project.id == id)
            return true;
    return false;
}

bool containsTask(const QList<TaskInfo> &tasks, const QString &id)
{
    for (const TaskInfo &task : tasks)
        if (task.id == id)
            return true;
    return false;
}

// The theme's input rule sets a minimum height, which wins over the widget's own; the field's
// height of two to four lines goes into the same style sheet instead (content box, padding aside).
QString descriptionHeights(QPlainTextEdit &editor)
{
    // With a line spacing of 17 and a document margin of 4, margins is 8, so the field ranges from
    // 2 * 17 + 8 = 42 to 4 * 17 + 8 = 76 pixels. The font is measured at the moment of the call,
    // so a later font change counts only when applyTheme() next rebuilds the style sheet.
    const int line = editor.fontMetrics().lineSpacing();
    const int margins = 2 * qRound(editor.document()->documentMargin());
    return QStringLiteral("\n#quickPunchDescription { min-height: %1px; max-height: %2px; }")
        .arg(kDescriptionMinLines * line + margins)
        .arg(kDescriptionMaxLines * line + margins);
}

QLabel *punchFieldLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Qt does not re-evaluate property selectors by itself when a property changes, so it is set
    // here, before applyTheme() installs the style sheet.
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

} // namespace

QuickPunchWindowApp::QuickPunchWindowApp(EngineContext &context, QString initialArgsJson, QWidget *parent,
                                         std::chrono::milliseconds pluginRetryDelay)
    : QWidget(parent), _context(context), _initialArgsJson(std::move(initialArgsJson)),
      _pluginRetryDelay(pluginRetryDelay)
{
    setObjectName(QStringLiteral("QuickPunchWindowApp"));
    // Dates and numbers in US English, whatever the engine's language.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The page comes first, since start() leads to sync(), which writes to the widgets without
    // null checks. Outside an ActivityScope there are no view models to connect to, and event()
    // starts the window later.
    buildPage();
    if (ActivityScope::of(this))
        start();
}

QuickPunchWindowApp::~QuickPunchWindowApp()
{
    // The base class drops its connections only after this class's members are gone, so a notice
    // arriving in between would run a lambda on destroyed state. The pointer is null if the window
    // never started.
    if (_punch)
        disconnect(_punch, nullptr, this, nullptr);
    if (_quickPunch)
        disconnect(_quickPunch, nullptr, this, nullptr);
}

bool QuickPunchWindowApp::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window built outside a scope starts on the parent change that puts it into one. The
    // isStarted() check keeps a further move from connecting everything twice.
    if (event->type() == QEvent::ParentChange && !isStarted() && ActivityScope::of(this))
        start();
    return handled;
}

QString QuickPunchWindowApp::text(const char *key) const
{
    return _context.moduleText(QString::fromLatin1(key));
}

void QuickPunchWindowApp::buildPage()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("quickPunchTitle"));
    QFont titleFont = _title->font();
    titleFont.setPixelSize(kTitleSize);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    page->addWidget(_title);

    // The list order is the order on the page: not-ready notice, error, running notice. Pointers
    // to the members let one loop fill all three.
    for (QLabel **label : {&_notReady, &_error, &_running}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        page->addWidget(*label);
    }
    _notReady->setObjectName(QStringLiteral("quickPunchNotReady"));
    _error->setObjectName(QStringLiteral("quickPunchError"));
    _running->setObjectName(QStringLiteral("quickPunchRunning"));
    QFont bold = _running->font();
    bold.setBold(true);
    _running->setFont(bold);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("quickPunchScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() further down gives it to the scroll area, which then
    // owns it.
    _form = new QWidget;
    _form->setObjectName(QStringLiteral("quickPunchForm"));
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 4, 0, 4);
    form->setSpacing(4);

    _projectLabel = punchFieldLabel(QStringLiteral("quickPunchProjectLabel"), _form);
    form->addWidget(_projectLabel);
    _project = new QComboBox(_form);
    _project->setObjectName(QStringLiteral("quickPunchProject"));
    form->addWidget(_project);

    _taskLabel = punchFieldLabel(QStringLiteral("quickPunchTaskLabel"), _form);
    form->addWidget(_taskLabel);
    auto *taskRow = new QHBoxLayout;
    _task = new QComboBox(_form);
    _task->setObjectName(QStringLiteral("quickPunchTask"));
    taskRow->addWidget(_task, 1);
    _taskSpinner = new Spinner(_form, kSmallSpinner);
    _taskSpinner->setObjectName(QStringLiteral("quickPunchTaskSpinner"));
    taskRow->addWidget(_taskSpinner);
    form->addLayout(taskRow);

    _descriptionLabel = punchFieldLabel(QStringLiteral("quickPunchDescriptionLabel"), _form);
    form->addWidget(_descriptionLabel);
    _descriptionEditor = new QPlainTextEdit(_form);
    // Tab moves on to the next field instead of typing a tab character into the notes.
    _descriptionEditor->setTabChangesFocus(true);
    _descriptionEditor->setObjectName(QStringLiteral("quickPunchDescription"));
    form->addWidget(_descriptionEditor);

    _billableBox = new QCheckBox(_form);
    _billableBox->setObjectName(QStringLiteral("quickPunchBillable"));
    form->addWidget(_billableBox);

    _projectsLoading = new QWidget(_form);
    _projectsLoading->setObjectName(QStringLiteral("quickPunchProjectsLoading"));
    auto *loadingRow = new QHBoxLayout(_projectsLoading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new Spinner(_projectsLoading, kSmallSpinner));
    _projectsLoadingText = new QLabel(_projectsLoading);
    loadingRow->addWidget(_projectsLoadingText, 1);
    form->addWidget(_projectsLoading);
    form->addStretch(1);
    _scroll->setWidget(_form);
    page->addWidget(_scroll, 1);

    auto *buttons = new QHBoxLayout;
    _close = new QPushButton(this);
    _close->setObjectName(QStringLiteral("quickPunchClose"));
    _punchButton = new QPushButton(this);
    _punchButton->setObjectName(QStringLiteral("quickPunchPunch"));
    // Equal widths whatever the labels.
    for (QPushButton *button : {_close, _punchButton}) {
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    page->addLayout(buttons);

    // activated fires on a user's choice and not when sync() sets the index from code, so
    // refilling a box does not count as choosing.
    connect(_project, &QComboBox::activated, this, &QuickPunchWindowApp::onProjectChosen);
    connect(_task, &QComboBox::activated, this, &QuickPunchWindowApp::onTaskChosen);
    // The member follows the editor, also when the prefill calls setPlainText(), and _punchNow()
    // reads the member rather than the widget.
    connect(_descriptionEditor, &QPlainTextEdit::textChanged, this,
            [this] { _description = _descriptionEditor->toPlainText(); });
    connect(_billableBox, &QCheckBox::toggled, this, [this](bool checked) { _billable = checked; });
    connect(_close, &QPushButton::clicked, this, &QuickPunchWindowApp::_closeWindow);
    connect(_punchButton, &QPushButton::clicked, this, [this] {
        fireAndForget(_punchNow(), _context.log(), QStringLiteral("QuickPunchWindow: punch failed"));
    });
}

void QuickPunchWindowApp::start()
{
    ActivityScope *scope = ActivityScope::of(this);
    _punch = &scope->punchViewModel();
    _quickPunch = &scope->quickPunchViewModel();
    connect(_punch, &ChangeNotifier::changed, this, [this] {
        // Priming runs before the redraw, so a newly running entry already has its pending ids and
        // billable flag when the form is drawn.
        _primePrefillFromRunningEntry();
        sync();
    });
    connect(_quickPunch, &ChangeNotifier::changed, this, [this] {
        // A pending project or task that was not listed before can become the selection here, once
        // the view model reports its new lists.
        _applyPendingPrefillIfPossible();
        sync();
    });
    connect(&_context.settings().isDarkModeNotifier, &ChangeNotifier::changed, this, &QuickPunchWindowApp::sync);
    sync();

    QPointer<QuickPunchWindowApp> self(this);
    // After the first frame, as the window's own plug-in side may still be coming up.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->_initWindow(), self->_context.log(), QStringLiteral("QuickPunchWindow: initWindow"));
    });
    // These arguments are applied at once, while _initWindow() waits for the event loop and later
    // applies the plug-in's own through the same function. The log gets the length alone, as the
    // text carries the session token.
    if (!_initialArgsJson.trimmed().isEmpty()) {
        _context.log().info(QStringLiteral("QuickPunchWindow: applying initialArgsJson (len=")
                            + QString::number(_initialArgsJson.size()) + QLatin1Char(')'));
        _applyArgsString(_initialArgsJson);
    }
}

// Looks the plug-in up until it is there, waiting _pluginRetryDelay between tries. With a limit of
// 3 there would be three lookups and two waits, and the third miss throws at once. A caller that
// gets a result therefore never gets null.
QCoro::Task<engine::MultiWindow *> QuickPunchWindowApp::_retryIfMissingPlugin(QString label)
{
    Mounted self(this);
    for (int attempt = 1;; ++attempt) {
        if (auto *windows = enginePlugin<engine::MultiWindow>(_context))
            co_return windows;
        if (attempt >= kPluginAttempts)
            throw MissingPlugin();
        // One warning covers the whole run of retries.
        if (attempt == 1)
            _context.log().warn(QStringLiteral("QuickPunchWindow: ") + label
                                + QStringLiteral(" missing plugin; retrying..."));
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(_pluginRetryDelay);
        co_await wait;
        // The widget can be destroyed during the wait, and no member may be touched then. Throwing
        // leaves the caller without a pointer to use; _initWindow() and _bringToFront() both catch
        // it.
        if (!self)
            throw std::runtime_error("quick-punch window gone");
    }
}

QCoro::Task<> QuickPunchWindowApp::_initWindow()
{
    Mounted self(this);
    try {
        auto lookingUp = _retryIfMissingPlugin(QStringLiteral("getCurrentWindow"));
        engine::MultiWindow *windows = co_await lookingUp;
        if (!self)
            co_return;
        // A call may come after the window is gone, so the handler holds a guarded pointer instead
        // of this and then answers with an empty value.
        QPointer<QuickPunchWindowApp> guard(this);
        windows->setMethodHandler([guard](const QString &method, const QVariant &arguments) -> QVariant {
            if (!guard)
                return {};
            if (method == QLatin1String("updateContext")) {
                // An argument that is not a string is dropped and gets the same empty answer.
                if (arguments.typeId() == QMetaType::QString)
                    guard->_applyArgsString(arguments.toString());
                return {};
            }
            if (method == QLatin1String("bringToFront"))
                fireAndForget(guard->_bringToFront(), guard->_context.log(),
                              QStringLiteral("QuickPunchWindow: bringToFront"));
            return {};
        });
        // Read after the handler is set, so an update sent from here on is received as well.
        _applyArgsString(windows->currentWindowArguments());
    } catch (const std::exception &error) {
        // The failure may be the window's own end, in which case no member can be used to report
        // it.
        if (!self)
            co_return;
        logWithStack(_context.log(), QStringLiteral("QuickPunchWindow: initWindow failed: "), error);
        setWindowError(text("quickPunch.initFailed"));
    }
}

// Takes in one set of arguments, at start or on updateContext. Blank text and JSON that is not an
// object leave the present state alone, and broken JSON is logged without changing it. An object
// that fails isValid() does replace the arguments, which disables the form.
void QuickPunchWindowApp::_applyArgsString(const QString &argsText)
{
    if (argsText.trimmed().isEmpty())
        return;
    try {
        const Json decoded = mervane_shared::parseJson(argsText);
        // The failure names no part of the text: it carries the token.
        if (decoded.is_discarded())
            throw std::runtime_error("argument text is not valid JSON");
        if (!decoded.is_object())
            return;
        const QuickPunchWindowArgs args = QuickPunchWindowArgs::fromJson(decoded, _context.settings().isDarkMode());
        if (args.isValid()) {
            // The environment first: nothing may reach a backend of the wrong environment.
            if (args.isProd)
                _context.settings().isProdNotifier.setValue(*args.isProd);
            _context.setSessionToken(args.token);
            // Set before setWindowError(), whose sync() reads both the validity and the dark mode
            // from _arguments.
            _arguments = args;
            setWindowError(std::nullopt);
            // Started last, when environment, token and arguments are in place for its requests.
            fireAndForget(_bootstrap(args), _context.log(), QStringLiteral("QuickPunchWindow: bootstrap"));
        } else {
            // Kept although invalid: sync() then shows the not-ready notice and disables form and
            // punch button, and _punchNow() returns early.
            _arguments = args;
            setWindowError(text("quickPunch.invalidContext"));
        }
    } catch (const std::exception &error) {
        logWithStack(_context.log(), QStringLiteral("QuickPunchWindow: failed to apply args: "), error);
    }
}

// Takes args by value, since the caller's object is gone once _applyArgsString() returns, while
// this may still be waiting.
QCoro::Task<> QuickPunchWindowApp::_bootstrap(QuickPunchWindowArgs args)
{
    if (!_quickPunch)
        co_return;
    Mounted self(this);
    auto booting = _quickPunch->bootstrap(args.companyId, args.userId);
    co_await booting;
    if (!self)
        co_return;
    // A running entry may be known by now, so priming is tried here too; for an entry already
    // primed it does nothing.
    _primePrefillFromRunningEntry();
    sync();
}

void QuickPunchWindowApp::_primePrefillFromRunningEntry()
{
    if (!_punch || !_punch->runningEntry())
        return;
    const Json &entry = *_punch->runningEntry();
    const std::optional<QString> id = entryText(entry, "id");
    // Each new entry id is primed once. Later notices about the same entry stop here, so they do
    // not overwrite a description typed or a box ticked since.
    if (!id || id == _primedEntryId)
        return;
    // Noted before sync() and the prefill, as loading tasks can bring further notices back into
    // this function.
    _primedEntryId = id;
    // Kept as pending rather than selected, because the project and task lists may not be loaded
    // yet.
    _pendingProjectId = entryText(entry, "company_project_id");
    _pendingTaskId = entryText(entry, "company_task_id");
    // A missing value, or anything other than a JSON true, counts as not billable.
    _billable = mervane_shared::field(entry, "billable") == Json(true);
    if (const std::optional<QString> description = mervane_shared::readText(mervane_shared::field(entry, "description")))
        _descriptionEditor->setPlainText(*description);
    sync();
    _applyPendingPrefillIfPossible();
}

void QuickPunchWindowApp::_applyPendingPrefillIfPossible()
{
    if (!_arguments || !_arguments->isValid() || !_quickPunch)
        return;
    // The pending project becomes the selection once it is listed. It is set before loadTasks(),
    // so a notice that arrives during the load finds a selection and does not start the load
    // again.
    if (!_selectedProjectId && _pendingProjectId && containsProject(_quickPunch->projects(), *_pendingProjectId)) {
        _selectedProjectId = _pendingProjectId;
        sync();
        fireAndForget(_quickPunch->loadTasks(_arguments->companyId, *_selectedProjectId), _context.log(),
                      QStringLiteral("QuickPunchWindow: loading tasks"));
    }
    // The task may need a later pass: project P is selected on one notice, and its task T on a
    // following one, when tasksForProject(P) lists T.
    if (!_selectedTaskId && _pendingTaskId && _selectedProjectId
        && containsTask(_quickPunch->tasksForProject(*_selectedProjectId), *_pendingTaskId)) {
        _selectedTaskId = _pendingTaskId;
        sync();
    }
}

void QuickPunchWindowApp::onProjectChosen(int index)
{
    // The first row stands for no project and carries an empty string, which becomes an empty
    // optional below.
    const QString id = _project->itemData(index).toString();
    _selectedProjectId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    // A task belongs to its project, so it cannot stay selected under another one. Choosing the
    // same project again clears it too, as activated fires even without a change.
    _selectedTaskId.reset();
    sync();
    if (_selectedProjectId && _arguments && _arguments->isValid() && _quickPunch)
        fireAndForget(_quickPunch->loadTasks(_arguments->companyId, *_selectedProjectId), _context.log(),
                      QStringLiteral("QuickPunchWindow: loading tasks"));
}

void QuickPunchWindowApp::onTaskChosen(int index)
{
    const QString id = _task->itemData(index).toString();
    _selectedTaskId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    sync();
}

QCoro::Task<> QuickPunchWindowApp::_punchNow()
{
    if (!_arguments || !_arguments->isValid() || !_punch || !_quickPunch)
        co_return;
    Mounted self(this);
    // Copied, because an updateContext call can replace _arguments while the request is under way.
    const QuickPunchWindowArgs args = *_arguments;
    try {
        // _runningAtLastSync is what the button showed when it was last drawn. If it showed
        // clock-in, an entry that has turned up since does not turn the click into a clock-out.
        if (_runningAtLastSync && _punch->runningEntry()) {
            const Json entry = *_punch->runningEntry();
            TimetrackingClockOut fields;
            fields.entryId = entryText(entry, "id");
            fields.projectId = _selectedProjectId;
            fields.taskId = _selectedTaskId;
            // Every field is sent, so a choice the form could not show yet (projects not loaded,
            // or no longer listed) keeps the entry's own booking instead of clearing it.
            const bool entryPrimed = _primedEntryId && _primedEntryId == fields.entryId;
            // Suppose the entry is booked on P1 and nothing is selected. If P1 is not in the list,
            // P1 is sent again; if it is listed, the empty selection counts as the choice and is
            // sent as it is.
            if (entryPrimed && !_selectedProjectId && _pendingProjectId
                && !containsProject(_quickPunch->projects(), *_pendingProjectId))
                fields.projectId = _pendingProjectId;
            if (entryPrimed && !_selectedTaskId && _pendingTaskId && fields.projectId == _pendingProjectId
                && !containsTask(_quickPunch->tasksForProject(*_pendingProjectId), *_pendingTaskId))
                fields.taskId = _pendingTaskId;
            fields.description = _description;
            fields.billable = _billable;
            fields.updateFields = true;
            auto clocking = _punch->clockOut(args.companyId, args.userId, fields);
            co_await clocking;
        } else {
            auto clocking = _punch->clockIn(_billable, args.companyId, _description, _selectedProjectId,
                                            _selectedTaskId, args.userId);
            co_await clocking;
        }
    } catch (const std::exception &error) {
        // After a failure the window stays open with the message, so the input is still there for
        // another try.
        if (self)
            setWindowError(QString::fromUtf8(error.what()));
        co_return;
    }
    if (self)
        _closeWindow();
}

// Asks the plug-in to hide the window rather than deleting the widget, so the form and the method
// handler remain for the next bringToFront. Without the plug-in it does nothing.
void QuickPunchWindowApp::_closeWindow()
{
    if (auto *windows = enginePlugin<engine::MultiWindow>(_context))
        windows->hideWindow(windows->currentWindowId());
}

QCoro::Task<> QuickPunchWindowApp::_bringToFront()
{
    Mounted self(this);
    try {
        auto lookingUp = _retryIfMissingPlugin(QStringLiteral("getCurrentWindow(bringToFront)"));
        engine::MultiWindow *windows = co_await lookingUp;
        if (self)
            windows->showWindow(windows->currentWindowId());
    } catch (const std::exception &) { // a window that cannot come forward stays where it is
    }
}

// An empty optional clears the message, after which sync() falls back to the view model's error
// text.
void QuickPunchWindowApp::setWindowError(std::optional<QString> error)
{
    _windowError = std::move(error);
    sync();
}

void QuickPunchWindowApp::applyTheme()
{
    const AppTheme &theme = _context.theme();
    // Once arguments have arrived, their dark mode decides; until then the engine's own setting
    // does.
    const bool dark = _arguments ? _arguments->darkMode : _context.settings().isDarkMode();
    // An empty _themeDark equals neither true nor false, so the first call goes through. Later
    // calls with an unchanged mode stop here, which matters because each sync() comes this way.
    if (_themeDark == dark)
        return;
    // The first theme is the window's own; a later switch animates.
    if (_themeDark)
        fadeFromCurrentLook(this, kThemeFade);
    _themeDark = dark;
    const ThemeData &data = dark ? theme.darkTheme() : theme.lightTheme();
    // The application's style is the main window's; this window carries its own.
    setPalette(data.palette());
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The window's rule matches by the object name given in the constructor, so renaming the
    // object would lose the background.
    setStyleSheet(data.styleSheet()
                  + QStringLiteral("\n#QuickPunchWindowApp { background-color: %1; }").arg(data.pageBackground.name())
                  + descriptionHeights(*_descriptionEditor));
    _title->setStyleSheet(QStringLiteral("color: %1;").arg(data.bodyText.name()));
    const QString error = QStringLiteral("color: %1;").arg(data.colors.error.name());
    _notReady->setStyleSheet(error);
    _error->setStyleSheet(error);
    _running->setStyleSheet(QStringLiteral("color: %1;").arg(data.colors.primary.name()));
}

// Redraws the whole window from the members and view models and can be called at any time after
// buildPage(). Missing view models or arguments count as not valid, not busy and not running.
void QuickPunchWindowApp::sync()
{
    // First, because the punch button's icon colour further down depends on _themeDark.
    applyTheme();
    const bool valid = _arguments && _arguments->isValid();
    const bool busy = _punch && _punch->busy();
    const bool loadingProjects = _quickPunch && _quickPunch->loadingProjects();
    const bool running = _punch && _punch->runningEntry().has_value();
    _runningAtLastSync = running;

    _title->setText(text("quickPunch.title"));
    _notReady->setText(text("quickPunch.notReady"));
    _notReady->setVisible(!valid);
    // The window's own error takes precedence; the view model's text shows only when there is
    // none.
    std::optional<QString> error = _windowError;
    if (!error && _quickPunch)
        error = _quickPunch->errorText();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    _running->setText(text("quickPunch.running"));
    _running->setVisible(running);

    // The form is locked while projects load, but the punch button is not, so a punch can be sent
    // before the lists are there.
    _form->setEnabled(valid && !busy && !loadingProjects);
    _projectLabel->setText(text("quickPunch.project"));
    _taskLabel->setText(text("quickPunch.task"));
    _descriptionLabel->setText(text("quickPunch.description"));
    _billableBox->setText(text("quickPunch.billable"));
    _projectsLoadingText->setText(text("quickPunch.loadingProjects"));
    _projectsLoading->setVisible(loadingProjects);

    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // steps from being signalled as changes.
        const QSignalBlocker blockProject(_project);
        _project->clear();
        _project->addItem(text("quickPunch.noProject"), QString());
        int current = 0;
        if (_quickPunch)
            for (const ProjectInfo &project : _quickPunch->projects()) {
                _project->addItem(project.name, project.id);
                // The row just added is the last one: with the "no project" row and two projects,
                // the second project gives count 3 and index 2. Without a match, index 0 stays
                // current.
                if (_selectedProjectId == project.id)
                    current = _project->count() - 1;
            }
        _project->setCurrentIndex(current);
    }
    {
        const QSignalBlocker blockTask(_task);
        _task->clear();
        _task->addItem(text("quickPunch.noTask"), QString());
        int current = 0;
        // Without a project the box holds just its "no task" row and is disabled below.
        if (_quickPunch && _selectedProjectId)
            for (const TaskInfo &task : _quickPunch->tasksForProject(*_selectedProjectId)) {
                _task->addItem(task.name, task.id);
                if (_selectedTaskId == task.id)
                    current = _task->count() - 1;
            }
        _task->setCurrentIndex(current);
        _task->setEnabled(_selectedProjectId.has_value());
    }
    // Shown for the selected project's load alone, not for a load of some other project's tasks.
    _taskSpinner->setVisible(_quickPunch && _selectedProjectId && _quickPunch->loadingTasks(*_selectedProjectId));
    {
        const QSignalBlocker blockBillable(_billableBox);
        _billableBox->setChecked(_billable);
    }

    _close->setText(text("quickPunch.close"));
    _close->setEnabled(!busy);
    _punchButton->setText(running ? text("quickPunch.clockOut") : text("quickPunch.clockIn"));
    const AppTheme &theme = _context.theme();
    const QColor onPrimary = (_themeDark.value_or(false) ? theme.darkTheme() : theme.lightTheme()).colors.onPrimary;
    _punchButton->setIcon(lineIcon(running ? LineIcon::stop : LineIcon::play, onPrimary));
    // A running request disables the button, so a second click cannot send the same punch again.
    _punchButton->setEnabled(valid && !busy);
}

} // namespace palvero
