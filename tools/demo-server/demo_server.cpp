/*
 * Runs an HTTPS server on localhost that imitates an event check-in service with OAuth tokens, and
 * lets its owner inject faults per path. A socket's raw bytes pass a tap that keeps the unaltered
 * request target, then the frontend calls the handler installed by the constructor, which records
 * the request, applies a registered hold or fault, and routes it. Routing works on one of two
 * seeded environments, chosen by a leading "test" path segment; token grants live in two maps
 * shared by both. Handlers return a plain reply value, and the frontend decides when and how it is
 * written. The seed is loaded on construction, and start() must succeed before the base URLs carry
 * a usable port.
 */
#include "demo_server.h"

#include "badge_document.h"
#include "certificates.h"
#include "demo_data.h"
#include "http_codec.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tallivo::demo {

// Returns the first header whose name matches regardless of case. A missing header and a header
// with an empty value give the same empty result.
QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What a handler decided, separate from the writing of it. HttpFrontend::handleRequest() checks
// drop first, so the other fields do not matter then; hold is checked before delayMs, so a held
// answer is not delayed as well. Several places fill this struct by position, so new fields belong
// at the end.
struct Reply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool drop = false;
    int delayMs = 0;       // the answer is made at once but written this much later
    bool hold = false;     // the answer is made at once but written on releaseHeld()
    bool truncate = false; // the answer announces more bytes than are written, then the close
};

Reply jsonReply(int status, const Json &body, HeaderList extraHeaders = {}) {
    // The list was passed by value, so prepending changes only this copy. The content type goes
    // first and the caller's headers follow.
    extraHeaders.prepend({"Content-Type", "application/json;charset=UTF-8"});
    return {status, extraHeaders, QByteArray::fromStdString(body.dump()), false};
}

// Error shape of the API paths, with the keys errorType and errorMessage. The token path and
// bearer refusals use oauthError() with different keys, so the two are not interchangeable for a
// client.
Reply apiError(int status, const QString &type, const QString &message) {
    return jsonReply(status,
                     {{"errorType", type.toStdString()}, {"errorMessage", message.toStdString()}});
}

Reply apiError(const ApiError &error) {
    return apiError(error.status, error.errorType, error.errorMessage);
}

// The caching headers match those of tokenReply(), so successes and failures of the token path are
// both marked as not to be stored.
Reply oauthError(int status, const char *error, const char *description) {
    return jsonReply(status, {{"error", error}, {"error_description", description}},
                     {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}});
}

// Turns the enum into the upper-case text that is recorded and that route() compares. A method
// outside the list becomes UNKNOWN, which equals neither GET nor POST and so ends as 405 on a
// known path.
QByteArray methodName(QHttpServerRequest::Method method) {
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return "GET";
    case M::Put:
        return "PUT";
    case M::Delete:
        return "DELETE";
    case M::Post:
        return "POST";
    case M::Head:
        return "HEAD";
    case M::Options:
        return "OPTIONS";
    case M::Patch:
        return "PATCH";
    case M::Connect:
        return "CONNECT";
    case M::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// Takes 32 bytes from the system generator and encodes them as 43 characters, since 256 bits at 6
// bits per character round up to 43 and the padding is left off. The URL alphabet lets a token
// stand in a header or a form without escaping.
QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Qt's request parser reads a request target that begins with "//" as an authority and a path, so
// its first segment is gone before any handler sees it. The tap reads the request lines from the
// bytes as they arrive, before the parser takes them, and hands the targets out in order. It
// relies on the parser taking all bytes at hand, which holds as long as the client waits for each
// answer before the next request (no pipelining), as Qt's clients do.
class RequestLineTap : public QObject {
public:
    // The socket becomes the parent and so the owner of the tap; both end together, and no one
    // else has to delete it.
    static void attach(QTcpSocket *socket) { new RequestLineTap(socket); }
    // The target of the request that the parser has just handed over; empty when unknown.
    static QByteArray takeTarget(QTcpSocket *socket) {
        // The class has no Q_OBJECT macro, so Qt's own meta-object casts cannot tell it apart;
        // dynamic_cast finds it among the children. Taking removes the target, so this must be
        // called exactly once per parsed request or later requests would get the wrong target.
        for (QObject *child : socket->children()) {
            if (auto *tap = dynamic_cast<RequestLineTap *>(child))
                return tap->m_targets.isEmpty() ? QByteArray() : tap->m_targets.takeFirst();
        }
        return {};
    }

private:
    explicit RequestLineTap(QTcpSocket *socket)
        : QObject(socket) {
        // The tap is the context object, so the connection ends with it and the lambda cannot run
        // on a deleted tap.
        connect(socket, &QIODevice::readyRead, this, [this, socket] { peek(socket); });
    }
    // Looks at the buffered bytes without consuming them, so the parser still gets everything.
    // m_seen counts the bytes at the front of the buffer that were already fed. With 300 new
    // bytes, all 300 are fed and m_seen is 300; once the parser has taken them, the queued call
    // sets it to 0, and the next 50 bytes are fed from their start.
    void peek(QTcpSocket *socket) {
        const QByteArray buffered = socket->peek(socket->bytesAvailable());
        // The buffer can be shorter than m_seen if the parser has read before the queued
        // correction ran; qMin keeps sliced() within its bounds.
        feed(QByteArrayView(buffered).sliced(qMin(m_seen, buffered.size())));
        m_seen = buffered.size();
        // After the parser's own slot has taken what it reads.
        QMetaObject::invokeMethod(
            this, [this, socket] { m_seen = socket->bytesAvailable(); }, Qt::QueuedConnection);
    }
    // A small state machine over single bytes, so a request may arrive in pieces of any size. For
    // "POST /a HTTP/1.1", a Content-Length of 3, a blank line and "abc", it stores "/a" at the
    // blank line, sets m_bodyLeft to 3 and then skips the three body bytes.
    void feed(QByteArrayView data) {
        for (const char c : data) {
            // Body bytes must not reach m_head, or a body containing a blank line would be taken
            // for another request.
            if (m_bodyLeft > 0) {
                --m_bodyLeft;
                continue;
            }
            m_head.append(c);
            if (m_head == "\r\n" || m_head == "\n") { // blank lines between requests
                m_head.clear();
            } else if (m_head.endsWith("\r\n\r\n") || m_head.endsWith("\n\n")) {
                const QList<QByteArray> lines = m_head.split('\n');
                // trimmed() removes the carriage return left by splitting at line feeds. value(1)
                // gives an empty target for a line without a space, instead of failing on the
                // index; the queue still gets one entry per head.
                const QList<QByteArray> parts = lines.first().trimmed().split(' ');
                m_targets.append(parts.value(1));
                for (const QByteArray &line : lines) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                        m_bodyLeft = line.mid(colon + 1).trimmed().toLongLong();
                }
                m_head.clear();
            }
        }
    }

    // Bytes of the request head collected so far; cleared once its closing blank line has been
    // seen.
    QByteArray m_head;
    // Bytes of the current body still to be skipped; while it is above 0, feed() is inside a body.
    qint64 m_bodyLeft = 0;
    // Length of the buffer's front part that feed() has already handled.
    qsizetype m_seen = 0;
    // Targets of heads seen by the tap and not yet fetched by takeTarget(), oldest first.
    QByteArrayList m_targets;
};

// Answers every request itself: the path must be seen exactly as sent, before any routing.
class HttpFrontend : public QAbstractHttpServer {
public:
    // The request, its target as sent (empty when unknown) and the number of its connection
    // (counted from 1 in the order of arrival).
    std::function<Reply(const QHttpServerRequest &, const QByteArray &, quint64)> handler;
    int idleTimeoutMs = 0;
    // Answers of held requests, in arrival order; each writes its answer when called.
    std::vector<std::function<void()>> held;

protected:
    // Asks the handler for the reply at once, in arrival order, and only then chooses when to
    // write it. State changes made by the handler have therefore happened even if the answer is
    // held, delayed, cut or dropped. It returns true on both paths, which tells Qt that the
    // request is dealt with.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        const Reply reply =
            handler(request, RequestLineTap::takeTarget(socket), connectionOf(socket));
        if (reply.drop) {
            // abort() closes at once without flushing, so the client sees a broken connection and
            // no status line.
            socket->abort();
            return true;
        }
        // Stopped before a possible hold or delay, since otherwise the idle timer could close the
        // connection while its answer is still pending.
        if (QTimer *idle = socket->findChild<QTimer *>(QStringLiteral("idle")))
            idle->stop();
        // A responder can be moved but not copied, while std::function needs a copyable callable;
        // the shared pointer lets the lambda below be stored in held.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        // The client may close the connection before a late answer is written. The guard becomes
        // null when the socket is deleted, and is checked before the socket is touched.
        QPointer<QTcpSocket> guarded(socket);
        auto answer = [this, responder, reply, guarded] {
            write(*responder, reply);
            if (!guarded)
                return;
            // disconnectFromHost() first sends what is still buffered, so the client receives the
            // half body and then the close; abort() could lose those bytes.
            if (reply.truncate)
                guarded->disconnectFromHost();
            else
                closeWhenIdle(guarded);
        };
        // A held answer checks the guard itself because it can be called long after the socket is
        // gone. The delayed one uses the socket as the timer's context, so Qt discards the call
        // when the socket is deleted.
        if (reply.hold)
            held.push_back([answer, guarded] {
                if (guarded)
                    answer();
            });
        else if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, socket, answer);
        else
            answer();
        return true;
    }
    static void write(QHttpServerResponder &responder, const Reply &reply) {
        responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        // A reply set through respondNextOnce() can bring its own Content-Length. It is then sent
        // as given, and no second one is added below.
        bool hasLength = false;
        for (const auto &[name, value] : reply.headers) {
            hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            responder.writeHeader(name, value);
        }
        // A body of 10 bytes is announced as 22 and sent as 5. The extra 2 matters for an empty
        // body: it announces 2 bytes and sends none, so the answer is incomplete in that case too.
        if (reply.truncate) {
            // Twice the length, and only the first half of the body.
            responder.writeHeader("Content-Length", QByteArray::number(2 * reply.body.size() + 2));
            responder.writeBody(reply.body.left(reply.body.size() / 2));
            return;
        }
        if (!hasLength)
            responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    }
    // A persistent connection with no request for idleTimeoutMs is closed, as servers do. The
    // timer stops when the next request is handled.
    void closeWhenIdle(QTcpSocket *socket) const {
        if (idleTimeoutMs <= 0)
            return;
        // Each socket has at most one timer, found again by its object name, which must match the
        // name used in handleRequest(). start() on a running timer begins the interval anew.
        auto *idle = socket->findChild<QTimer *>(QStringLiteral("idle"));
        if (!idle) {
            idle = new QTimer(socket);
            idle->setObjectName(QStringLiteral("idle"));
            idle->setSingleShot(true);
            QObject::connect(idle, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
        }
        idle->start(idleTimeoutMs);
    }
    // Gives a socket its number at the first request it carries and keeps it as a dynamic
    // property, so later requests on the same connection report the same number. A connection that
    // sends no request uses up no number.
    quint64 connectionOf(QTcpSocket *socket) {
        const QVariant known = socket->property("tallivo.connection");
        if (known.isValid())
            return known.toULongLong();
        socket->setProperty("tallivo.connection", ++m_connections);
        return m_connections;
    }
    // The base class demands this function; handleRequest() reports every request as handled, so
    // there is nothing left to do here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    quint64 m_connections = 0;
};

// One login, reachable by either of its tokens. The maps byAccess and byRefresh point to the same
// object, so a changed expiry is seen through both.
struct Grant {
    QString email;
    // Not owned; points to one of the two environments inside Private::seed. The seed must stay in
    // place while grants exist. authorize() and token() compare this address to keep tokens of one
    // environment out of the other.
    Environment *environment = nullptr;
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // ms since the epoch
};

// A change of the next answer (or of every answer, while persistent) to a path.
struct Override {
    enum class Kind {
        Answer,        // the given reply instead of the normal handling
        Delay,         // the normal handling; its answer written delayMs later
        Drop,          // the connection closed without handling the request
        ApplyThenDrop, // the normal handling, then the connection closed without an answer
        Truncate,      // the normal handling; its answer cut short, then the close
    };
    // Compared with the path as handle() reduces it: no leading slash, no "test/" prefix, no
    // query, and still percent-encoded. An entry therefore applies to both environments.
    QByteArray path;
    Kind kind = Kind::Answer;
    Reply reply;
    int delayMs = 0;
    bool persistent = false;
};

} // namespace

struct DemoServer::Private {
    DemoServerOptions options;
    HttpFrontend frontend;
    quint16 port = 0;
    CertificateFiles certificates;
    QString seedError;
    Seed seed;
    QList<RecordedRequest> requests;
    QList<Override> overrides;
    // Paths whose next answer is held until releaseHeld().
    QByteArrayList holds;
    // The answer being made is one of them.
    bool holdsCurrent = false;
    // Keyed by access token; byRefresh is keyed by refresh token. issue() and revoke() change both
    // together, and an expired grant stays in them until it is revoked.
    std::map<QString, std::shared_ptr<Grant>> byAccess;
    std::map<QString, std::shared_ptr<Grant>> byRefresh;

    Reply handle(const QHttpServerRequest &request, const QByteArray &target, quint64 connection);
    Reply route(Environment &env, const QByteArray &method, const QByteArray &path,
                const RecordedRequest &request);
    Reply token(Environment &env, const RecordedRequest &request);
    std::shared_ptr<Grant> issue(const QString &email, Environment *env, qint64 lifetimeSeconds);
    void revoke(const std::shared_ptr<Grant> &grant);
    Reply tokenReply(const Grant &grant) const;
    // The caller's grant, or the 401 answer.
    std::variant<std::shared_ptr<Grant>, Reply> authorize(Environment &env,
                                                          const RecordedRequest &request);
    Reply searchGuests(Environment &env, const QString &eventId, const RecordedRequest &request);
    Reply checkInOut(Environment &env, const QString &visitor, const RecordedRequest &request);
    Reply badge(Environment &env, const Registration &registration);
};

// Records the request, picks the environment, then lets the first matching override decide before
// the normal routing. Recording comes first, so requests() also lists those that are dropped or
// answered by an override.
Reply DemoServer::Private::handle(const QHttpServerRequest &request, const QByteArray &target,
                                  quint64 connection) {
    RecordedRequest recorded;
    recorded.connection = connection;
    recorded.method = methodName(request.method());
    // With the tapped target "//x/y?a=1" the path stays "//x/y" and the query is "a=1". An empty
    // target, or one that does not start with a slash, falls back to the URL as Qt parsed it.
    if (target.startsWith('/')) {
        const QByteArray withoutFragment = target.split('#').first();
        const qsizetype question = withoutFragment.indexOf('?');
        recorded.path = question < 0 ? withoutFragment : withoutFragment.left(question);
        recorded.query = question < 0 ? QByteArray() : withoutFragment.mid(question + 1);
    } else {
        recorded.path = request.url().path(QUrl::FullyEncoded).toUtf8();
        recorded.query = request.url().query(QUrl::FullyEncoded).toUtf8();
    }
    recorded.headers = request.headers();
    recorded.body = request.body();
    requests.append(recorded);
    if (options.logRequests) {
        std::printf("Request: %s %s\n", recorded.method.constData(), recorded.path.constData());
        // Output to a pipe or file is buffered, so flushing lets a reader see the line as the
        // request arrives.
        std::fflush(stdout);
    }

    Environment *env = &seed.produktiv;
    QByteArray relative = recorded.path.startsWith('/') ? recorded.path.mid(1) : recorded.path;
    // "/test/auth/oauth/token" becomes "auth/oauth/token" in the test environment. The bare "test"
    // is shorter than the 5 characters cut off, and mid() then gives an empty path. "testing" does
    // not match and stays in the other environment.
    if (relative == "test" || relative.startsWith("test/")) {
        env = &seed.test;
        relative = relative.mid(5);
    }
    // Taken before the overrides are looked at, so a hold can be combined with one: the changed
    // answer is then held. A drop wins over a hold in handleRequest().
    holdsCurrent = holds.removeOne(relative);
    // Overrides of a path are used in the order they were added: a delay followed by a drop delays
    // the first request and drops the second. A persistent entry stays in the list, so later
    // entries for the same path are not reached until clearFaults().
    for (qsizetype i = 0; i < overrides.size(); ++i) {
        if (overrides[i].path != relative)
            continue;
        // A copy in both cases, because takeAt() removes the element from the list. The loop
        // returns after a match, so the shifted indexes do not matter.
        const Override override = overrides[i].persistent ? overrides[i] : overrides.takeAt(i);
        using Kind = Override::Kind;
        if (override.kind == Kind::Answer)
            return override.reply;
        if (override.kind == Kind::Drop)
            return Reply{0, {}, {}, true};
        // The routing really runs, so with ApplyThenDrop a check-in is stored although the client
        // gets no answer, which is the case a retry has to cope with.
        Reply reply = seedError.isEmpty() ? route(*env, recorded.method, relative, recorded)
                                          : apiError(500, QStringLiteral("INTERNAL"), seedError);
        reply.delayMs = override.kind == Kind::Delay ? override.delayMs : 0;
        reply.drop = override.kind == Kind::ApplyThenDrop;
        reply.truncate = override.kind == Kind::Truncate;
        return reply;
    }
    if (!seedError.isEmpty())
        return apiError(500, QStringLiteral("INTERNAL"), seedError);
    Reply reply = route(*env, recorded.method, relative, recorded);
    // The configured delay slows only the lookup of a single visitor, in both environments. It is
    // not added when an override was used, since that branch has already returned.
    if (options.lookupDelayMs > 0 && relative.startsWith("apiExtern/events/visitors/") &&
        relative.endsWith("/checkin"))
        reply.delayMs = options.lookupDelayMs;
    return reply;
}

// Checks run in a fixed order for the API paths: method, then token, then the resource or the
// content type. A wrong method thus gives 405 even without a token, and a request without a valid
// token learns nothing about whether a visitor exists.
Reply DemoServer::Private::route(Environment &env, const QByteArray &method, const QByteArray &path,
                                 const RecordedRequest &request) {
    QStringList segments;
    // Splits before decoding, so an encoded slash stays inside its segment and cannot change the
    // number of segments.
    for (const QByteArray &raw : path.split('/')) {
        const auto segment = percentDecode(raw, false);
        if (!segment)
            return apiError(400, QStringLiteral("BAD_REQUEST"),
                            QStringLiteral("Der Pfad ist nicht gültig kodiert."));
        segments.append(*segment);
    }
    auto methodIs = [&](const char *expected) { return method == expected; };
    const auto notAllowed = apiError(405, QStringLiteral("METHOD_NOT_ALLOWED"),
                                     QStringLiteral("Methode nicht erlaubt."));

    if (segments == QStringList{"auth", "oauth", "token"})
        return methodIs("POST") ? token(env, request) : notAllowed;

    if (segments.size() >= 3 && segments[0] == u"apiExtern" && segments[1] == u"events") {
        // The four shapes exclude each other by length or by their last segment: events/search,
        // events/ID/visitors/search, events/visitors/ID/checkin and events/visitors/ID/checkInOut.
        // The ID is therefore segment 2 for the guest search and segment 3 for the visitor paths.
        const bool eventList = segments.size() == 3 && segments[2] == u"search";
        const bool guestSearch =
            segments.size() == 5 && segments[3] == u"visitors" && segments[4] == u"search";
        const bool visitorInfo =
            segments.size() == 5 && segments[2] == u"visitors" && segments[4] == u"checkin";
        const bool checkInOut =
            segments.size() == 5 && segments[2] == u"visitors" && segments[4] == u"checkInOut";
        if (eventList || guestSearch || visitorInfo || checkInOut) {
            if (!methodIs(visitorInfo ? "GET" : "POST"))
                return notAllowed;
            auto grant = authorize(env, request);
            if (auto *refused = std::get_if<Reply>(&grant))
                return *refused;
            if (visitorInfo) {
                const Registration *registration = env.findVisitor(segments[3]);
                if (!registration)
                    return apiError(
                        404, QStringLiteral("NOT_FOUND"),
                        QStringLiteral("Es wurde kein Besucher zu dieser ID gefunden."));
                return jsonReply(200, env.guestInfoJson(*registration));
            }
            if (mediaType(request.header("content-type")) != "application/json")
                return apiError(415, QStringLiteral("UNSUPPORTED_MEDIA_TYPE"),
                                QStringLiteral("Erwartet wird application/json."));
            if (eventList) {
                // The last argument turns exceptions off: malformed text gives a discarded value,
                // which is not an object and so ends in the 400 below. The object's content does
                // not affect the event list.
                const Json body = Json::parse(request.body.toStdString(), nullptr, false);
                if (!body.is_object())
                    return apiError(400, QStringLiteral("BAD_REQUEST"),
                                    QStringLiteral("Der Inhalt muss ein JSON-Objekt sein."));
                return jsonReply(200, env.eventsJson());
            }
            if (guestSearch)
                return searchGuests(env, segments[2], request);
            // The local bool of the same name hides the member function, so this-> is needed to
            // call it.
            return this->checkInOut(env, segments[3], request);
        }
    }

    // Looks up the path as sent, not the decoded segments. It comes after the API shapes, so those
    // take precedence over a badge path.
    if (const Registration *registration = env.findByBadgePath(QString::fromUtf8(path)))
        return methodIs("GET") ? badge(env, *registration) : notAllowed;

    return apiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Unbekannter Pfad."));
}

// Creates a new pair of tokens and enters the grant in both maps. Earlier grants of the same user
// stay valid, so one user can be logged in several times.
std::shared_ptr<Grant> DemoServer::Private::issue(const QString &email, Environment *env,
                                                  qint64 lifetimeSeconds) {
    auto grant = std::make_shared<Grant>();
    grant->email = email;
    grant->environment = env;
    grant->accessToken = randomToken();
    grant->refreshToken = randomToken();
    // The lifetime is in seconds and the expiry in milliseconds: 60 seconds add 60000. A lifetime
    // of 0 gives a token that authorize() already refuses.
    grant->expiresAt = QDateTime::currentMSecsSinceEpoch() + lifetimeSeconds * 1000;
    byAccess[grant->accessToken] = grant;
    byRefresh[grant->refreshToken] = grant;
    return grant;
}

// Removes both tokens at once. The caller must hold its own shared pointer, as passing a reference
// to a map's element would let the erase destroy the grant while it is in use.
void DemoServer::Private::revoke(const std::shared_ptr<Grant> &grant) {
    byAccess.erase(grant->accessToken);
    byRefresh.erase(grant->refreshToken);
}

// expires_in comes from the options, not from the grant; both callers issue their grant with that
// same lifetime.
Reply DemoServer::Private::tokenReply(const Grant &grant) const {
    return jsonReply(200,
                     {{"access_token", grant.accessToken.toStdString()},
                      {"refresh_token", grant.refreshToken.toStdString()},
                      {"token_type", "bearer"},
                      {"expires_in", options.tokenLifetimeSeconds},
                      {"scope", "app"}},
                     {{"Cache-Control", "no-store"}, {"Pragma", "no-cache"}});
}

// Checks the client, then the form, then the user or refresh token, and answers with the first
// failure. Only a wrong client gives 401; the later refusals give 400 with differing error codes.
Reply DemoServer::Private::token(Environment &env, const RecordedRequest &request) {
    const auto client = basicCredentials(request.header("authorization"));
    if (!client || client->first != options.clientId || client->second != options.clientSecret) {
        Reply reply = oauthError(401, "invalid_client", "Bad client credentials");
        reply.headers.append(
            qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"oauth2/client\"")));
        return reply;
    }
    if (mediaType(request.header("content-type")) != "application/x-www-form-urlencoded")
        return oauthError(400, "invalid_request", "Expected a form body");
    const auto form = decodeForm(request.body);
    if (!form)
        return oauthError(400, "invalid_request", "The form body is not valid UTF-8");
    const auto grantType = formValue(*form, QStringLiteral("grant_type"));
    const auto scope = formValue(*form, QStringLiteral("scope"));
    if (!grantType)
        return oauthError(400, "invalid_request", "Missing grant type");
    // A missing scope is an empty optional, which is unequal to "app", so it is refused like a
    // wrong one.
    if (scope != QStringLiteral("app"))
        return oauthError(400, "invalid_scope", "Invalid scope");

    if (*grantType == u"password") {
        const auto username = formValue(*form, QStringLiteral("username"));
        const auto password = formValue(*form, QStringLiteral("password"));
        if (!username || !password)
            return oauthError(400, "invalid_request", "Missing username or password");
        const Account *account = env.findAccount(*username);
        if (!account || account->password != *password)
            return oauthError(400, "invalid_grant", "Bad credentials");
        // Reached only with the right password, so tfa_required tells the client to ask for a
        // code. A missing and a wrong code give the same answer, and accounts with an empty
        // tfaCode skip the step.
        if (!account->tfaCode.isEmpty() &&
            formValue(*form, QStringLiteral("tfaCode")).value_or(QString()) != account->tfaCode)
            return oauthError(400, "tfa_required", "Two-factor authentication code required");
        return tokenReply(*issue(account->email, &env, options.tokenLifetimeSeconds));
    }
    if (*grantType == u"refresh_token") {
        const auto refresh = formValue(*form, QStringLiteral("refresh_token"));
        // A missing field is mapped to end(), so it shares the refusal of an unknown token.
        const auto it = refresh ? byRefresh.find(*refresh) : byRefresh.end();
        if (it == byRefresh.end() || it->second->environment != &env)
            return oauthError(400, "invalid_grant", "Invalid refresh token");
        // Copied before revoke(), which erases the map entry behind the iterator; the copy keeps
        // the email readable for the new grant. A refresh token works once, and the access token
        // issued with it ends at the same moment.
        const std::shared_ptr<Grant> old = it->second;
        revoke(old);
        return tokenReply(*issue(old->email, &env, options.tokenLifetimeSeconds));
    }
    return oauthError(400, "unsupported_grant_type", "Unsupported grant type");
}

// Finds the grant for the bearer token and checks environment and expiry. Callers must test the
// variant for a Reply first and return it unchanged.
std::variant<std::shared_ptr<Grant>, Reply>
DemoServer::Private::authorize(Environment &env, const RecordedRequest &request) {
    auto refuse = [](const char *description) {
        Reply reply = oauthError(401, "invalid_token", description);
        reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                       QByteArray("Bearer error=\"invalid_token\"")));
        return reply;
    };
    const auto bearer = bearerToken(request.header("authorization"));
    if (!bearer || bearer->isEmpty())
        return refuse("Full authentication is required to access this resource");
    const auto it = byAccess.find(QString::fromUtf8(*bearer));
    if (it == byAccess.end() || it->second->environment != &env)
        return refuse("Invalid access token");
    // The expiry moment itself already counts as expired. The grant stays in the maps, so its
    // refresh token can still be exchanged.
    if (it->second->expiresAt <= QDateTime::currentMSecsSinceEpoch())
        return refuse("Access token expired");
    return it->second;
}

// Both filters are optional: a missing status gives an empty list, and a missing or null name
// gives an empty text. A present value of the wrong type, even one non-string entry in the status
// list, refuses the whole request.
Reply DemoServer::Private::searchGuests(Environment &env, const QString &eventId,
                                        const RecordedRequest &request) {
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const auto invalid =
        apiError(400, QStringLiteral("BAD_REQUEST"),
                 QStringLiteral("Erwartet: {\"status\": [...], \"name\": \"...\"}"));
    if (!body.is_object())
        return invalid;
    QStringList statuses;
    const auto status = body.find("status");
    if (status != body.end()) {
        if (!status->is_array())
            return invalid;
        for (const Json &item : *status) {
            if (!item.is_string())
                return invalid;
            statuses.append(QString::fromStdString(item.get<std::string>()));
        }
    }
    const auto name = body.find("name");
    if (name != body.end() && !name->is_null() && !name->is_string())
        return invalid;
    const QString text = name != body.end() && name->is_string()
                             ? QString::fromStdString(name->get<std::string>())
                             : QString();
    const auto result = env.searchGuests(eventId, statuses, text);
    if (!result)
        return apiError(404, QStringLiteral("NOT_FOUND"),
                        QStringLiteral("Die Veranstaltung wurde nicht gefunden."));
    return jsonReply(200, *result);
}

// Looks up the visitor first, so an unknown ID gives 404 whatever the body holds. Parsing and
// applying are separate steps, and each can end in an ApiError that is passed on with its own
// status.
Reply DemoServer::Private::checkInOut(Environment &env, const QString &visitor,
                                      const RecordedRequest &request) {
    Registration *registration = env.findVisitor(visitor);
    if (!registration)
        return apiError(404, QStringLiteral("NOT_FOUND"),
                        QStringLiteral("Es wurde kein Besucher zu dieser ID gefunden."));
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    const auto parsed = parseCheckInOut(body, *registration);
    if (const auto *error = std::get_if<ApiError>(&parsed))
        return apiError(*error);
    const auto result = env.checkInOut(*registration, std::get<CheckInOutRequest>(parsed),
                                       QDateTime::currentMSecsSinceEpoch());
    if (const auto *error = std::get_if<ApiError>(&result))
        return apiError(*error);
    return jsonReply(200, std::get<Json>(result));
}

// Answers with 200 for each kind, including the pages that are no badge, so a client has to look
// at the content type and the body rather than the status.
Reply DemoServer::Private::badge(Environment &env, const Registration &registration) {
    if (registration.badge == BadgeKind::HtmlPage)
        return {200, {{"Content-Type", "text/html;charset=UTF-8"}}, noBadgePage(), false};
    if (registration.badge == BadgeKind::UpperCasePage)
        return {200, {{"Content-Type", "text/html;charset=UTF-8"}}, upperCasePage(), false};
    // Carries the same content type as a real badge, so only the body tells the two apart.
    if (registration.badge == BadgeKind::NotAPdf)
        return {200, {{"Content-Type", "application/pdf"}}, notAPdf(), false};
    const Event *event = env.findEvent(registration.eventId);
    // trimmed() removes the joining space when the first or last name is empty. An event that
    // cannot be found leaves its line empty instead of failing.
    const BadgeContent content{
        (registration.main.firstName + u' ' + registration.main.lastName).trimmed(),
        registration.main.company, event ? event->displayName : QString(), registration.ticketCode};
    return {200,
            {{"Content-Type", "application/pdf"},
             {"Content-Disposition", "inline; filename=\"namensschild.pdf\""}},
            badgePdf(content),
            false};
}

DemoServer::DemoServer(DemoServerOptions options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->options = std::move(options);
    // A failed load is kept as text instead of leaving the constructor; start() then returns
    // false.
    try {
        d->seed = loadSeed(d->options.seedFile, QDateTime::currentMSecsSinceEpoch());
    } catch (const std::exception &error) {
        d->seedError = QString::fromUtf8(error.what());
        std::fprintf(stderr, "demo server: %s\n", error.what());
    }
    d->frontend.handler = [this](const QHttpServerRequest &request, const QByteArray &target,
                                 quint64 connection) {
        Reply reply = d->handle(request, target, connection);
        // Set here rather than in handle(), which returns from many places. The exchange also
        // clears the flag, so the next request does not inherit the hold.
        reply.hold = std::exchange(d->holdsCurrent, false);
        return reply;
    };
}

DemoServer::~DemoServer() = default;

// Loads the certificate and key, then listens and attaches the taps. Returns false at the first
// failure; all failures except a seed error, which the constructor reported, print a message here.
bool DemoServer::start(quint16 port) {
    if (!d->seedError.isEmpty())
        return false;
    d->certificates = certificateFiles(d->options.certificateDir);
    QFile certificateFile(d->certificates.serverCertificate);
    QFile keyFile(d->certificates.serverKey);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "demo server: cannot read the server certificate or key\n");
        return false;
    }
    const QSslCertificate certificate(&certificateFile, QSsl::Pem);
    // The key file must hold an RSA key in PEM form; another kind gives a null key and ends in the
    // check below.
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull()) {
        std::fprintf(stderr, "demo server: the server certificate or key is not valid\n");
        return false;
    }
    // Must come before listen(), which decides from this setup whether to create a TLS server.
    d->frontend.sslSetup(certificate, key);
    // Passing port 0 lets the system choose a free port. The port actually bound is kept because
    // the base URLs are built from it.
    d->port = d->frontend.listen(QHostAddress::LocalHost, port);
    if (d->port == 0) {
        std::fprintf(stderr, "demo server: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return false;
    }
    // The servers exist only after listen(). The tap is attached when the handshake starts, before
    // any request byte can be decrypted, so its readyRead slot is connected ahead of the parser's
    // and runs first.
    for (QTcpServer *server : d->frontend.servers()) {
        if (auto *tls = qobject_cast<QSslServer *>(server))
            QObject::connect(tls, &QSslServer::startedEncryptionHandshake, tls,
                             [](QSslSocket *socket) { RequestLineTap::attach(socket); });
    }
    return true;
}

QUrl DemoServer::baseUrl() const {
    return QUrl(QStringLiteral("https://localhost:%1/").arg(d->port));
}

QUrl DemoServer::testBaseUrl() const {
    return QUrl(QStringLiteral("https://localhost:%1/test/").arg(d->port));
}

QString DemoServer::caCertificateFile() const {
    // Before start() has filled the paths they are worked out from the options, so the file can be
    // asked for at any time.
    return d->certificates.caCertificate.isEmpty()
               ? certificateFiles(d->options.certificateDir).caCertificate
               : d->certificates.caCertificate;
}

const DemoServerOptions &DemoServer::options() const {
    return d->options;
}

QList<RecordedRequest> DemoServer::requests() const {
    return d->requests;
}

void DemoServer::clearRequests() {
    d->requests.clear();
}

// Skips the normal handling entirely: no token is checked and no data changes, though the request
// is still recorded.
void DemoServer::respondNextOnce(const QByteArray &path, int status, const QByteArray &body,
                                 const QList<QPair<QByteArray, QByteArray>> &headers) {
    d->overrides.append({path, Override::Kind::Answer, {status, headers, body}, 0, false});
}

void DemoServer::delayNextOnce(const QByteArray &path, int milliseconds) {
    d->overrides.append({path, Override::Kind::Delay, {}, milliseconds, false});
}

void DemoServer::holdNextOnce(const QByteArray &path) {
    d->holds.append(path);
}

void DemoServer::releaseHeld() {
    // The list is swapped out before the answers run, so requests that become held meanwhile go
    // into a fresh list and do not disturb this loop.
    const std::vector<std::function<void()>> held = std::exchange(d->frontend.held, {});
    for (const std::function<void()> &answer : held)
        answer();
}

int DemoServer::heldCount() const {
    // Counts stored answers, including those whose connection has closed since; they leave the
    // list only through releaseHeld().
    return int(d->frontend.held.size());
}

void DemoServer::dropNextOnce(const QByteArray &path) {
    d->overrides.append({path, Override::Kind::Drop, {}, 0, false});
}

void DemoServer::dropAlways(const QByteArray &path) {
    d->overrides.append({path, Override::Kind::Drop, {}, 0, true});
}

void DemoServer::applyThenDropNextOnce(const QByteArray &path) {
    d->overrides.append({path, Override::Kind::ApplyThenDrop, {}, 0, false});
}

void DemoServer::truncateNextOnce(const QByteArray &path) {
    d->overrides.append({path, Override::Kind::Truncate, {}, 0, false});
}

// Removes faults not yet used. Answers already held stay held until releaseHeld(), and the idle
// timeout is unchanged.
void DemoServer::clearFaults() {
    d->overrides.clear();
    d->holds.clear();
}

void DemoServer::setIdleTimeout(int milliseconds) {
    // Takes effect when the next answer has been written; timers already running keep their
    // interval. Zero or less starts no further timers.
    d->frontend.idleTimeoutMs = milliseconds;
}

QPair<QString, QString> DemoServer::issueTokens(const QString &email, qint64 lifetimeSeconds) {
    // Uses the test environment whenever the email has no account in produktiv; an email known to
    // both gets a produktiv grant. No password or code is needed, so a caller can start out logged
    // in.
    Environment *env = d->seed.produktiv.findAccount(email) ? &d->seed.produktiv : &d->seed.test;
    const auto grant = d->issue(
        email, env, lifetimeSeconds < 0 ? d->options.tokenLifetimeSeconds : lifetimeSeconds);
    return {grant->accessToken, grant->refreshToken};
}

// Moves the expiry one second into the past and leaves the refresh token usable, which lets a
// caller exercise the refresh path without waiting. An unknown token is ignored.
void DemoServer::expireAccessToken(const QString &accessToken) {
    const auto it = d->byAccess.find(accessToken);
    if (it != d->byAccess.end())
        it->second->expiresAt = QDateTime::currentMSecsSinceEpoch() - 1000;
}

} // namespace tallivo::demo
