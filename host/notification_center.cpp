/*
 * Keeps one mutex-guarded list of registrations for the whole process and delivers a post to those
 * whose name matches. addObserver hands out the token that removeObserver needs. post copies the
 * matching callbacks under the lock and runs the copies once it is released.
 */
#include "host/notification_center.h"

#include <algorithm>

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer)
{
    const std::lock_guard guard(m_lock);
    const Token token = m_nextToken++;
    m_registrations.push_back({token, std::move(name), std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    const std::lock_guard guard(m_lock);
    // A token that is unknown or already removed matches nothing, so a second removal changes
    // nothing.
    std::erase_if(m_registrations, [&](const Registration &registration) { return registration.token == token; });
}

void NotificationCenter::post(const std::string &name, const void *sender)
{
    // Called outside the lock: an observer may post, add or remove in turn.
    std::vector<Observer> observers;
    {
        const std::lock_guard guard(m_lock);
        for (const Registration &registration : m_registrations) {
            if (registration.name == name)
                observers.push_back(registration.observer);
        }
    }
    for (const Observer &observer : observers)
        observer(sender);
}
