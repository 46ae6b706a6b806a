#pragma once

#include <QObject>
#include <QString>

#include <utility>

namespace tallivo {

// Where the program finds its plug-in file `fileName`: beside it in the build tree, in the
// package's library folder once installed (the same path relative to the program).
QString installedPluginFile(const QString &fileName);

// The object of the plug-in file `file` if it gives the interface `iid`, else null with the reason
// in `error`, which also goes to the log category of the plug-in's area (tallivo.<kind>). `kind`
// names the plug-in in both ("print", "media"). The library stays loaded for the rest of the
// process: what the plug-in makes runs its code.
QObject *loadPluginObject(const QString &file, const QString &kind, const char *iid,
                          QString *error);

// One plug-in file that gives `Interface` (a Q_DECLARE_INTERFACE), loaded the first time something
// asks for it, so that the program does not load its libraries at every start. A plug-in that is
// missing or does not load is not asked for again: the program goes on without it, and load()
// keeps saying why.
template <typename Interface> class PluginLoader {
public:
    PluginLoader(QString file, QString kind)
        : m_file(std::move(file))
        , m_kind(std::move(kind)) {}
    // One at hand already (the plug-in's classes linked into a test).
    explicit PluginLoader(Interface *linked)
        : m_plugin(linked) {}
    Q_DISABLE_COPY_MOVE(PluginLoader)

    // Null when the plug-in does not load.
    Interface *plugin() {
        load();
        return m_plugin;
    }
    // Loads the plug-in unless it is loaded already. Empty when it is, else why it is not.
    QString load() {
        if (!m_plugin && m_error.isEmpty())
            m_plugin = qobject_cast<Interface *>(
                loadPluginObject(m_file, m_kind, qobject_interface_iid<Interface *>(), &m_error));
        return m_error;
    }
    const QString &file() const { return m_file; }

private:
    QString m_file;
    QString m_kind;
    Interface *m_plugin = nullptr;
    QString m_error;
};

} // namespace tallivo
