#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

namespace tallivo::demo {

// One request as the server received it.
struct RecordedRequest {
    QByteArray method; // "GET", "POST"
    // Exactly as sent (a doubled slash and percent-encoding kept), without query.
    QByteArray path;
    QByteArray query;                             // without "?"
    QList<QPair<QByteArray, QByteArray>> headers; // as received (names as sent)
    QByteArray body;
    // The connection it came on, numbered from 1 in the order the server accepted them.
    quint64 connection = 0;

    // Case-insensitive header lookup; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

struct DemoServerOptions {
    // Seed data (events, registrations, accounts). Empty: the bundled seed.
    QString seedFile;
    // Lifetime in seconds that the token endpoint grants.
    qint64 tokenLifetimeSeconds = 86400;
    QString clientId = QStringLiteral("tallivo-scanner");
    QString clientSecret = QStringLiteral("demo-client-secret");
    // Where the CA and server certificate are made (with the openssl CLI) when not present.
    // Empty: a directory in the build tree / the user's cache.
    QString certificateDir;
    // Every visitor information answer is written this much later: a slow server at the door.
    int lookupDelayMs = 0;
    // Each request's method and path on standard output, for tests that watch the wire from
    // outside.
    bool logRequests = false;
};

// The reference event server over TLS on 127.0.0.1 (certificate valid for localhost and 127.0.0.1).
// Two environments share one server: the "Produktiv" base URL is https://localhost:PORT/ and the
// "Test" base URL is https://localhost:PORT/test/; each has its own data and accounts.
class DemoServer : public QObject {
    Q_OBJECT
public:
    explicit DemoServer(DemoServerOptions options = {}, QObject *parent = nullptr);
    ~DemoServer() override;

    // Listens on port (0: any free port). False with a message on stderr when it cannot.
    bool start(quint16 port = 0);

    QUrl baseUrl() const;     // "Produktiv"
    QUrl testBaseUrl() const; // "Test"
    QString caCertificateFile() const;
    const DemoServerOptions &options() const;

    // Requests in arrival order, for assertions.
    QList<RecordedRequest> requests() const;
    void clearRequests();

    // The next request whose path (without the base URL's path prefix, e.g.
    // "apiExtern/events/search") matches is answered with this instead of the normal handling.
    void respondNextOnce(const QByteArray &path, int status, const QByteArray &body,
                         const QList<QPair<QByteArray, QByteArray>> &headers = {
                             {"Content-Type", "application/json"}});
    // The next request to the path is handled at once (its changes take effect), but its answer
    // is written only after the delay.
    void delayNextOnce(const QByteArray &path, int milliseconds);
    // The next answer to the path (the normal handling's, whose changes take effect at once, or
    // one set with respondNextOnce) is written only when releaseHeld() is called: a server that
    // is slow for as long as a test needs, without a clock.
    void holdNextOnce(const QByteArray &path);
    // Writes the held answers, in the order their requests came; those whose connection has closed
    // meanwhile are dropped.
    void releaseHeld();
    // Answers held and not yet released.
    int heldCount() const;
    // The next request to the path gets its connection closed without an answer (and without
    // being handled). Every request the server receives is recorded, also one a client resends.
    void dropNextOnce(const QByteArray &path);
    // The same for every request to the path, until clearFaults().
    void dropAlways(const QByteArray &path);
    // The next request to the path is handled (a check-in takes effect), then its connection is
    // closed without an answer.
    void applyThenDropNextOnce(const QByteArray &path);
    // The next request to the path is handled, and its answer announces more bytes than are
    // written before the connection is closed.
    void truncateNextOnce(const QByteArray &path);
    // Forgets every answer, delay, hold, drop and cut set for the paths and not yet used (answers
    // already held stay held until released).
    void clearFaults();
    // Closes a persistent connection that has had no request for this long; 0: never (default).
    void setIdleTimeout(int milliseconds);

    // A valid token pair for the account, as if it had signed in (for tests).
    QPair<QString, QString> issueTokens(const QString &email, qint64 lifetimeSeconds = -1);
    // Makes an issued access token expired, so the next use gets "invalid_token".
    void expireAccessToken(const QString &accessToken);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tallivo::demo
