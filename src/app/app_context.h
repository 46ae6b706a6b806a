#pragma once

#include "services/service_context.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

class FallbackCredentialStore;
class MediaPlugin;
class PrintService;
class UrlOpener;
template <typename Interface> class PluginLoader;

// The process-wide parts, created once in main() (or by a test) and handed down to every screen
// state through its `context` property. Not a singleton: tests make their own.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by main() or a test")
    // The session lives in memory only: the keychain cannot be used.
    Q_PROPERTY(bool credentialsInMemoryOnly READ credentialsInMemoryOnly NOTIFY
                   credentialsInMemoryOnlyChanged)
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

    // The credential storage whose keychain may be missing; main() hands it in.
    void watchCredentials(FallbackCredentialStore *credentials);
    bool credentialsInMemoryOnly() const;

signals:
    void credentialsInMemoryOnlyChanged();

private:
    ServiceContext m_services;
    PrintService *m_printService;
    UrlOpener *m_urlOpener;
    PluginLoader<MediaPlugin> *m_mediaPlugin;
    FallbackCredentialStore *m_credentials = nullptr;
};

} // namespace tallivo
