#pragma once

#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace palvero {

class SessionLog;

/// Creates a group conversation of one company: a title and the ticked members. The dialog stays
/// open and busy while the group is made; a failure keeps it open with a message.
class CreateGroupDialog final : public QDialog {
    Q_OBJECT
public:
    /// Makes the group and opens it; answers the new conversation id (none or blank: failed).
    using Create = std::function<QCoro::Task<std::optional<QString>>(QStringList userIds, QString title)>;

    CreateGroupDialog(QList<mervane_shared::User> members, std::function<QString(const char *)> text, Create create,
                      QPointer<QObject> panel, SessionLog &log, QWidget *parent = nullptr);

    QCoro::Task<> submit();
    bool isBusy() const { return _busy; }

private:
    void setBusy(bool busy);
    void showError(const std::optional<QString> &error);

    std::function<QString(const char *)> _text;
    Create _create;
    QPointer<QObject> _panel;
    SessionLog &_log;
    QLineEdit *_title = nullptr;
    QList<QCheckBox *> _boxes;
    QSet<QString> _chosen;
    QLabel *_error = nullptr;
    QProgressBar *_progress = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_submit = nullptr;
    bool _busy = false;
};

} // namespace palvero
