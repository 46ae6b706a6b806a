/*
 * Passes each banner request straight on as a signal and stores nothing itself.
 */
#include "snackbar_manager_state.h"

namespace tallivo {

SnackbarManagerState::SnackbarManagerState(QObject *parent)
    : QObject(parent) {}

void SnackbarManagerState::showSnackBar(const QString &message, bool isError) {
    emit bannerRequested(message, isError);
}

} // namespace tallivo
