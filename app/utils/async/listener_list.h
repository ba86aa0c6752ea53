#pragma once

#include "app/utils/async/next_turn.h"
#include "app/utils/async/subscription.h"

#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>

// Listeners of one kind of event whose events are delivered on the next turn of the event loop, each to the
// listeners still subscribed then. Unlike BroadcastStream it is copy-free for the emitter and cheap for the
// frequent events of a player (positions). Used on the thread that runs the event loop.
template<typename T>
class ListenerList {
public:
    using Listener = std::function<void(const T &)>;

    ListenerList()
        : m_state(std::make_shared<State>())
    {
    }
    ListenerList(const ListenerList &) = delete;
    ListenerList &operator=(const ListenerList &) = delete;

    [[nodiscard]] Subscription listen(Listener listener)
    {
        const quint64 id = m_state->nextId++;
        m_state->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
        return Subscription([weak = std::weak_ptr<State>(m_state), id] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->listeners.erase(id);
        });
    }

    void emitLater(T event)
    {
        if (m_state->listeners.empty())
            return;
        runOnNextTurn([weak = std::weak_ptr<State>(m_state), event = std::move(event)] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            // A copy: a listener may unsubscribe itself or another one.
            const std::map<quint64, std::shared_ptr<Listener>> listeners = state->listeners;
            for (const auto &[id, listener] : listeners) {
                if (state->listeners.contains(id))
                    (*listener)(event);
            }
        });
    }

private:
    struct State {
        quint64 nextId = 0;
        std::map<quint64, std::shared_ptr<Listener>> listeners;
    };

    std::shared_ptr<State> m_state;
};
