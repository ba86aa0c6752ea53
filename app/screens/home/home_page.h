#pragma once

#include "app/controllers/home_update_controller.h"
#include "app/controllers/profile/profile_controller.h"
#include "app/controllers/support/support_screen_context.h"
#include "app/screens/home/desktop_update_launch.h"
#include "app/utils/async/subscription.h"
#include "app/widgets/update/update_notification.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class GlassTabBar;
class OfficialContactService;
class ProfileScreen;
class QStackedWidget;
class ReadingReminderService;
class SupportNotificationService;

// The first screen: the root navigation's stack of tabs (home and profile) over a glass tab bar, and the update card
// over it once the update check that runs after the page's first frame has found a release. The profile tab is built
// the first time it is opened and kept afterwards.
class HomePage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // None: no update check (a page built without the process's services).
        std::optional<HomeUpdateController::Actions> updates;
        // What "Қазір жаңарту" runs when the actions bring no launch of their own.
        std::optional<DesktopUpdateLaunch::Steps> desktopUpdate;
        // Gives the process's support service, which the page starts and binds to the stored, then the server's
        // user; null: the page follows no support account.
        std::function<SupportNotificationService &()> support;
        // Makes the page's official-contact service, which fetches once after the first frame; null: none.
        std::function<std::unique_ptr<OfficialContactService>()> officialContact;
        // Makes the profile tab's sources when the tab is first opened; null: the process's services.
        std::function<ProfileController::Sources()> profile;
        // Gives the process's reading reminders, whose panel the profile tab shows; null: no panel.
        std::function<ReadingReminderService &()> readingReminders;
    };

    explicit HomePage(Clock &clock, Services services = {}, QWidget *parent = nullptr);
    ~HomePage() override;

    // Null when the page has no update services.
    HomeUpdateController *updates() const { return m_updates; }
    // The card while it is shown, else null.
    UpdateNotification *updateCard() const { return m_card; }
    GlassTabBar *tabBar() const { return m_tabBar; }
    // Null until the profile tab has been opened.
    ProfileScreen *profileScreen() const { return m_profile; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTab(int index);
    QCoro::Task<> fetchOfficialContact();
    void showUpdateState();
    void placeOverlays();

    Clock &m_clock;
    std::function<ProfileController::Sources()> m_profileSources;
    std::function<ReadingReminderService &()> m_readingReminders;
    QStackedWidget *m_tabs;
    GlassTabBar *m_tabBar;
    ProfileScreen *m_profile = nullptr;
    QWidget *m_content;
    QWidget *m_scrim;
    HomeUpdateController *m_updates = nullptr;
    QPointer<UpdateNotification> m_card;
    std::unique_ptr<OfficialContactService> m_officialContact;
    std::optional<SupportScreenContext> m_support;
    Subscription m_supportOpens;
};
