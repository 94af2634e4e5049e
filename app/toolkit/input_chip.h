#pragma once

#include <QtWidgets/QWidget>

namespace palvero {

/// A chip that stands for one chosen entry: its text and, at its right end, a delete mark.
/// Only the mark (or Delete, Backspace or Space while focused) asks for removal.
class InputChip final : public QWidget {
    Q_OBJECT
public:
    explicit InputChip(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    /// The delete mark in widget coordinates.
    QRect deleteRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _text;
    bool _overMark = false;
    bool _pressedOnMark = false;
};

} // namespace palvero
