#include "toolkit/line_bounded_text.h"

#include <QtCore/QEvent>
#include <QtWidgets/QPlainTextEdit>

#include <algorithm>

namespace palvero {

namespace {

/// Fits the box again whenever its text or its frame (a new style) changes.
class LineBounds final : public QObject {
public:
    LineBounds(QPlainTextEdit *edit, int minLines, int maxLines)
        : QObject(edit), _edit(edit), _min(minLines), _max(maxLines)
    {
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        edit->viewport()->installEventFilter(this);
        connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF &) { fit(); });
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        // The plain text layout counts the document in lines, wrapped ones included; around
        // them the box draws its frame and padding and the document its margin.
        const int textLines = int(_edit->document()->size().height());
        const int lines = std::clamp(textLines, _min, _max);
        // Two pixels of slack: the box's own count of the lines that fit rounds against it.
        const int around = _edit->height() - _edit->viewport()->height() + 2 * int(_edit->document()->documentMargin()) + 2;
        const int height = lines * _edit->fontMetrics().lineSpacing() + around;
        _edit->setVerticalScrollBarPolicy(textLines > _max ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (height != _edit->height() || _edit->minimumHeight() != height)
            _edit->setFixedHeight(height);
    }

    QPlainTextEdit *_edit;
    int _min;
    int _max;
};

} // namespace

void boundTextLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    new LineBounds(edit, minLines, maxLines);
}

} // namespace palvero
