#pragma once

#include <QtCore/QHash>
#include <QtCore/QVariantAnimation>
#include <QtCore/QVector>
#include <QtWidgets/QAbstractScrollArea>

#include <functional>

namespace palvero {

/**
 * A vertical list that builds only the rows near the viewport. Rows not built yet count with
 * an estimated height; a row is measured when it is built, and a height that changes above the
 * viewport moves the offset with it, so what the user looks at stays in place. The same holds
 * when rows are inserted or removed in the upper half of the view or above it (older messages
 * paged in): the first row after the change keeps its place on screen.
 *
 * The rows in sight are built at once; those of the margin beyond each edge a few per turn of
 * the event loop, so a page of rows arriving at once costs no long frame.
 */
class ChatMessageList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    /// Builds the widget of one row as a child of `parent`.
    using RowBuilder = std::function<QWidget *(int row, QWidget *parent)>;
    static constexpr int kEstimatedRowHeight = 72;
    /// Built beyond each edge of the viewport, so a small scroll shows ready rows.
    static constexpr int kOverscan = 240;
    /// Margin rows built in one turn of the event loop.
    static constexpr int kMarginRowsPerTurn = 2;

    explicit ChatMessageList(RowBuilder builder, QWidget *parent = nullptr);

    int rowCount() const { return int(_heights.size()); }
    /// Rows [at, at + removed) become `inserted` new rows.
    void replaceRows(int at, int removed, int inserted);
    /// Every row is built anew (same count or not); the offset stays.
    void resetRows(int count);

    int offset() const;
    int maxOffset() const;
    void jumpTo(int offset);
    /// Animated over `duration`, ease-out, following the end while rows get measured.
    void scrollToEnd(int durationMs);
    /// The built row's widget; null when it is not built.
    QWidget *rowWidget(int row) const { return _built.value(row); }
    QList<int> builtRows() const;
    /// Lays out and builds what is in sight now (otherwise on the next resize or scroll).
    void relayout();

Q_SIGNALS:
    void metricsChanged(int offset, int maxOffset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;

private:
    int measure(QWidget *row, int width) const;
    void dropRow(int row);
    void setOffsetQuietly(int offset, int total);
    void settleAtEnd();
    /// Builds and measures `row`; returns whether its height changed.
    bool build(int row, int width);

    RowBuilder _builder;
    QVector<int> _heights;
    QHash<int, QWidget *> _built;
    int _layoutWidth = -1;
    bool _layingOut = false;
    QVariantAnimation _toEnd;
    int _toEndStart = 0;
    bool _marginPending = false;
};

} // namespace palvero
