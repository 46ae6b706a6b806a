/*
 * Hands out a whole body as a single piece.
 */
#include "json/json_feed.h"

namespace tallivo {

QByteArrayView WholeBody::next() {
    const QByteArrayView piece = m_body;
    // Emptied so that the second call reports the end.
    m_body = {};
    return piece;
}

} // namespace tallivo
