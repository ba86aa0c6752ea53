#include "app/services/startup/startup_zone.h"

#include "app/utils/async/process_shutdown.h"

#include <typeinfo>

namespace {

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

StartupZone::StartupZone(Handler handler)
    : m_handler(std::move(handler))
{
}

void StartupZone::handle(std::exception_ptr error) const
{
    // C++ exceptions carry no stack trace; the handler gets an empty one.
    try {
        m_handler(describe(error), QString());
    } catch (...) {
        // A failing handler must not take the process down with it.
    }
}

void StartupZone::run(const std::function<void()> &body) const
{
    try {
        body();
    } catch (...) {
        handle(std::current_exception());
    }
}

QCoro::Task<> StartupZone::awaitGuarded(Handler handler, QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        if (!processShutdown::endedBy(std::current_exception()))
            StartupZone(handler).handle(std::current_exception());
    }
}

void StartupZone::start(QCoro::Task<> task) const
{
    // The driver owns the task; its frame ends on its own when the task finishes.
    awaitGuarded(m_handler, std::move(task));
}

std::function<void()> StartupZone::guard(std::function<void()> callback) const
{
    return [zone = *this, callback = std::move(callback)]() { zone.run(callback); };
}
