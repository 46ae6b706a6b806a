/*
 * Keeps the objects that parts of the program share and signals when one is replaced. The services
 * and the print, link and media helpers come with the constructor, while the session holder,
 * banners, navigator and credential store are set later through their own calls.
 */
#include "app_context.h"

#include "auth_check_state.h"
#include "platform/fallback_credential_store.h"
#include "snackbar_manager_state.h"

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
    // The store may have lost its keychain before the connection was made, so listeners are told
    // to read the value once now.
    emit credentialsInMemoryOnlyChanged();
}

AuthCheckState *AppContext::sessionHolder() const {
    return m_sessionHolder;
}

SnackbarManagerState *AppContext::banners() const {
    return m_banners;
}

void AppContext::setSessionHolder(AuthCheckState *holder) {
    if (m_sessionHolder == holder)
        return;
    // Stored before the signal, so that a slot reading sessionHolder() gets the new one.
    m_sessionHolder = holder;
    emit sessionHolderChanged();
}

void AppContext::setBanners(SnackbarManagerState *banners) {
    if (m_banners == banners)
        return;
    m_banners = banners;
    emit bannersChanged();
}

QObject *AppContext::navigator() const {
    return m_navigator;
}

void AppContext::setNavigator(QObject *navigator) {
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    emit navigatorChanged();
}

// Null for a missing context as well as a missing holder, so callers need one check.
AuthCheckState *sessionHolderOf(const AppContext *context) {
    return context ? context->sessionHolder() : nullptr;
}

SnackbarManagerState *bannersOf(const AppContext *context) {
    return context ? context->banners() : nullptr;
}

// False also while no store is being watched.
bool AppContext::credentialsInMemoryOnly() const {
    return m_credentials && m_credentials->keychainUnavailable();
}

} // namespace tallivo
