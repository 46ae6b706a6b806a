#pragma once

#include "platform/plugin_loader.h"
#include "platform/print_service.h"

#include <QString>

#include <memory>

namespace tallivo {

class PrintServicePlugin;

// The print service of the print plug-in, which is loaded at the first badge. A plug-in that is
// missing or does not load fails that print (and every later one) with a Failure naming the cause;
// the program goes on without printing.
class PluginPrintService : public PrintService {
public:
    explicit PluginPrintService(
        QString pluginFile = installedPluginFile(QStringLiteral("libtallivo-print.so")));
    ~PluginPrintService() override;

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // Loads the plug-in unless it is loaded already. Empty when it is, else why it is not.
    QString load();

private:
    PluginLoader<PrintServicePlugin> m_plugin;
    std::unique_ptr<PrintService> m_service;
    QString m_noServiceError;
};

} // namespace tallivo
