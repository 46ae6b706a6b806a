#pragma once

#include <QString>

namespace tallivo {

class MediaPlugin;

// Loads the media plug-in the first time something asks for it. A plug-in that is missing or does
// not load is not asked for again: the result sounds stay silent and the camera page says that the
// camera cannot be started; the program goes on.
class MediaPluginLoader {
public:
    explicit MediaPluginLoader(QString pluginFile);
    // One at hand already (the plug-in's classes linked into a test).
    explicit MediaPluginLoader(MediaPlugin *plugin);

    // Null when the plug-in does not load.
    MediaPlugin *plugin();
    // Loads the plug-in unless it is loaded already. Empty when it is, else why it is not.
    QString load();

    // Where the program finds its plug-in: beside it in the build tree, in the package's library
    // folder once installed (the same path relative to the program).
    static QString installedPluginFile();

private:
    QString m_pluginFile;
    MediaPlugin *m_plugin = nullptr;
    QString m_loadError;
};

} // namespace tallivo
