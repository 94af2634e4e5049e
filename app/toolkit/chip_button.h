#pragma once

#include <QtWidgets/QAbstractButton>

namespace palvero {

/// A choice chip: a checkable rounded label, filled with the theme's secondary container and
/// marked with a tick while checked. The owner decides what checked means (it is not
/// exclusive by itself).
class ChipButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChipButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace palvero
