#include "auth_check_state.h"

namespace tallivo {

AuthCheckState::AuthCheckState(QObject *parent)
    : QObject(parent)
{
}

AuthCheckState::~AuthCheckState() = default;

AppContext *AuthCheckState::context() const
{
    return m_context;
}

void AuthCheckState::setContext(AppContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit contextChanged();
}

SnackbarManagerState *AuthCheckState::snackbarManager() const
{
    return m_snackbarManager;
}

void AuthCheckState::setSnackbarManager(SnackbarManagerState *manager)
{
    if (m_snackbarManager == manager)
        return;
    m_snackbarManager = manager;
    emit snackbarManagerChanged();
}

// The session operations are still to be written.
void AuthCheckState::startCheckTokenValidity() {}
void AuthCheckState::startClearAuthTokenFromLocalStorage() {}
void AuthCheckState::startGetAuthTokenFromLocalStorage() {}

} // namespace tallivo
