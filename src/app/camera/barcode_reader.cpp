/*
 * Finds a ticket code in the pixels of one camera frame with ZXing. An image is read at most
 * twice: first as it was delivered and, when that gives no text, as a luminance copy with light
 * and dark swapped. Both passes use the same hints, and an empty text means that neither found a
 * code.
 */
#include "barcode_reader.h"

#include "scan_image.h"

#include <ZXing/ReadBarcode.h>

#include <vector>

namespace tallivo {

namespace {

QString textOf(const ZXing::Result &result) {
    if (!result.isValid())
        return {};
    return QString::fromStdString(result.text());
}

// The copy is packed, one byte per pixel without row padding, so the caller can describe it by
// width and height alone. A luminance of 200 becomes 55.
std::vector<uint8_t> invertedLuminance(const ZXing::ImageView &view) {
    std::vector<uint8_t> out(size_t(view.width()) * size_t(view.height()));
    const ZXing::ImageFormat format = view.format();
    const int stride = ZXing::PixStride(format);
    uint8_t *target = out.data();
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            const uint8_t *p = view.data(x, y);
            // The stride is the format's, not the view's: a Lum view that steps two bytes per
            // pixel still gives 1 here, and view.data() does the stepping.
            const uint8_t lum = stride == 1 ? p[0]
                                            : ZXing::RGBToLum(p[ZXing::RedIndex(format)],
                                                              p[ZXing::GreenIndex(format)],
                                                              p[ZXing::BlueIndex(format)]);
            *target++ = uint8_t(255 - lum);
        }
    }
    return out;
}

} // namespace

ZXing::DecodeHints ticketDecodeHints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Aztec |
                     ZXing::BarcodeFormat::DataMatrix | ZXing::BarcodeFormat::PDF417 |
                     ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    return hints;
}

QString readTicketCode(const ScanImage &image) {
    const ZXing::DecodeHints hints = ticketDecodeHints();
    const ZXing::ImageView view = image.view();
    QString text = textOf(ZXing::ReadBarcode(view, hints));
    if (!text.isEmpty())
        return text;
    const std::vector<uint8_t> inverted = invertedLuminance(view);
    return textOf(ZXing::ReadBarcode(
        {inverted.data(), view.width(), view.height(), ZXing::ImageFormat::Lum}, hints));
}

} // namespace tallivo
