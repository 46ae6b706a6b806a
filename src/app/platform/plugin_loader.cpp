/*
 * Resolves plug-in paths against the program's own folder and turns a plug-in file into an object
 * that answers to a given interface identifier. Failures take one path: the reason is written to
 * the caller's string, logged, and null is returned.
 */
#include "plugin_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>

#ifndef TALLIVO_PLUGIN_DIR_FROM_PROGRAM
#error "TALLIVO_PLUGIN_DIR_FROM_PROGRAM names the plug-in folder relative to the program"
#endif

namespace tallivo {

QString installedPluginFile(const QString &fileName) {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral(TALLIVO_PLUGIN_DIR_FROM_PROGRAM "/") + fileName);
}

QObject *loadPluginObject(const QString &file, const QString &kind, const char *iid,
                          QString *error) {
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    // Asking by identifier string keeps this function free of the interface type; PluginLoader
    // does the typed cast afterwards.
    if (instance && instance->qt_metacast(iid))
        return instance;
    *error = instance ? QStringLiteral("%1 is not the %2 plug-in").arg(file, kind)
                      : loader.errorString();
    // The reason must not stay empty: PluginLoader::load() reads an empty error as "not tried yet"
    // and would load again on the next call.
    if (error->isEmpty())
        *error = QStringLiteral("%1 gave no %2 plug-in").arg(file, kind);
    // Where the rest of the area's lines go, so that a filter for the area shows it too.
    const QByteArray categoryName = "tallivo." + kind.toUtf8();
    // The category keeps only the pointer to its name, so categoryName has to live as long as it
    // does.
    const QLoggingCategory category(categoryName.constData());
    qCWarning(category).noquote() << kind.left(1).toUpper() + kind.mid(1)
                                  << "plug-in not loaded:" << *error;
    return nullptr;
}

} // namespace tallivo
