/*
 * Routes Qt's event deliveries through a replaceable guard held in one atomic pointer, and keeps
 * the C library's number format on the C locale.
 */
#include "engine/engine_application.h"

#include <atomic>
#include <clocale>

namespace {
std::atomic<EventDeliveryGuard> deliveryGuard {nullptr};
} // namespace

EngineApplication::EngineApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    keepCNumbers();
}

bool EngineApplication::notify(QObject *receiver, QEvent *event)
{
    // Read once, so a guard removed meanwhile on another thread cannot turn null between the test
    // and the call.
    const EventDeliveryGuard guard = deliveryGuard.load(std::memory_order_acquire);
    if (!guard)
        return QApplication::notify(receiver, event);
    // One captured pointer keeps the callable inside std::function's own storage: no allocation per event.
    struct Delivery {
        EngineApplication *application;
        QObject *receiver;
        QEvent *event;
    } delivery {this, receiver, event};
    // The qualified call goes to the base; a virtual one would re-enter this override without end.
    // The callable refers to a local, so a guard must not keep it after returning.
    return guard([&delivery] { return delivery.application->QApplication::notify(delivery.receiver, delivery.event); });
}

void EngineApplication::keepCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

void EngineApplication::setEventDeliveryGuard(EventDeliveryGuard guard)
{
    deliveryGuard.store(guard, std::memory_order_release);
}
