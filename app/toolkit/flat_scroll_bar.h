#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QScrollBar>

namespace palvero {

/// A scroll bar painted flat and opaque: a rounded handle on a plain track, with the base
/// style's geometry, hit areas and behaviour. The raster engine splits a blended fill of more
/// than about a hundred rows (a style's shaded track and handle, any translucent or
/// antialiased tall shape) across worker threads and waits for them; a view that repaints its
/// bar on every scroll step then waits for those threads on each frame, which on a busy
/// machine makes for scattered long frames. Long parts here are opaque rectangles.
class FlatScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit FlatScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    /// What lies behind the bar, drawn opaque under it; the palette's window colour when unset.
    void setTrackColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _track;
};

} // namespace palvero
