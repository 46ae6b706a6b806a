#pragma once

#include "../entities/failure.h"
#include "local_store.h"

#include <QPointer>

namespace tallivo {

// The store outlives every request of the program, but a test may end while a call is pending. A
// service keeps the store in a QPointer across its waits and reaches it through this, so that
// such a call fails instead of touching a freed store.
inline LocalStore &requireStore(const QPointer<LocalStore> &store) {
    if (!store)
        throw StoreFailure(QStringLiteral("The local store is closed"));
    return *store;
}

} // namespace tallivo
