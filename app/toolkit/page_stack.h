#pragma once

#include <QtWidgets/QWidget>

class QStackedLayout;

namespace palvero {

/// Pages on top of each other of which one is shown, like a QStackedWidget, but sized by the
/// shown page alone: its minimum, hint and height for a width are those of the current page.
/// A QStackedWidget asks every page it holds on each layout pass, which with dozens of cached
/// pages of wrapped text is most of what a page switch costs, and lets a hidden page hold the
/// window to its own minimum.
class PageStack final : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

    int addWidget(QWidget *page);
    int insertWidget(int index, QWidget *page);
    void removeWidget(QWidget *page);
    int indexOf(const QWidget *page) const;
    int count() const;
    QWidget *currentWidget() const;
    void setCurrentWidget(QWidget *page);

private:
    QStackedLayout *_layout;
};

} // namespace palvero
