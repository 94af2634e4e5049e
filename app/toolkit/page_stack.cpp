/*
 * Holds a stack of pages and reports the size of the shown one only. PageStack passes its calls on
 * to a ShownPageLayout, which answers Qt's size questions from the layout item of the current
 * page. The layout is created with the widget as its parent, so Qt deletes it together with the
 * widget.
 */
#include "toolkit/page_stack.h"

#include <QtWidgets/QStackedLayout>

namespace palvero {

namespace {

class ShownPageLayout final : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;

    QSize sizeHint() const override
    {
        // With no pages the current index is -1 and itemAt() gives null; the invalid QSize() then
        // asks for no size.
        const QLayoutItem *page = shown();
        return page ? page->sizeHint() : QSize();
    }
    QSize minimumSize() const override
    {
        const QLayoutItem *page = shown();
        return page ? page->minimumSize() : QSize();
    }
    bool hasHeightForWidth() const override
    {
        const QLayoutItem *page = shown();
        return page && page->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        const QLayoutItem *page = shown();
        return page ? page->heightForWidth(width) : -1;
    }

private:
    // The page's own item keeps its sizes until the page changes them.
    QLayoutItem *shown() const { return itemAt(currentIndex()); }
};

} // namespace

PageStack::PageStack(QWidget *parent) : QWidget(parent), _layout(new ShownPageLayout(this)) {}

int PageStack::addWidget(QWidget *page)
{
    return _layout->addWidget(page);
}

int PageStack::insertWidget(int index, QWidget *page)
{
    return _layout->insertWidget(index, page);
}

void PageStack::removeWidget(QWidget *page)
{
    // The page leaves the layout but is not deleted; what becomes of it is up to the caller.
    _layout->removeWidget(page);
}

int PageStack::indexOf(const QWidget *page) const
{
    return _layout->indexOf(page);
}

int PageStack::count() const
{
    return _layout->count();
}

QWidget *PageStack::currentWidget() const
{
    return _layout->currentWidget();
}

void PageStack::setCurrentWidget(QWidget *page)
{
    _layout->setCurrentWidget(page);
}

} // namespace palvero
