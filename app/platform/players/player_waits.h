#pragma once

#include "app/utils/async/next_turn.h"
#include "app/utils/async/one_shot_signal.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// The waits of one media player. Each ends on a later turn of the event loop, never inside the call that ended it,
// and every one still pending ends when the player is disposed or destroyed (endAll), so that no suspended step
// reads a player that is gone: a wait that says Gone must not touch its player again. One thread.
class PlayerWaits {
public:
    enum class End { Signal, Limit, Gone };

    PlayerWaits() = default;
    ~PlayerWaits() { endAll(); }
    PlayerWaits(const PlayerWaits &) = delete;
    PlayerWaits &operator=(const PlayerWaits &) = delete;

    // Whether endAll() has run: the player is gone or going.
    bool ended() const { return m_state->ended; }

    // Waits for the sender's next emission of the signal, for the limit when one is given, or for endAll().
    template<typename Sender, typename Signal>
    QCoro::Task<End> next(Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        return nextOf(m_state, sender, signal, limit); // `this` is not read after the wait
    }

    // Awaits the task unless endAll() comes first: true when it finished (what it threw is rethrown), false when
    // the player went first. A task still running then runs on and its result is dropped.
    QCoro::Task<bool> finished(QCoro::Task<> task) { return finishedOf(m_state, std::move(task)); }

    // Ends every pending wait (on the next turn) and every later one at once.
    void endAll()
    {
        m_state->ended = true;
        for (const std::weak_ptr<Pending> &weak : std::exchange(m_state->pending, {})) {
            if (const std::shared_ptr<Pending> pending = weak.lock())
                endSoon(pending, End::Gone);
        }
    }

private:
    struct Pending {
        OneShotSignal done;
        End how = End::Gone;
        std::exception_ptr failure;
        bool taskFinished = false;
    };

    // The resumption is deferred, so that a waiter never runs inside the emission, the timer or the disposal.
    static void endSoon(const std::shared_ptr<Pending> &pending, End end)
    {
        if (pending->done.isCompleted())
            return;
        runOnNextTurn([pending, end] {
            if (pending->done.isCompleted())
                return;
            pending->how = end;
            pending->done.complete();
        });
    }

    static std::function<void()> ender(const std::shared_ptr<Pending> &pending, End end)
    {
        return [weak = std::weak_ptr<Pending>(pending), end] {
            if (const std::shared_ptr<Pending> live = weak.lock())
                endSoon(live, end);
        };
    }

    struct State {
        bool ended = false;
        std::vector<std::weak_ptr<Pending>> pending;

        std::shared_ptr<Pending> add()
        {
            auto made = std::make_shared<Pending>();
            std::erase_if(pending, [](const std::weak_ptr<Pending> &weak) { return weak.expired(); });
            pending.push_back(made);
            return made;
        }
    };

    template<typename Sender, typename Signal>
    static QCoro::Task<End> nextOf(
        std::shared_ptr<State> state, Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> limit)
    {
        if (state->ended)
            co_return End::Gone;
        const std::shared_ptr<Pending> pending = state->add();
        QObject connection; // the connections and the timer end with the wait
        QObject::connect(sender, signal, &connection, ender(pending, End::Signal));
        // A sender destroyed without endAll() would otherwise hold the wait for ever.
        QObject::connect(sender, &QObject::destroyed, &connection, ender(pending, End::Gone));
        if (limit)
            QTimer::singleShot(*limit, &connection, ender(pending, End::Limit));
        co_await pending->done.wait();
        co_return state->ended ? End::Gone : pending->how;
    }

    static QCoro::Task<> runInto(std::shared_ptr<Pending> pending, QCoro::Task<> task)
    {
        try {
            co_await std::move(task);
        } catch (...) {
            pending->failure = std::current_exception();
        }
        pending->taskFinished = true;
        endSoon(pending, End::Signal);
    }

    static QCoro::Task<bool> finishedOf(std::shared_ptr<State> state, QCoro::Task<> task)
    {
        if (state->ended)
            co_return false;
        const std::shared_ptr<Pending> pending = state->add();
        QCoro::Task<> running = runInto(pending, std::move(task)); // runs on by itself, holding what it fills
        co_await pending->done.wait();
        if (state->ended || !pending->taskFinished)
            co_return false;
        if (pending->failure)
            std::rethrow_exception(pending->failure);
        co_return true;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
