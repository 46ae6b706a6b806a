/*
 * Returns Qt's immediate answer, so nothing is awaited between call and result.
 */
#include "desktop_url_opener.h"

#include <QDesktopServices>

namespace tallivo {

QCoro::Task<bool> DesktopUrlOpener::openUrl(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

} // namespace tallivo
