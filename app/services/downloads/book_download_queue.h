#pragma once

#include <QList>
#include <functional>
#include <qcoro/qcorotask.h>

// Runs `task` on items 0..count-1 with at most `workers` of them in progress, starting them in order. Before each
// item a worker asks `shouldContinue` and stops on false. A failed task stops its own worker while the others go
// on; once every worker has stopped, the first failure is thrown.
QCoro::Task<> runIndexedQueue(qsizetype count, int workers, std::function<bool()> shouldContinue,
    std::function<QCoro::Task<>(qsizetype index)> task);

// Downloads books (or runs any one task per item) three at a time, in list order, for as long as the caller
// allows: the bookshelf's download-all passes the books still to download, a test that holds while the screen
// is shown, and the download of one book. The items are copied, so the list cannot change while it runs.
template<typename Item>
QCoro::Task<> runBookDownloadQueue(
    QList<Item> items, std::function<bool()> shouldContinue, std::function<QCoro::Task<>(Item)> task)
{
    constexpr int kWorkers = 3;
    const qsizetype count = items.size();
    std::function<QCoro::Task<>(qsizetype)> runItem
        = [items = std::move(items), task = std::move(task)](qsizetype index) { return task(items.at(index)); };
    // Named, not a temporary inside the co_await: g++ 12 may destroy such a temporary twice.
    QCoro::Task<> queue = runIndexedQueue(count, kWorkers, std::move(shouldContinue), std::move(runItem));
    co_await std::move(queue);
}
