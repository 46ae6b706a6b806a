#pragma once

#include "app_context.h"
#include "auth_check_state.h"
#include "snackbar_manager_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

// The login screen's state: the two form steps, the three texts, and the stored environment for
// the environment sheet. Sends nothing itself: it hands the texts to the session holder and
// judges the answers that are not a success.
class LoginPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString tfaCode READ tfaCode WRITE setTfaCode NOTIFY formChanged)
    Q_PROPERTY(bool showsEmailField READ showsEmailField NOTIFY formChanged)
    Q_PROPERTY(bool showsPasswordField READ showsPasswordField NOTIFY formChanged)
    Q_PROPERTY(bool showsTfaCodeField READ showsTfaCodeField NOTIFY formChanged)
    Q_PROPERTY(QString loginButtonText READ loginButtonText NOTIFY formChanged)
    Q_PROPERTY(QString currentDomain READ currentDomain NOTIFY currentDomainChanged)
    // One entry per environment, in sheet order: { name, highlighted }.
    Q_PROPERTY(QVariantList domainButtons READ domainButtons NOTIFY currentDomainChanged)
    // Empty, or what to do when the chosen environment's address is the build's placeholder: no
    // sign-in can work on this machine before a site file names the servers.
    Q_PROPERTY(QString serverNotice READ serverNotice NOTIFY currentDomainChanged)
    // A login is on its way: the main button shows it, and another press sends nothing.
    Q_PROPERTY(bool loginPending READ loginPending NOTIFY loginPendingChanged)
    // The line under the main button once a login has waited serverSlowAfterMs; empty before.
    Q_PROPERTY(QString pendingNotice READ pendingNotice NOTIFY loginPendingChanged)
    Q_PROPERTY(int serverSlowAfterMs READ serverSlowAfterMs WRITE setServerSlowAfterMs NOTIFY
                   serverSlowAfterMsChanged)
public:
    // Said in place of "Passwort ungültig." where the server refused nothing.
    static const QString serverErrorText;
    static const QString unexpectedAnswerText;
    static const QString storeFailureText;
    static const QString unexpectedFailureText;
    // Follows faultText::serverSlow under the button of a login that waits.
    static const QString stillWaitingText;

    explicit LoginPageState(QObject *parent = nullptr);

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString tfaCode() const { return m_tfaCode; }
    void setTfaCode(const QString &code);
    bool showsEmailField() const { return m_showsEmailField; }
    bool showsPasswordField() const { return m_showsPasswordField; }
    bool showsTfaCodeField() const { return m_showsTfaCodeField; }
    QString loginButtonText() const { return m_loginButtonText; }
    QString currentDomain() const { return m_currentDomain; }
    QString serverNotice() const;
    QVariantList domainButtons() const;
    bool loginPending() const { return m_loginPending; }
    QString pendingNotice() const { return m_pendingNotice; }
    int serverSlowAfterMs() const { return m_serverSlowAfterMs; }
    // faultText::serverSlowAfterMs unless set (tests); applies from the next press.
    void setServerSlowAfterMs(int milliseconds);

    QCoro::Task<void> loadDomain();
    QCoro::Task<void> onLoginButtonPressed();
    QCoro::Task<void> chooseDomain(QString name);

    Q_INVOKABLE void startLoadDomain();
    Q_INVOKABLE void startLogin();
    Q_INVOKABLE void startChooseDomain(const QString &name);
    Q_INVOKABLE void showTfa();
    Q_INVOKABLE void resetLoginForm();

signals:
    void contextChanged();
    void formChanged();
    void currentDomainChanged();
    void loginPendingChanged();
    void serverSlowAfterMsChanged();

private:
    void showSnackBar(const QString &message, bool isError = false) const;
    void setLoginPending(bool pending);

    QPointer<AppContext> m_context;
    QString m_email;
    QString m_password;
    QString m_tfaCode;
    bool m_showsEmailField = true;
    bool m_showsPasswordField = true;
    bool m_showsTfaCodeField = false;
    QString m_loginButtonText = QStringLiteral("Einloggen");
    QString m_currentDomain;
    bool m_loginPending = false;
    QString m_pendingNotice;
    int m_serverSlowAfterMs;
    QTimer m_slowServerTimer;
};

} // namespace tallivo
