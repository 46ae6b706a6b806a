#include "services/app_config.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tallivo;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QByteArray makeCaPem(const QTemporaryDir &dir) {
    QProcess openssl;
    openssl.start(QStringLiteral(OPENSSL_EXECUTABLE),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   dir.filePath(QStringLiteral("ca.key")), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Config Test CA")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        qFatal("openssl failed: %s", openssl.readAllStandardError().constData());
    }
    return openssl.readAllStandardOutput();
}

QString messageOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ConfigError &error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

QtMessageHandler previousHandler = nullptr;
QStringList capturedLog;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    capturedLog.append(message);
    previousHandler(type, context, message);
}

} // namespace

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buildDefaultsAreValid();
    void iniOverridesOnlyItsKeys();
    void acceptedFile_data();
    void acceptedFile();
    void exampleFileLoads();
    void badValueNamesKey_data();
    void badValueNamesKey();
    void caCertificateList();
    void environmentVariableNamesFile();
    void lookupOrder_data();
    void lookupOrder();
    void valueLeftByTheFileIsNotBlamedOnIt();
    void siteFolderInTheHomeComesLast();
    void placeholderServer_data();
    void placeholderServer();

private:
    QTemporaryDir m_dir;
    QByteArray m_caPem;
};

void TestAppConfig::initTestCase() {
    QVERIFY(m_dir.isValid());
    // A site file installed on this machine must not change what the tests read.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("no-site")));
    qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("no-site")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("no-site")).toLocal8Bit());
    m_caPem = makeCaPem(m_dir);
    QVERIFY(m_caPem.startsWith("-----BEGIN CERTIFICATE-----"));
    // Files that look like a CA at first sight: the check must open the block.
    writeFile(m_dir, QStringLiteral("broken-ca.pem"),
              "-----BEGIN CERTIFICATE-----\nnot base64 at all!\n-----END CERTIFICATE-----\n");
    QFile key(m_dir.filePath(QStringLiteral("ca.key")));
    QVERIFY(key.open(QIODevice::ReadOnly));
    writeFile(m_dir, QStringLiteral("key.pem"), key.readAll());

    // CA files are read whole before the window is up: at most 4 MB of them, and a file of
    // BEGIN lines takes one pass.
    constexpr qsizetype limit = 4 * 1024 * 1024;
    const QByteArray beginLine = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray beginLines = beginLine.repeated(limit / beginLine.size() - 100);
    writeFile(m_dir, QStringLiteral("begin-lines.pem"), beginLines + "-----END CERTIFICATE-----\n");
    writeFile(m_dir, QStringLiteral("begin-lines-then-ca.pem"),
              beginLines.left(beginLines.size() - 2 * m_caPem.size()) + m_caPem);
    const QByteArray comment = "# padding\n";
    writeFile(m_dir, QStringLiteral("large-ca.pem"),
              m_caPem + comment.repeated((limit - m_caPem.size()) / comment.size() + 1));
}

void TestAppConfig::buildDefaultsAreValid() {
    const AppConfig config = AppConfig::buildDefaults();
    config.validate();
    QVERIFY(config.testBaseUrl.endsWith(QLatin1Char('/')));
    QVERIFY(config.extraCaCertificates.isEmpty());
}

void TestAppConfig::iniOverridesOnlyItsKeys() {
    AppConfig defaults;
    defaults.testBaseUrl = QStringLiteral("https://test.example.org/");
    defaults.prodBaseUrl = QStringLiteral("https://app.example.org/");
    defaults.oauthClientId = QStringLiteral("default-client");
    defaults.oauthClientSecret = QStringLiteral("default-secret");
    defaults.appInfoSiteUrl = QStringLiteral("https://www.example.org/");

    const QString path = writeFile(m_dir, QStringLiteral("override.ini"),
                                   "prodBaseUrl=https://prod.example.net:8443/api/v2/\n"
                                   "oauthClientSecret=\"s3cr3t,from;file\"\n");
    previousHandler = qInstallMessageHandler(captureMessage);
    const AppConfig config = AppConfig::loadFile(path, defaults);
    qInstallMessageHandler(previousHandler);

    QCOMPARE(config.testBaseUrl, defaults.testBaseUrl);
    QCOMPARE(config.prodBaseUrl, QStringLiteral("https://prod.example.net:8443/api/v2/"));
    QCOMPARE(config.oauthClientId, defaults.oauthClientId);
    QCOMPARE(config.oauthClientSecret, QStringLiteral("s3cr3t,from;file"));
    QCOMPARE(config.appInfoSiteUrl, defaults.appInfoSiteUrl);
    QVERIFY(!capturedLog.join(QLatin1Char('\n')).contains(QLatin1String("s3cr3t")));
}

void TestAppConfig::acceptedFile_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("testBaseUrl");

    QTest::newRow("comments and blank lines")
        << QByteArray("; Test server\n\n  ; indented\ntestBaseUrl=https://t.example.org/\n\n")
        << QStringLiteral("https://t.example.org/");
    QTest::newRow("general section")
        << QByteArray("[General]\ntestBaseUrl=https://t.example.org/\n")
        << QStringLiteral("https://t.example.org/");
    QTest::newRow("byte order mark")
        << QByteArray("\xef\xbb\xbftestBaseUrl=https://t.example.org/\n")
        << QStringLiteral("https://t.example.org/");
    // As an editor on Windows saves the file, or the demo server writes it.
    QTest::newRow("byte order mark before the section")
        << QByteArray("\xef\xbb\xbf[General]\ntestBaseUrl=https://t.example.org/\n")
        << QStringLiteral("https://t.example.org/");
    QTest::newRow("byte order mark before a comment")
        << QByteArray("\xef\xbb\xbf; the venue's servers\ntestBaseUrl=https://t.example.org/\n")
        << QStringLiteral("https://t.example.org/");
    QTest::newRow("dots inside segments")
        << QByteArray("testBaseUrl=https://t.example.org/.well/v1./..x/\n")
        << QStringLiteral("https://t.example.org/.well/v1./..x/");
    QTest::newRow("at sign in the path") << QByteArray("testBaseUrl=https://t.example.org/@team/\n")
                                         << QStringLiteral("https://t.example.org/@team/");
    QTest::newRow("CA file with BEGIN lines before the certificate")
        << QByteArray("extraCaCertificates=begin-lines-then-ca.pem\n"
                      "testBaseUrl=https://t.example.org/\n")
        << QStringLiteral("https://t.example.org/");
}

void TestAppConfig::acceptedFile() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, testBaseUrl);

    const QString path = writeFile(m_dir, QStringLiteral("accepted.ini"), ini);
    QCOMPARE(AppConfig::loadFile(path, AppConfig::buildDefaults()).testBaseUrl, testBaseUrl);
}

// The example shipped with the sources must stay a file that the program accepts.
void TestAppConfig::exampleFileLoads() {
    const QString path = QFINDTESTDATA("../../config/example.ini");
    QVERIFY(!path.isEmpty());
    const AppConfig config = AppConfig::loadFile(path, AppConfig::buildDefaults());
    QCOMPARE(config.testBaseUrl, QStringLiteral("https://test.tallivo.invalid/"));
    QCOMPARE(config.oauthClientId, QStringLiteral("tallivo-scanner"));
}

void TestAppConfig::badValueNamesKey_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");

    QTest::newRow("http") << QByteArray("testBaseUrl=http://test.example.org/")
                          << QStringLiteral("testBaseUrl");
    QTest::newRow("no trailing slash")
        << QByteArray("prodBaseUrl=https://app.example.org/api") << QStringLiteral("prodBaseUrl");
    QTest::newRow("relative") << QByteArray("prodBaseUrl=/api/") << QStringLiteral("prodBaseUrl");
    QTest::newRow("no host") << QByteArray("testBaseUrl=https:///")
                             << QStringLiteral("testBaseUrl");
    QTest::newRow("empty") << QByteArray("testBaseUrl=") << QStringLiteral("testBaseUrl");
    QTest::newRow("query") << QByteArray("prodBaseUrl=\"https://app.example.org/?a=/\"")
                           << QStringLiteral("prodBaseUrl");
    QTest::newRow("site not https")
        << QByteArray("appInfoSiteUrl=ftp://www.example.org/") << QStringLiteral("appInfoSiteUrl");
    QTest::newRow("unquoted comma")
        << QByteArray("oauthClientSecret=abc, def") << QStringLiteral("oauthClientSecret");
    QTest::newRow("unquoted semicolon") << QByteArray("oauthClientId=x\noauthClientSecret=abc;def")
                                        << QStringLiteral("oauthClientSecret");
    QTest::newRow("missing CA file") << QByteArray("extraCaCertificates=no-such-ca.pem")
                                     << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file not PEM")
        << QByteArray("extraCaCertificates=override.ini") << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file with a broken certificate block")
        << QByteArray("extraCaCertificates=broken-ca.pem") << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file with a key instead")
        << QByteArray("extraCaCertificates=key.pem") << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file of BEGIN lines without a certificate")
        << QByteArray("extraCaCertificates=begin-lines.pem")
        << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file over 4 MB")
        << QByteArray("extraCaCertificates=large-ca.pem") << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file that never ends")
        << QByteArray("extraCaCertificates=/dev/zero") << QStringLiteral("extraCaCertificates");
    QTest::newRow("CA file a folder")
        << QByteArray("extraCaCertificates=.") << QStringLiteral("extraCaCertificates");

    // Every request address built on these would be rewritten by the network stack and refused.
    QTest::newRow("dot-dot segment")
        << QByteArray("testBaseUrl=https://h.example.org/a/../") << QStringLiteral("testBaseUrl");
    QTest::newRow("dot segment") << QByteArray("prodBaseUrl=https://h.example.org/./")
                                 << QStringLiteral("prodBaseUrl");
    QTest::newRow("encoded dot-dot segment")
        << QByteArray("prodBaseUrl=https://h.example.org/api/%2e%2E/")
        << QStringLiteral("prodBaseUrl");
    QTest::newRow("empty segment")
        << QByteArray("testBaseUrl=https://h.example.org//") << QStringLiteral("testBaseUrl");
    QTest::newRow("encoded dot and dash segment")
        << QByteArray("testBaseUrl=https://h.example.org/api/%2e%2D/")
        << QStringLiteral("testBaseUrl");
    QTest::newRow("dot and underscore segment")
        << QByteArray("prodBaseUrl=https://h.example.org/a/._/") << QStringLiteral("prodBaseUrl");

    // The base URL would be stored in the plain settings file: no password, and none in the text.
    QTest::newRow("user and password")
        << QByteArray("testBaseUrl=https://alice:s3cret@h.example.org/")
        << QStringLiteral("testBaseUrl");
    QTest::newRow("password only") << QByteArray("prodBaseUrl=https://:s3cret@h.example.org/")
                                   << QStringLiteral("prodBaseUrl");
    QTest::newRow("user only") << QByteArray("prodBaseUrl=https://alice@h.example.org/")
                               << QStringLiteral("prodBaseUrl");
    QTest::newRow("password in an http URL")
        << QByteArray("testBaseUrl=http://alice:s3cret@h.example.org/x")
        << QStringLiteral("testBaseUrl");
    QTest::newRow("password in an invalid URL")
        << QByteArray("testBaseUrl=https://alice:s3cret@h.example.org:99999/")
        << QStringLiteral("testBaseUrl");
    QTest::newRow("password in the site")
        << QByteArray("appInfoSiteUrl=https://alice:s3cret@www.example.org/")
        << QStringLiteral("appInfoSiteUrl");

    QTest::newRow("misspelt key") << QByteArray("proBaseUrl=https://h.example.org/")
                                  << QStringLiteral("proBaseUrl");
    QTest::newRow("wrong case") << QByteArray("oauthClientID=x") << QStringLiteral("oauthClientID");
    QTest::newRow("key in a section") << QByteArray("[server]\nprodBaseUrl=https://h.example.org/")
                                      << QStringLiteral("server/prodBaseUrl");
    QTest::newRow("known and unknown keys")
        << QByteArray("oauthClientId=x\nclient_secret=s3cret\nsiteUrl=https://h.example.org/")
        << QStringLiteral("client_secret, siteUrl");
    QTest::newRow("hash comment") << QByteArray("# testBaseUrl=https://h.example.org/")
                                  << QStringLiteral("# testBaseUrl");

    // Lines that are no key=value pair: the line is not quoted, it may hold a secret.
    QTest::newRow("line without equals sign")
        << QByteArray("oauthClientId=x\noauthClientSecret s3cret")
        << QStringLiteral("TALLIVO_SCANNER_CONFIG");
    QTest::newRow("JSON") << QByteArray(R"({"testBaseUrl": "https://h.example.org/"})")
                          << QStringLiteral("TALLIVO_SCANNER_CONFIG");
    QTest::newRow("PEM file") << QByteArray("-----BEGIN CERTIFICATE-----\nMIIB\n"
                                            "-----END CERTIFICATE-----")
                              << QStringLiteral("TALLIVO_SCANNER_CONFIG");
    QTest::newRow("unclosed section") << QByteArray("[General\ntestBaseUrl=https://h.example.org/")
                                      << QStringLiteral("TALLIVO_SCANNER_CONFIG");
}

void TestAppConfig::badValueNamesKey() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);

    writeFile(m_dir, QStringLiteral("override.ini"), "oauthClientId=x\n");
    const QString path = writeFile(m_dir, QStringLiteral("bad.ini"), ini + '\n');
    const QString message =
        messageOf([&] { AppConfig::loadFile(path, AppConfig::buildDefaults()); });
    QVERIFY2(message.startsWith(QStringLiteral("%1 in \"%2\": ").arg(key, path)),
             qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("s3cret")), qPrintable(message));
}

void TestAppConfig::caCertificateList() {
    const QString first = writeFile(m_dir, QStringLiteral("first.pem"), m_caPem);
    QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
    writeFile(m_dir, QStringLiteral("sub/second.pem"), m_caPem + m_caPem);
    // The second entry is relative to the INI file's own folder.
    const QString path = writeFile(m_dir, QStringLiteral("cas.ini"),
                                   "extraCaCertificates=" + first.toUtf8() + ", sub/second.pem\n");

    const AppConfig config = AppConfig::loadFile(path, AppConfig::buildDefaults());
    QCOMPARE(config.extraCaCertificates,
             QStringList({first, m_dir.filePath(QStringLiteral("sub/second.pem"))}));
    const QList<QSslCertificate> certificates = config.caCertificates();
    QCOMPARE(certificates.size(), 3);
    QCOMPARE(certificates.first().subjectInfo(QSslCertificate::CommonName),
             QStringList{QStringLiteral("Config Test CA")});
}

void TestAppConfig::environmentVariableNamesFile() {
    const QString path =
        writeFile(m_dir, QStringLiteral("env.ini"), "testBaseUrl=https://env.example.org/t/\n");
    qputenv("TALLIVO_SCANNER_CONFIG", path.toLocal8Bit());
    QCOMPARE(AppConfig::load().testBaseUrl, QStringLiteral("https://env.example.org/t/"));

    qputenv("TALLIVO_SCANNER_CONFIG", m_dir.filePath(QStringLiteral("absent.ini")).toLocal8Bit());
    QVERIFY(messageOf([] { AppConfig::load(); })
                .startsWith(QLatin1String("TALLIVO_SCANNER_CONFIG in \"") +
                            m_dir.filePath(QStringLiteral("absent.ini"))));

    qunsetenv("TALLIVO_SCANNER_CONFIG");
    QCOMPARE(AppConfig::load().prodBaseUrl, AppConfig::buildDefaults().prodBaseUrl);
}

// Which file is read: TALLIVO_SCANNER_CONFIG's, else the site file in the first XDG system config
// folder that has one, else none. The user's own config folder is no site folder.
void TestAppConfig::lookupOrder_data() {
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("site1");
    QTest::addColumn<QByteArray>("site2");
    QTest::addColumn<QString>("testBaseUrl");
    QTest::addColumn<QString>("prodBaseUrl");
    // The file and key a refused start names; empty when the start goes on.
    QTest::addColumn<QString>("badFile");
    QTest::addColumn<QString>("badKey");

    const QByteArray envIni = "testBaseUrl=https://env.example.org/\n";
    const QByteArray siteIni = "testBaseUrl=https://site.example.org/\n"
                               "prodBaseUrl=https://prod.site.example.org/\n";
    const QByteArray otherSiteIni = "testBaseUrl=https://other.example.org/\n";
    const QString defaultTest = AppConfig::buildDefaults().testBaseUrl;
    const QString defaultProd = AppConfig::buildDefaults().prodBaseUrl;

    QTest::newRow("environment file wins, nothing of the site file mixed in")
        << envIni << QByteArray() << siteIni << QByteArray()
        << QStringLiteral("https://env.example.org/") << defaultProd << QString() << QString();
    QTest::newRow("environment file wins over a bad site file")
        << envIni << QByteArray() << QByteArray("testBaseUrl=http://bad.example.org/\n")
        << QByteArray() << QStringLiteral("https://env.example.org/") << defaultProd << QString()
        << QString();
    QTest::newRow("site file without environment file")
        << QByteArray() << QByteArray() << siteIni << QByteArray()
        << QStringLiteral("https://site.example.org/")
        << QStringLiteral("https://prod.site.example.org/") << QString() << QString();
    QTest::newRow("first site folder wins")
        << QByteArray() << QByteArray() << siteIni << otherSiteIni
        << QStringLiteral("https://site.example.org/")
        << QStringLiteral("https://prod.site.example.org/") << QString() << QString();
    QTest::newRow("later site folder")
        << QByteArray() << QByteArray() << QByteArray() << otherSiteIni
        << QStringLiteral("https://other.example.org/") << defaultProd << QString() << QString();
    QTest::newRow("user config folder is not read")
        << QByteArray() << otherSiteIni << QByteArray() << QByteArray() << defaultTest
        << defaultProd << QString() << QString();
    QTest::newRow("build defaults without any file")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << defaultTest
        << defaultProd << QString() << QString();
    QTest::newRow("bad value in the site file")
        << QByteArray() << QByteArray() << QByteArray("prodBaseUrl=https://h.example.org/a/../\n")
        << QByteArray() << QString() << QString() << QStringLiteral("site1")
        << QStringLiteral("prodBaseUrl");
    QTest::newRow("unknown key in the site file")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray("proBaseUrl=x\n") << QString()
        << QString() << QStringLiteral("site2") << QStringLiteral("proBaseUrl");
    QTest::newRow("site file that is no INI file")
        << QByteArray() << QByteArray() << QByteArray("{}\n") << QByteArray() << QString()
        << QString() << QStringLiteral("site1") << QStringLiteral("site configuration");
}

void TestAppConfig::lookupOrder() {
    QFETCH(QByteArray, env);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, site1);
    QFETCH(QByteArray, site2);
    QFETCH(QString, testBaseUrl);
    QFETCH(QString, prodBaseUrl);
    QFETCH(QString, badFile);
    QFETCH(QString, badKey);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Where an installation and its administrator put the files; the test points the XDG
    // variables at folders of its own.
    const QString relative = QStringLiteral("de.tallivo.scanner/tallivo-scanner.ini");
    QMap<QString, QString> paths;
    const auto place = [&](const QString &folder, const QByteArray &content) {
        QDir(root.path()).mkpath(folder + QStringLiteral("/de.tallivo.scanner"));
        paths[folder] = root.filePath(folder + QLatin1Char('/') + relative);
        if (!content.isNull()) {
            writeFile(root, folder + QLatin1Char('/') + relative, content);
        }
    };
    place(QStringLiteral("user"), user);
    place(QStringLiteral("site1"), site1);
    place(QStringLiteral("site2"), site2);
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] :
             {std::pair{"XDG_CONFIG_HOME", savedHome}, std::pair{"XDG_CONFIG_DIRS", savedDirs}}) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
        qunsetenv("TALLIVO_SCANNER_CONFIG");
    });
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("user")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (root.filePath(QStringLiteral("site1")) + QLatin1Char(':') +
                                root.filePath(QStringLiteral("site2")))
                                   .toLocal8Bit());
    if (env.isNull()) {
        qunsetenv("TALLIVO_SCANNER_CONFIG");
    } else {
        qputenv("TALLIVO_SCANNER_CONFIG",
                writeFile(root, QStringLiteral("env.ini"), env).toLocal8Bit());
    }

    if (!badFile.isEmpty()) {
        const QString message = messageOf([] { AppConfig::load(); });
        QVERIFY2(message.startsWith(QStringLiteral("%1 in \"%2\": ").arg(badKey, paths[badFile])),
                 qPrintable(message));
        return;
    }
    const AppConfig config = AppConfig::load();
    QCOMPARE(config.testBaseUrl, testBaseUrl);
    QCOMPARE(config.prodBaseUrl, prodBaseUrl);
}

// XDG_CONFIG_DIRS may name a folder inside the user's home: it is read only after the system's
// folders, and a link that leads nowhere is the venue's file all the same (refused, not skipped).
void TestAppConfig::siteFolderInTheHomeComesLast() {
    QTemporaryDir home;
    QTemporaryDir system;
    QVERIFY(home.isValid() && system.isValid());
    const QString relative = AppConfig::siteFileName();
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("xdg/") + AppConfig::appId()));
    QVERIFY(QDir(system.path()).mkpath(AppConfig::appId()));
    writeFile(home, QStringLiteral("xdg/") + relative, "testBaseUrl=https://home.example.org/\n");
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_DIRS")};
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", saved[0]);
        qputenv("XDG_CONFIG_DIRS", saved[1]);
    });
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv(
        "XDG_CONFIG_DIRS",
        (home.filePath(QStringLiteral("xdg")) + QLatin1Char(':') + system.path()).toLocal8Bit());
    QCOMPARE(AppConfig::load().testBaseUrl, QStringLiteral("https://home.example.org/"));
    QCOMPARE(AppConfig::siteFilePath(), system.filePath(relative));

    writeFile(system, relative, "testBaseUrl=https://venue.example.org/\n");
    QCOMPARE(AppConfig::load().testBaseUrl, QStringLiteral("https://venue.example.org/"));

    QVERIFY(QFile::remove(system.filePath(relative)));
    QVERIFY(QFile::link(system.filePath(QStringLiteral("gone.ini")), system.filePath(relative)));
    const QString message = messageOf([] { AppConfig::load(); });
    QVERIFY2(message.startsWith(
                 QStringLiteral("site configuration in \"%1\": ").arg(system.filePath(relative))),
             qPrintable(message));
}

void TestAppConfig::placeholderServer_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("build default") << AppConfig::buildDefaults().prodBaseUrl << true;
    QTest::newRow("upper case") << QStringLiteral("https://APP.TALLIVO.INVALID/") << true;
    QTest::newRow("real host") << QStringLiteral("https://app.example.org/") << false;
    QTest::newRow("invalid inside a name")
        << QStringLiteral("https://invalid.example.org/") << false;
    QTest::newRow("localhost") << QStringLiteral("https://localhost:8443/") << false;
}

void TestAppConfig::placeholderServer() {
    QFETCH(QString, url);
    QFETCH(bool, placeholder);
    QCOMPARE(AppConfig::isPlaceholderUrl(url), placeholder);
}

// A bad build default is the build's fault: the file that did not touch the key is not named.
void TestAppConfig::valueLeftByTheFileIsNotBlamedOnIt() {
    AppConfig defaults = AppConfig::buildDefaults();
    defaults.prodBaseUrl = QStringLiteral("https://app.example.org/api");
    const QString path =
        writeFile(m_dir, QStringLiteral("partial.ini"), "testBaseUrl=https://t.example.org/\n");
    const QString message = messageOf([&] { AppConfig::loadFile(path, defaults); });
    QVERIFY2(message.startsWith(QLatin1String("prodBaseUrl: ")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
