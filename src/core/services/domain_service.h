#pragma once

#include "service_context.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace tallivo {

struct DomainEntry {
    QString name;    // "Test", "Produktiv"
    QString baseUrl; // absolute https, ends in "/"
};

class DomainService {
public:
    explicit DomainService(ServiceContext context);

    // The environments in the order the login screen offers them: "Test", then "Produktiv".
    QList<DomainEntry> domains() const;

    // current_domain, or the base URL of "Produktiv" when absent or empty. Throws StoreFailure.
    QCoro::Task<QString> getDomain();
    // Throws TypeError for a name that is not in domains(); completes when stored.
    QCoro::Task<void> setDomain(QString name);

private:
    ServiceContext m_context;
};

} // namespace tallivo
