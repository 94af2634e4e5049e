#pragma once

#include <QtCore/QList>
#include <QtWidgets/QAbstractScrollArea>

namespace palvero {

class EngineContext;
class DocumentEditorViewModel;
class DocumentItemEditor;

/// The scrolling lines of the sales document editor. Only the rows in sight exist: a small pool
/// of line editors is moved and bound to the lines at their places as the view scrolls, so a
/// document of hundreds of lines opens as fast as one of ten.
class DocumentLinesView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    DocumentLinesView(DocumentEditorViewModel &model, EngineContext &context, QWidget *parent = nullptr);

    /// The lines were added, removed or replaced, or the lock or the language changed.
    void refresh();
    int rowHeight() const { return _rowHeight; }
    /// The row editors in sight, top to bottom.
    QList<DocumentItemEditor *> visibleRows() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutRows(bool rebindAll);
    DocumentItemEditor *makeRow();

    DocumentEditorViewModel &_model;
    EngineContext &_context;
    QList<DocumentItemEditor *> _pool;
    int _rowHeight = 0;
};

} // namespace palvero
