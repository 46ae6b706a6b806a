#pragma once

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace tallivo {

// Runs a task to its end in a nested event loop and rethrows whatever it threw. (QCoro::waitFor
// never returns when the task throws.)
inline void awaitTask(QCoro::Task<void> task) {
    auto error = std::make_shared<std::exception_ptr>();
    QCoro::waitFor(
        [](QCoro::Task<void> t, std::shared_ptr<std::exception_ptr> e) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                *e = std::current_exception();
            }
        }(std::move(task), error));
    if (*error)
        std::rethrow_exception(*error);
}

template <typename T> T awaitTask(QCoro::Task<T> task) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    QCoro::waitFor([](QCoro::Task<T> t, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
        try {
            o->value.emplace(co_await std::move(t));
        } catch (...) {
            o->error = std::current_exception();
        }
    }(std::move(task), outcome));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

} // namespace tallivo
