#include "app/services/progress/reader_position_write_queue.h"

#include "app/utils/async/completion_gate.h"

#include <QDebug>
#include <map>
#include <memory>

namespace {

// The end of the last write submitted under each key; an entry lives only while that write is pending.
std::map<QString, std::shared_ptr<CompletionGate>> &pendingWrites()
{
    static std::map<QString, std::shared_ptr<CompletionGate>> writes;
    return writes;
}

} // namespace

QCoro::Task<> ReaderPositionWriteQueue::write(QString key, std::function<QCoro::Task<>()> action)
{
    std::shared_ptr<CompletionGate> previous;
    auto mine = std::make_shared<CompletionGate>();
    {
        std::shared_ptr<CompletionGate> &slot = pendingWrites()[key];
        previous = std::exchange(slot, mine);
    }
    if (previous)
        co_await CompletionGate::Wait {previous.get()};
    try {
        co_await action();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReaderPositionWriteQueue] a queued write failed:" << error.what();
    } catch (...) {
        // Whatever the action threw, the gate below must open, or the key would be held up for good.
        qDebug() << "[ReaderPositionWriteQueue] a queued write failed";
    }
    // A later write under the key has replaced the entry otherwise, and owns it now.
    std::map<QString, std::shared_ptr<CompletionGate>> &writes = pendingWrites();
    if (const auto entry = writes.find(key); entry != writes.end() && entry->second == mine)
        writes.erase(entry);
    mine->open();
}

QCoro::Task<> ReaderPositionWriteQueue::waitFor(QString key)
{
    const std::map<QString, std::shared_ptr<CompletionGate>> &writes = pendingWrites();
    const auto entry = writes.find(key);
    if (entry == writes.end())
        co_return;
    const std::shared_ptr<CompletionGate> last = entry->second;
    co_await CompletionGate::Wait {last.get()};
}

bool ReaderPositionWriteQueue::isPending(const QString &key)
{
    return pendingWrites().contains(key);
}
