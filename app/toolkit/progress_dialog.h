#pragma once

#include <QtWidgets/QDialog>

class QLabel;

namespace palvero {

class Spinner;

/// A spinner with a message that the user cannot dismiss (no Escape, no click beside it, no
/// close); only `finish()` closes it.
class ProgressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(const QString &message, QWidget *parent = nullptr);

    /// Opens it over the window of `anchor`.
    static ProgressDialog *showOver(QWidget *anchor, const QString &message);

    void setMessage(const QString &message);
    QString message() const;
    /// Closes the dialog (accepted).
    void finish();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Spinner *_spinner;
    QLabel *_message;
    bool _finishing = false;
};

} // namespace palvero
