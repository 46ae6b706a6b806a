#include "plugin_print_service.h"

#include "entities/failure.h"
#include "plugin_interface.h"
#include "print_service_plugin.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QDir>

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
    QString error;
    if (auto *plugin =
            loadPluginInterface<PrintServicePlugin>(m_pluginFile, QStringLiteral("print"), &error))
        m_service = plugin->createPrintService();
    if (!m_service) {
        m_loadError =
            error.isEmpty() ? QStringLiteral("%1 gave no print service").arg(m_pluginFile) : error;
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
