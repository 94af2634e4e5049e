#pragma once

#include "viewmodels/plantrail/plantrail_resources_logic.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class QToolButton;

namespace palvero {

class EngineContext;
class PlantrailResourcesModel;
class PlantrailViewModel;
class Spinner;

/// Every file attached to a task of one project: searched by file and task, saved through the
/// save dialog, and leading to its task. Shows the view model's project attachments only while
/// they belong to this project; the host calls `sync()` whenever the view model notifies.
class PlantrailResourcesView final : public QWidget {
    Q_OBJECT
public:
    PlantrailResourcesView(EngineContext &context, PlantrailViewModel &viewModel, QString projectId,
                           QWidget *parent = nullptr);
    ~PlantrailResourcesView() override;

    const QString &projectId() const { return _projectId; }
    /// Another project: its attachments are loaded afresh after this frame.
    void setProjectId(const QString &projectId);
    void sync();

    /// The rows shown after the search, in the view model's order.
    QList<plantrail_resources::Row> shownRows() const;
    /// What a click on the row's buttons or the row itself does.
    void openTaskAt(int row);
    void downloadAt(int row);

Q_SIGNALS:
    /// The host pushes the task's page; `taskName` is shown until its details are loaded.
    void taskOpened(const QString &taskId, const QString &taskName);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool mine() const;
    QCoro::Task<> download(QString attachmentId);
    QString text(const char *key) const;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _projectId;
    QSet<QString> _downloadingIds;
    // The rows of the list last read from the view model, so a keystroke only filters.
    PlantrailMaps _source;
    QList<plantrail_resources::Row> _allRows;
    QLabel *_title;
    Spinner *_spinner;
    QToolButton *_refresh;
    QLineEdit *_search;
    QAction *_searchIcon = nullptr;
    QLabel *_error;
    QLabel *_empty;
    QListView *_list;
    PlantrailResourcesModel *_model;
    // Turns the rings of the rows whose download runs.
    QTimer *_ringTimer;
};

} // namespace palvero
