#pragma once

#include "toolkit/line_icon.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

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
                                 QString cancelText, std::optional<LineIcon> confirmIcon = std::nullopt);
    /// Draws `icon` before the confirming button's text, in the button's ink.
    void setConfirmIcon(LineIcon icon);

private:
    QLabel *_title;
    QLabel *_message;
    QPushButton *_confirm;
    QPushButton *_cancel;
};

} // namespace palvero
