#pragma once

// Ticket pictures made with ZXing-cpp's writer, and camera frames built by hand from them the way
// cameras lay out their pixel formats.

#include <QImage>
#include <QPainter>
#include <QVideoFrame>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstring>

namespace tallivo::camera_test {

// The code's modules, one pixel each, with the writer's quiet zone.
inline QImage codeImage(const QString &text,
                        ZXing::BarcodeFormat format = ZXing::BarcodeFormat::QRCode) {
    ZXing::MultiFormatWriter writer(format);
    const bool linear = format == ZXing::BarcodeFormat::Code128;
    const ZXing::BitMatrix matrix = writer.encode(text.toStdString(), 0, linear ? 40 : 0);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
}

struct Placement {
    int moduleSize = 6;
    qreal rotation = 0;
    bool inverted = false;
    // The printed dark and light, before inversion.
    int dark = 0;
    int light = 255;
};

// A grey camera picture of the size with the code in its middle.
inline QImage ticketPicture(const QImage &code, QSize size, const Placement &placement) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(QColor(placement.light, placement.light, placement.light));
    if (!code.isNull()) {
        QImage scaled = code.scaled(code.size() * placement.moduleSize, Qt::IgnoreAspectRatio,
                                    Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < scaled.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(scaled.scanLine(y));
            for (int x = 0; x < scaled.width(); ++x)
                line[x] = qGray(line[x]) < 128
                              ? qRgb(placement.dark, placement.dark, placement.dark)
                              : qRgb(placement.light, placement.light, placement.light);
        }
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.rotate(placement.rotation);
        painter.drawImage(QPointF(-scaled.width() / 2.0, -scaled.height() / 2.0), scaled);
    }
    QImage grey = canvas.convertToFormat(QImage::Format_Grayscale8);
    if (placement.inverted)
        grey.invertPixels();
    return grey;
}

// A frame of the format whose luminance is the grey picture and whose colour is neutral.
inline QVideoFrame frameFromGrey(const QImage &grey, QVideoFrameFormat::PixelFormat format) {
    using F = QVideoFrameFormat;
    QVideoFrame frame(QVideoFrameFormat(grey.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int w = grey.width();
    const int h = grey.height();
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 128, size_t(frame.mappedBytes(plane)));
    for (int y = 0; y < h; ++y) {
        const uchar *src = grey.constScanLine(y);
        uchar *dst = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        switch (format) {
        case F::Format_YUYV:
        case F::Format_UYVY: {
            const int at = format == F::Format_YUYV ? 0 : 1;
            for (int x = 0; x < w; ++x)
                dst[2 * x + at] = src[x];
            break;
        }
        case F::Format_Y16:
            for (int x = 0; x < w; ++x) {
                dst[2 * x] = src[x];
                dst[2 * x + 1] = src[x];
            }
            break;
        case F::Format_BGRA8888:
        case F::Format_RGBX8888:
        case F::Format_ARGB8888:
        case F::Format_XBGR8888: {
            const bool alphaFirst = format == F::Format_ARGB8888 || format == F::Format_XBGR8888;
            for (int x = 0; x < w; ++x) {
                uchar *px = dst + 4 * x;
                px[0] = px[1] = px[2] = px[3] = src[x];
                // The unused byte opposes the grey: a reader that took it for colour fails.
                px[alphaFirst ? 0 : 3] = uchar(255 - src[x]);
            }
            break;
        }
        default:
            std::memcpy(dst, src, size_t(w));
        }
    }
    frame.unmap();
    return frame;
}

} // namespace tallivo::camera_test
