#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;
class Spinner;

/// The files of one task: list, upload through the open dialog, preview, save and removal.
/// The host calls `sync()` whenever the view model notifies.
class PlantrailAttachmentsSection final : public QWidget {
    Q_OBJECT
public:
    PlantrailAttachmentsSection(EngineContext &context, PlantrailViewModel &viewModel,
                                QString taskId, QWidget *parent = nullptr);

    void setTaskId(const QString &taskId);
    void sync();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool loadingMine() const;
    QWidget *buildRow(const PlantrailMap &attachment);
    QCoro::Task<> pickAndUpload();
    QCoro::Task<> download(QString id);
    QCoro::Task<> confirmDelete(QString id, QString fileName);
    void openPreview(const PlantrailMap &attachment);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _taskId;
    bool _uploading = false;
    QSet<QString> _downloadingIds;
    QSet<QString> _deletingIds;
    QLabel *_title;
    QToolButton *_refresh;
    QToolButton *_upload;
    Spinner *_spinner;
    QLabel *_error;
    QLabel *_empty;
    QWidget *_list;
    QVBoxLayout *_listLayout;
};

} // namespace palvero
