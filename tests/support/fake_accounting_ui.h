/*
 * Implements AccountingUi with answers the test sets beforehand. confirm() and the two choose
 * functions take theirs from queues in the order of the calls, while the other questions have one
 * standing answer for every call. The arguments go into public lists that the test reads
 * afterwards. None of the coroutines awaits anything, so an answer is ready as soon as the call
 * returns.
 */
#pragma once

// A recorder in place of the accounting pages' dialogs: it answers each question from a
// script and keeps what was asked, so a flow runs to its end without a dialog or a loop.

#include "viewmodels/accounting/accounting_ui.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <deque>

namespace palvero::test {

// A question without a scripted answer counts as declined: confirm() gives false and the others an
// empty optional. A test has to script each step it wants the flow to pass.
class FakeAccountingUi final : public AccountingUi {
public:
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmText, QString) override
    {
        // Recorded as one text, such as "Title|Message|Yes". The fourth argument is not kept.
        confirmations.append(title + QLatin1Char('|') + message + QLatin1Char('|') + confirmText);
        const bool answer = confirmAnswers.empty() ? false : confirmAnswers.front();
        if (!confirmAnswers.empty())
            confirmAnswers.pop_front();
        co_return answer;
    }
    ProgressHandle showProgress(QString message) override
    {
        progressMessages.append(message);
        // Counted up before use, so the first handle is 1.
        openProgress.insert(++_next);
        return _next;
    }
    // Removing an unknown handle changes nothing. If openProgress is empty after a flow, each
    // progress shown was closed again.
    void closeProgress(ProgressHandle handle) override { openProgress.remove(handle); }
    void snack(QString text) override { snacks.append(text); }
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial) override
    {
        datesAsked.append(initial);
        co_return dateAnswer;
    }
    QCoro::Task<std::optional<QString>> saveFile(QByteArray bytes, QString suggestedName,
                                                 QList<engine::FileTypeGroup>) override
    {
        // The name comes first in the pair, the reverse of the parameter order; the file types are
        // not kept.
        savedFiles.append({suggestedName, bytes});
        co_return saveAnswer;
    }
    QCoro::Task<std::optional<QVariant>> push(PageFactory page) override
    {
        // The factory really runs, so the page is built though it isn't shown. An empty factory is
        // recorded as nullptr.
        QWidget *made = page ? page() : nullptr;
        pushedPages.append(made);
        co_return pushAnswer;
    }

    QCoro::Task<std::optional<int>> chooseWithMainIcon(QString title, QString message, QStringList choices,
                                                       ChoiceIcon mainIcon) override
    {
        // Only the icon is kept here. The question itself goes through choose(), so both kinds
        // share one queue of answers and one list of questions.
        choiceIcons.append(mainIcon);
        return choose(std::move(title), std::move(message), std::move(choices));
    }
    QCoro::Task<std::optional<int>> choose(QString title, QString message, QStringList choices) override
    {
        // The message is put in front first and the title before it, so choices A and B give
        // "title|message|A|B". The list is a by-value parameter, so the caller's stays unchanged.
        choices.prepend(message);
        choices.prepend(title);
        choiceQuestions.append(choices.join(QLatin1Char('|')));
        // Stays empty both when the queue has run out and when an empty answer was scripted.
        std::optional<int> answer;
        if (!chooseAnswers.empty()) {
            answer = chooseAnswers.front();
            chooseAnswers.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<PickedFile>> openFile(QList<engine::FileTypeGroup> typeGroups) override
    {
        openFileTypes.append(typeGroups);
        co_return openFileAnswer;
    }
    QCoro::Task<std::optional<QColor>> pickColor(std::optional<QColor> current) override
    {
        // An empty entry means that the question came without a current colour.
        coloursAsked.append(current);
        co_return colourAnswer;
    }

    std::deque<bool> confirmAnswers;
    /// None: the question closed without a choice.
    std::deque<std::optional<int>> chooseAnswers;
    // Not used up by a call, unlike the queues above: it answers every openFile() until the test
    // changes it.
    std::optional<PickedFile> openFileAnswer;
    std::optional<QColor> colourAnswer;
    QStringList choiceQuestions;
    /// The main-button icon of each question asked with one.
    QList<ChoiceIcon> choiceIcons;
    QList<QList<engine::FileTypeGroup>> openFileTypes;
    QList<std::optional<QColor>> coloursAsked;
    std::optional<QDate> dateAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QVariant> pushAnswer;

    QStringList confirmations;
    QStringList progressMessages;
    // Handles that were shown and not yet closed.
    QSet<ProgressHandle> openProgress;
    QStringList snacks;
    QList<QDate> datesAsked;
    QList<std::pair<QString, QByteArray>> savedFiles;
    /// The pages made for `push`; the test owns them.
    QList<QWidget *> pushedPages;

private:
    ProgressHandle _next = 0;
};

} // namespace palvero::test
