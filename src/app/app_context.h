#pragma once

#include "services/service_context.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("auth_check_state.h")
Q_MOC_INCLUDE("snackbar_manager_state.h")

namespace tallivo {

class AuthCheckState;
class FallbackCredentialStore;
class MediaPlugin;
class PrintService;
class SnackbarManagerState;
class UrlOpener;
template <typename Interface> class PluginLoader;

// The process-wide parts, created once in main() (or by a test) and handed down to every screen
// state through its `context` property: the one way a state reaches them. Not a singleton: tests
// make their own. The session holder and the banner host are made with the window (the gate and
// the host of TallivoScanner.qml), which hands them in.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by main() or a test")
    // The session lives in memory only: the keychain cannot be used.
    Q_PROPERTY(bool credentialsInMemoryOnly READ credentialsInMemoryOnly NOTIFY
                   credentialsInMemoryOnlyChanged)
    Q_PROPERTY(tallivo::AuthCheckState *sessionHolder READ sessionHolder WRITE setSessionHolder
                   NOTIFY sessionHolderChanged)
    Q_PROPERTY(
        tallivo::SnackbarManagerState *banners READ banners WRITE setBanners NOTIFY bannersChanged)
    // The stack view over the whole window, for pages pushed over everything (the camera, the app
    // information before sign-in).
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
public:
    // Without a media plug-in the results are silent and the camera cannot be started.
    AppContext(ServiceContext services, PrintService *printService, UrlOpener *urlOpener,
               PluginLoader<MediaPlugin> *mediaPlugin = nullptr, QObject *parent = nullptr);

    const ServiceContext &services() const { return m_services; }
    const AppConfig &config() const { return *m_services.config; }
    PrintService *printService() const { return m_printService; }
    UrlOpener *urlOpener() const { return m_urlOpener; }
    // The result sounds, the camera and the frame reader, loaded at the first that is asked for.
    PluginLoader<MediaPlugin> *mediaPlugin() const { return m_mediaPlugin; }

    AuthCheckState *sessionHolder() const;
    void setSessionHolder(AuthCheckState *holder);
    SnackbarManagerState *banners() const;
    void setBanners(SnackbarManagerState *banners);
    QObject *navigator() const;
    void setNavigator(QObject *navigator);

    // The credential storage whose keychain may be missing; main() hands it in.
    void watchCredentials(FallbackCredentialStore *credentials);
    bool credentialsInMemoryOnly() const;

signals:
    void credentialsInMemoryOnlyChanged();
    void sessionHolderChanged();
    void bannersChanged();
    void navigatorChanged();

private:
    ServiceContext m_services;
    PrintService *m_printService;
    UrlOpener *m_urlOpener;
    PluginLoader<MediaPlugin> *m_mediaPlugin;
    FallbackCredentialStore *m_credentials = nullptr;
    QPointer<AuthCheckState> m_sessionHolder;
    QPointer<SnackbarManagerState> m_banners;
    QPointer<QObject> m_navigator;
};

// The session holder and the banner host of a context that may be missing; null without.
AuthCheckState *sessionHolderOf(const AppContext *context);
SnackbarManagerState *bannersOf(const AppContext *context);

} // namespace tallivo
