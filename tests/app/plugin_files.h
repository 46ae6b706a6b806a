#pragma once

// The files a plug-in loader is given: the plug-in itself, and the three it must refuse while the
// program goes on (no file, a file that is no library, a plug-in of another kind).

#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QTest>

namespace tallivo::plugin_test {

// Columns: pluginFile (QString) and `outcome` (bool: the file gives the plug-in), one row a file;
// `pluginRow` names the row of `pluginFile`.
inline void addPluginFileRows(const char *outcome, const char *pluginRow,
                              const QString &pluginFile) {
    QTest::addColumn<QString>("pluginFile");
    QTest::addColumn<bool>(outcome);

    QTest::newRow(pluginRow) << pluginFile << true;
    QTest::newRow("no plug-in file")
        << QStringLiteral("/nonexistent/") + QFileInfo(pluginFile).fileName() << false;
    QTest::newRow("not a library") << QStringLiteral(__FILE__) << false;
    QTest::newRow("a plug-in of another kind") << QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                                      QStringLiteral("/tls/libqcertonlybackend.so")
                                               << false;
}

} // namespace tallivo::plugin_test
