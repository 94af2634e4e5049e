#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace palvero {

/// An indeterminate progress ring in the theme's primary colour; it animates only while shown.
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

} // namespace palvero
