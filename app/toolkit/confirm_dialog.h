#pragma once

#include <QCoro/QCoroTask>
#include <QtGui/QIcon>
#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

namespace palvero {

/// A question with a confirming and a cancelling button. Accepted means confirmed.
class ConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &message, const QString &confirmText,
                  const QString &cancelText, QWidget *parent = nullptr);

    /// Opens the question over the window of `anchor` (a click beside it cancels) and answers
    /// whether it was confirmed.
    static QCoro::Task<bool> ask(QWidget *anchor, QString title, QString message, QString confirmText,
                                 QString cancelText, QIcon confirmIcon = {});

private:
    QLabel *_title;
    QLabel *_message;
    QPushButton *_confirm;
    QPushButton *_cancel;
};

} // namespace palvero
