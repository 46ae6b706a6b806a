#include "login_page_state.h"

#include "entities/failure.h"
#include "json_body.h"
#include "services/detached.h"
#include "services/domain_service.h"
#include "services/logging.h"

#include <QVariantMap>

namespace tallivo {

LoginPageState::LoginPageState(QObject *parent)
    : QObject(parent) {}

void LoginPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
    emit currentDomainChanged();
}

void LoginPageState::setAuthCheck(AuthCheckState *authCheck) {
    if (m_authCheck == authCheck)
        return;
    m_authCheck = authCheck;
    emit authCheckChanged();
}

void LoginPageState::setSnackbarManager(SnackbarManagerState *manager) {
    if (m_snackbarManager == manager)
        return;
    m_snackbarManager = manager;
    emit snackbarManagerChanged();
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
        buttons.append(
            QVariantMap{{QStringLiteral("name"), entry.name},
                        {QStringLiteral("highlighted"), entry.baseUrl == m_currentDomain}});
    }
    return buttons;
}

void LoginPageState::showSnackBar(const QString &message, bool isError) const {
    if (m_snackbarManager)
        m_snackbarManager->showSnackBar(message, isError);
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
    QPointer self(this);
    QPointer<AuthCheckState> authCheck = m_authCheck;
    if (!authCheck)
        throw Failure(QStringLiteral("The login screen has no session holder"));
    const QString code = m_tfaCode;
    const HttpResponse response = co_await authCheck->authenticateWithPw(m_email, m_password, code);
    if (!self)
        co_return;

    if (response.statusCode == 400) {
        // A body that is not JSON, or not an object, ends the press here without a banner.
        const Json body = decodeJsonBody(response);
        if (!body.is_object())
            throw TypeError(QStringLiteral("The login answer is not a JSON object"));
        const auto error = body.find("error");
        if (error != body.end() && error->is_string() &&
            error->get<std::string>() == "tfa_required") {
            if (code.isEmpty())
                showSnackBar(QStringLiteral("Sicherheitscode benötigt!"));
            else
                showSnackBar(QStringLiteral("Sicherheitscode ungültig."), true);
            showTfa();
            co_return;
        }
    }
    if (response.statusCode != 200)
        showSnackBar(QStringLiteral("Passwort ungültig."), true);
}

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

void LoginPageState::startLoadDomain() {
    startDetached(loadDomain(), "loadDomain");
}

void LoginPageState::startLogin() {
    startDetached(onLoginButtonPressed(), "onLoginButtonPressed");
}

void LoginPageState::startChooseDomain(const QString &name) {
    startDetached(chooseDomain(name), "chooseDomain");
}

void LoginPageState::showTfa() {
    m_showsEmailField = false;
    m_showsPasswordField = false;
    m_showsTfaCodeField = true;
    m_loginButtonText = QStringLiteral("Bestätigen");
    emit formChanged();
}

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
