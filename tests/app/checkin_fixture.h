#pragma once

#include "app_fixture.h"
#include "auth_check_state.h"
#include "await_task.h"
#include "check_in_page_state.h"
#include "entities/auth_token.h"
#include "services/auth_token_service.h"
#include "services/scanner_settings_service.h"
#include "snackbar_manager_state.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace tallivo::checkin_test {

// The shared application fixture, signed in at the demo server, with the session holder and the
// banner host that MenuPage hands to the CHECKIN tab.
class CheckInFixture {
public:
    CheckInFixture() {
        ok = app.start();
        if (!ok)
            return;
        authCheck.setContext(app.context());
        withSession(app.context());
        awaitTask(app.store->open());
        signIn();
        // The session holder knows the token, as after a login; its load probes the token once.
        awaitTask(authCheck.getAuthTokenFromLocalStorage());
        ok = QTest::qWaitFor([this] { return !requestsTo("/events/search").isEmpty(); });
        server.clearRequests();
    }

    void signIn() {
        const auto tokens = server.issueTokens(QStringLiteral("einlass@tallivo.example"));
        AuthToken token;
        token.accessToken = tokens.first;
        token.refreshToken = tokens.second;
        token.expiresIn = 86400;
        token.expirationDate = QDateTime::currentDateTime().addSecs(86400);
        awaitTask(AuthTokenService(services()).saveAuthToken(token));
    }

    void setModes(CheckinMode checkinMode, EscortCheckinMode escortMode) {
        awaitTask(ScannerSettingsService(services()).setScannerSettings({checkinMode, escortMode}));
    }

    ServiceContext services() const { return app.services(); }
    QList<QSslCertificate> caCertificates() const {
        return QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem);
    }

    // A page state wired like MenuPage does it.
    std::unique_ptr<CheckInPageState> makePage() {
        auto page = std::make_unique<CheckInPageState>();
        page->setContext(app.context());
        return page;
    }

    QList<demo::RecordedRequest> requestsTo(const QByteArray &pathSuffix) const {
        QList<demo::RecordedRequest> found;
        for (const auto &request : server.requests())
            if (request.path.endsWith(pathSuffix))
                found.append(request);
        return found;
    }

    // The same store and session over another way to the server: a client that trusts no CA of
    // the demo server, or a "Produktiv" base URL where nothing listens.
    // A context that reaches the fixture's session holder and banner host, as every one in the
    // program does.
    AppContext *withSession(AppContext *context) {
        context->setSessionHolder(&authCheck);
        context->setBanners(&snackbar);
        return context;
    }
    AppContext *untrustedContext() {
        untrustedHttp = std::make_unique<HttpClient>();
        untrusted = std::make_unique<AppContext>(
            ServiceContext{&app.config, app.store.get(), untrustedHttp.get()}, &app.printService,
            nullptr);
        return withSession(untrusted.get());
    }
    AppContext *unreachableContext() {
        QTcpServer closed; // a port that was free a moment ago
        if (!closed.listen(QHostAddress::LocalHost))
            return nullptr;
        unreachableConfig = app.config;
        unreachableConfig.prodBaseUrl =
            QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        unreachable = std::make_unique<AppContext>(
            ServiceContext{&unreachableConfig, app.store.get(), app.http.get()}, &app.printService,
            nullptr);
        return withSession(unreachable.get());
    }

    // The documents handed to the print dialog stand-in.
    const QList<QPair<QByteArray, QString>> &printed() const { return app.printService.printed; }

    testing::AppFixture app;
    demo::DemoServer &server = app.server;
    bool ok = false;
    SnackbarManagerState snackbar;
    AuthCheckState authCheck;
    std::unique_ptr<HttpClient> untrustedHttp;
    std::unique_ptr<AppContext> untrusted;
    AppConfig unreachableConfig;
    std::unique_ptr<AppContext> unreachable;
};

} // namespace tallivo::checkin_test
