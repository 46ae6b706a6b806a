#include "app_config.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <functional>

namespace tallivo {

namespace {

// A value read from a file is named with that file: the environment variable, the site file and
// the build all may hold the same key, and the person fixing it must know which one to open.
[[noreturn]] void fail(const QString &key, const QString &file, const QString &problem) {
    const QString where = file.isEmpty() ? key : QStringLiteral("%1 in \"%2\"").arg(key, file);
    throw ConfigError(QStringLiteral("%1: %2").arg(where, problem).toStdString());
}

[[noreturn]] void fail(const char *key, const QString &file, const QString &problem) {
    fail(QLatin1String(key), file, problem);
}

// Every request path is appended to a base URL as text, so anything but a plain https address
// whose path ends in "/" would send requests somewhere else than intended. requests: the URL is
// one that request paths are appended to, not a page to open.
void checkBaseUrl(const char *key, const QString &value, const QString &file, bool requests) {
    const QUrl url(value, QUrl::StrictMode);
    // Neither the text of an invalid URL nor QUrl's error string (which quotes it) is shown: it
    // may hold a password.
    if (!url.isValid()) {
        fail(key, file, QStringLiteral("not a valid URL"));
    }
    // The base URL is stored in the plain settings file, where no password may go.
    if (url.authority().contains(QLatin1Char('@'))) {
        fail(key, file, QStringLiteral("the address must not hold a user name or password"));
    }
    const QString shown = url.toDisplayString();
    const bool ok = url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
                    !url.hasQuery() && !url.hasFragment() && value.endsWith(QLatin1Char('/'));
    if (!ok) {
        fail(key, file,
             QStringLiteral("\"%1\" is not an absolute https URL ending in \"/\"").arg(shown));
    }
    // The same test refuses every request address built on this base URL: the network stack
    // would rewrite ".", ".." and empty segments (also percent-encoded ones) before sending.
    if (url.adjusted(QUrl::NormalizePathSegments) != url) {
        fail(key, file,
             QStringLiteral("\"%1\" has \".\", \"..\" or empty path segments").arg(shown));
    }
    // Its last segment is only rewritten once an endpoint's path follows it: Qt drops a segment
    // of "." and one character more (".-", also written "%2e%2D") that another one follows.
    // Requests would work around it, but a base URL is the operator's to put right.
    if (requests) {
        constexpr auto target =
            QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveUserInfo | QUrl::FullyEncoded;
        QUrl request = url;
        request.setPath(url.path(QUrl::FullyEncoded) + QLatin1String("x"), QUrl::TolerantMode);
        if (request.toEncoded(target | QUrl::NormalizePathSegments) != request.toEncoded(target)) {
            fail(key, file,
                 QStringLiteral("\"%1\" has a path segment that the network stack would drop "
                                "from every request address")
                     .arg(shown));
        }
    }
}

// A bundle of every public CA is a few hundred kilobytes; the file is read before the window is up.
constexpr qint64 maximumCaFileBytes = 4 * 1024 * 1024;

QByteArray readCaBytes(const QString &path, const QString &configFile) {
    // A device or a pipe (/dev/zero, a FIFO) would be read without end, or block the start.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        fail("extraCaCertificates", configFile,
             QStringLiteral("\"%1\" is not a regular file").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail("extraCaCertificates", configFile,
             QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.read(maximumCaFileBytes + 1);
    if (bytes.size() > maximumCaFileBytes) {
        fail("extraCaCertificates", configFile,
             QStringLiteral("\"%1\" is larger than %2 MB")
                 .arg(path)
                 .arg(maximumCaFileBytes / (1024 * 1024)));
    }
    return bytes;
}

// True when the text holds a PEM certificate block whose base64 decodes to a DER sequence. Parsing
// the certificate itself needs the TLS libraries, whose loading would delay every start; this
// tells a certificate from a wrong file (a key, a configuration, a truncated copy) without them.
// One pass: a block is the last BEGIN line before an END line (the body of an earlier one holds
// that BEGIN line, which is no base64), so each stretch of the text is searched at most twice
// however many BEGIN lines there are.
bool holdsPemCertificate(const QByteArray &text) {
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray end = "-----END CERTIFICATE-----";
    for (qsizetype first = text.indexOf(begin); first >= 0;) {
        const qsizetype bodyEnd = text.indexOf(end, first + begin.size());
        if (bodyEnd < 0) {
            return false;
        }
        const qsizetype at = text.lastIndexOf(begin, bodyEnd - begin.size());
        const qsizetype bodyStart = at + begin.size();
        first = text.indexOf(begin, bodyEnd + 1);
        QByteArray body = text.mid(bodyStart, bodyEnd - bodyStart);
        body.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
        const auto decoded =
            QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray &der = *decoded;
        // A certificate is a DER SEQUENCE with a long-form length.
        if (decoded && der.size() > 4 && quint8(der.at(0)) == 0x30 && quint8(der.at(1)) >= 0x81) {
            return true;
        }
    }
    return false;
}

void checkCaFile(const QString &path, const QString &configFile) {
    if (!holdsPemCertificate(readCaBytes(path, configFile))) {
        fail("extraCaCertificates", configFile,
             QStringLiteral("no PEM certificate in \"%1\"").arg(path));
    }
}

const char *const textKeys[] = {"testBaseUrl",       "prodBaseUrl",    "oauthClientId",
                                "oauthClientSecret", "appInfoSiteUrl", "extraCaCertificates"};

// A misspelt key, or one inside an INI section, would otherwise leave the build default in force
// without a word.
void refuseUnknownKeys(const QString &path, const QStringList &keys) {
    QStringList known;
    for (const char *key : textKeys) {
        known.append(QLatin1String(key));
    }
    QStringList unknown;
    for (const QString &key : keys) {
        if (!known.contains(key)) {
            unknown.append(key.isEmpty() ? QStringLiteral("\"\"") : key);
        }
    }
    if (!unknown.isEmpty()) {
        fail(unknown.join(QStringLiteral(", ")), path,
             QStringLiteral("unknown %1; the known keys, outside any [section], are %2")
                 .arg(unknown.size() == 1 ? QStringLiteral("key") : QStringLiteral("keys"),
                      known.join(QStringLiteral(", "))));
    }
}

// QSettings ends an unquoted value at ";" without a word, which would cut a secret short unseen.
// readFrom holds the text of the file at path (without its byte order mark).
void refuseInlineComments(const QString &readFrom, const QString &path) {
    QFile file(readFrom);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return; // QSettings reports the file itself
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        bool quoted = false;
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else if (line[i] == ';' && !quoted) {
                for (const char *known : textKeys) {
                    if (key == known) {
                        fail(known, path,
                             QStringLiteral("a value with \";\" must be put in double quotes"));
                    }
                }
                break;
            }
        }
    }
}

// A message about key names fileOf(key) as well unless that is empty.
void checkValues(const AppConfig &config, const std::function<QString(const char *key)> &fileOf) {
    checkBaseUrl("testBaseUrl", config.testBaseUrl, fileOf("testBaseUrl"), true);
    checkBaseUrl("prodBaseUrl", config.prodBaseUrl, fileOf("prodBaseUrl"), true);
    checkBaseUrl("appInfoSiteUrl", config.appInfoSiteUrl, fileOf("appInfoSiteUrl"), false);
    for (const QString &path : config.extraCaCertificates) {
        checkCaFile(path, fileOf("extraCaCertificates"));
    }
}

} // namespace

AppConfig AppConfig::buildDefaults() {
    AppConfig config;
    config.testBaseUrl = QStringLiteral(TALLIVO_TEST_BASE_URL);
    config.prodBaseUrl = QStringLiteral(TALLIVO_PROD_BASE_URL);
    config.oauthClientId = QStringLiteral(TALLIVO_OAUTH_CLIENT_ID);
    config.oauthClientSecret = QStringLiteral(TALLIVO_OAUTH_CLIENT_SECRET);
    config.appInfoSiteUrl = QStringLiteral(TALLIVO_APP_INFO_SITE_URL);
    return config;
}

QString AppConfig::appId() {
    return QStringLiteral(TALLIVO_APP_ID);
}

QString AppConfig::siteFileName() {
    return appId() + QStringLiteral("/tallivo-scanner.ini");
}

namespace {

// The system's generic config folders, the venue's first. The first of them is the user's own. The
// site file is the venue's setting for every account on the machine; a copy left in one user's
// home (also through a folder of XDG_CONFIG_DIRS inside it) must not quietly outrank it
// (TALLIVO_SCANNER_CONFIG is the way to try other values).
QStringList siteFolders() {
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString home = QDir::homePath();
    QStringList venue;
    QStringList inHome;
    for (const QString &dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (dir == userDir) {
            continue;
        }
        const QString clean = QDir::cleanPath(dir);
        const bool insideHome = home != QLatin1String("/") &&
                                (clean == home || clean.startsWith(home + QLatin1Char('/')));
        (insideHome ? inHome : venue).append(dir);
    }
    return venue + inHome;
}

} // namespace

QString AppConfig::findSiteFile() {
    for (const QString &dir : siteFolders()) {
        const QString path = dir + QLatin1Char('/') + siteFileName();
        // A file that exists but cannot be read (or a link to nothing) is still the venue's
        // choice: loadFile says so rather than starting with the build defaults.
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            return path;
        }
    }
    return {};
}

QString AppConfig::siteFilePath() {
    const QStringList folders = siteFolders();
    const QString dir = folders.isEmpty() ? QStringLiteral("/etc/xdg") : folders.first();
    return dir + QLatin1Char('/') + siteFileName();
}

bool AppConfig::isPlaceholderUrl(const QString &baseUrl) {
    const QString host = QUrl(baseUrl).host().toLower();
    return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

AppConfig AppConfig::load() {
    const QString path = qEnvironmentVariable("TALLIVO_SCANNER_CONFIG");
    if (!path.isEmpty()) {
        return loadFile(path, buildDefaults());
    }
    const QString siteFile = findSiteFile();
    if (!siteFile.isEmpty()) {
        return loadFile(siteFile, buildDefaults(), QStringLiteral("site configuration"));
    }
    AppConfig config = buildDefaults();
    config.validate();
    return config;
}

AppConfig AppConfig::loadFile(const QString &path, AppConfig defaults, const QString &origin) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        fail(origin, path, QStringLiteral("cannot read the file"));
    }
    // A byte order mark at the start (editors on Windows, the demo server's own file) is no part of
    // the first line, which QSettings would otherwise read as neither a key, a section nor a
    // comment; the text without it is read from a copy.
    QTemporaryFile withoutMark;
    QString readFrom = path;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.peek(3) == QByteArrayLiteral("\xEF\xBB\xBF")) {
            file.skip(3);
            if (!withoutMark.open() || withoutMark.write(file.readAll()) < 0 ||
                !withoutMark.flush()) {
                fail(origin, path, QStringLiteral("cannot read the file"));
            }
            readFrom = withoutMark.fileName();
        }
    }
    QSettings ini(readFrom, QSettings::IniFormat);
    // QSettings parses the lines of a section only when its keys are first asked for, and only then
    // reports lines that are no key=value pair: the status is read after that.
    const QStringList keys = ini.allKeys();
    if (ini.status() != QSettings::NoError) {
        // The offending line is not quoted: it may hold a secret written without "=".
        fail(origin, path,
             QStringLiteral("not an INI file: every line must be a key=value pair, a [section] or "
                            "a ; comment"));
    }
    refuseUnknownKeys(path, keys);

    refuseInlineComments(readFrom, path);

    AppConfig config = std::move(defaults);
    const auto override = [&ini, &path](const char *key, QString &field) {
        const QString name = QLatin1String(key);
        if (ini.contains(name)) {
            const QVariant value = ini.value(name);
            // QSettings splits an unquoted value at its commas; joining the parts again could not
            // restore the blanks it dropped, so such a value is refused rather than guessed.
            if (value.userType() == QMetaType::QStringList) {
                fail(key, path, QStringLiteral("a value with \",\" must be put in double quotes"));
            }
            field = value.toString();
        }
    };
    override("testBaseUrl", config.testBaseUrl);
    override("prodBaseUrl", config.prodBaseUrl);
    override("oauthClientId", config.oauthClientId);
    override("oauthClientSecret", config.oauthClientSecret);
    override("appInfoSiteUrl", config.appInfoSiteUrl);
    if (ini.contains(QStringLiteral("extraCaCertificates"))) {
        // A relative file name is meant relative to the file that names it, not to wherever the
        // program happens to be started.
        const QDir base = info.absoluteDir();
        config.extraCaCertificates.clear();
        for (const QString &entry :
             ini.value(QStringLiteral("extraCaCertificates")).toStringList()) {
            const QString trimmed = entry.trimmed();
            if (!trimmed.isEmpty()) {
                config.extraCaCertificates.append(QDir::cleanPath(base.absoluteFilePath(trimmed)));
            }
        }
    }
    // A value the file left alone is the build's: naming the file for it would send the reader
    // to a file that does not hold it.
    checkValues(config, [&ini, &path](const char *key) {
        return ini.contains(QLatin1String(key)) ? path : QString();
    });
    qCInfo(lcHttp).noquote() << "configuration read from" << path;
    return config;
}

void AppConfig::validate() const {
    checkValues(*this, [](const char *) { return QString(); });
}

QList<QSslCertificate> AppConfig::caCertificates() const {
    QList<QSslCertificate> certificates;
    for (const QString &path : extraCaCertificates) {
        const QList<QSslCertificate> read =
            QSslCertificate::fromData(readCaBytes(path, {}), QSsl::Pem);
        if (read.isEmpty()) {
            fail("extraCaCertificates", {},
                 QStringLiteral("no PEM certificate in \"%1\"").arg(path));
        }
        certificates += read;
    }
    return certificates;
}

} // namespace tallivo
