#pragma once

// A test AppContext over the in-process demo server: a real HttpClient trusting only the demo CA,
// a LocalStore over a temporary INI file and a FakeCredentialStore, a browser stand-in
// that records the addresses it was asked to open, and a print stand-in that records documents.
// Reusable by every application test: `AppFixture f; QVERIFY(f.start());` then `f.context()`.

#include "app_context.h"
#include "demo_server.h"
#include "entities/failure.h"
#include "fake_credential_store.h"
#include "net/http_client.h"
#include "platform/credential_store.h"
#include "platform/print_service.h"
#include "platform/url_opener.h"
#include "services/app_config.h"
#include "services/local_store.h"

#include <QCoroTask>
#include <QHash>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <memory>

namespace tallivo::testing {

class RecordingUrlOpener : public UrlOpener {
public:
    QList<QUrl> opened;
    QCoro::Task<bool> openUrl(QUrl url) override {
        opened.append(url);
        co_return true;
    }
};

class RecordingPrintService : public PrintService {
public:
    QList<QPair<QByteArray, QString>> printed;
    bool answer = true;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override {
        printed.append({pdf, jobName});
        co_return answer;
    }
};

class AppFixture {
public:
    explicit AppFixture(demo::DemoServerOptions options = {})
        : server(std::move(options)) {}

    // Starts the server and builds the parts over it. False (with a message on stderr) on failure.
    bool start() {
        if (!server.start(0) || !dir.isValid())
            return false;
        config = AppConfig::buildDefaults();
        config.prodBaseUrl = server.baseUrl().toString();
        config.testBaseUrl = server.testBaseUrl().toString();
        config.oauthClientId = server.options().clientId;
        config.oauthClientSecret = server.options().clientSecret;
        config.appInfoSiteUrl = QStringLiteral("https://www.tallivo.invalid/");
        config.extraCaCertificates = {server.caCertificateFile()};
        http = std::make_unique<HttpClient>(
            QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem));
        credentials = std::make_shared<FakeCredentialStore>();
        store = std::make_unique<LocalStore>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                        QSettings::IniFormat),
            credentials);
        appContext = std::make_unique<AppContext>(ServiceContext{&config, store.get(), http.get()},
                                                  &printService, &urlOpener);
        return true;
    }

    AppContext *context() const { return appContext.get(); }
    ServiceContext services() const { return appContext->services(); }

    demo::DemoServer server;
    QTemporaryDir dir;
    AppConfig config;
    std::unique_ptr<HttpClient> http;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::unique_ptr<LocalStore> store;
    RecordingUrlOpener urlOpener;
    RecordingPrintService printService;
    std::unique_ptr<AppContext> appContext;
};

} // namespace tallivo::testing
