#pragma once

#include <memory>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Keeps a page's own services alive until `task` ends, even when the page that made them goes meanwhile.
template<typename Services, typename T>
QCoro::Task<T> keptWhileRunning([[maybe_unused]] std::shared_ptr<Services> services, QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T value = co_await std::move(task);
        co_return value;
    }
}
