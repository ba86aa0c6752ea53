/*
 * Turns session changes into owner changes of the interest log, letting only the newest id read
 * set the owner.
 */
#include "app/services/recommendations/interest_owner_binding.h"

#include "app/services/account/user_session.h"
#include "app/services/recommendations/home_interest_service.h"

InterestOwnerBinding::InterestOwnerBinding(
    HomeInterestService &interests, UserSession &session, ReaderId readerId, Start start)
    : m_interests(interests)
    , m_readerId(std::move(readerId))
    , m_start(std::move(start))
{
    m_changes = session.changes.listen([this](const SessionChange &) { m_start(refresh()); });
}

QCoro::Task<> InterestOwnerBinding::refresh()
{
    const quint64 generation = ++m_generation;
    QCoro::Task<std::optional<QString>> reading = m_readerId();
    const std::optional<QString> id = co_await std::move(reading);
    // Two quick changes take generations 1 and 2; if read 1 ends last, it finds 2 here and leaves
    // the owner alone.
    if (generation != m_generation)
        co_return; // a newer session change owns the owner
    // No id becomes an empty string, which setOwner takes as guest.
    m_interests.setOwner(id.value_or(QString()));
    QCoro::Task<> loading = m_interests.ensureLoaded();
    co_await std::move(loading);
}
