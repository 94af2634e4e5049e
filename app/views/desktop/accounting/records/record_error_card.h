#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace palvero {

/// A page-wide card in the error-container colours: an error mark and the message, wrapped.
class RecordErrorCard final : public QFrame {
    Q_OBJECT
public:
    explicit RecordErrorCard(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QLabel *_icon;
    QLabel *_message;
};

/// Paints `label`'s text in the theme's error colour.
void paintAsError(QLabel *label);

} // namespace palvero
