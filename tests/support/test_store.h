#pragma once

#include "fake_credential_store.h"
#include "services/app_config.h"
#include "services/local_store.h"
#include "services/service_context.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace tallivo {

// A LocalStore over an INI file in a temporary directory and a FakeCredentialStore, with a
// configuration of two fixed base URLs. restart() replaces the store by a new one over the same
// file and the same credentials, as a new run of the program would see them.
struct TestStore {
    static AppConfig defaultConfig() {
        AppConfig config;
        config.testBaseUrl = QStringLiteral("https://test.tallivo.invalid/");
        config.prodBaseUrl = QStringLiteral("https://prod.tallivo.invalid/");
        config.oauthClientId = QStringLiteral("tallivo-scanner");
        config.appInfoSiteUrl = QStringLiteral("https://www.tallivo.invalid/");
        return config;
    }

    explicit TestStore(AppConfig appConfig = defaultConfig())
        : config(std::move(appConfig)) {
        restart();
    }
    TestStore(const TestStore &) = delete;
    TestStore &operator=(const TestStore &) = delete;

    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void restart() {
        store.reset();
        store = std::make_unique<LocalStore>(
            std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat), credentials);
    }

    // The parts a service works over; http may stay null for services that only use the store.
    ServiceContext context(HttpClient *http = nullptr) const {
        return {&config, store.get(), http};
    }

    // Writes plain keys into the settings file as an earlier run would have left them; call
    // restart() afterwards so that the store reads them.
    void writeSettingsFile(const QList<std::pair<QString, QVariant>> &values) const {
        QSettings file(settingsPath(), QSettings::IniFormat);
        for (const auto &[key, value] : values)
            file.setValue(key, value);
    }

    QByteArray settingsFileBytes() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    AppConfig config;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::unique_ptr<LocalStore> store;
};

} // namespace tallivo
