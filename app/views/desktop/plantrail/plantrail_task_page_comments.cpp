/*
 * Draws a task's comments and runs the composer beneath them. Typing updates the mention state, a
 * change of that state triggers a sync, and the sync offers matching members as buttons; clicking
 * one rewrites the text and ends the mention. Sending works through the same sync, which reads the
 * sending flag to lock the composer and show the spinner. Signals are blocked while the text is
 * rewritten, so the mention state has to be reset by hand there.
 */
#include "views/desktop/plantrail/plantrail_task_page.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/elided_label.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_mention_highlighter.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// The comments block of the task page: the list, the mention candidates and the composer.

namespace palvero {

using namespace plantrail_page;

namespace {

// The backend sends an instant in UTC; the reader wants it on their own clock. A text that is no
// date-time is shown as sent.
QString commentTime(const PlantrailMap &comment)
{
    // Both spellings of the key are accepted. A null value becomes an empty string, and an empty
    // result hides the time label in syncComments.
    const Json &value = comment.value("created_at", "createdAt");
    const QString sent = value.is_null() ? QString() : mervane_shared::textForm(value).trimmed();
    const std::optional<QDateTime> at = tryParseDate(sent);
    return at ? formatDateTime(at) : sent;
}

} // namespace

void PlantrailTaskPage::syncComments()
{
    _commentsSpinnerLabel->setText(text("comments.title"));
    _commentsSpinner->setVisible(_viewModel.isTaskCommentsLoading());
    const QString error = _viewModel.taskCommentsError().value_or(QString());
    _commentsError->setText(error);
    plantrail_ui::setErrorColor(_commentsError);
    _commentsError->setVisible(_viewModel.taskCommentsError().has_value());

    // While the view model holds another task's details, this page treats its own list as empty.
    const PlantrailMaps comments =
        _viewModel.taskDetailsTaskId() == _taskId ? _viewModel.taskComments() : PlantrailMaps();
    // Rebuilt only when the list changed, so a selection in a comment survives other changes.
    if (!_commentsBuilt || comments != _shownComments) {
        _commentsBuilt = true;
        _shownComments = comments;
        QLayout *list = _commentsList->layout();
        plantrail_ui::clearLayout(list);
        if (comments.isEmpty()) {
            auto *empty = new QLabel(text("comments.empty"), _commentsList);
            empty->setObjectName(QStringLiteral("commentsEmpty"));
            list->addWidget(empty);
        }
        // The colour goes into each body's HTML when the box is built, so existing boxes keep it
        // until the list is rebuilt.
        const QColor primary = themeColorsOf(this).primary;
        for (const PlantrailMap &comment : comments) {
            auto *box = new QFrame(_commentsList);
            box->setObjectName(QStringLiteral("commentBox"));
            box->setFrameShape(QFrame::StyledPanel);
            // The author falls back from full name to email to "User". If "user" is not an object,
            // both lookups are skipped and "User" is shown.
            QString author;
            const Json &user = comment.value("user");
            if (user.is_object()) {
                const PlantrailMap map(user);
                // A temporary Member with its first two fields blank is enough to get the same
                // name format as the candidates below.
                author = Member{{}, {}, map.text("firstname").trimmed(),
                                map.text("lastname").trimmed()}
                             .name();
                if (author.isEmpty())
                    author = map.text("email").trimmed();
            }
            if (author.isEmpty())
                author = QStringLiteral("User");
            auto *authorLabel = new ElidedLabel(box);
            authorLabel->setFullText(author);
            authorLabel->setObjectName(QStringLiteral("commentAuthor"));
            QFont boldFont = authorLabel->font();
            boldFont.setBold(true);
            authorLabel->setFont(boldFont);
            const QString time = commentTime(comment);
            auto *timeLabel = new QLabel(time, box);
            timeLabel->setObjectName(QStringLiteral("commentTime"));
            plantrail_ui::setMuted(timeLabel);
            timeLabel->setVisible(!time.isEmpty());
            auto *body = new QLabel(box);
            body->setObjectName(QStringLiteral("commentBody"));
            // Set explicitly, because by default QLabel guesses from the string whether it is rich
            // text.
            body->setTextFormat(Qt::RichText);
            body->setText(PlantrailMentionHighlighter::toHtml(comment.text("body"), primary));
            // Keeps the body as sent, since the label's own text is now HTML.
            body->setProperty("plainBody", comment.text("body"));
            body->setWordWrap(true);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            auto *first = new QHBoxLayout;
            first->addWidget(authorLabel, 1);
            first->addWidget(timeLabel);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->addLayout(first);
            boxLayout->addWidget(body);
            list->addWidget(box);
        }
    }

    QLayout *candidates = _candidates->layout();
    plantrail_ui::clearLayout(candidates);
    // Unlike the comments, the candidates are rebuilt on each sync. No query gives no members,
    // which hides the panel below.
    const QList<Member> found = _mentionQuery
                                    ? mentionCandidates(_viewModel.spaceMembers(), *_mentionQuery)
                                    : QList<Member>();
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Member member = found.at(i);
        if (i > 0) {
            auto *line = new QFrame(_candidates);
            line->setFrameShape(QFrame::HLine);
            candidates->addWidget(line);
        }
        const QString name = member.name();
        QStringList second;
        if (!member.email.trimmed().isEmpty())
            second << member.email;
        second << QLatin1Char('@') + mentionToken(member);
        auto *button = new QPushButton(_candidates);
        button->setObjectName(QStringLiteral("mentionCandidate"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
        const QFontMetrics metrics(button->font());
        // The width is the panel's less 24, but at least 200: a panel of 300 gives 276, while one
        // of 180 would give 156 and gets 200. The floor keeps names readable in a narrow panel.
        const int width = std::max(200, _candidates->width() - 24);
        // Eliding comes first so that it measures the visible text. Only then are ampersands
        // handled, which a button would otherwise take as shortcut markers.
        button->setText(withoutMnemonic(metrics.elidedText(name.isEmpty() ? member.email : name,
                                                           Qt::ElideRight, width) +
                                        QLatin1Char('\n') +
                                        metrics.elidedText(second.join(QStringLiteral(" • ")),
                                                           Qt::ElideRight, width)));
        button->setProperty("memberId", member.id);
        // The lambda holds its own copy of the member, as the list it came from is gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, member] { insertMention(member); });
        candidates->addWidget(button);
    }
    _candidates->setVisible(!found.isEmpty());

    _comment->setPlaceholderText(text("comments.placeholder"));
    _comment->setEnabled(!_sendingComment);
    _send->setText(text("comments.send"));
    _send->setEnabled(!_sendingComment);
    _send->setVisible(!_sendingComment);
    _sendSpinner->setVisible(_sendingComment);
}

// Syncs only when the mention under the caret changed in query, start or end, or has just ended.
// Typing outside a mention therefore costs no rebuild of the candidates.
void PlantrailTaskPage::onCommentChanged()
{
    const QString value = _comment->toPlainText();
    const int caret = _comment->textCursor().position();
    const std::optional<MentionQuery> query = mentionQueryAt(value, caret);
    if (query) {
        // Must be worked out before the fields are overwritten. The positions count too: text
        // added before a mention shifts it even though the query stays the same.
        const bool same = _mentionQuery == query->query && _mentionStart == query->start &&
                          _mentionEnd == query->end;
        _mentionQuery = query->query;
        _mentionStart = query->start;
        _mentionEnd = query->end;
        if (!same)
            syncComments();
    } else if (_mentionQuery) {
        _mentionQuery.reset();
        _mentionStart.reset();
        _mentionEnd.reset();
        syncComments();
    }
}

void PlantrailTaskPage::insertMention(const Member &candidate)
{
    if (!_mentionStart || !_mentionEnd)
        return;
    // The namespace is spelled out because the method of the same name hides the free function
    // here.
    const std::optional<TextEdit> edit = plantrail_page::insertMention(
        _comment->toPlainText(), *_mentionStart, *_mentionEnd, mentionToken(candidate));
    if (!edit)
        return;
    {
        // Keeps the editor's own signals from reaching handlers while the text is already new but
        // the caret and the mention fields are not.
        const QSignalBlocker blocker(_comment);
        _comment->setPlainText(edit->text);
        // Replacing the whole text puts the cursor back at the start, so the caret is set again
        // from the edit.
        QTextCursor cursor = _comment->textCursor();
        cursor.setPosition(edit->caret);
        _comment->setTextCursor(cursor);
    }
    _mentionQuery.reset();
    _mentionStart.reset();
    _mentionEnd.reset();
    // The click may have moved the focus to the candidate button; this lets the user type on.
    _comment->setFocus();
    syncComments();
}

QCoro::Task<> PlantrailTaskPage::sendComment()
{
    // Trimming only decides whether there is anything to send: blanks alone are refused, while "
    // hi " goes out with its spaces.
    const QString body = _comment->toPlainText();
    if (body.trimmed().isEmpty() || _sendingComment)
        co_return;
    // Tracks whether the page still exists after the await. It is declared before the guard below,
    // so it is destroyed after it and the guard can still ask it.
    Mounted mounted(this);
    _sendingComment = true;
    sync();
    // Unlocks the composer on every way out, an exception included. It runs after the text has
    // been cleared or the failure shown, and does nothing if the page is gone.
    struct Clear {
        Mounted<PlantrailTaskPage> &page;
        ~Clear()
        {
            if (page) {
                page->_sendingComment = false;
                page->sync();
            }
        }
    } clear{mounted};
    // Mentions are resolved before the await, against the members known at the moment of sending.
    const QStringList ids = extractMentionUserIds(body, _viewModel.spaceMembers());
    const bool sent = co_await _viewModel.addTaskComment(body, ids, _taskId);
    if (!mounted)
        co_return;
    // The composer was disabled during the send, so clearing it drops only what was sent. After a
    // failure the text stays for another try.
    if (sent)
        _comment->clear();
    else
        showSnack(this, text("comments.sendFailed"));
}

} // namespace palvero
