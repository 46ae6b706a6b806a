/*
 * Gives objects inside a banner host access to its state. The search climbs from the attached
 * object to the nearest enclosing SnackbarManager; of() answers a failed search with a script
 * error, findSnackbarManagerState() with null.
 */
#include "snackbar_manager.h"

#include "scoped_lookup.h"

namespace tallivo {

SnackbarManager::SnackbarManager(QQuickItem *parent)
    : QQuickItem(parent)
    , m_state(new SnackbarManagerState(this)) {}

SnackbarManagerAttached *SnackbarManager::qmlAttachedProperties(QObject *object) {
    // The object becomes the parent, which ties the lifetimes together and gives of() its starting
    // point.
    return new SnackbarManagerAttached(object);
}

SnackbarManagerAttached::SnackbarManagerAttached(QObject *attachee)
    : QObject(attachee) {}

SnackbarManagerState *SnackbarManagerAttached::of() const {
    if (SnackbarManagerState *state = findSnackbarManagerState(parent()))
        return state;
    throwScopeTypeError(parent(),
                        QStringLiteral("SnackbarManager.of used outside a SnackbarManager"));
    return nullptr;
}

SnackbarManagerState *findSnackbarManagerState(const QObject *from) {
    if (SnackbarManager *host = findEnclosing<SnackbarManager>(from))
        return host->snackbarManagerState();
    return nullptr;
}

} // namespace tallivo
