/*
 * Forwards print jobs to a service that the print plug-in creates on first use. printPdf() goes
 * through load(), which gets the plug-in from m_plugin and then the service from the plug-in; each
 * stage keeps its own error text, and either one ends the job with a Failure.
 */
#include "plugin_print_service.h"

#include "entities/failure.h"
#include "print_service_plugin.h"
#include "services/logging.h"

namespace tallivo {

PluginPrintService::PluginPrintService(QString pluginFile)
    : m_plugin(std::move(pluginFile), QStringLiteral("print")) {}

PluginPrintService::~PluginPrintService() = default;

QString PluginPrintService::load() {
    if (m_service || !m_noServiceError.isEmpty())
        return m_noServiceError;
    PrintServicePlugin *plugin = m_plugin.plugin();
    // This second load() does not try again; it hands back the reason that the loader stored.
    if (!plugin)
        return m_plugin.load();
    m_service = plugin->createPrintService();
    if (!m_service) {
        m_noServiceError = QStringLiteral("%1 gave no print service").arg(m_plugin.file());
        qCWarning(lcPrint).noquote() << "Print plug-in not loaded:" << m_noServiceError;
    }
    return m_noServiceError;
}

QCoro::Task<bool> PluginPrintService::printPdf(QByteArray pdf, QString jobName) {
    const QString error = load();
    if (!error.isEmpty())
        throw Failure(QStringLiteral("Print plug-in not loaded: %1").arg(error));
    // Reached only with an empty error, which means that m_service is set.
    co_return co_await m_service->printPdf(std::move(pdf), std::move(jobName));
}

} // namespace tallivo
