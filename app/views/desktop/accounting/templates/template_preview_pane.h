#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace palvero {

class DocumentTemplatesViewModel;
class PdfPreviewView;
class SessionLog;
class Spinner;
class TemplateSlider;

/// The preview pane: a sample invoice rendered with the form's template, built once per preview
/// revision, zoomed by its slider or Ctrl + wheel and panned sideways when wider than the pane.
class TemplatePreviewPane final : public QFrame {
    Q_OBJECT
public:
    TemplatePreviewPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent = nullptr);

    double zoom() const { return _zoom; }
    /// Clamped to 0.6..3.0; re-renders the pages, builds nothing.
    void setZoom(double zoom);
    void setCtrlPressed(bool pressed);
    bool ctrlPressed() const { return _ctrlPressed; }
    /// A Ctrl + wheel step of `dy` logical pixels (positive: down).
    void applyZoomFromWheelDelta(double dy);

    double hOffset() const { return _hOffset; }
    double hMaxExtent() const { return _hMaxExtent; }
    PdfPreviewView *view() const { return _view; }
    QScrollArea *hScroll() const { return _hScroll; }
    QWidget *panRow() const { return _panRow; }
    /// How many documents were handed to the view.
    int builds() const { return _builds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void rebuildDocument();
    void layoutPanel();
    void syncHScrollSlider();
    void syncHScrollMetricsPostFrame();
    void applyPanRow();

    DocumentTemplatesViewModel &_model;
    SessionLog &_log;
    int _shownRevision = -1;
    int _builds = 0;
    double _zoom = 1.0;
    bool _ctrlPressed = false;
    double _hOffset = 0;
    double _hMaxExtent = 0;

    QStackedWidget *_stack;
    Spinner *_spinner;
    QLabel *_nothing;
    QWidget *_panelHost;
    QWidget *_panel;
    TemplateSlider *_zoomSlider;
    QLabel *_zoomText;
    QWidget *_panRow;
    TemplateSlider *_panSlider;
    QLabel *_panText;
    QScrollArea *_hScroll;
    QWidget *_box;
    PdfPreviewView *_view;
};

} // namespace palvero
