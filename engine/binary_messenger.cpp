#include "engine/binary_messenger.h"

#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <unordered_map>
#include <utility>

// The shared state of one bus. Handlers and the shut-down mark are touched only on the main thread, so they need
// no lock; other threads reach them only through events posted to the main thread.
struct BinaryMessenger::Bus {
    struct Entry {
        HandlerId id = 0;
        BinaryMessageHandler handler;
    };
    std::unordered_map<std::string, Entry> handlers[2];
    HandlerId nextId = 1;
    std::atomic<bool> shutDown = false;
};

namespace {

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs a function on the main thread on a later turn of its event loop. The application object outlives every
// window and bus, so it is a safe target from any thread.
void postToMainThread(std::function<void()> function)
{
    if (!threadHandOff::post(QCoreApplication::instance(), std::move(function)))
        qWarning("[Engine] no application object; message dropped");
}

} // namespace

BinaryMessenger::BinaryMessenger()
    : m_bus(std::make_shared<Bus>())
{
}

BinaryMessenger::BinaryMessenger(std::shared_ptr<Bus> bus, int end)
    : m_bus(std::move(bus))
    , m_end(end)
{
}

BinaryMessenger BinaryMessenger::peer() const
{
    return BinaryMessenger(m_bus, 1 - m_end);
}

void BinaryMessenger::send(const std::string &channel, const QByteArray &message, BinaryReply onReply) const
{
    std::shared_ptr<Bus> bus = m_bus;
    const int receiver = 1 - m_end;
    postToMainThread([bus, receiver, channel, message, onReply = std::move(onReply)]() {
        if (bus->shutDown)
            return;
        BinaryReply reply = [bus, onReply](const QByteArray &answer) {
            if (!onReply)
                return;
            postToMainThread([bus, onReply, answer]() {
                if (!bus->shutDown)
                    onReply(answer);
            });
        };
        auto &handlers = bus->handlers[receiver];
        const auto found = handlers.find(channel);
        if (found == handlers.end()) {
            reply(QByteArray());
            return;
        }
        // A copy: the handler may replace or remove itself while it runs.
        const BinaryMessageHandler handler = found->second.handler;
        handler(message, std::move(reply));
    });
}

BinaryMessenger::HandlerId BinaryMessenger::setMessageHandler(
    const std::string &channel, BinaryMessageHandler handler) const
{
    Q_ASSERT(onMainThread());
    auto &handlers = m_bus->handlers[m_end];
    if (!handler || m_bus->shutDown) {
        handlers.erase(channel);
        return 0;
    }
    const HandlerId id = m_bus->nextId++;
    handlers[channel] = Bus::Entry {id, std::move(handler)};
    return id;
}

void BinaryMessenger::removeMessageHandler(const std::string &channel, HandlerId id) const
{
    Q_ASSERT(onMainThread());
    auto &handlers = m_bus->handlers[m_end];
    const auto found = handlers.find(channel);
    if (found != handlers.end() && found->second.id == id)
        handlers.erase(found);
}

void BinaryMessenger::shutdown() const
{
    Q_ASSERT(onMainThread());
    m_bus->shutDown = true;
    m_bus->handlers[0].clear();
    m_bus->handlers[1].clear();
}

bool BinaryMessenger::isShutDown() const
{
    return m_bus->shutDown;
}
