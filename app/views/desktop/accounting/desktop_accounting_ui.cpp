/*
 * Answers the accounting view models' requests for questions, date and colour picks, file access,
 * progress dialogs and pushed pages with desktop widgets. Most requests first check that the
 * anchor widget still exists, then open a dialog, await it and turn its outcome into a plain
 * value, where false or an empty optional means that nothing was chosen. Both choice questions end
 * in askChoice, which maps dialog results back to indexes. Saving and opening files go through the
 * engine context instead of the anchor. Progress dialogs are kept by handle between showProgress
 * and closeProgress, and the destructor finishes those still open.
 */
#include "views/desktop/accounting/desktop_accounting_ui.h"

#include "global/engine_context.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_icon.h"
#include "toolkit/navigator.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/save_bytes_to_user_location.h"
#include "engine/plugin_registrar.h"
#include "toolkit/dialog_host.h"
#include "views/desktop/accounting/templates/color_palette_dialog.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

namespace palvero {

namespace {

// A question with one button per choice; the dialog's result is the chosen index + 1.
class AccountingChoiceDialog final : public QDialog {
public:
    // The last entry of choices is the main action: it alone is the default button, reacts to
    // Enter and is not flat, so callers must put the preferred choice at the end.
    AccountingChoiceDialog(const QString &title, const QString &message, const QStringList &choices,
                           std::optional<AccountingUi::ChoiceIcon> mainIcon)
    {
        setObjectName(QStringLiteral("choiceDialog"));
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        auto *heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("choiceDialogTitle"));
        heading->setProperty("styleRole", QStringLiteral("titleLarge"));
        layout->addWidget(heading);
        auto *text = new QLabel(message);
        text->setObjectName(QStringLiteral("choiceDialogMessage"));
        text->setWordWrap(true);
        text->setMinimumWidth(280);
        text->setMaximumWidth(420);
        layout->addWidget(text);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        for (int i = 0; i < choices.size(); ++i) {
            auto *button = new QPushButton(choices.at(i));
            button->setObjectName(QStringLiteral("choiceButton_%1").arg(i));
            // With three choices this is true for i == 2 only; with a single choice that button is
            // the main one.
            const bool main = i == choices.size() - 1;
            button->setDefault(main);
            button->setAutoDefault(main);
            button->setFlat(!main);
            if (main && mainIcon) {
                button->setIcon(lineIcon(LineIcon::save, themeColorsOf(button).onPrimary));
                button->setIconSize(QSize(18, 18));
            }
            // The shift by one keeps 0 free, because QDialog uses 0 as its Rejected result when
            // the user presses Escape or closes the window. The first button therefore ends with
            // 1.
            connect(button, &QPushButton::clicked, this, [this, i] { done(i + 1); });
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
    }
};

// The flag tells a file that could not be opened from an empty one, since bytes is empty in both
// cases.
struct AccountingPickedRead {
    bool readable = false;
    QByteArray bytes;
};

// Runs on a thread pool thread, so it works only on its path and local values and must not touch
// widgets or members.
AccountingPickedRead readAccountingPickedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {true, file.readAll()};
}

} // namespace

DesktopAccountingUi::DesktopAccountingUi(EngineContext &context, QWidget *anchor) : _context(context), _anchor(anchor) {}

DesktopAccountingUi::~DesktopAccountingUi()
{
    // An entry turns null when its dialog has already been destroyed, hence the test before
    // finish().
    for (const QPointer<ProgressDialog> &dialog : std::as_const(_progress)) {
        if (dialog)
            dialog->finish();
    }
}

QCoro::Task<bool> DesktopAccountingUi::confirm(QString title, QString message, QString confirmText, QString cancelText)
{
    if (!_anchor)
        co_return false;
    auto asking = ConfirmDialog::ask(_anchor, title, message, confirmText, cancelText);
    co_return co_await asking;
}

QCoro::Task<bool> DesktopAccountingUi::confirmRemoval(QString title, QString message, QString confirmText,
                                                      QString cancelText)
{
    if (!_anchor)
        co_return false;
    auto asking = ConfirmDialog::ask(_anchor, title, message, confirmText, cancelText, LineIcon::deleteBin);
    co_return co_await asking;
}

AccountingUi::ProgressHandle DesktopAccountingUi::showProgress(QString message)
{
    // Counting up before use makes the first handle 1, so 0 is not the handle of a dialog. Without
    // an anchor a handle is still returned, and closing it later finds no entry and does nothing.
    const ProgressHandle handle = ++_nextHandle;
    if (_anchor)
        _progress.insert(handle, ProgressDialog::showOver(_anchor, message));
    return handle;
}

void DesktopAccountingUi::closeProgress(ProgressHandle handle)
{
    // take() removes the entry and gives a null pointer for an unknown handle, so closing the same
    // handle twice has no further effect.
    const QPointer<ProgressDialog> dialog = _progress.take(handle);
    if (dialog)
        dialog->finish();
}

void DesktopAccountingUi::snack(QString text)
{
    if (_anchor)
        showSnack(_anchor, text);
}

QCoro::Task<std::optional<QDate>> DesktopAccountingUi::pickDate(QDate initial)
{
    if (!_anchor)
        co_return std::nullopt;
    // Any day the calendar can show; without a day it opens on today.
    const QDate first(1900, 1, 1);
    const QDate last(9999, 12, 31);
    const QString confirm = _context.moduleText(QStringLiteral("accounting.ui.ok"));
    const QString cancel = _context.moduleText(QStringLiteral("accounting.ui.cancel"));
    auto picking = DatePickerDialog::pick(_anchor, initial.isValid() ? initial : QDate::currentDate(), first, last,
                                          confirm, cancel);
    co_return co_await picking;
}

QCoro::Task<std::optional<QString>> DesktopAccountingUi::saveFile(QByteArray bytes, QString suggestedName,
                                                                  QList<engine::FileTypeGroup> typeGroups)
{
    auto saving = saveBytesToUserLocation(_context, std::move(bytes), std::move(suggestedName), std::move(typeGroups));
    co_return co_await saving;
}

QCoro::Task<std::optional<QVariant>> DesktopAccountingUi::push(PageFactory page)
{
    Navigator *navigator = nullptr;
    // The search starts at the anchor's parent and climbs, so the nearest enclosing Navigator
    // receives the page; the anchor itself is not considered.
    for (QWidget *w = _anchor ? _anchor->parentWidget() : nullptr; w && !navigator; w = w->parentWidget())
        navigator = qobject_cast<Navigator *>(w);
    if (!navigator)
        co_return std::nullopt;
    // The factory runs only once a navigator is found, so no page is built that nobody would take.
    auto pushing = navigator->push(page());
    co_return co_await pushing;
}

QCoro::Task<std::optional<int>> DesktopAccountingUi::choose(QString title, QString message, QStringList choices)
{
    // This is no coroutine itself: it hands back askChoice's task, whose frame owns the moved
    // strings while the dialog is open.
    return askChoice(std::move(title), std::move(message), std::move(choices), std::nullopt);
}

QCoro::Task<std::optional<int>> DesktopAccountingUi::chooseWithMainIcon(QString title, QString message,
                                                                        QStringList choices, ChoiceIcon mainIcon)
{
    return askChoice(std::move(title), std::move(message), std::move(choices), mainIcon);
}

QCoro::Task<std::optional<int>> DesktopAccountingUi::askChoice(QString title, QString message, QStringList choices,
                                                               std::optional<ChoiceIcon> mainIcon)
{
    if (!_anchor)
        co_return std::nullopt;
    auto *dialog = new AccountingChoiceDialog(title, message, choices, mainIcon);
    auto answering = DialogHost::openAndWait(_anchor, dialog, true);
    const int result = co_await answering;
    // Only 1 to choices.size() are button results. With three choices, 2 becomes index 1, while 0
    // from a dismissed dialog becomes an empty optional.
    if (result < 1 || result > choices.size())
        co_return std::nullopt;
    co_return result - 1;
}

QCoro::Task<std::optional<AccountingUi::PickedFile>>
DesktopAccountingUi::openFile(QList<engine::FileTypeGroup> typeGroups)
{
    auto *registrar = _context.registrar();
    // A missing registrar and a missing plugin both leave dialogs null and end in the exception
    // below, which keeps this failure apart from a cancelled dialog.
    auto *dialogs = registrar ? registrar->plugin<engine::FileDialogs>(engine::FileDialogs::pluginName()) : nullptr;
    if (!dialogs)
        throw std::runtime_error("No file dialog is available");
    engine::OpenFileRequest request;
    request.acceptedTypeGroups = std::move(typeGroups);
    auto asking = dialogs->getOpenPath(std::move(request));
    const std::optional<QString> path = co_await asking;
    // No path and an empty path both count as cancelling.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // Reading happens off the UI thread so that a large file does not freeze the window. The path
    // is copied into the call, and the coroutine continues when the future finishes.
    QFuture<AccountingPickedRead> reading = QtConcurrent::run(readAccountingPickedFile, *path);
    const AccountingPickedRead file = co_await reading;
    const QString name = QFileInfo(*path).fileName();
    // An unreadable file throws, with only its name in the message; an empty file is returned
    // normally with no bytes.
    if (!file.readable)
        throw std::runtime_error("Could not read " + name.toStdString());
    co_return PickedFile{name, file.bytes};
}

QCoro::Task<std::optional<QColor>> DesktopAccountingUi::pickColor(std::optional<QColor> current)
{
    if (!_anchor)
        co_return std::nullopt;
    auto *dialog = new ColorPaletteDialog(current);
    // The dialog may be gone by the time the await resumes, so the colour is read through this
    // guard and not through the raw pointer.
    QPointer<ColorPaletteDialog> guard(dialog);
    auto answering = DialogHost::openAndWait(_anchor, dialog, true);
    const int result = co_await answering;
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->picked();
}

} // namespace palvero
