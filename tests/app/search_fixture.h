#pragma once

#include "app_context.h"
#include "auth_check_state.h"
#include "demo_server.h"
#include "entities/auth_token.h"
#include "platform/credential_store.h"
#include "platform/print_service.h"
#include "services/app_config.h"
#include "services/auth_token_service.h"
#include "services/http_client.h"
#include "services/local_store.h"
#include "snackbar_manager_state.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QSettings>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

#include <memory>

namespace tallivo::testing {

// Remembers every document handed to the print dialog.
class RecordingPrintService : public PrintService {
public:
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override {
        printed.append({pdf, jobName});
        co_return false;
    }
    QList<QPair<QByteArray, QString>> printed;
};

// The demo server and the process-wide parts of the program wired to it, signed in as the demo
// account. One per test class; every test makes its own screen states.
class SearchFixture {
public:
    demo::DemoServer server;
    AppConfig config;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<AppContext> context;
    AppConfig unreachableConfig;
    // The same store and session, with the "Produktiv" base URL pointing at nothing.
    std::unique_ptr<AppContext> unreachableContext;
    RecordingPrintService printService;
    SnackbarManagerState snackbarManager;
    std::unique_ptr<AuthCheckState> authCheck;

    bool start() {
        if (!m_dir.isValid() || !server.start())
            return false;
        config = AppConfig::buildDefaults();
        config.prodBaseUrl = server.baseUrl().toString();
        config.testBaseUrl = server.testBaseUrl().toString();
        config.extraCaCertificates = {server.caCertificateFile()};
        http = std::make_unique<HttpClient>(
            QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem));
        store = std::make_unique<LocalStore>(
            std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("store.ini")),
                                        QSettings::IniFormat),
            std::make_shared<FakeCredentialStore>());
        context = std::make_unique<AppContext>(ServiceContext{&config, store.get(), http.get()},
                                               &printService, nullptr);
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
        signIn();
        return true;
    }

    // A fresh session for the demo account, stored and loaded by the session holder.
    void signIn() {
        const auto tokens = server.issueTokens(QStringLiteral("einlass@tallivo.example"), 86400);
        AuthToken token{tokens.first, tokens.second, 86400,
                        QDateTime::currentDateTime().addSecs(86400)};
        AuthTokenService service(context->services());
        awaitTask(service.saveAuthToken(token));
        authCheck = std::make_unique<AuthCheckState>();
        authCheck->setContext(context.get());
        authCheck->setSnackbarManager(&snackbarManager);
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

    QString accessToken;

private:
    QTemporaryDir m_dir;
};

} // namespace tallivo::testing
