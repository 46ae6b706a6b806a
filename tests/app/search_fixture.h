#pragma once

#include "app_fixture.h"
#include "auth_check_state.h"
#include "await_task.h"
#include "entities/auth_token.h"
#include "services/auth_token_service.h"
#include "snackbar_manager_state.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTcpServer>

#include <memory>

namespace tallivo::testing {

// The demo server and the program's parts over it (AppFixture), signed in as the demo account,
// with a session holder and a banner host. One per test class; every test makes its own screen
// states.
class SearchFixture : public AppFixture {
public:
    SnackbarManagerState snackbarManager;
    std::unique_ptr<AuthCheckState> authCheck;
    AppConfig unreachableConfig;
    // The same store and session, with the "Produktiv" base URL pointing at nothing.
    std::unique_ptr<AppContext> unreachableContext;
    // The same store and session over a client that trusts no CA of the demo server.
    std::unique_ptr<HttpClient> untrustedHttp;
    std::unique_ptr<AppContext> untrustedContext;
    QString accessToken;

    bool start() {
        if (!AppFixture::start())
            return false;
        // A server that refuses every connection: a port that was free a moment ago.
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            return false;
        unreachableConfig = config;
        unreachableConfig.prodBaseUrl =
            QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        unreachableContext = std::make_unique<AppContext>(
            ServiceContext{&unreachableConfig, store.get(), http.get()}, &printService, nullptr);
        untrustedHttp = std::make_unique<HttpClient>();
        untrustedContext = std::make_unique<AppContext>(
            ServiceContext{&config, store.get(), untrustedHttp.get()}, &printService, nullptr);
        signIn();
        return true;
    }

    // A fresh session for the demo account, stored and loaded by the session holder.
    void signIn() {
        const auto tokens = server.issueTokens(QStringLiteral("einlass@tallivo.example"), 86400);
        AuthToken token{tokens.first, tokens.second, 86400,
                        QDateTime::currentDateTime().addSecs(86400)};
        AuthTokenService service(services());
        awaitTask(service.saveAuthToken(token));
        authCheck = std::make_unique<AuthCheckState>();
        authCheck->setContext(context());
        // The states reach both through their context, whichever of these they are given.
        for (AppContext *each : {context(), unreachableContext.get(), untrustedContext.get()}) {
            each->setSessionHolder(authCheck.get());
            each->setBanners(&snackbarManager);
        }
        awaitTask(authCheck->getAuthTokenFromLocalStorage());
        accessToken = tokens.first;
    }

    // Requests whose path ends with the suffix, in arrival order.
    QList<demo::RecordedRequest> requestsTo(const QByteArray &suffix) const {
        QList<demo::RecordedRequest> found;
        for (const demo::RecordedRequest &request : server.requests()) {
            if (request.path.endsWith(suffix))
                found.append(request);
        }
        return found;
    }

    static QVariant json(const QByteArray &body) {
        return QJsonDocument::fromJson(body).toVariant();
    }
};

} // namespace tallivo::testing
