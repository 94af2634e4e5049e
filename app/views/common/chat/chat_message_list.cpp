/*
 * Shows a long list of rows of differing height while keeping widgets only for those in or near
 * the view. _heights holds a height per row, an estimate until the row is first built, and _built
 * maps row indexes to live widgets. Scrolling, resizing and row changes all end in relayout, which
 * builds, measures, drops and places rows and then sets the scroll bar. While it runs, _layingOut
 * keeps the bar's own changes from starting it again. The builder is called with a row index
 * during these calls, so the data behind it must be changed before replaceRows or resetRows.
 */
#include "views/common/chat/chat_message_list.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QTimer>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace palvero {

ChatMessageList::ChatMessageList(RowBuilder builder, QWidget *parent)
    : QAbstractScrollArea(parent), _builder(std::move(builder))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    _toEnd.setStartValue(0.0);
    _toEnd.setEndValue(1.0);
    _toEnd.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_toEnd, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The animation runs over a fraction, not over pixels, because the end moves as rows are
        // measured. Halfway from 100 to 500 is 300; if the end has grown to 700 by then, it is
        // 400.
        const double t = value.toDouble();
        jumpTo(_toEndStart + int((maxOffset() - _toEndStart) * t));
    });
    connect(&_toEnd, &QVariantAnimation::finished, this, &ChatMessageList::settleAtEnd);
}

int ChatMessageList::offset() const
{
    return verticalScrollBar()->value();
}

int ChatMessageList::maxOffset() const
{
    return verticalScrollBar()->maximum();
}

QList<int> ChatMessageList::builtRows() const
{
    QList<int> rows = _built.keys();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ChatMessageList::replaceRows(int at, int removed, int inserted)
{
    at = std::clamp(at, 0, rowCount());
    removed = std::clamp(removed, 0, rowCount() - at);
    int top = 0;
    for (int i = 0; i < at; ++i)
        top += _heights[i];
    int removedHeight = 0;
    for (int i = at; i < at + removed; ++i)
        removedHeight += _heights[i];
    // A change in the upper half of the view or above it keeps the row after it in place: what
    // the user reads stays put while older rows come in above. Lower down, the rows above stay.
    const bool anchorBelow = at + removed < rowCount() && top <= offset() + viewport()->height() / 2;
    // The height gained by the change, with new rows at their estimate. Replacing rows of 50 and
    // 70 by three new ones gives three estimates less 120; relayout corrects for the real heights
    // later.
    const int delta = inserted * kEstimatedRowHeight - removedHeight;

    QHash<int, QWidget *> kept;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (it.key() < at)
            kept.insert(it.key(), it.value());
        else if (it.key() >= at + removed)
            kept.insert(it.key() - removed + inserted, it.value());
        else {
            // deleteLater waits for the event loop, so the row is hidden at once. The delay also
            // allows this call to come from a click handler of the row itself.
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    _built = kept;
    _heights.remove(at, removed);
    _heights.insert(at, inserted, kEstimatedRowHeight);

    int total = 0;
    for (int h : std::as_const(_heights))
        total += h;
    // The bar needs the new total before relayout reads the offset, or the old maximum would cut
    // off the shifted value.
    setOffsetQuietly(anchorBelow ? offset() + delta : offset(), total);
    relayout();
}

void ChatMessageList::resetRows(int count)
{
    for (QWidget *row : std::as_const(_built)) {
        row->hide();
        row->deleteLater();
    }
    _built.clear();
    _heights = QVector<int>(count, kEstimatedRowHeight);
    relayout();
}

void ChatMessageList::jumpTo(int value)
{
    verticalScrollBar()->setValue(std::clamp(value, 0, maxOffset()));
}

void ChatMessageList::scrollToEnd(int durationMs)
{
    _toEnd.stop();
    _toEndStart = offset();
    if (durationMs <= 0) {
        settleAtEnd();
        return;
    }
    _toEnd.setDuration(durationMs);
    _toEnd.start();
}

void ChatMessageList::settleAtEnd()
{
    // Rows measured on the way in may have moved the end once more.
    for (int i = 0; i < 4 && offset() != maxOffset(); ++i)
        jumpTo(maxOffset());
    jumpTo(maxOffset());
}

void ChatMessageList::setOffsetQuietly(int value, int total)
{
    QScrollBar *bar = verticalScrollBar();
    // Restores the earlier flag instead of clearing it, since relayout calls this with the flag
    // already set. The range goes before the value, which the bar would otherwise clamp to the old
    // range.
    const bool wasLaying = _layingOut;
    _layingOut = true;
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setValue(std::clamp(value, 0, bar->maximum()));
    _layingOut = wasLaying;
}

int ChatMessageList::measure(QWidget *row, int width) const
{
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    // At least one pixel, so that the tops of measured rows keep rising and the searches in
    // relayout can tell them apart.
    return std::max(1, height);
}

// The measured height stays in _heights, so the scroll range doesn't change when the widget goes.
void ChatMessageList::dropRow(int row)
{
    if (QWidget *widget = _built.take(row)) {
        widget->hide();
        widget->deleteLater();
    }
}

// Returns whether the measured height differs from the stored one, which tells relayout that the
// positions after this row are out of date. The row must not be built yet, or its old widget would
// be lost from _built.
bool ChatMessageList::build(int row, int width)
{
    QWidget *widget = _builder(row, viewport());
    // Styled by the list's sheet only once polished; measured before that it comes out wrong.
    widget->ensurePolished();
    _built.insert(row, widget);
    const int height = measure(widget, width);
    if (height == _heights[row])
        return false;
    _heights[row] = height;
    return true;
}

void ChatMessageList::relayout()
{
    if (_layingOut)
        return;
    _layingOut = true;
    const int width = viewport()->width();
    const int viewHeight = viewport()->height();
    const bool widthChanged = width != _layoutWidth;
    _layoutWidth = width;
    if (widthChanged)
        for (auto it = _built.cbegin(); it != _built.cend(); ++it)
            _heights[it.key()] = measure(it.value(), width);

    int value = offset();
    QVector<int> tops(rowCount() + 1, 0);
    // First is the first row whose bottom lies below from, last the last one whose top lies above
    // to. With three rows of 50 and a view from 50 to 100 both are row 1. An empty list gives 0
    // and -1, so the loops don't run.
    const auto rowsWithin = [&](int from, int to) {
        int first = int(std::upper_bound(tops.cbegin() + 1, tops.cend(), from) - (tops.cbegin() + 1));
        int last = int(std::lower_bound(tops.cbegin(), tops.cend() - 1, to) - tops.cbegin()) - 1;
        return std::pair{std::clamp(first, 0, rowCount()), std::min(last, rowCount() - 1)};
    };
    // Building rows measures them, which can change what is in sight: settle in a few rounds.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < rowCount(); ++i)
            tops[i + 1] = tops[i] + _heights[i];
        const auto [first, last] = rowsWithin(value, value + viewHeight);
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            if (_built.contains(row))
                continue;
            const int before = _heights[row];
            if (build(row, width)) {
                if (tops[row + 1] <= value && value > 0)
                    value += _heights[row] - before;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    for (int i = 0; i < rowCount(); ++i)
        tops[i + 1] = tops[i] + _heights[i];
    // The margin: nearest rows first, below and above by turns, a few now and the rest later.
    const auto [seenFirst, seenLast] = rowsWithin(value, value + viewHeight);
    const auto [first, last] = rowsWithin(value - kOverscan, value + viewHeight + kOverscan);
    int budget = kMarginRowsPerTurn;
    bool marginLeft = false;
    // With rows 5 to 8 in sight the order is 9, 4, 10, 3 and so on. Rows already built cost none
    // of the budget.
    for (int step = 1; seenLast + step <= last || seenFirst - step >= first; ++step) {
        for (const int row : {seenLast + step, seenFirst - step}) {
            if (row < first || row > last || row < 0 || _built.contains(row))
                continue;
            if (budget == 0) {
                marginLeft = true;
                continue;
            }
            --budget;
            const int before = _heights[row];
            // A row above the view that turns out taller or shorter than stored shifts the offset
            // by the difference, so the rows in sight stay where they are.
            if (build(row, width) && row < seenFirst && value > 0)
                value += _heights[row] - before;
        }
    }
    for (int i = 0; i < rowCount(); ++i)
        tops[i + 1] = tops[i] + _heights[i];
    // builtRows returns a copy, which lets dropRow take entries out of _built during the loop.
    for (const int row : builtRows())
        if (row < first || row > last)
            dropRow(row);
    setOffsetQuietly(value, tops[rowCount()]);
    // Read back because the bar may have clamped the value; the rows must be placed by the offset
    // really in force.
    value = offset();
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        it.value()->setGeometry(0, tops[it.key()] - value, width, _heights[it.key()]);
        it.value()->show();
    }
    // Released before the signal, so that a receiver may scroll or replace rows and get a layout
    // of its own.
    _layingOut = false;
    if (marginLeft && !_marginPending) {
        _marginPending = true;
        // The rest of the margin is built on a later turn of the event loop, with a fresh budget.
        // _marginPending keeps several layouts from queuing more than one timer.
        QTimer::singleShot(0, this, [this] {
            _marginPending = false;
            relayout();
        });
    }
    Q_EMIT metricsChanged(offset(), maxOffset());
}

void ChatMessageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ChatMessageList::scrollContentsBy(int, int)
{
    // Changes of the bar made by setOffsetQuietly also arrive here and are ignored, as relayout
    // places the rows itself.
    if (!_layingOut)
        relayout();
}

void ChatMessageList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
}

} // namespace palvero
