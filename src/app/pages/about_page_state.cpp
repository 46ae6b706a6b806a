/*
 * Opens the app information page through the context's URL opener. startLaunchAppInfo() is the
 * entry for QML and runs the launchAppInfo() coroutine detached; a missing context, a missing
 * opener or a malformed address ends that coroutine with a Failure.
 */
#include "about_page_state.h"

#include "entities/failure.h"
#include "platform/url_opener.h"
#include "services/app_config.h"
#include "services/detached.h"
#include "services/logging.h"

namespace tallivo {

AboutPageState::AboutPageState(QObject *parent)
    : QObject(parent) {}

void AboutPageState::setContext(AppContext *context) {
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

QUrl AboutPageState::appInfoUrl(const AppConfig &config) {
    // The parts are joined as they are, so appInfoSiteUrl has to bring its own trailing slash.
    // Strict parsing leaves a malformed address invalid instead of repairing it, which
    // launchAppInfo() then checks.
    return QUrl(config.appInfoSiteUrl + QStringLiteral("scanner-app/app-info-de/"),
                QUrl::StrictMode);
}

QCoro::Task<void> AboutPageState::launchAppInfo() {
    if (!m_context || !m_context->urlOpener())
        throw Failure(QStringLiteral("No way to open the app information page"));
    const QUrl url = appInfoUrl(m_context->config());
    if (!url.isValid())
        throw Failure(QStringLiteral("The app information address is malformed"));
    // The platform's answer is not shown: nothing changes whether the page opened or not.
    const bool opened = co_await m_context->urlOpener()->openUrl(url);
    // Only the local result is used after the wait, so this line does not need the page state to
    // exist still.
    qCInfo(lcSession) << "App information page handed to the browser:" << opened;
}

void AboutPageState::startLaunchAppInfo() {
    startDetached(launchAppInfo(), "launchAppInfo");
}

} // namespace tallivo
