#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// The process-wide order of the reading-state writes: "book:", "book-progress:", "book-history:" and "article:"
// followed by an id. Writes under one key run one after another in the order they were submitted, whatever each
// takes; writes under different keys run independently. A failing write is discarded, so it never holds up the
// writes behind it and nobody awaiting the queue sees an error. UI thread only.
class ReaderPositionWriteQueue {
public:
    ReaderPositionWriteQueue() = delete;

    // Runs the action after every write pending under the key; completes when it has finished, never with an
    // error. The action is called when its turn comes.
    static QCoro::Task<> write(QString key, std::function<QCoro::Task<>()> action);
    // Completes when every write submitted under the key so far has finished; at once when none is pending.
    static QCoro::Task<> waitFor(QString key);
    // Whether a write under the key has not finished yet.
    static bool isPending(const QString &key);
};
