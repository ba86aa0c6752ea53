#include "app/utils/raster/raster_bands.h"

#include "engine/thread_hand_off.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace rasterBands {

namespace {

// Below this a band thread costs more to wake than it saves, and each thread woken should have about this much
// to do: a wake-up is dear on a virtual machine.
constexpr qint64 kSharedPixels = 96 * 1024;
constexpr qint64 kPixelsPerHelper = 192 * 1024;
constexpr int kBandRows = 48;

// Threads of their own, so that a frame never queues behind long work on Qt's shared pool.
QThreadPool &bandThreads()
{
    static QThreadPool *const threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 7));
        return pool;
    }();
    return *threads;
}

struct Bands {
    int first = 0;
    int last = 0;
    int count = 0;
    // Read only while a band is unfinished, which the caller waits for.
    const std::function<void(int, int)> *draw = nullptr;
    std::atomic<int> next {0};
    std::atomic<int> finished {0};
    std::mutex lock;
    std::condition_variable allFinished;

    // Draws bands until none is left to take.
    void work()
    {
        for (int band; (band = next.fetch_add(1)) < count;) {
            const int from = first + band * kBandRows;
            (*draw)(from, std::min(last, from + kBandRows - 1));
            if (finished.fetch_add(1) + 1 == count) {
                const std::lock_guard guard(lock);
                allFinished.notify_all();
            }
        }
    }
};

} // namespace

void run(int first, int last, qint64 pixels, const std::function<void(int from, int to)> &draw)
{
    if (last < first)
        return;
    const int count = (last - first) / kBandRows + 1;
    const int helpers = int(std::min<qint64>({bandThreads().maxThreadCount(), count - 1, pixels / kPixelsPerHelper}));
    if (pixels < kSharedPixels || helpers < 1) {
        draw(first, last);
        return;
    }
    auto bands = std::make_shared<Bands>();
    bands->first = first;
    bands->last = last;
    bands->count = count;
    bands->draw = &draw;
    // A helper that starts after the last band was taken finds nothing to do and touches only its own share.
    for (int i = 0; i < helpers; ++i)
        threadHandOff::start(bandThreads(), [bands] { bands->work(); });
    bands->work();
    std::unique_lock guard(bands->lock);
    bands->allFinished.wait(guard, [&] { return bands->finished.load() == count; });
}

} // namespace rasterBands
