/*
 * Loads the media plug-in on demand and remembers the outcome. plugin() runs load() first, and
 * load() settles into one of two states: m_plugin set, or m_loadError holding the reason.
 */
#include "media_plugin_loader.h"

#include "media_plugin.h"
#include "plugin_interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#ifndef TALLIVO_PLUGIN_DIR_FROM_PROGRAM
#error "TALLIVO_PLUGIN_DIR_FROM_PROGRAM names the plug-in folder relative to the program"
#endif

Q_LOGGING_CATEGORY(lcMedia, "tallivo.media")

namespace tallivo {

MediaPluginLoader::MediaPluginLoader(QString pluginFile)
    : m_pluginFile(std::move(pluginFile)) {}

MediaPluginLoader::MediaPluginLoader(MediaPlugin *plugin)
    : m_plugin(plugin) {}

QString MediaPluginLoader::installedPluginFile() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TALLIVO_PLUGIN_DIR_FROM_PROGRAM "/libtallivo-media.so"));
}

MediaPlugin *MediaPluginLoader::plugin() {
    load();
    return m_plugin;
}

QString MediaPluginLoader::load() {
    // Either outcome is final. A set plug-in returns the still empty error, and an earlier failure
    // returns its text without touching the file or logging again.
    if (m_plugin || !m_loadError.isEmpty())
        return m_loadError;
    m_plugin =
        loadPluginInterface<MediaPlugin>(m_pluginFile, QStringLiteral("media"), &m_loadError);
    if (!m_plugin)
        qCWarning(lcMedia).noquote() << "Media plug-in not loaded:" << m_loadError;
    return m_loadError;
}

} // namespace tallivo
