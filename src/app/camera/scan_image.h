#pragma once

#include <QByteArray>
#include <ZXing/ImageView.h>

#include <optional>

class QVideoFrame;

namespace tallivo {

// The pixels of one camera frame that the barcode reader needs, copied out of the frame so that
// the frame's buffer can go back to the camera while a worker reads them. For the YUV formats
// that is the luminance plane alone, as the camera delivered it: no colour conversion.
struct ScanImage {
    QByteArray pixels;
    int width = 0;
    int height = 0;
    int offset = 0;
    int rowStride = 0;
    int pixStride = 1;
    ZXing::ImageFormat format = ZXing::ImageFormat::Lum;

    ZXing::ImageView view() const {
        return {reinterpret_cast<const uint8_t *>(pixels.constData()) + offset,
                width,
                height,
                format,
                rowStride,
                pixStride};
    }
};

// None for an invalid frame or one that cannot be mapped.
std::optional<ScanImage> scanImageFromFrame(const QVideoFrame &frame);

} // namespace tallivo
