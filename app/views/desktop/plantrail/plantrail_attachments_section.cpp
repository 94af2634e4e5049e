/*
 * Lists a task's attachments and lets the user reload, upload, preview, save and remove them. The
 * view model holds the list, its error and the id of the task they belong to; sync() rebuilds the
 * rows from these and from the section's own marks _uploading, _downloadingIds and _deletingIds.
 * Uploads, downloads and removals set their mark, call sync(), await the work, then clear the mark
 * and sync again, also after an exception. Clicks start coroutines that nobody awaits, so each
 * checks that the section still exists before using it after an await.
 */
#include "views/desktop/plantrail/plantrail_attachments_section.h"

#include "engine/file_dialogs.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/elided_label.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/guess_mime_type.h"
#include "utils/save_bytes_to_user_location.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_attachment_preview.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <stdexcept>

namespace palvero {

namespace {

using namespace plantrail_page;

// Keeps a file that could not be opened apart from one that is empty: both have no bytes, but only
// the first has readable false.
struct ReadFile {
    bool readable = false;
    QByteArray bytes;
};

// Runs on a worker thread, started by pickAndUpload(), so it must not touch widgets or the
// section. It gets everything it needs through the path and reports a failed open in the result
// instead of throwing.
ReadFile readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {true, file.readAll()};
}

// The result steers the row: its glyph, its icon colour and whether preview is enabled. PDF is
// tested first, so an attachment that matched both tests would count as "pdf"; whatever matches
// neither is "file". A missing content type is passed on as an empty string, together with the
// name.
QString kindOf(const PlantrailMap &attachment)
{
    const QString type = attachmentContentType(attachment).value_or(QString());
    const QString name = attachmentFileName(attachment);
    if (isPdf(type, name))
        return QStringLiteral("pdf");
    if (isImage(type, name))
        return QStringLiteral("image");
    return QStringLiteral("file");
}

// The confirmation of a removal: it stays open on a refusal with its own busy state and error.
class RemoveDialog final : public QDialog {
public:
    // Only the cancel button is wired here. The confirm button doesn't close the dialog;
    // confirmDelete() connects it and accepts the dialog once the removal has succeeded.
    RemoveDialog(const QString &title, const QString &fileName, const QString &explanation,
                 const QString &cancelText, const QString &confirmText)
        : _error(new QLabel(this)), _spinner(new Spinner(this, 16)),
          _cancel(new QPushButton(cancelText, this)), _confirm(new QPushButton(confirmText, this))
    {
        setObjectName(QStringLiteral("plantrailRemoveAttachmentDialog"));
        auto *heading = new QLabel(title, this);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        heading->setFont(bold);
        auto *name = new QLabel(fileName, this);
        auto *text = new QLabel(explanation, this);
        text->setWordWrap(true);
        _error->setObjectName(QStringLiteral("removeError"));
        plantrail_ui::setErrorColor(_error);
        _error->hide();
        _spinner->hide();
        _cancel->setObjectName(QStringLiteral("removeCancel"));
        _cancel->setFlat(true);
        _confirm->setObjectName(QStringLiteral("removeConfirm"));
        // Makes Enter trigger the removal.
        _confirm->setDefault(true);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(_cancel);
        buttons->addWidget(_confirm);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(heading);
        layout->addWidget(name);
        layout->addWidget(text);
        layout->addWidget(_error);
        layout->addWidget(_spinner);
        layout->addLayout(buttons);
        connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    QPushButton *confirm() const { return _confirm; }
    void setBusy(bool busy)
    {
        // Disabling both buttons prevents a second request while one is running. Escape still
        // closes the dialog, so the code that awaits the removal has to expect a closed dialog.
        _spinner->setVisible(busy);
        _cancel->setEnabled(!busy);
        _confirm->setEnabled(!busy);
    }
    void setError(const QString &error)
    {
        _error->setText(error);
        // An empty text hides the line, which is how a new attempt clears the previous error.
        _error->setVisible(!error.isEmpty());
    }

private:
    QLabel *_error;
    Spinner *_spinner;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

} // namespace

// Builds the fixed frame once; texts, icons, states and rows are left to sync(), which can
// therefore bring all of them up to date later.
PlantrailAttachmentsSection::PlantrailAttachmentsSection(EngineContext &context,
                                                         PlantrailViewModel &viewModel,
                                                         QString taskId, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _taskId(std::move(taskId)),
      _title(new QLabel(this)), _refresh(new QToolButton(this)), _upload(new QToolButton(this)),
      _spinner(new Spinner(this, 16)), _error(new QLabel(this)), _empty(new QLabel(this)),
      _list(new QWidget(this)), _listLayout(new QVBoxLayout(_list))
{
    setObjectName(QStringLiteral("plantrailAttachmentsSection"));
    _refresh->setObjectName(QStringLiteral("attachmentsRefresh"));
    _upload->setObjectName(QStringLiteral("attachmentsUpload"));
    _error->setObjectName(QStringLiteral("attachmentsError"));
    _empty->setObjectName(QStringLiteral("attachmentsEmpty"));
    _list->setObjectName(QStringLiteral("attachmentsList"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _error->setWordWrap(true);
    _listLayout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_refresh);
    header->addWidget(_upload);
    header->addWidget(_spinner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(_error);
    layout->addWidget(_empty);
    layout->addWidget(_list);

    // The section is the context object of its connections, so Qt drops them with it and the
    // captured this stays valid in the handlers.
    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadTaskAttachments(_taskId, true), _context.log(),
                      QStringLiteral("Plantrail attachments not loaded"));
    });
    connect(_upload, &QToolButton::clicked, this, [this] {
        fireAndForget(pickAndUpload(), _context.log(),
                      QStringLiteral("Plantrail attachment not uploaded"));
    });
    // Gives the widgets their texts and states right away, before the first load has begun.
    sync();
    // Puts the first load off until control returns to the event loop, so the view model isn't
    // called from within this constructor. With the section as context, the timer does nothing if
    // the section is gone by then.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.loadTaskAttachments(_taskId), _context.log(),
                      QStringLiteral("Plantrail attachments not loaded"));
    });
}

void PlantrailAttachmentsSection::setTaskId(const QString &taskId)
{
    if (taskId == _taskId)
        return;
    _taskId = taskId;
    // The view model may still hold the former task's list. Since the ids no longer match, this
    // sync() empties the rows at once instead of showing them under the new task.
    sync();
    // The id is read when the timer fires, not when it is set: after two quick changes from "a" to
    // "b" to "c", both pending calls load "c".
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.loadTaskAttachments(_taskId, true), _context.log(),
                      QStringLiteral("Plantrail attachments not loaded"));
    });
}

void PlantrailAttachmentsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons and text colours are the theme's: a switch of the theme draws them anew.
    if (event->type() == QEvent::PaletteChange)
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(this, &PlantrailAttachmentsSection::sync, Qt::QueuedConnection);
}

// The view model keeps one attachment list with one task id, so its loading flag may concern
// another task. Only a load for this section's task counts as busy here.
bool PlantrailAttachmentsSection::loadingMine() const
{
    return _viewModel.isTaskAttachmentsLoading() && _viewModel.taskAttachmentsTaskId() == _taskId;
}

// Brings the whole section up to date and rebuilds all rows, so it can be called after any change.
// Nothing may keep a pointer to a row or its buttons across this call; lasting state belongs in
// the marks, from which buildRow() restores it.
void PlantrailAttachmentsSection::sync()
{
    // An upload blocks reloading and a second upload. Downloads and removals don't count here:
    // they are shown in their own rows, so several can run side by side.
    const bool busy = loadingMine() || _uploading;
    const ThemeColors colors = themeColorsOf(this);
    _refresh->setIcon(plantrailLineIcon(PlantrailGlyph::refresh, colors.onSurfaceVariant));
    _upload->setIcon(plantrailLineIcon(PlantrailGlyph::attach, colors.onSurfaceVariant));
    _title->setText(_context.moduleText(QStringLiteral("plantrail.files.title")));
    _refresh->setToolTip(_context.moduleText(QStringLiteral("plantrail.reload")));
    _upload->setToolTip(_context.moduleText(QStringLiteral("plantrail.files.add")));
    _refresh->setEnabled(!busy);
    _upload->setEnabled(!busy);
    _spinner->setVisible(busy);
    const QString error = _viewModel.taskAttachmentsError().value_or(QString());
    _error->setText(error);
    // An error made up of blanks is treated as none, so it leaves no empty line.
    _error->setVisible(!error.trimmed().isEmpty());
    plantrail_ui::setErrorColor(_error);

    // Takes the list only if it belongs to this task; otherwise the section shows no rows, never
    // another task's files.
    const PlantrailMaps list = _viewModel.taskAttachmentsTaskId() == _taskId
                                   ? _viewModel.taskAttachments()
                                   : PlantrailMaps();
    _empty->setText(_context.moduleText(QStringLiteral("plantrail.files.empty")));
    // While the list is loading, an empty one isn't yet a finding, so the text waits for the end
    // of the load.
    _empty->setVisible(list.isEmpty() && !loadingMine());
    plantrail_ui::clearLayout(_listLayout);
    for (const PlantrailMap &attachment : list)
        _listLayout->addWidget(buildRow(attachment));
    _list->setVisible(!list.isEmpty());
}

// Builds one row with no state of its own. The handlers capture copies of the id, the name or the
// attachment, because the list that sync() iterates is gone by the time of a click.
QWidget *PlantrailAttachmentsSection::buildRow(const PlantrailMap &attachment)
{
    const QString id = attachment.trimmedId();
    const QString name = attachmentFileName(attachment);
    const QString kind = kindOf(attachment);
    auto *row = new QWidget(_list);
    row->setObjectName(QStringLiteral("attachmentRow"));
    row->setProperty("attachmentId", id);
    row->setProperty("kind", kind);

    const ThemeColors colors = themeColorsOf(this);
    const QColor muted = colors.onSurfaceVariant;
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("attachmentIcon"));
    // PDF takes the theme's error colour, image the primary one, and the rest the muted one. Since
    // the colour is drawn into the pixmap, a change of theme needs a new row.
    const QColor kindColor = kind == QLatin1String("pdf")     ? colors.error
                             : kind == QLatin1String("image") ? colors.primary
                                                              : muted;
    icon->setPixmap(plantrailLineIcon(plantrailKindGlyph(kind), kindColor, 22).pixmap(22, 22));
    icon->setProperty("iconColor", kindColor);

    auto *nameLabel = new ElidedLabel(row);
    nameLabel->setObjectName(QStringLiteral("attachmentName"));
    nameLabel->setFullText(name.isEmpty() ? QStringLiteral("file") : name);
    QFont semi = nameLabel->font();
    semi.setWeight(QFont::DemiBold);
    nameLabel->setFont(semi);
    // The name's width hint is ignored, so a long one is shortened instead of pushing the buttons
    // out of the row.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QStringList meta;
    const qint64 size = sizeOf(attachment);
    // A size of zero or less is left out instead of being shown as a value. With both parts the
    // line reads "size · created", with one part it has no separator, and with none the label is
    // hidden.
    if (size > 0)
        meta << formatSize(size);
    const QString created = attachment.text("created_at").trimmed();
    if (!created.isEmpty())
        meta << created;
    auto *metaLabel = new QLabel(meta.join(QStringLiteral(" · ")), row);
    metaLabel->setObjectName(QStringLiteral("attachmentMeta"));
    plantrail_ui::setMuted(metaLabel);
    metaLabel->setVisible(!meta.isEmpty());
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(nameLabel);
    texts->addWidget(metaLabel);

    auto *preview = new QToolButton(row);
    preview->setObjectName(QStringLiteral("attachmentPreview"));
    preview->setToolTip(_context.moduleText(QStringLiteral("plantrail.files.preview")));
    preview->setIcon(plantrailLineIcon(PlantrailGlyph::preview, muted));
    // Disabled here means that the kind has no preview, not that work is going on, so this button
    // is left out of the spinner loop below.
    preview->setEnabled(kind != QLatin1String("file"));
    connect(preview, &QToolButton::clicked, this, [this, attachment] { openPreview(attachment); });

    auto *download = new QToolButton(row);
    download->setObjectName(QStringLiteral("attachmentDownload"));
    download->setToolTip(QStringLiteral("Download"));
    download->setIcon(plantrailLineIcon(PlantrailGlyph::download, muted));
    // The mark outlives the row: a row rebuilt during a download comes up disabled again, and the
    // loop below turns that into a spinner. The remove button works the same way.
    download->setEnabled(!_downloadingIds.contains(id));
    connect(download, &QToolButton::clicked, this, [this, id] {
        // The class name is needed because the local button called download hides the method of
        // that name.
        fireAndForget(PlantrailAttachmentsSection::download(id), _context.log(),
                      QStringLiteral("Plantrail attachment not downloaded"));
    });

    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("attachmentRemove"));
    remove->setToolTip(_context.moduleText(QStringLiteral("plantrail.files.remove")));
    remove->setIcon(plantrailLineIcon(PlantrailGlyph::remove, muted));
    remove->setEnabled(!_deletingIds.contains(id));
    connect(remove, &QToolButton::clicked, this, [this, id, name] {
        fireAndForget(confirmDelete(id, name), _context.log(),
                      QStringLiteral("Plantrail attachment not removed"));
    });

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    layout->addWidget(preview);
    // A button at work shows a small spinner in its place.
    for (QToolButton *button : {download, remove}) {
        // The enabled state set above serves as the busy sign, so disabling one of these two
        // buttons for another reason would also show a spinner.
        if (!button->isEnabled()) {
            auto *spinner = new Spinner(row, 14);
            spinner->setObjectName(button->objectName() + QStringLiteral("Spinner"));
            button->hide();
            layout->addWidget(spinner, 0, Qt::AlignCenter);
        }
        // A hidden button is added too. It takes no room, and the layout makes sure that it stays
        // in the row's order after its spinner.
        layout->addWidget(button);
    }
    return row;
}

// Asks for a file, reads it on a worker thread, uploads it and reloads the list. Exceptions are
// left to fireAndForget() at the call site, while a refused upload shows a toast. The section
// stays busy from the choice of the file to the end of the reload.
QCoro::Task<> PlantrailAttachmentsSection::pickAndUpload()
{
    if (_uploading)
        co_return;
    auto *registrar = _context.registrar();
    auto *dialogs = registrar ? registrar->plugin<engine::FileDialogs>(
                                    engine::FileDialogs::pluginName())
                              : nullptr;
    // Covers both a missing registrar and a missing plugin. It throws before _uploading is set, so
    // there is no mark to undo.
    if (!dialogs)
        throw std::runtime_error("No file dialog is available");
    Mounted mounted(this);
    engine::OpenFileRequest request;
    auto asking = dialogs->getOpenPath(std::move(request));
    const std::optional<QString> path = co_await asking;
    // A cancelled choice ends silently, and again before the busy state has begun.
    if (!mounted || !path || path->isEmpty())
        co_return;
    _uploading = true;
    sync();
    // Clears the mark on every way out after this point: early returns, exceptions and the normal
    // end. It is declared after mounted and so destroyed before it, which keeps the reference
    // valid. If the section is gone, it does nothing.
    struct Clear {
        Mounted<PlantrailAttachmentsSection> &section;
        ~Clear()
        {
            if (section) {
                section->_uploading = false;
                section->sync();
            }
        }
    } clear{mounted};

    // Reading happens off the GUI thread, so a large or slow file doesn't freeze the window. The
    // path is copied into the call, and the coroutine resumes on its own thread, where widgets may
    // be used again.
    QFuture<ReadFile> reading = QtConcurrent::run(readWhole, *path);
    const ReadFile file = co_await reading;
    if (!mounted)
        co_return;
    // Thrown only after the guard check. The message carries the file name without its folder, and
    // Clear resets the busy state while the exception passes.
    if (!file.readable)
        throw std::runtime_error("Could not read " + QFileInfo(*path).fileName().toStdString());
    if (file.bytes.isEmpty())
        co_return;
    QString name = QFileInfo(*path).fileName().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("file");
    const bool uploaded =
        co_await _viewModel.uploadTaskAttachment(file.bytes, guessMimeType(name), name, _taskId);
    if (!mounted)
        co_return;
    if (!uploaded) {
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.files.uploadFailed")));
        co_return;
    }
    showSnack(this, _context.moduleText(QStringLiteral("plantrail.files.uploaded")));
    // Awaited, not just started: Clear runs only afterwards, so the spinner covers the reload as
    // well and the buttons come back together with the new list.
    co_await _viewModel.loadTaskAttachments(_taskId, true);
}

// Fetches the bytes through the view model and then asks where to save them. The id stays in
// _downloadingIds until the saving has ended, so the row shows its spinner during the save dialog
// too. Different ids can be under way at once, each with its own mark.
QCoro::Task<> PlantrailAttachmentsSection::download(QString id)
{
    if (id.isEmpty())
        co_return;
    Mounted mounted(this);
    _downloadingIds.insert(id);
    sync();
    // Holds its own copy of the id and removes just that one, leaving other downloads marked. As
    // in pickAndUpload(), it runs on returns and exceptions alike, and before mounted is
    // destroyed.
    struct Clear {
        Mounted<PlantrailAttachmentsSection> &section;
        QString id;
        ~Clear()
        {
            if (section) {
                section->_downloadingIds.remove(id);
                section->sync();
            }
        }
    } clear{mounted, id};

    const std::optional<PlantrailDownloadedAttachment> file =
        co_await _viewModel.downloadTaskAttachment(id);
    if (!mounted)
        co_return;
    // No file and a file without bytes are both reported as a failed download, before the user is
    // asked for a location.
    if (!file || file->bytes.isEmpty()) {
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.files.downloadFailed")));
        co_return;
    }
    QString name = file->fileName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("download.bin");
    QList<engine::FileTypeGroup> groups;
    // An extension "pdf" gives one file type group labelled "PDF". Without an extension the list
    // stays empty, so no type is suggested.
    const QString extension = downloadExtension(name);
    if (!extension.isEmpty())
        groups.append({extension.toUpper(), {extension}, {}});
    auto saving = saveBytesToUserLocation(_context, file->bytes, name, groups);
    const std::optional<QString> path = co_await saving;
    if (!mounted)
        co_return;
    // No path means that nothing was saved. Otherwise the path is appended directly to the
    // translated text, so any space or colon between them has to be part of that text.
    if (!path)
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.files.saveCancelled")));
    else
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.files.saved")) + *path);
}

// Opens the confirmation and waits for it to close. The removal runs in a coroutine of its own,
// started by each click on confirm, so after a refusal the dialog stays open and the user can try
// again.
QCoro::Task<> PlantrailAttachmentsSection::confirmDelete(QString id, QString fileName)
{
    if (id.isEmpty())
        co_return;
    Mounted mounted(this);
    auto *dialog = new RemoveDialog(
        _context.moduleText(QStringLiteral("plantrail.files.removeTitle")),
        fileName.isEmpty() ? QStringLiteral("file") : fileName,
        _context.moduleText(QStringLiteral("plantrail.files.removeText")),
        _context.moduleText(QStringLiteral("plantrail.cancel")),
        _context.moduleText(QStringLiteral("plantrail.files.remove")));
    // The dialog can be closed and destroyed while the request is running; the handler therefore
    // keeps a pointer that turns null with it.
    QPointer<RemoveDialog> guard(dialog);
    connect(dialog->confirm(), &QPushButton::clicked, this, [this, guard, id] {
        // The lambda is called on the spot and captures nothing: its closure is gone after this
        // statement, while the coroutine runs on. Everything it needs is passed as parameters by
        // value, which live in the coroutine's frame. Both pointers must be tested again after the
        // await.
        fireAndForget(
            [](QPointer<PlantrailAttachmentsSection> section, QPointer<RemoveDialog> dialog,
               QString attachmentId) -> QCoro::Task<> {
                if (!section || !dialog)
                    co_return;
                dialog->setBusy(true);
                dialog->setError({});
                // Marked before sync(), so the rebuilt row swaps its remove button for a spinner
                // behind the dialog.
                section->_deletingIds.insert(attachmentId);
                section->sync();
                bool removed = false;
                try {
                    removed = co_await section->_viewModel.deleteTaskAttachment(
                        attachmentId, section->_taskId);
                } catch (...) {
                    // The section and the dialog are tested separately, since either may have gone
                    // without the other. Both are released from the busy state here, because the
                    // lines after the try block aren't reached.
                    if (section) {
                        section->_deletingIds.remove(attachmentId);
                        section->sync();
                    }
                    if (dialog)
                        dialog->setBusy(false);
                    // Passed on so that fireAndForget() receives the failure together with the log
                    // and its text.
                    throw;
                }
                if (!section)
                    co_return;
                // The mark is cleared before the dialog is looked at: the row must leave its busy
                // state even if the user has closed the dialog meanwhile.
                section->_deletingIds.remove(attachmentId);
                section->sync();
                // With the dialog closed there is nothing left to accept and no place for an
                // error, so the outcome isn't announced.
                if (!dialog || !dialog->isVisible())
                    co_return;
                if (removed) {
                    dialog->accept();
                    showSnack(section,
                              section->_context.moduleText(QStringLiteral("plantrail.files.removed")));
                } else {
                    // The request went through but was refused: the buttons come back and the
                    // reason appears in the dialog, ready for another attempt.
                    dialog->setBusy(false);
                    dialog->setError(
                        section->_context.moduleText(QStringLiteral("plantrail.files.removeFailed")));
                }
            }(this, guard, id),
            _context.log(), QStringLiteral("Plantrail attachment not removed"));
    });
    co_await DialogHost::openAndWait(this, dialog, true);
    Q_UNUSED(mounted);
}

// An attachment without an id can't be downloaded, so no dialog opens for it. The preview gets the
// id instead of any bytes and fetches the file itself, and it gets its texts ready-made because it
// has no access to the translations.
void PlantrailAttachmentsSection::openPreview(const PlantrailMap &attachment)
{
    const QString id = attachment.trimmedId();
    if (id.isEmpty())
        return;
    const QString name = attachmentFileName(attachment);
    const QString type = attachmentContentType(attachment).value_or(QString());
    PlantrailAttachmentPreview::Texts texts{
        _context.moduleText(QStringLiteral("plantrail.files.preview")),
        _context.moduleText(QStringLiteral("plantrail.close")),
        _context.moduleText(QStringLiteral("plantrail.preview.failed")),
        _context.moduleText(QStringLiteral("plantrail.preview.empty")),
        _context.moduleText(QStringLiteral("plantrail.preview.unsupported")),
        _context.moduleText(QStringLiteral("plantrail.preview.badImage")),
    };
    DialogHost::open(this, new PlantrailAttachmentPreview(_viewModel, _context.log(), id, name,
                                                          isImage(type, name), isPdf(type, name),
                                                          texts));
}

} // namespace palvero
