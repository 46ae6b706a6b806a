#pragma once

#include "platform/print_service.h"

#include <QString>

#include <memory>

namespace tallivo {

// The print service of the print plug-in, which is loaded at the first badge. A plug-in that is
// missing or does not load fails that print (and every later one) with a Failure naming the cause;
// the program goes on without printing.
class PluginPrintService : public PrintService {
public:
    explicit PluginPrintService(QString pluginFile = installedPluginFile());
    ~PluginPrintService() override;

    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // Loads the plug-in unless it is loaded already. Empty when it is, else why it is not.
    QString load();

    // Where the program finds its plug-in: beside it in the build tree, in the package's library
    // folder once installed (the same path relative to the program).
    static QString installedPluginFile();

private:
    QString m_pluginFile;
    std::unique_ptr<PrintService> m_service;
    QString m_loadError;
};

} // namespace tallivo
