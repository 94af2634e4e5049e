#pragma once

#include <QtWidgets/QLabel>

namespace palvero {

/// Shows what fits of its text in at most `maximumLines` lines (one unless set), the last one
/// ending in an ellipsis when text is left over; the whole text is the tip. Several lines wrap
/// at word boundaries, inside a word too long for a line (an e-mail address, an id).
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    const QString &fullText() const { return _full; }
    void setMaximumLines(int lines);
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString _full;
    int _maximumLines = 1;
};

} // namespace palvero
