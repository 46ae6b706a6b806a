#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tallivo {

// A configuration value that stops the start; the message names the key.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings of the build, overridable by an INI file named in TALLIVO_SCANNER_CONFIG.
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
    // The build defaults overridden by the file named in TALLIVO_SCANNER_CONFIG, if set.
    // Throws ConfigError naming the key for a bad value or an unreadable file.
    static AppConfig load();
    // The given defaults overridden by the INI file at path; then validated.
    static AppConfig loadFile(const QString &path, AppConfig defaults);
    // Throws ConfigError when a base URL is not absolute https ending in "/", or a CA file
    // cannot be read.
    void validate() const;
    // The certificates of extraCaCertificates, for HttpClient. Throws ConfigError like validate().
    QList<QSslCertificate> caCertificates() const;
};

} // namespace tallivo
