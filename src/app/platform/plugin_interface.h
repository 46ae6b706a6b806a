#pragma once

#include <QObject>
#include <QPluginLoader>
#include <QString>

namespace tallivo {

// The interface that the plug-in file `file` gives, or null with the reason in `error`. `kind`
// names the plug-in in that reason ("print", "media"). The library stays loaded for the rest of the
// process: what the plug-in makes runs its code.
template <typename Interface>
Interface *loadPluginInterface(const QString &file, const QString &kind, QString *error) {
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    if (auto *plugin = qobject_cast<Interface *>(instance))
        return plugin;
    *error = instance ? QStringLiteral("%1 is not the %2 plug-in").arg(file, kind)
                      : loader.errorString();
    if (error->isEmpty())
        *error = QStringLiteral("%1 gave no %2 plug-in").arg(file, kind);
    return nullptr;
}

} // namespace tallivo
