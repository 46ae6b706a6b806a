#include "plugin_print_service.h"

#include "entities/failure.h"
#include "print_service_plugin.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

#ifndef TALLIVO_PLUGIN_DIR_FROM_PROGRAM
#error "TALLIVO_PLUGIN_DIR_FROM_PROGRAM names the plug-in folder relative to the program"
#endif

namespace tallivo {

PluginPrintService::PluginPrintService(QString pluginFile)
    : m_pluginFile(std::move(pluginFile)) {}

PluginPrintService::~PluginPrintService() = default;

QString PluginPrintService::installedPluginFile() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TALLIVO_PLUGIN_DIR_FROM_PROGRAM "/libtallivo-print.so"));
}

QString PluginPrintService::load() {
    if (m_service || !m_loadError.isEmpty())
        return m_loadError;
    // The loader stays loaded for the rest of the process: the service's code lives in it.
    QPluginLoader loader(m_pluginFile);
    QObject *instance = loader.instance();
    auto *plugin = qobject_cast<PrintServicePlugin *>(instance);
    if (plugin)
        m_service = plugin->createPrintService();
    if (!m_service) {
        m_loadError = instance ? QStringLiteral("%1 is not the print plug-in").arg(m_pluginFile)
                               : loader.errorString();
        if (m_loadError.isEmpty())
            m_loadError = QStringLiteral("%1 gave no print service").arg(m_pluginFile);
        qCWarning(lcPrint).noquote() << "Print plug-in not loaded:" << m_loadError;
    }
    return m_loadError;
}

QCoro::Task<bool> PluginPrintService::printPdf(QByteArray pdf, QString jobName) {
    const QString error = load();
    if (!error.isEmpty())
        throw Failure(QStringLiteral("Print plug-in not loaded: %1").arg(error));
    co_return co_await m_service->printPdf(std::move(pdf), std::move(jobName));
}

} // namespace tallivo
