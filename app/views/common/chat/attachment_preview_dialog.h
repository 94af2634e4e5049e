#pragma once

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QToolButton;

namespace palvero {

/// Texts of the preview; the pane fills them from its table.
struct AttachmentPreviewTexts {
    QString close, download, imageFailed, noPreview;
};

/// A downloaded attachment full screen: a picture to zoom (0.2 to 5 times) and pan, the pages of
/// a PDF (no print), or a notice, chosen by the download's content type.
class AttachmentPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.2;
    static constexpr double kMaxZoom = 5.0;

    AttachmentPreviewDialog(const QString &title, const QByteArray &bytes, const QString &contentType,
                            const AttachmentPreviewTexts &texts, std::function<void()> onDownload,
                            QWidget *parent = nullptr);

protected:
    /// The close icon takes the theme of the host it is shown in.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintCloseIcon();

    QToolButton *_close = nullptr;
    QLabel *_heading = nullptr;
};

} // namespace palvero
