#pragma once

// A template's logo as a PDF image: JPEG as it is, PNG decoded into its colours and its alpha.

#include <QtCore/QByteArray>

#include <optional>

namespace devserver::accounting_pdf {

struct PdfImage final {
    int width = 0;
    int height = 0;
    /// "/DeviceRGB", "/DeviceGray", or an indexed colour space.
    QByteArray colourSpace;
    QByteArray filter;
    QByteArray data;
    /// The alpha channel, Flate-compressed, 8 bits a pixel; empty for an opaque image.
    QByteArray alpha;
};

/// None for bytes that are neither a baseline or progressive JPEG nor a non-interlaced PNG of
/// 8 bits a channel.
std::optional<PdfImage> pdfImage(const QByteArray &bytes);

} // namespace devserver::accounting_pdf
