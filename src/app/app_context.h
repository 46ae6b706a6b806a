#pragma once

#include "services/service_context.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

class PrintService;
class UrlOpener;

// The process-wide parts, created once in main() (or by a test) and handed down to every screen
// state through its `context` property. Not a singleton: tests make their own.
class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by main() or a test")
public:
    AppContext(ServiceContext services, PrintService *printService, UrlOpener *urlOpener,
               QObject *parent = nullptr);

    const ServiceContext &services() const { return m_services; }
    const AppConfig &config() const { return *m_services.config; }
    PrintService *printService() const { return m_printService; }
    UrlOpener *urlOpener() const { return m_urlOpener; }

private:
    ServiceContext m_services;
    PrintService *m_printService;
    UrlOpener *m_urlOpener;
};

} // namespace tallivo
