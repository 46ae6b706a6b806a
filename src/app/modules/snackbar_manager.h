#pragma once

#include "snackbar_manager_state.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tallivo {

class SnackbarManagerAttached;

// The banner host: encloses the gate, owns the banner state, and is found from below through
// `SnackbarManager.of`. The banners themselves are drawn by a SnackbarLayer bound to
// `snackbarManagerState`.
class SnackbarManager : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tallivo::SnackbarManagerAttached)
    Q_PROPERTY(
        tallivo::SnackbarManagerState *snackbarManagerState READ snackbarManagerState CONSTANT)
public:
    explicit SnackbarManager(QQuickItem *parent = nullptr);

    SnackbarManagerState *snackbarManagerState() const { return m_state; }

    static SnackbarManagerAttached *qmlAttachedProperties(QObject *object);

private:
    SnackbarManagerState *m_state;
};

// `SnackbarManager.of`: the nearest enclosing banner host's state; a TypeError outside one.
class SnackbarManagerAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tallivo::SnackbarManagerState *of READ of CONSTANT)
public:
    explicit SnackbarManagerAttached(QObject *attachee);
    SnackbarManagerState *of() const;
};

SnackbarManagerState *findSnackbarManagerState(const QObject *from);

} // namespace tallivo
