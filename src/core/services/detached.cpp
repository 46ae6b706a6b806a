#include "detached.h"

#include "../entities/failure.h"
#include "logging.h"

#include <QByteArray>

namespace tallivo {

namespace {

QCoro::Task<void> runDetached(QCoro::Task<void> task, QByteArray what) {
    try {
        co_await std::move(task);
    } catch (const Failure &failure) {
        qCWarning(lcTasks).noquote() << what << "failed:" << failure.description();
    } catch (const TypeError &error) {
        qCWarning(lcTasks).noquote() << what << "failed with a type error:" << error.description();
    } catch (const std::exception &error) {
        qCWarning(lcTasks).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcTasks).noquote() << what << "failed with an unknown error";
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const char *what) {
    // The returned task is dropped on purpose: QCoro keeps the coroutine alive until it finishes.
    runDetached(std::move(task), QByteArray(what));
}

} // namespace tallivo
