/*
 * Offers the configured server environments and remembers the chosen one. The store holds the base
 * URL, not the name, so a stored address stays in force when the configuration changes, until
 * setDomain writes another.
 */
#include "domain_service.h"

#include "app_config.h"
#include "store_guard.h"

#include <algorithm>

namespace tallivo {

namespace {

const QString kCurrentDomain = QStringLiteral("current_domain");

} // namespace

DomainService::DomainService(ServiceContext context)
    : m_context(context) {}

QList<DomainEntry> DomainService::domains() const {
    return {{QStringLiteral("Test"), m_context.config->testBaseUrl},
            {QStringLiteral("Produktiv"), m_context.config->prodBaseUrl}};
}

QCoro::Task<QString> DomainService::getDomain() {
    const QPointer<LocalStore> store = m_context.store;
    // Read before the wait, so that the rest of the coroutine needs neither this nor the
    // configuration.
    const QString fallback = m_context.config->prodBaseUrl;
    co_await requireStore(store).open();
    const QString stored = requireStore(store).getString(kCurrentDomain).value_or(QString());
    co_return stored.isEmpty() ? fallback : stored;
}

QCoro::Task<void> DomainService::setDomain(QString name) {
    const QPointer<LocalStore> store = m_context.store;
    const QList<DomainEntry> table = domains();
    co_await requireStore(store).open();
    const auto entry = std::find_if(table.cbegin(), table.cend(),
                                    [&name](const DomainEntry &e) { return e.name == name; });
    // Names must match exactly, so "test" throws where "Test" is found. The check follows open(),
    // so a failure to open is reported first.
    if (entry == table.cend())
        throw TypeError(QStringLiteral("\"%1\" is no server environment").arg(name));
    if (!entry->baseUrl.isEmpty())
        co_await requireStore(store).setString(kCurrentDomain, entry->baseUrl);
}

} // namespace tallivo
