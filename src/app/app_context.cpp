#include "app_context.h"

namespace tallivo {

AppContext::AppContext(ServiceContext services, PrintService *printService, UrlOpener *urlOpener,
                       QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_printService(printService)
    , m_urlOpener(urlOpener) {}

} // namespace tallivo
