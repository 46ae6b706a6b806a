// The one loader of the program's plug-ins: a plug-in is loaded at its first use and never before,
// a file is tried once, and a file that gives another interface is refused with a reason that
// names it, even when it is the program's other plug-in.

#include "platform/media_plugin.h"
#include "platform/plugin_loader.h"
#include "platform/print_service_plugin.h"

#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;

namespace {

const QString printPlugin = QStringLiteral(TALLIVO_PRINT_PLUGIN);
const QString mediaPlugin = QStringLiteral(TALLIVO_MEDIA_PLUGIN);

// Whether the process holds the library of `file` (any loader's, Qt keeps one per file).
bool isLoaded(const QString &file) {
    return QPluginLoader(file).isLoaded();
}

// Why `file` does not give `Interface`; empty when it does.
template <typename Interface> QString refusal(const QString &file, const QString &kind) {
    PluginLoader<Interface> loader(file, kind);
    return loader.plugin() ? QString() : loader.load();
}

} // namespace

class TestPluginLoader : public QObject {
    Q_OBJECT

private slots:
    void loadsAtFirstUse();
    void triesAFileOnce();
    void refusesTheOtherPlugin();
};

void TestPluginLoader::loadsAtFirstUse() {
    // A copy of its own, so that no other test of this run has loaded it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("libtallivo-print.so"));
    QVERIFY(QFile::copy(printPlugin, file));

    PluginLoader<PrintServicePlugin> loader(file, QStringLiteral("print"));
    QVERIFY(!isLoaded(file));
    PrintServicePlugin *plugin = loader.plugin();
    QVERIFY(plugin);
    QVERIFY(isLoaded(file));
    QCOMPARE(loader.plugin(), plugin);
    QCOMPARE(loader.load(), QString());
}

// A plug-in that was not there at the first use is not looked for again: the program goes on
// without it, and says the first reason each time.
void TestPluginLoader::triesAFileOnce() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("libtallivo-media.so"));

    MediaPluginLoader loader(file, QStringLiteral("media"));
    QVERIFY(!loader.plugin());
    const QString reason = loader.load();
    QVERIFY(!reason.isEmpty());

    QVERIFY(QFile::copy(mediaPlugin, file));
    QVERIFY(!loader.plugin());
    QCOMPARE(loader.load(), reason);
    QVERIFY(!isLoaded(file));
    // The file itself is good now.
    QVERIFY(MediaPluginLoader(file, QStringLiteral("media")).plugin());
}

void TestPluginLoader::refusesTheOtherPlugin() {
    QCOMPARE(refusal<PrintServicePlugin>(mediaPlugin, QStringLiteral("print")),
             mediaPlugin + QStringLiteral(" is not the print plug-in"));
    QCOMPARE(refusal<MediaPlugin>(printPlugin, QStringLiteral("media")),
             printPlugin + QStringLiteral(" is not the media plug-in"));
}

QTEST_MAIN(TestPluginLoader)
#include "tst_plugin_loader.moc"
