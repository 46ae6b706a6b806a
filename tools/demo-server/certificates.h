#pragma once

#include <QString>

namespace tallivo::demo {

struct CertificateFiles {
    QString caCertificate;
    QString serverCertificate;
    QString serverKey;
};

// The CA and server certificate in dir (empty: the build tree's), made there with the openssl
// CLI when missing. Empty paths with a message on stderr when that fails.
CertificateFiles certificateFiles(const QString &dir);

} // namespace tallivo::demo
