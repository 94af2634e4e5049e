/*
 * Shows the document's lines through a pool of row editors sized by the viewport, not by the
 * document. Scrolling, resizing and refresh all end in layoutRows, which sets the scroll range,
 * finds the lines in sight and gives each a pool row. The pool grows on demand and does not
 * shrink; spare rows are hidden.
 */
#include "views/desktop/accounting/documents/document_lines_view.h"

#include "global/engine_context.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "views/desktop/accounting/documents/document_item_editor.h"

#include <QtWidgets/QScrollBar>

namespace palvero {

DocumentLinesView::DocumentLinesView(DocumentEditorViewModel &model, EngineContext &context, QWidget *parent)
    : QAbstractScrollArea(parent), _model(model), _context(context)
{
    setObjectName(QStringLiteral("documentLinesScroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row has the height of the first one made (the fields do not grow).
    DocumentItemEditor *probe = makeRow();
    // At least 1, because layoutRows divides by it. The probe then serves as the pool's first row.
    _rowHeight = std::max(1, probe->sizeHint().height());
    _pool.append(probe);
    probe->hide();
}

DocumentItemEditor *DocumentLinesView::makeRow()
{
    auto *row = new DocumentItemEditor(_model, viewport());
    row->setAutoFillBackground(true);
    return row;
}

void DocumentLinesView::refresh()
{
    layoutRows(true);
}

QList<DocumentItemEditor *> DocumentLinesView::visibleRows() const
{
    QList<DocumentItemEditor *> rows;
    for (DocumentItemEditor *row : _pool) {
        if (!row->isHidden())
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    return rows;
}

void DocumentLinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRows(false);
}

void DocumentLinesView::scrollContentsBy(int, int)
{
    // The rows are placed anew from the bar's value, so the deltas are not needed.
    layoutRows(false);
}

void DocumentLinesView::layoutRows(bool rebindAll)
{
    const QList<quint64> &keys = _model.lineKeys();
    const int count = int(keys.size());
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, count * _rowHeight - height));
    bar->setPageStep(height);
    bar->setSingleStep(std::max(1, _rowHeight / 4));
    // Read after setRange, which pulls the value back when lines were removed.
    const int offset = bar->value();
    const int first = offset / _rowHeight;
    // The 2 extra rows cover those cut off at the top and bottom. With 10 lines of height 100, a
    // viewport of 250 and offset 190, first is 1 and 4 rows are needed, at -90, 10, 110 and 210.
    const int inSight = std::min(count - first, height / _rowHeight + 2);
    while (_pool.size() < inSight)
        _pool.append(makeRow());
    const bool locked = _model.isLocked();
    for (int j = 0; j < _pool.size(); ++j) {
        DocumentItemEditor *row = _pool[j];
        const int index = first + j;
        if (j >= inSight || index >= count) {
            row->hide();
            continue;
        }
        row->setGeometry(0, index * _rowHeight - offset, viewport()->width(), _rowHeight);
        row->bind(keys[index], rebindAll);
        // The only line left cannot be removed.
        row->place(index, count > 1, locked, _context.localizations());
        row->setBackgroundRole(index % 2 ? QPalette::AlternateBase : QPalette::Base);
        row->show();
    }
}

} // namespace palvero
