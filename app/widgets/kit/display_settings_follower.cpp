/*
 * Keeps one connection to the display settings found for the owner and swaps it when a new search
 * finds others. onEvent() decides when to search, follow() does the swap, and both a swap and a
 * change signal end in the apply callback.
 */
#include "app/widgets/kit/display_settings_follower.h"

#include <QWidget>
#include <algorithm>

DisplaySettingsFollower::DisplaySettingsFollower(
    QWidget *owner, std::function<void()> apply, std::initializer_list<QEvent::Type> events)
    : m_owner(owner)
    , m_apply(std::move(apply))
    , m_events(events)
{
}

// The owner outlives its members: a change announced while it is torn down finds no one here.
DisplaySettingsFollower::~DisplaySettingsFollower()
{
    QObject::disconnect(m_connection);
}

void DisplaySettingsFollower::onEvent(const QEvent *event)
{
    if (std::ranges::find(m_events, event->type()) != m_events.end())
        follow();
}

bool DisplaySettingsFollower::follow()
{
    DisplaySettings *found = DisplaySettings::find(m_owner);
    // A first search that finds nothing matches the initial null, so apply does not run then.
    if (found == m_settings)
        return false;
    QObject::disconnect(m_connection);
    m_settings = found;
    if (found != nullptr)
        m_connection = QObject::connect(found, &DisplaySettings::changed, m_owner, [this] { m_apply(); });
    m_apply();
    return true;
}

bool DisplaySettingsFollower::useZaze() const
{
    return m_settings != nullptr && m_settings->useZaze();
}
