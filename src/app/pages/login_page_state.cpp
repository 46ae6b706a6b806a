/*
 * Takes the login form from typed texts to a judged answer, and keeps the chosen server
 * environment for display. A press hands the texts to the session holder and waits; what comes
 * back is either a failure without an answer or an HTTP response, and each becomes a banner or the
 * step for the two-factor code. The pending flag spans the wait: it blocks a second press and
 * drives the timer behind the notice of a slow server. The coroutines hold a QPointer to this
 * object and check it after each wait, because the page may be destroyed meanwhile.
 */
#include "login_page_state.h"

#include "entities/failure.h"
#include "fault_texts.h"
#include "services/app_config.h"
#include "services/auth_service.h"
#include "services/detached.h"
#include "services/domain_service.h"
#include "services/logging.h"

#include <QScopeGuard>
#include <QVariantMap>

#include <exception>

namespace tallivo {

const QString LoginPageState::serverErrorText =
    QStringLiteral("Der Server meldet einen Fehler. Bitte später nochmal versuchen.");
const QString LoginPageState::unexpectedAnswerText =
    QStringLiteral("Unerwartete Antwort vom Server. Bitte später nochmal versuchen.");
const QString LoginPageState::storeFailureText =
    QStringLiteral("Die gespeicherten Daten der App konnten nicht gelesen werden.");
const QString LoginPageState::unexpectedFailureText =
    QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
const QString LoginPageState::stillWaitingText =
    QStringLiteral("Die Anmeldung wartet weiter auf seine Antwort.");

namespace {

// Why a login got no answer to judge. A password is only ever refused by an answer: none of
// these says anything about it.
QString failureText(const std::exception_ptr &failure) {
    // Rethrowing lets the handlers sort the failure by type. The first handler that matches wins,
    // so a type derived from another has to stay above its base.
    try {
        std::rethrow_exception(failure);
    } catch (const TlsFailure &) {
        return faultText::untrustedCertificate;
    } catch (const RedirectFailure &redirect) {
        return faultText::redirectText(redirect);
    } catch (const AnswerLostFailure &) {
        return faultText::answerLost;
    } catch (const TransportFailure &) {
        return faultText::noConnection;
    } catch (const FormatFailure &) {
        return LoginPageState::unexpectedAnswerText;
    } catch (const StoreFailure &) {
        return LoginPageState::storeFailureText;
    } catch (...) {
        return LoginPageState::unexpectedFailureText;
    }
}

// An answer other than a success or a request for the two-factor code. Only the token endpoint's
// refusal (a 4xx, such as invalid_grant) means that the credentials are wrong.
QString unsuccessfulAnswerText(int statusCode) {
    // For example, 401 gives "Passwort ungültig.", 503 the server error, and 302 or 204 the
    // unexpected answer. A 200 must not be passed in, as it would be called unexpected too.
    if (statusCode >= 400 && statusCode < 500)
        return QStringLiteral("Passwort ungültig.");
    if (statusCode >= 500)
        return LoginPageState::serverErrorText;
    return LoginPageState::unexpectedAnswerText;
}

} // namespace

LoginPageState::LoginPageState(QObject *parent)
    : QObject(parent)
    , m_serverSlowAfterMs(faultText::serverSlowAfterMs) {
    m_slowServerTimer.setSingleShot(true);
    // Runs once per login at most, since setLoginPending() starts the timer with the login and
    // stops it at its end. The notice has no signal of its own and is announced with the pending
    // flag.
    connect(&m_slowServerTimer, &QTimer::timeout, this, [this] {
        m_pendingNotice = faultText::serverSlow + QLatin1Char(' ') + stillWaitingText;
        emit loginPendingChanged();
    });
}

void LoginPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
    // The list of environments is built from the context but announced by this signal, so it has
    // to be emitted even though the stored domain is unchanged.
    emit currentDomainChanged();
}

void LoginPageState::setEmail(const QString &email) {
    if (m_email == email)
        return;
    m_email = email;
    emit formChanged();
}

void LoginPageState::setPassword(const QString &password) {
    if (m_password == password)
        return;
    m_password = password;
    emit formChanged();
}

void LoginPageState::setTfaCode(const QString &code) {
    if (m_tfaCode == code)
        return;
    m_tfaCode = code;
    emit formChanged();
}

QVariantList LoginPageState::domainButtons() const {
    QVariantList buttons;
    if (!m_context)
        return buttons;
    for (const DomainEntry &entry : DomainService(m_context->services()).domains()) {
        // The highlight compares addresses, not names: the entry whose base URL equals the domain
        // last read from the store is marked.
        buttons.append(
            QVariantMap{{QStringLiteral("name"), entry.name},
                        {QStringLiteral("highlighted"), entry.baseUrl == m_currentDomain}});
    }
    return buttons;
}

void LoginPageState::setServerSlowAfterMs(int milliseconds) {
    if (m_serverSlowAfterMs == milliseconds)
        return;
    m_serverSlowAfterMs = milliseconds;
    emit serverSlowAfterMsChanged();
}

void LoginPageState::showSnackBar(const QString &message, bool isError) const {
    if (auto *banners = bannersOf(m_context))
        banners->showSnackBar(message, isError);
}

void LoginPageState::setLoginPending(bool pending) {
    // A repeated call changes nothing. onLoginButtonPressed() relies on this, as it releases the
    // button itself and its scope guard does so again.
    if (m_loginPending == pending)
        return;
    m_loginPending = pending;
    m_pendingNotice.clear();
    // No time-out: a slow server is only told as such, and its answer is still awaited.
    if (pending)
        m_slowServerTimer.start(m_serverSlowAfterMs);
    else
        m_slowServerTimer.stop();
    emit loginPendingChanged();
}

QCoro::Task<void> LoginPageState::loadDomain() {
    QPointer self(this);
    if (!m_context)
        co_return;
    DomainService domainService(m_context->services());
    const QString domain = co_await domainService.getDomain();
    if (!self)
        co_return;
    m_currentDomain = domain;
    emit currentDomainChanged();
}

QCoro::Task<void> LoginPageState::onLoginButtonPressed() {
    // One login at a time: a press or an Enter while one is on its way sends nothing, so that a
    // slow server is not sent the password again and answers cannot overtake each other.
    if (m_loginPending) {
        qCInfo(lcSession) << "A login is on its way; the press sends nothing";
        co_return;
    }
    QPointer self(this);
    QPointer<AuthCheckState> authCheck = sessionHolderOf(m_context);
    // Thrown before the login is marked as pending, so the button does not stay blocked.
    if (!authCheck)
        throw Failure(QStringLiteral("The login screen has no session holder"));
    // Copied because the field can be edited during the wait. The answer must be judged by the
    // code that was sent with it.
    const QString code = m_tfaCode;
    setLoginPending(true);
    // However the press ends, an uncaught TypeError included, the button is free again.
    const auto released = qScopeGuard([self] {
        if (self)
            self->setLoginPending(false);
    });
    const PasswordLogin login = co_await authCheck->logInWithPw(m_email, m_password, code);
    if (!self)
        co_return;
    // Released before the answer is judged, so the button is already free when a banner appears or
    // the form changes to the code step.
    setLoginPending(false);

    // The session holder has said that the login failed; this says why.
    if (login.failure) {
        showSnackBar(failureText(login.failure), true);
        co_return;
    }
    const HttpResponse &response = login.response;
    // Only a 400 is searched for the request for a code. One that does not ask for it falls
    // through to the last check and is reported as a wrong password, as are other 4xx answers.
    if (response.statusCode == 400) {
        // A body that is not JSON, or not an object, ends the press here without a banner.
        const TokenAnswer answer = TokenAnswer::read(response);
        if (!answer.isObject())
            throw TypeError(QStringLiteral("The login answer is not a JSON object"));
        if (answer.asksForTfaCode()) {
            // The first press usually sends no code, so the request for one is a plain hint. If a
            // code was sent and the server asks again, that code was refused, and the banner is an
            // error.
            if (code.isEmpty())
                showSnackBar(QStringLiteral("Sicherheitscode benötigt!"));
            else
                showSnackBar(QStringLiteral("Sicherheitscode ungültig."), true);
            showTfa();
            co_return;
        }
    }
    // A 200 shows nothing here.
    if (response.statusCode != 200)
        showSnackBar(unsuccessfulAnswerText(response.statusCode), true);
}

// The name is taken by value because a reference could dangle once the coroutine has been
// suspended.
QCoro::Task<void> LoginPageState::chooseDomain(QString name) {
    QPointer self(this);
    if (!m_context)
        co_return;
    const ServiceContext services = m_context->services();
    startDetached(DomainService(services).setDomain(name), "setDomain");
    qCInfo(lcSession).noquote() << "Server environment chosen:" << name;
    DomainService domainService(services);
    const QString domain = co_await domainService.getDomain();
    if (!self)
        co_return;
    m_currentDomain = domain;
    emit currentDomainChanged();
}

QString LoginPageState::serverNotice() const {
    // An empty domain means that none has been read yet, which is no reason for a notice.
    if (m_currentDomain.isEmpty() || !AppConfig::isPlaceholderUrl(m_currentDomain))
        return {};
    return QStringLiteral("Für diesen Rechner ist kein Server eingerichtet. Die Serveradressen "
                          "gehören in die Datei %1 (siehe /usr/share/doc/tallivo-scanner/"
                          "example.ini).")
        .arg(AppConfig::siteFilePath());
}

void LoginPageState::startLoadDomain() {
    startDetached(loadDomain(), "loadDomain");
}

void LoginPageState::startLogin() {
    startDetached(onLoginButtonPressed(), "onLoginButtonPressed");
}

void LoginPageState::startChooseDomain(const QString &name) {
    startDetached(chooseDomain(name), "chooseDomain");
}

// Only hides the e-mail and password fields. Their texts stay, because the next press sends them
// again together with the code.
void LoginPageState::showTfa() {
    m_showsEmailField = false;
    m_showsPasswordField = false;
    m_showsTfaCodeField = true;
    m_loginButtonText = QStringLiteral("Bestätigen");
    emit formChanged();
}

// Returns to the first step and clears the password and the code, but keeps the e-mail address for
// the next attempt.
void LoginPageState::resetLoginForm() {
    m_showsEmailField = true;
    m_showsPasswordField = true;
    m_showsTfaCodeField = false;
    m_loginButtonText = QStringLiteral("Einloggen");
    m_password.clear();
    m_tfaCode.clear();
    emit formChanged();
}

} // namespace tallivo
