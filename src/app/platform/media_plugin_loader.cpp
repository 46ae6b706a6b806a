#include "media_plugin_loader.h"

#include "media_plugin.h"
#include "plugin_interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>

#ifndef TALLIVO_PLUGIN_DIR_FROM_PROGRAM
#error "TALLIVO_PLUGIN_DIR_FROM_PROGRAM names the plug-in folder relative to the program"
#endif

Q_LOGGING_CATEGORY(lcMedia, "tallivo.media")

namespace tallivo {

MediaPluginLoader::MediaPluginLoader(QString pluginFile)
    : m_pluginFile(std::move(pluginFile)) {}

MediaPluginLoader::MediaPluginLoader(MediaPlugin *plugin)
    : m_plugin(plugin) {}

MediaPluginLoader &MediaPluginLoader::installed() {
    static MediaPluginLoader loader(installedPluginFile());
    return loader;
}

QString MediaPluginLoader::installedPluginFile() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TALLIVO_PLUGIN_DIR_FROM_PROGRAM "/libtallivo-media.so"));
}

MediaPlugin *MediaPluginLoader::plugin() {
    load();
    return m_plugin;
}

QString MediaPluginLoader::load() {
    if (m_plugin || !m_loadError.isEmpty())
        return m_loadError;
    m_plugin =
        loadPluginInterface<MediaPlugin>(m_pluginFile, QStringLiteral("media"), &m_loadError);
    if (!m_plugin)
        qCWarning(lcMedia).noquote() << "Media plug-in not loaded:" << m_loadError;
    return m_loadError;
}

namespace {

// The package check makes sure the installed program finds its media plug-in, as it does the print
// plug-in (main.cpp). Done here because nothing else in the program loads it before a result or
// the camera page.
void loadForPackageCheck() {
    if (!qEnvironmentVariableIsSet("TALLIVO_SCANNER_LOAD_PLUGINS"))
        return;
    const QString error = MediaPluginLoader::installed().load();
    std::printf("media plug-in: %s\n", error.isEmpty() ? "loaded" : qPrintable(error));
    std::fflush(stdout);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(loadForPackageCheck)

} // namespace tallivo
