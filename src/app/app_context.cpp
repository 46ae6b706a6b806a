#include "app_context.h"

#include "platform/fallback_credential_store.h"

namespace tallivo {

AppContext::AppContext(ServiceContext services, PrintService *printService, UrlOpener *urlOpener,
                       PluginLoader<MediaPlugin> *mediaPlugin, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_printService(printService)
    , m_urlOpener(urlOpener)
    , m_mediaPlugin(mediaPlugin) {}

void AppContext::watchCredentials(FallbackCredentialStore *credentials) {
    m_credentials = credentials;
    connect(credentials, &FallbackCredentialStore::keychainUnavailableChanged, this,
            &AppContext::credentialsInMemoryOnlyChanged);
    emit credentialsInMemoryOnlyChanged();
}

bool AppContext::credentialsInMemoryOnly() const {
    return m_credentials && m_credentials->keychainUnavailable();
}

} // namespace tallivo
