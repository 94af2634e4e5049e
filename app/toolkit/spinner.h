#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class QLabel;

namespace palvero {

/// An indeterminate progress ring in the theme's primary colour; it animates only while shown and not
/// covered by an opaque widget above it.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDiameter = 36;

    explicit Spinner(QWidget *parent = nullptr, int diameter = kDefaultDiameter);

    bool isAnimating() const { return _timer.isActive(); }
    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    int _angle = 0;
    QTimer _timer;
};

/// Lays out a centred spinner with a text below it in `host`, the face of a page that waits;
/// answers the text label.
QLabel *centerSpinnerAndText(QWidget *host, const QString &textObjectName, const QString &text = {});

} // namespace palvero
