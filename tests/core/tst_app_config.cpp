#include "services/app_config.h"

#include <QProcess>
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

private:
    QTemporaryDir m_dir;
    QByteArray m_caPem;
};

void TestAppConfig::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_caPem = makeCaPem(m_dir);
    QVERIFY(m_caPem.startsWith("-----BEGIN CERTIFICATE-----"));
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
    QTest::newRow("dots inside segments")
        << QByteArray("testBaseUrl=https://t.example.org/.well/v1./..x/\n")
        << QStringLiteral("https://t.example.org/.well/v1./..x/");
    QTest::newRow("at sign in the path") << QByteArray("testBaseUrl=https://t.example.org/@team/\n")
                                         << QStringLiteral("https://t.example.org/@team/");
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
    QVERIFY2(message.startsWith(key + QLatin1Char(':')), qPrintable(message));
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
    QVERIFY(
        messageOf([] { AppConfig::load(); }).startsWith(QLatin1String("TALLIVO_SCANNER_CONFIG:")));

    qunsetenv("TALLIVO_SCANNER_CONFIG");
    QCOMPARE(AppConfig::load().prodBaseUrl, AppConfig::buildDefaults().prodBaseUrl);
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
