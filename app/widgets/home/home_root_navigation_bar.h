#pragma once

#include "app/models/home/home_root_tab.h"
#include "app/services/reader/navigation_sound_service.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class DiscoveryGlass;
class HomeRootNavItem;

// The floating glass bar of the four root tabs. It marks the current tab with a sliding glass pill, plays the
// navigation sound and gives the selection feedback when another tab is chosen, and reports the choice; the home
// page owns the current tab and passes it back in. Right to left under the Zaze script, so the first tab is at the
// right.
class HomeRootNavigationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kPillMs = 300;

    // The sound may be null (no sound at all).
    explicit HomeRootNavigationBar(std::unique_ptr<NavigationSoundService> sound, QWidget *parent = nullptr);
    ~HomeRootNavigationBar() override;

    HomeRootTab currentTab() const { return m_current; }
    void setCurrentTab(HomeRootTab tab);
    void setSoundEnabled(bool enabled) { m_soundEnabled = enabled; }
    bool soundEnabled() const { return m_soundEnabled; }
    // The platform's selection click; Linux desktops have none, so it does nothing unless given.
    void setSelectionFeedback(std::function<void()> feedback) { m_feedback = std::move(feedback); }
    // Reads the script direction and the reduced-motion flag again.
    void refresh();

    HomeRootNavItem *item(HomeRootTab tab) const { return m_items[homeRootTabIndex(tab)]; }
    QWidget *selectionPill() const { return m_pill; }
    // Where the pill rests for the current tab, in the track's coordinates.
    QRect pillTarget() const;

    QSize sizeHint() const override;

signals:
    void tabSelected(HomeRootTab tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select(HomeRootTab tab);
    void placePill(bool animate);

    std::unique_ptr<NavigationSoundService> m_sound;
    std::function<void()> m_feedback;
    HomeRootTab m_current = HomeRootTab::Home;
    bool m_soundEnabled = true;
    DiscoveryGlass *m_glass;
    QWidget *m_track;
    QWidget *m_pill;
    std::array<HomeRootNavItem *, 4> m_items {};
    QPropertyAnimation m_pillAnimation;
};
