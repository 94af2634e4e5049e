#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

class QStackedLayout;
class QLabel;
class QToolButton;

namespace palvero {

class PlantrailViewModel;
class SessionLog;

/// The preview of one attachment: it downloads the file itself and shows an image (panning,
/// zooming) or a PDF.
class PlantrailAttachmentPreview final : public QDialog {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.2;
    static constexpr double kMaxZoom = 8.0;

    struct Texts {
        QString title;
        QString close;
        QString failed;
        QString empty;
        QString unsupported;
        QString badImage;
    };

    PlantrailAttachmentPreview(PlantrailViewModel &viewModel, SessionLog &log, QString attachmentId,
                               QString fileName, bool image, bool pdf, Texts texts,
                               QWidget *parent = nullptr);

    /// Shows the downloaded bytes (none: the download failed).
    void showBytes(const std::optional<QByteArray> &bytes);

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    void showMessage(const QString &text);

    PlantrailViewModel &_viewModel;
    QString _attachmentId;
    bool _image;
    bool _pdf;
    Texts _texts;
    QWidget *_content;
    QToolButton *_close;
};

} // namespace palvero
