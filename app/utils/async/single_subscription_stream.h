#pragma once

#include "app/utils/async/next_turn.h"
#include "app/utils/async/subscription.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A stream with exactly one consumer (a download's progress, a body read in pieces). Events and errors added
// before anyone consumes are kept and reach the consumer in the order they were added. The consumer either listens
// with callbacks, which run on a later turn of the event loop than the add, or pulls with next(), which returns a
// kept event at once and otherwise waits. A second consumer is a programming error (std::logic_error). Used on the
// thread that runs the event loop.
template<typename T>
class SingleSubscriptionStream {
public:
    using OnEvent = std::function<void(const T &)>;
    using OnError = std::function<void(std::exception_ptr)>;
    using OnDone = std::function<void()>;

    SingleSubscriptionStream()
        : m_state(std::make_shared<State>())
    {
    }
    SingleSubscriptionStream(const SingleSubscriptionStream &) = delete;
    SingleSubscriptionStream &operator=(const SingleSubscriptionStream &) = delete;
    // A consumer still waiting learns that the stream ended; a producer's cancel hook lets go of its sources.
    ~SingleSubscriptionStream()
    {
        close();
        runCancelHook(*m_state);
    }

    // Runs once, when the consumer starts listening or pulling: a producer that subscribes to its sources only
    // once someone consumes.
    void setOnListen(std::function<void()> hook) { m_state->onListen = std::move(hook); }
    // Runs once, when the listening consumer cancels its subscription or the stream is destroyed: the producer
    // lets go of its sources.
    void setOnCancel(std::function<void()> hook) { m_state->onCancel = std::move(hook); }
    // The consumer cancelled, or took the end: nothing added now reaches anyone.
    bool isCancelled() const { return m_state->mode == Mode::Cancelled; }

    void add(T event) { push(Item {std::optional<T>(std::move(event)), nullptr}); }
    void addError(std::exception_ptr error) { push(Item {std::nullopt, std::move(error)}); }
    // Ends the stream after what was added; later adds are ignored.
    void close()
    {
        if (!m_state->closed)
            push(Item {});
    }
    bool isClosed() const { return m_state->closed; }

    // Callbacks for every event, every error and the end. Cancelling the subscription stops deliveries.
    [[nodiscard]] Subscription listen(OnEvent onEvent, OnError onError = {}, OnDone onDone = {})
    {
        claim(Mode::Listen);
        m_state->onEvent = std::move(onEvent);
        m_state->onError = std::move(onError);
        m_state->onDone = std::move(onDone);
        scheduleDelivery(m_state);
        return Subscription([weak = std::weak_ptr<State>(m_state)] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                state->mode = Mode::Cancelled;
                runCancelHook(*state);
            }
        });
    }

    // The next event; none once the stream has ended; an added error is thrown here, in its place.
    QCoro::Task<std::optional<T>> next()
    {
        if (m_state->mode != Mode::Pull)
            claim(Mode::Pull);
        std::shared_ptr<State> state = m_state;
        if (state->waiting)
            throw std::logic_error("next() is already waiting on this stream");
        if (state->items.empty() && !state->finished)
            co_await Wait {state.get()};
        if (state->items.empty())
            co_return std::nullopt;
        Item item = std::move(state->items.front());
        state->items.pop_front();
        if (item.error)
            std::rethrow_exception(item.error);
        if (item.isEnd()) {
            state->finished = true;
            co_return std::nullopt;
        }
        co_return std::move(item.event);
    }

private:
    // An event, an error, or (neither) the end.
    struct Item {
        std::optional<T> event;
        std::exception_ptr error;
        bool isEnd() const { return !event && !error; }
    };
    enum class Mode { None, Listen, Pull, Cancelled };

    struct State {
        std::deque<Item> items;
        bool closed = false;
        bool finished = false; // the end was handed to the consumer
        bool deliveryScheduled = false;
        Mode mode = Mode::None;
        OnEvent onEvent;
        OnError onError;
        OnDone onDone;
        std::function<void()> onListen;
        std::function<void()> onCancel;
        std::coroutine_handle<> waiting;
    };

    // Trivially destructible on purpose: g++ 12 may destroy an awaiter temporary twice.
    struct Wait {
        State *state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> consumer) { state->waiting = consumer; }
        void await_resume() const noexcept { }
    };

    void claim(Mode mode)
    {
        if (m_state->mode != Mode::None)
            throw std::logic_error("a single-subscription stream has one consumer");
        m_state->mode = mode;
        if (std::function<void()> hook = std::exchange(m_state->onListen, nullptr))
            hook();
    }

    static void runCancelHook(State &state)
    {
        if (std::function<void()> hook = std::exchange(state.onCancel, nullptr))
            hook();
    }

    void push(Item item)
    {
        if (m_state->closed)
            return;
        if (item.isEnd())
            m_state->closed = true;
        m_state->items.push_back(std::move(item));
        scheduleDelivery(m_state);
    }

    static void scheduleDelivery(const std::shared_ptr<State> &state)
    {
        if (state->deliveryScheduled || state->mode == Mode::None || state->mode == Mode::Cancelled)
            return;
        if (state->mode == Mode::Pull && !state->waiting)
            return;
        state->deliveryScheduled = true;
        runOnNextTurn([state] {
            state->deliveryScheduled = false;
            if (state->mode == Mode::Pull) {
                if (const std::coroutine_handle<> consumer = std::exchange(state->waiting, nullptr))
                    consumer.resume();
            } else {
                deliver(*state);
            }
        });
    }

    static void deliver(State &state)
    {
        while (state.mode == Mode::Listen && !state.items.empty()) {
            Item item = std::move(state.items.front());
            state.items.pop_front();
            if (item.event) {
                if (state.onEvent)
                    state.onEvent(*item.event);
            } else if (item.error) {
                if (state.onError)
                    state.onError(item.error);
            } else {
                state.finished = true;
                state.mode = Mode::Cancelled;
                if (OnDone onDone = std::move(state.onDone))
                    onDone();
            }
        }
    }

    std::shared_ptr<State> m_state;
};
