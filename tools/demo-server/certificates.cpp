/*
 * Supplies the CA certificate, server certificate and server key, making them with the openssl
 * program when they are not all on disk. certificateFiles looks in the directory and, if needed,
 * calls makeCertificates, whose openssl commands go through runOpenssl in an order where later
 * ones read files of earlier ones. On failure the caller gets empty paths.
 */
#include "certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace tallivo::demo {

namespace {

bool runOpenssl(const QStringList &arguments) {
    QString program = QStringLiteral(TALLIVO_OPENSSL_EXECUTABLE);
    // If the path set at build time does not exist, openssl is looked up in PATH.
    if (!QFile::exists(program))
        program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false after 60 seconds and also when the program could not start.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "openssl %s failed: %s\n", qPrintable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool makeCertificates(const QDir &dir) {
    if (!dir.mkpath(QStringLiteral(".")))
        return false;
    const QString ext = dir.filePath(QStringLiteral("server.ext"));
    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly))
        return false;
    // By default x509 -req drops the request's extensions, so they come from this file instead;
    // TLS clients match the host against subjectAltName.
    extFile.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    // Closing flushes the lines before openssl reads the file by name.
    extFile.close();
    auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    // The chain stops at the first failure, as signing needs the files of both earlier commands.
    // With -nodes no passphrase is asked for.
    const bool ok = runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days",
                                "3650", "-keyout", path("ca.key"), "-out", path("ca.pem"), "-subj",
                                "/O=Tallivo Demo/CN=Tallivo Demo CA", "-addext",
                                "basicConstraints=critical,CA:TRUE", "-addext",
                                "keyUsage=critical,keyCertSign,cRLSign"}) &&
                    runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout",
                                path("server.key"), "-out", path("server.csr"), "-subj",
                                "/O=Tallivo Demo/CN=localhost"}) &&
                    runOpenssl({"x509", "-req", "-sha256", "-days", "825", "-in",
                                path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                                "-CAcreateserial", "-out", path("server.pem"), "-extfile", ext});
    QFile::remove(path("server.csr"));
    QFile::remove(ext);
    return ok;
}

} // namespace

CertificateFiles certificateFiles(const QString &dirPath) {
    const QDir dir(dirPath.isEmpty() ? QStringLiteral(TALLIVO_DEMO_CERT_DIR) : dirPath);
    CertificateFiles files{dir.filePath(QStringLiteral("ca.pem")),
                           dir.filePath(QStringLiteral("server.pem")),
                           dir.filePath(QStringLiteral("server.key"))};
    // If one file is missing, all three are made anew, including a new CA that clients then have
    // to trust.
    const bool present = QFile::exists(files.caCertificate) &&
                         QFile::exists(files.serverCertificate) && QFile::exists(files.serverKey);
    if (!present && !makeCertificates(dir)) {
        std::fprintf(stderr, "cannot make the demo certificates in %s\n", qPrintable(dir.path()));
        return {};
    }
    return files;
}

} // namespace tallivo::demo
