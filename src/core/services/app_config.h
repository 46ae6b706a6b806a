#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tallivo {

// A configuration value that stops the start; the message names the key and the file.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings of the build, overridable by an INI file: the one named in TALLIVO_SCANNER_CONFIG, else
// the site file of the installation (siteFileName() below an XDG system config folder).
// INI keys: testBaseUrl, prodBaseUrl, oauthClientId, oauthClientSecret, appInfoSiteUrl,
// extraCaCertificates (a list of PEM files).
struct AppConfig {
    QString testBaseUrl;
    QString prodBaseUrl;
    QString oauthClientId;
    QString oauthClientSecret; // never logged
    QString appInfoSiteUrl;
    QStringList extraCaCertificates;

    // The build defaults.
    static AppConfig buildDefaults();
    // The reverse-DNS id of the application: desktop entry, metainfo, icon, config folder.
    static QString appId();
    // The site file's name relative to an XDG config folder: "<appId>/tallivo-scanner.ini".
    static QString siteFileName();
    // The site file in the first folder of XDG_CONFIG_DIRS (default /etc/xdg) that holds one,
    // folders inside the user's home after the others; empty when none does.
    static QString findSiteFile();
    // Where a venue puts the site file: in the first system folder of XDG_CONFIG_DIRS.
    static QString siteFilePath();
    // A base URL that names no real server: the build defaults' placeholders (a host under
    // ".invalid", a name reserved never to resolve).
    static bool isPlaceholderUrl(const QString &baseUrl);
    // The build defaults overridden by the file named in TALLIVO_SCANNER_CONFIG if that is set,
    // else by the site file if there is one. Throws ConfigError naming the key and the file for a
    // bad value or an unreadable file.
    static AppConfig load();
    // The given defaults overridden by the INI file at path; then validated. origin names what
    // pointed at the file; it is the key of a message about the file as a whole.
    static AppConfig loadFile(const QString &path, AppConfig defaults,
                              const QString &origin = QStringLiteral("TALLIVO_SCANNER_CONFIG"));
    // Throws ConfigError when a base URL is not absolute https ending in "/" (or has a path that
    // requests could not carry unchanged), or a CA file is no regular file, is larger than 4 MB,
    // cannot be read or holds no PEM certificate block. Loads no TLS library: the certificates
    // themselves are parsed by caCertificates().
    void validate() const;
    // The certificates of extraCaCertificates, for HttpClient. Throws ConfigError like validate(),
    // also for a block that is no certificate. Thread-safe.
    QList<QSslCertificate> caCertificates() const;
};

} // namespace tallivo
