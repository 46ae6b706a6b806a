#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace tallivo {

// Base of every ordinary failure: transport errors, bodies that are not JSON or cannot be read,
// store failures and failures raised with a message. Handlers that "catch ordinary failures"
// catch this type; TypeError deliberately does not derive from it.
class Failure : public std::exception {
public:
    explicit Failure(QString description);
    const char *what() const noexcept override { return m_what.c_str(); }
    // The text shown after a screen's prefix, e.g. "Exception: Ungültige Eingabe".
    const QString &description() const noexcept { return m_description; }

private:
    QString m_description;
    std::string m_what;
};

// No usable HTTP answer: no connection, name resolution, TLS, connection closed early.
class TransportFailure : public Failure {
public:
    using Failure::Failure;
};

// The server's certificate was not trusted or the TLS handshake failed: nothing was sent.
class TlsFailure : public TransportFailure {
public:
    using TransportFailure::TransportFailure;
};

// The request left the program (or may have), but no usable answer came back: the connection
// closed or broke before the answer was complete. Whether the server acted on it is unknown.
class AnswerLostFailure : public TransportFailure {
public:
    using TransportFailure::TransportFailure;
};

// The server answered with a redirect that the program does not follow: to another origin
// (scheme, host and port), where the request's credentials must not go, or one redirect too many.
// Nothing was sent to the redirect's target, and the server did not act on a request that it
// redirected.
class RedirectFailure : public TransportFailure {
public:
    enum class Kind { otherOrigin, tooMany };
    RedirectFailure(Kind kind, QString description)
        : TransportFailure(std::move(description))
        , m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// The program refused to send a request whose address it cannot build safely from the input
// (an identifier made of dots, an invalid URL). Nothing was sent.
class InvalidRequestFailure : public Failure {
public:
    using Failure::Failure;
};

// A body that cannot be read as text in its charset, is not JSON, or is not a JSON object.
class FormatFailure : public Failure {
public:
    using Failure::Failure;
};

// A listing answer with a server error status (500 to 599) that is no listing: the server's error
// page or error object. It says what the server answered, where the shape of the body would not.
class ServerErrorFailure : public FormatFailure {
public:
    ServerErrorFailure(int statusCode, QString description)
        : FormatFailure(std::move(description))
        , m_statusCode(statusCode) {}
    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

// The key-value store or the credential storage could not be opened, read or written.
class StoreFailure : public Failure {
public:
    using Failure::Failure;
};

// A failure raised with a message by the program's own checks; described as "Exception: " +
// message.
class MessageFailure : public Failure {
public:
    explicit MessageFailure(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A decoded value of the wrong kind, or a required value that is missing. A failure of its own
// kind: it is not an ordinary Failure.
class TypeError : public std::exception {
public:
    explicit TypeError(QString description);
    const char *what() const noexcept override { return m_what.c_str(); }
    const QString &description() const noexcept { return m_description; }

private:
    QString m_description;
    std::string m_what;
};

} // namespace tallivo
