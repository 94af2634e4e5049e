/*
 * Declares the task page widget, which copies view model state into its child widgets whenever it
 * syncs. Input goes the other way: sending a comment raises a flag, syncs, awaits the view model
 * and syncs again. The flags and optionals at the end hold what must survive between two syncs,
 * such as a request in flight or the mention being typed.
 */
#pragma once

#include "viewmodels/plantrail/plantrail_task_page_logic.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class ElidedLabel;
class EngineContext;
class PlantrailAttachmentsSection;
class PlantrailMentionHighlighter;
class PlantrailSubtasksSection;
class PlantrailViewModel;
class Spinner;

/// The full page of one task: its details form saved with one button, then its subtasks,
/// files and comments. Everything shown comes from the view model; only the form and the
/// comment composer hold state of their own.
class PlantrailTaskPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTagSuggestDelay{180};
    static constexpr int kMaxCardWidth = 980;

    // The context and the view model are kept as references, so both must outlive the page. The
    // delays default to 180 ms and 350 ms, and a caller can pass others.
    PlantrailTaskPage(EngineContext &context, PlantrailViewModel &viewModel, QString taskId,
                      QString taskName, QWidget *parent = nullptr,
                      std::chrono::milliseconds tagSuggestDelay = kTagSuggestDelay,
                      std::chrono::milliseconds renameDelay = std::chrono::milliseconds(350));
    ~PlantrailTaskPage() override;

    const QString &taskId() const { return _taskId; }

Q_SIGNALS:
    /// The back button was pressed.
    void backRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void hydrate(const PlantrailMap &details);
    void syncForm(const PlantrailMap &details);
    void syncComments();
    void rebuildSections();
    bool detailsPresent() const;
    void onTagsChanged();
    void insertTagSuggestion(const QString &name);
    void onCommentChanged();
    void insertMention(const plantrail_page::Member &candidate);
    QCoro::Task<> saveAllDetails();
    // The page may be destroyed while this is suspended, so after the await nothing of it may be
    // touched without checking that it still exists.
    QCoro::Task<> sendComment();
    QCoro::Task<> pickDateTime(bool start);
    QString text(const char *key) const;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    // Compared with the view model's current task id, so comments loaded for another task are not
    // shown here.
    QString _taskId;
    QString _taskName;
    std::chrono::milliseconds _tagSuggestDelay;
    std::chrono::milliseconds _renameDelay;

    QToolButton *_back;
    ElidedLabel *_title;
    QProgressBar *_progress;
    QLabel *_error;
    QLabel *_detailsLabel;
    QLabel *_statusPill;
    QPushButton *_save;
    Spinner *_saveSpinner;
    QLabel *_loadingLabel;
    QWidget *_form;
    QComboBox *_status;
    QLineEdit *_name;
    QPlainTextEdit *_description;
    QComboBox *_priorityBox;
    QComboBox *_assignee;
    QLineEdit *_start;
    QLineEdit *_due;
    QPushButton *_clearStart;
    QPushButton *_clearDue;
    QLineEdit *_estimate;
    QLineEdit *_tags;
    Spinner *_tagsSpinner;
    QLabel *_tagsIcon;
    QAction *_pickStart = nullptr;
    QAction *_pickDue = nullptr;
    bool _built = false;
    QWidget *_storedTags;
    QLabel *_suggestionsLabel;
    QWidget *_suggestions;
    QWidget *_sectionsHost;
    // A QPointer turns null when its section is destroyed, so test it before use.
    QPointer<PlantrailSubtasksSection> _subtasks;
    QPointer<PlantrailAttachmentsSection> _attachments;
    QLabel *_commentsSpinnerLabel;
    Spinner *_commentsSpinner;
    QLabel *_commentsError;
    QWidget *_commentsList;
    QFrame *_candidates;
    QPlainTextEdit *_comment;
    PlantrailMentionHighlighter *_highlighter;
    QPushButton *_send;
    Spinner *_sendSpinner;
    QTimer *_tagSuggestTimer;
    QString _pendingTagQuery;

    bool _saving = false;
    // True from the start of a send until its result is in; it refuses a second send and disables
    // the composer.
    bool _sendingComment = false;
    bool _hydrated = false;
    bool _sectionsShown = false;
    std::optional<QString> _columnId;
    std::optional<QString> _savedColumnId;
    std::optional<QString> _priority;
    std::optional<QString> _assignedTo;
    std::optional<QDateTime> _startDate;
    std::optional<QDateTime> _dueDate;
    // What held a value when the form was filled: emptied at saving, it is cleared on the server.
    bool _hadPriority = false;
    bool _hadAssignee = false;
    bool _hadStart = false;
    bool _hadDue = false;
    bool _hadEstimate = false;
    // These three are set and reset together. Unset means that no mention is being typed, and the
    // candidates stay hidden.
    std::optional<QString> _mentionQuery;
    std::optional<int> _mentionStart;
    std::optional<int> _mentionEnd;
    PlantrailMaps _shownComments;
    // Tells a list never built from one built for no comments. Both leave _shownComments empty, so
    // without this flag the first sync would skip the label for an empty list.
    bool _commentsBuilt = false;
};

} // namespace palvero
