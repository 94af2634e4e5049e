/*
 * Opens a dialog in which the user picks a chat and has a link put into its message composer.
 * `showShareToChatDialog` builds the view model, hands it to the dialog, starts loading the chats
 * and waits for the dialog to close. The view model holds the state: whenever it reports a change,
 * `sync` sets the error box, the visible stack page, the rows and the busy state from it. A click
 * on a row runs `choose`, which awaits the insertion and, on success, closes the dialog and shows
 * a short notice on the anchor.
 */
#include "views/desktop/shared/share_to_chat_dialog.h"

#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/busy_veil.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/palvero_link_label.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "viewmodels/messenger/share_to_chat_view_model.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "views/common/chat/chat_icons.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

namespace palvero {

namespace {

/// The dialog over its view model: header, error box, the targets, the close action.
class ShareToChatDialog final : public QDialog {
public:
    // The model arrives in a `unique_ptr`, is released into a plain pointer and then gets this
    // dialog as its parent, so Qt deletes it together with the dialog.
    ShareToChatDialog(EngineContext &engine, QWidget *anchor, std::unique_ptr<ShareToChatViewModel> model)
        : _engine(engine), _anchor(anchor), _model(model.release())
    {
        _model->setParent(this);
        setObjectName(QStringLiteral("shareToChatDialog"));
        // The 48 are the left and right margins of 24 each, which leaves 520 for the content.
        setFixedWidth(520 + 48);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(12);

        auto *title = new QLabel(text("messenger.share.title"), this);
        title->setObjectName(QStringLiteral("shareToChatTitle"));
        QFont titleFont = title->font();
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
        title->setFont(titleFont);
        layout->addWidget(title);

        _label = palveroLinkLabel(locale(), _model->inAppUri());
        auto *header = new QHBoxLayout;
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("shareToChatLinkIcon"));
        icon->setPixmap(chat::chatIcon(chat::ChatIcon::link, colours().onSurfaceVariant, 20).pixmap(20));
        header->addWidget(icon);
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("shareToChatLabel"));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The text is measured after the bold font is set, as bold letters are wider and would
        // overrun a cut made for the normal font. The tooltip keeps the full label.
        label->setText(label->fontMetrics().elidedText(_label, Qt::ElideRight, 480));
        label->setToolTip(_label);
        header->addWidget(label, 1);
        layout->addLayout(header);

        _error = new QWidget(this);
        _error->setObjectName(QStringLiteral("shareToChatError"));
        _error->setAttribute(Qt::WA_StyledBackground);
        // The id selector limits the background to the box itself; the labels inside get just the
        // text colour.
        _error->setStyleSheet(QStringLiteral("#shareToChatError { background: %1; border-radius: 8px; } QLabel { color: %2; }")
                                  .arg(colours().errorContainer.name(), colours().onErrorContainer.name()));
        auto *errorRow = new QHBoxLayout(_error);
        errorRow->setContentsMargins(8, 8, 8, 8);
        auto *errorIcon = new QLabel(_error);
        errorIcon->setPixmap(chat::chatIcon(chat::ChatIcon::error, colours().onErrorContainer, 20).pixmap(20));
        errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
        _errorText = new QLabel(_error);
        _errorText->setObjectName(QStringLiteral("shareToChatErrorText"));
        _errorText->setWordWrap(true);
        errorRow->addWidget(_errorText, 1);
        layout->addWidget(_error);

        // `sync` switches these pages by number, so their order counts: 0 is the spinner, 1 the
        // text for no chats, 2 the list of targets.
        _stack = new QStackedWidget(this);
        auto *loading = new QWidget(_stack);
        auto *loadingLayout = new QVBoxLayout(loading);
        loadingLayout->addWidget(new Spinner(loading, 24), 0, Qt::AlignCenter);
        _stack->addWidget(loading);
        _empty = new QLabel(text("messenger.share.noChats"), _stack);
        _empty->setObjectName(QStringLiteral("shareToChatEmpty"));
        _empty->setAlignment(Qt::AlignCenter);
        _stack->addWidget(_empty);
        _scroll = new QScrollArea(_stack);
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _stack->addWidget(_scroll);
        _stack->setMinimumHeight(120);
        _stack->setMaximumHeight(420);
        layout->addWidget(_stack, 1);
        // Lies over the list and is switched on while a link is being inserted.
        _veil = new BusyVeil(_scroll);
        _veil->setBusy(false);

        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        _close = new QPushButton(text("messenger.share.close"), this);
        _close->setObjectName(QStringLiteral("shareToChatClose"));
        _close->setFlat(true);
        actions->addWidget(_close);
        layout->addLayout(actions);
        connect(_close, &QPushButton::clicked, this, &QDialog::reject);

        // With the dialog as context the connection ends when the dialog goes.
        connect(_model, &ChangeNotifier::changed, this, [this] { sync(); });
        // The first call sets the state the model already has, for which no change is reported.
        sync();
    }

    ShareToChatViewModel &model() const { return *_model; }

private:
    QString text(const char *key) const { return _engine.moduleText(QString::fromLatin1(key)); }
    // The colours come from the anchor while it exists. Should it go while the dialog is open, the
    // dialog's own are used, so rows built later still get some.
    ThemeColors colours() const { return themeColorsOf(_anchor ? _anchor.data() : static_cast<const QWidget *>(this)); }

    // Safe to repeat: it reads the whole state from the model each time and keeps none of its own
    // except the number of targets the rows were built for.
    void sync()
    {
        _error->setVisible(_model->error().has_value());
        _errorText->setText(_model->error().value_or(QString()));
        // Loading comes first, so an empty list is not reported as "no chats" before the answer is
        // in.
        if (_model->loading())
            _stack->setCurrentIndex(0);
        else if (_model->targets().isEmpty())
            _stack->setCurrentIndex(1);
        else
            _stack->setCurrentIndex(2);
        // Most changes, such as the start and end of an insertion, leave the targets alone, so the
        // rows are made again just when their number differs from the last build. The first pass
        // after loading always builds, as `_builtTargets` starts at -1 and even 0 targets differ
        // from that.
        if (_builtTargets != _model->targets().size() && !_model->loading())
            buildRows();
        // Runs after `buildRows`, so new rows get the right state too. Disabled rows keep a second
        // click from starting another insertion while one runs.
        for (QWidget *row : std::as_const(_rows))
            row->setEnabled(!_model->inserting());
        _close->setEnabled(!_model->inserting());
        _veil->setBusy(_model->inserting());
    }

    // Builds a whole new list widget and swaps it in at the end, rather than changing the old rows
    // one by one.
    void buildRows()
    {
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Emptied before the swap, because the old rows are deleted with their list and `sync`
        // must not reach them through these pointers.
        _rows.clear();
        const QList<ShareChatTarget> &targets = _model->targets();
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const ShareChatTarget &target = targets.at(i);
            // A line goes between two rows, not above the first: three targets get two lines.
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setProperty("styleRole", QStringLiteral("divider"));
                rows->addWidget(divider);
            }
            const bool group = target.kind == ShareChatTargetKind::groupConversation;
            auto *row = new QPushButton(list);
            row->setObjectName(QStringLiteral("shareToChatTarget"));
            row->setProperty("targetIndex", int(i));
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            row->setMinimumHeight(56);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(8, 6, 8, 6);
            auto *avatar = new QLabel(row);
            avatar->setFixedSize(36, 36);
            avatar->setAlignment(Qt::AlignCenter);
            avatar->setPixmap(group ? chat::chatIcon(chat::ChatIcon::groups, colours().onSurfaceVariant, 20).pixmap(20)
                                    : lineIcon(LineIcon::person, colours().onSurfaceVariant, 20).pixmap(20));
            // A radius of 18 is half of the fixed 36, which turns the square into a circle.
            avatar->setStyleSheet(QStringLiteral("border-radius: 18px; background: palette(midlight);"));
            rowLayout->addWidget(avatar);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *title = new QLabel(row);
            title->setObjectName(QStringLiteral("shareToChatTargetTitle"));
            const QString titleText = ShareToChatViewModel::titleForTarget(target);
            // A button does not shorten the labels laid inside it, so a long title is cut here at
            // 400 pixels.
            title->setText(title->fontMetrics().elidedText(titleText, Qt::ElideRight, 400));
            auto *subtitle = new QLabel(group ? QStringLiteral("Group chat") : QStringLiteral("DM"), row);
            subtitle->setProperty("styleRole", QStringLiteral("muted"));
            texts->addWidget(title);
            texts->addWidget(subtitle);
            rowLayout->addLayout(texts, 1);
            // The labels cover much of the button. Letting the mouse through makes the whole row
            // one target for clicks and hovering.
            for (QLabel *label : {avatar, title, subtitle})
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The row passes its index, not the target, and `choose` looks the target up when
            // clicked. The work runs detached and a failure is logged.
            connect(row, &QPushButton::clicked, this, [this, i] {
                fireAndForget(choose(int(i)), _engine.log(), QStringLiteral("Share to chat"));
            });
            rows->addWidget(row);
            _rows.append(row);
        }
        rows->addStretch(1);
        // The scroll area takes ownership of the new list and deletes the one it held before.
        _scroll->setWidget(list);
        _builtTargets = targets.size();
    }

    // The target and all that is needed after the wait are copied into locals first, since the
    // dialog may be dismissed and deleted during the insertion, taking its members with it.
    QCoro::Task<> choose(int index)
    {
        // The targets may have changed since the row was made, so the index is checked against the
        // list as it is now.
        if (index < 0 || index >= _model->targets().size())
            co_return;
        Mounted mounted(this);
        const ShareChatTarget target = _model->targets().at(index);
        EngineContext &engine = _engine;
        QPointer<QWidget> anchor = _anchor;
        const QString label = _label;
        const bool inserted = co_await _model->insertLinkIntoComposer(label, target);
        // A dismissed dialog lets the insertion finish in the messenger, quietly.
        if (!mounted || !inserted)
            co_return;
        if (auto *providers = MainAppProviders::of(engine)) {
            const auto selected = engine.session().selectedCompany();
            // A missing company and an id of nothing but spaces both end up empty here, and the
            // messenger's active company is then left as it is.
            const QString companyId = selected ? selected->companyId.value_or(QString()).trimmed() : QString();
            if (!companyId.isEmpty())
                providers->provider<MessengerState>().setActiveCompany(companyId);
        }
        // From here on just locals are used, so it does not matter when the closed dialog is
        // deleted.
        accept();
        // The notice goes on the anchor because the dialog is closing, and is left out if the
        // anchor has gone.
        if (anchor)
            showSnack(anchor, engine.moduleText(QStringLiteral("messenger.share.inserted")));
    }

    EngineContext &_engine;
    // Not owned; turns null when the widget that opened the dialog is destroyed.
    QPointer<QWidget> _anchor;
    // Owned through its Qt parent, this dialog.
    ShareToChatViewModel *_model;
    QString _label;
    QWidget *_error = nullptr;
    QLabel *_errorText = nullptr;
    QLabel *_empty = nullptr;
    QStackedWidget *_stack = nullptr;
    QScrollArea *_scroll = nullptr;
    BusyVeil *_veil = nullptr;
    QPushButton *_close = nullptr;
    // The row buttons of the list now shown, owned by that list.
    QList<QWidget *> _rows;
    // How many targets the rows were built for; -1 means not built yet.
    qsizetype _builtTargets = -1;
};

} // namespace

// Completes at once, without a dialog, when `engine` has no app providers or `context` is null.
// The links, user and company are taken by value, so they stay valid in the coroutine's frame.
QCoro::Task<> showShareToChatDialog(EngineContext &engine, QWidget *context, QUrl shareUrl, QUrl inAppUri,
                                    std::optional<mervane_shared::User> user,
                                    std::optional<mervane_shared::Company> company)
{
    MainAppProviders *providers = MainAppProviders::of(engine);
    if (!providers || !context)
        co_return;
    auto model = std::make_unique<ShareToChatViewModel>(
        providers->provider<GlobalChatLauncherViewModel>(), std::move(shareUrl), std::move(inAppUri), std::move(user),
        providers->provider<MessengerService>(), providers->provider<MessengerState>(), engine.events(),
        std::move(company));
    // Taken before the move, which leaves `model` empty. The object stays where it is; only its
    // owner changes.
    ShareToChatViewModel *started = model.get();
    auto *dialog = new ShareToChatDialog(engine, context, std::move(model));
    // Loading starts once the dialog is connected to the model, so no change is missed, and it is
    // not awaited: the dialog opens at once and fills in when the chats arrive.
    fireAndForget(started->init(), engine.log(), QStringLiteral("Share to chat: loading the chats"));
    auto closing = DialogHost::openAndWait(context, dialog, true);
    co_await closing;
}

} // namespace palvero
