#pragma once

#include "app_fixture.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <memory>
#include <vector>

namespace tallivo::testing {

// What the view tests reach from QML as `testSupport`: a fresh AppContext over its own demo
// server per test, and the server's record of requests.
class ShellTestSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A new context over a new server and an empty store; the previous ones stay alive until the
    // end, so that views still holding them are never left dangling.
    Q_INVOKABLE QObject *freshContext();
    // Stores a valid session of the demo account that lasts a day.
    Q_INVOKABLE void storeValidSession();
    Q_INVOKABLE int requestCount(const QString &pathSuffix) const;
    Q_INVOKABLE QString lastRequestBody(const QString &pathSuffix) const;
    Q_INVOKABLE void respondNextOnce(const QString &path, int status, const QString &body);
    // The next request to the path is handled at once, its answer written after the delay.
    Q_INVOKABLE void delayNextOnce(const QString &path, int milliseconds);
    Q_INVOKABLE QVariantList openedUrls() const;
    Q_INVOKABLE QString storedDomain() const;
    Q_INVOKABLE QString prodBaseUrl() const;
    Q_INVOKABLE QString testBaseUrl() const;

private:
    AppFixture &current() const { return *m_fixtures.back(); }
    std::vector<std::unique_ptr<AppFixture>> m_fixtures;
};

} // namespace tallivo::testing
