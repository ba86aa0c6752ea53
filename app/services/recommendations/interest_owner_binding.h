#pragma once

#include "app/utils/async/subscription.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class HomeInterestService;
class UserSession;

// Keeps the interest log's owner on the signed-in reader: the stored user's id, "guest" without one. It reads the
// session at once and again after every session change, and loads the log on the way.
class InterestOwnerBinding {
public:
    // Reads the signed-in reader's id, or none.
    using ReaderId = std::function<QCoro::Task<std::optional<QString>>()>;
    // Runs a task started by a session change (the start-up guard in the program).
    using Start = std::function<void(QCoro::Task<>)>;

    InterestOwnerBinding(HomeInterestService &interests, UserSession &session, ReaderId readerId, Start start);

    // Sets the owner from the session now.
    QCoro::Task<> refresh();

private:
    HomeInterestService &m_interests;
    ReaderId m_readerId;
    Start m_start;
    // A later refresh owns the owner: an earlier read that ends after it does not undo it.
    quint64 m_generation = 0;
    Subscription m_changes;
};
