#pragma once

#include "app/utils/async/next_turn.h"
#include "app/utils/async/subscription.h"

#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A stream of changes with any number of listeners (session changes, settings changes). An event reaches every
// listener subscribed when it was added, on the next turn of the event loop, in the order events were added, so
// a listener sees what the same step stored. Listeners that unsubscribe before the delivery miss it. Used on the
// thread that runs the event loop.
template<typename T>
class BroadcastStream {
public:
    using Listener = std::function<void(const T &)>;

    BroadcastStream()
        : m_state(std::make_shared<State>())
    {
    }
    BroadcastStream(const BroadcastStream &) = delete;
    BroadcastStream &operator=(const BroadcastStream &) = delete;

    [[nodiscard]] Subscription listen(Listener listener)
    {
        const quint64 id = m_state->nextId++;
        m_state->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
        return Subscription([weak = std::weak_ptr<State>(m_state), id] {
            if (const std::shared_ptr<State> state = weak.lock())
                state->listeners.erase(id);
        });
    }

    void add(T event)
    {
        if (m_state->listeners.empty())
            return;
        std::vector<quint64> recipients;
        for (const auto &[id, listener] : m_state->listeners)
            recipients.push_back(id);
        runOnNextTurn([weak = std::weak_ptr<State>(m_state), recipients = std::move(recipients),
                          event = std::make_shared<const T>(std::move(event))] {
            for (const quint64 id : recipients) {
                // Looked up afresh: an earlier listener may have removed this one, or the stream may be gone.
                const std::shared_ptr<State> state = weak.lock();
                if (!state)
                    return;
                const auto it = state->listeners.find(id);
                if (it == state->listeners.end())
                    continue;
                const std::shared_ptr<Listener> listener = it->second;
                (*listener)(*event);
            }
        });
    }

    bool hasListener() const { return !m_state->listeners.empty(); }

private:
    struct State {
        quint64 nextId = 0;
        std::map<quint64, std::shared_ptr<Listener>> listeners;
    };

    std::shared_ptr<State> m_state;
};
