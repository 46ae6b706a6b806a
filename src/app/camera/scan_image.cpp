#include "scan_image.h"

#include <QImage>
#include <QVideoFrame>

namespace tallivo {

namespace {

struct PlaneLayout {
    ZXing::ImageFormat format;
    int offset;
    int pixStride;
};

// Where the reader finds luminance (or colour it converts itself) in plane 0 of each format.
// 16-bit samples are little endian: their high byte carries the top eight bits.
std::optional<PlaneLayout> layoutOf(QVideoFrameFormat::PixelFormat format) {
    using F = QVideoFrameFormat;
    using Z = ZXing::ImageFormat;
    switch (format) {
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YUV422P:
    case F::Format_YV12:
    case F::Format_IMC1:
    case F::Format_IMC2:
    case F::Format_IMC3:
    case F::Format_IMC4:
    case F::Format_Y8:
        return PlaneLayout{Z::Lum, 0, 1};
    case F::Format_YUYV:
        return PlaneLayout{Z::Lum, 0, 2};
    case F::Format_UYVY:
        return PlaneLayout{Z::Lum, 1, 2};
    case F::Format_Y16:
    case F::Format_P010:
    case F::Format_P016:
        return PlaneLayout{Z::Lum, 1, 2};
    // Qt names these formats in memory byte order.
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
    case F::Format_XRGB8888:
        return PlaneLayout{Z::XRGB, 0, 4};
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
    case F::Format_BGRX8888:
        return PlaneLayout{Z::BGRX, 0, 4};
    case F::Format_ABGR8888:
    case F::Format_XBGR8888:
        return PlaneLayout{Z::XBGR, 0, 4};
    case F::Format_RGBA8888:
    case F::Format_RGBX8888:
        return PlaneLayout{Z::RGBX, 0, 4};
    default:
        return std::nullopt;
    }
}

// Formats without a usable plane (JPEG, 10-bit planar, AYUV, textures) go through Qt's own
// conversion; costly, but cameras rarely deliver them.
std::optional<ScanImage> convertedImage(const QVideoFrame &frame) {
    QImage image = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    ScanImage scan;
    scan.width = image.width();
    scan.height = image.height();
    scan.rowStride = int(image.bytesPerLine());
    scan.pixels = QByteArray(reinterpret_cast<const char *>(image.constBits()),
                             qsizetype(image.sizeInBytes()));
    return scan;
}

} // namespace

std::optional<ScanImage> scanImageFromFrame(const QVideoFrame &frame) {
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    const std::optional<PlaneLayout> layout = layoutOf(frame.pixelFormat());
    if (!layout)
        return convertedImage(frame);

    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly))
        return std::nullopt;
    ScanImage scan;
    scan.width = mapped.width();
    scan.height = mapped.height();
    scan.offset = layout->offset;
    scan.pixStride = layout->pixStride;
    scan.format = layout->format;
    scan.rowStride = mapped.bytesPerLine(0);
    const qsizetype needed = qsizetype(scan.rowStride) * (scan.height - 1) + scan.offset +
                             qsizetype(scan.pixStride) * (scan.width - 1) + 1;
    const qsizetype available = mapped.mappedBytes(0);
    if (scan.rowStride < scan.pixStride * scan.width || available < needed || !mapped.bits(0)) {
        mapped.unmap();
        return std::nullopt;
    }
    // One copy of the plane: the camera gets its buffer back at once, and the worker owns what
    // it reads.
    scan.pixels = QByteArray(reinterpret_cast<const char *>(mapped.bits(0)), needed);
    mapped.unmap();
    return scan;
}

} // namespace tallivo
