#pragma once

#include "app/theme/display_settings.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

// The display settings a widget shows itself by. They are provided on an ancestor, which a page may get only after
// it was made, so the widget looks for them again on the events it names; `apply` runs when other settings take
// their place (or none do) and whenever they change. It goes first among its owner's members: the members made
// after it send the owner events (a child added) that reach onEvent().
class DisplaySettingsFollower {
public:
    DisplaySettingsFollower(QWidget *owner, std::function<void()> apply,
        std::initializer_list<QEvent::Type> events = {QEvent::ParentChange, QEvent::Show});
    ~DisplaySettingsFollower();
    DisplaySettingsFollower(const DisplaySettingsFollower &) = delete;
    DisplaySettingsFollower &operator=(const DisplaySettingsFollower &) = delete;

    // From the owner's event(): looks again on the events named at construction.
    void onEvent(const QEvent *event);
    // Looks again now; true when other settings (or none) took the place of the ones followed.
    bool follow();

    DisplaySettings *settings() const { return m_settings; }
    bool useZaze() const;

private:
    QWidget *m_owner;
    std::function<void()> m_apply;
    std::vector<QEvent::Type> m_events;
    QPointer<DisplaySettings> m_settings;
    QMetaObject::Connection m_connection;
};
