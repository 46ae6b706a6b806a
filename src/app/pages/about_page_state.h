#pragma once

#include "app_context.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

// Opens the maker's app information page in the platform's browser.
class AboutPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tallivo::AppContext *context READ context WRITE setContext NOTIFY contextChanged)
public:
    explicit AboutPageState(QObject *parent = nullptr);

    AppContext *context() const { return m_context; }
    void setContext(AppContext *context);

    // appInfoSiteUrl followed by "scanner-app/app-info-de/".
    static QUrl appInfoUrl(const AppConfig &config);

    QCoro::Task<void> launchAppInfo();
    Q_INVOKABLE void startLaunchAppInfo();

signals:
    void contextChanged();

private:
    QPointer<AppContext> m_context;
};

} // namespace tallivo
