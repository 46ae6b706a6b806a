#include "net/send_once_body.h"

#include <QMetaObject>
#include <QThread>

#include <cstring>

namespace tallivo {

qint64 SendOnceBody::readData(char *data, qint64 maxSize) {
    const qint64 count = qMin(maxSize, qint64(m_data.size() - m_offset));
    if (count <= 0)
        return -1;
    std::memcpy(data, m_data.constData() + m_offset, size_t(count));
    m_offset += count;
    // Qt's network thread asks this thread for the body and waits for it. Once Qt has handed
    // it over (after this read returns), the core is offered, as when the request was started
    // (see exchange), so that the body leaves before this thread goes on drawing.
    QMetaObject::invokeMethod(
        this, [] { QThread::yieldCurrentThread(); }, Qt::QueuedConnection);
    return count;
}

} // namespace tallivo
