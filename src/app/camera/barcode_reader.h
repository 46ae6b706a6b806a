#pragma once

#include <QString>
#include <ZXing/DecodeHints.h>

namespace tallivo {

struct ScanImage;

// The codes tickets carry, and how hard the reader looks: hard enough for small and turned codes
// in a hand-held frame.
ZXing::DecodeHints ticketDecodeHints();

// The text of the first code found, or an empty text. A code printed light on dark is found too
// (ZXing-cpp 1.4 has no inverted search of its own).
QString readTicketCode(const ScanImage &image);

} // namespace tallivo
