#pragma once

#include <QtWidgets/QLabel>

namespace palvero {

/// One line that shows what fits of its text, ending in an ellipsis; the whole text is the tip.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return _full; }
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString _full;
};

} // namespace palvero
