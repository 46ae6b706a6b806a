#pragma once

#include <QCoroTask>

#include <utility>

namespace tallivo {

// Starts a task that nobody waits for. Whatever escapes it (an ordinary failure, a TypeError,
// anything else) is caught and written as one diagnostic line naming `what`, so that an unwaited
// operation can neither crash the program nor fail unseen.
void startDetached(QCoro::Task<void> task, const char *what);

template<typename T>
void startDetached(QCoro::Task<T> task, const char *what)
{
    startDetached(
        [](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)),
        what);
}

} // namespace tallivo
